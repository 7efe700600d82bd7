/*
 * Checks FindOrphanMembers, which searches the stretches of a file no intact header claims for
 * members whose local header is damaged or gone. Test files are built with PackageBuilder and then
 * corrupted; Unclaimed computes the search stretches from what WalkEntries still finds, and
 * Inflate checks that a reported data range unpacks to the original content. Cases cover broken
 * signatures, zeroed headers named from their XML root, bare deflate streams at chosen offsets in
 * random bytes, headers that only look plausible, a stop request and an intact package. The third
 * argument lists names already recovered whole; the last is polled to keep going.
 */
#include "recovery/salvage/orphan_search.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/files.h"
#include "recovery/entry_scanner.h"
#include "recovery/salvage/candidate_scan.h"
#include "support/deck_xml.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"

namespace {

// Keep-going callback that never asks the search to stop.
const auto kRun = [] { return true; };

// A minimal styles document; with no header left, its root element alone names it styles.xml.
const QByteArray kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:styles/>"
    "</office:document-styles>";
// The comment before the root element checks that naming reads past it.
const QByteArray kMeta =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- written by hand -->\n<office:document-meta "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>";
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"><manifest:file-entry "
    "manifest:full-path=\"/\"/></manifest:manifest>";

// The bytes of `bytes` the scanner does not claim: everything outside the
// local header and data of every member it finds.
std::vector<ByteRange> Unclaimed(const QString& path) {
    platform::ReadOnlyFile file;
    EXPECT_EQ(file.Open(path), 0);
    std::vector<ByteRange> free;
    int64_t at = 0;
    WalkEntries(file, kRun, [&](const EntryInfo& entry) {
        // Header start = data start − 30-byte fixed header − name length, which assumes the member
        // has no extra field.
        const int64_t header = int64_t(entry.dataOffset) - 30 - entry.name.size();
        if (header > at) free.push_back({at, header});
        // max never lets `at` move back, so overlapping entries cannot reopen bytes already
        // claimed.
        at = std::max<int64_t>(at, int64_t(entry.dataOffset) + entry.compressedSize);
    });
    // Bytes after the last member's data, such as the central directory, form the final stretch.
    if (at < file.Size()) free.push_back({at, file.Size()});
    return free;
}

QByteArray Inflate(const QByteArray& packed) {
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, the form ZIP members use.
    inflateInit2(&z, -15);
    // Room for 20 times the input plus 1024 bytes, since a single Z_FINISH call must write the
    // whole output; the buffer is then cut to total_out.
    QByteArray out(int(packed.size()) * 20 + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    inflateEnd(&z);
    return out;
}

// The signature values double as the byte offset hurt within the header: SignatureByte2 overwrites
// headerOffset + 2.
enum class Hurt { SignatureByte0, SignatureByte1, SignatureByte2, SignatureByte3, Zeroed };

struct OrphanCase {
    const char* label;
    QByteArray name;
    QByteArray content;
    bool descriptor;
    Hurt hurt;
    QString expectedName;  // empty: nothing may be found
};

class LostHeader : public ::testing::TestWithParam<OrphanCase> {};

TEST_P(LostHeader, TheMemberIsFoundAndNamed) {
    const OrphanCase& c = GetParam();
    PackageBuilder package;
    package.Stored("mimetype", "application/vnd.oasis.opendocument.presentation");
    if (c.descriptor) {
        package.DeflatedWithDescriptor(c.name, c.content);
    } else {
        package.Deflated(c.name, c.content);
    }
    package.Deflated("Pictures/1.png", PackageBuilder::Incompressible(3000));
    package.CentralDirectory();
    // Members()[0] is mimetype, so index 1 is the member under test.
    const PackageBuilder::Placed hurt = package.Members()[1];
    QByteArray bytes = package.Bytes();
    if (c.hurt == Hurt::Zeroed) {
        // Zeroing runs up to the data and wipes the name too, so a name can only come from the
        // content.
        for (int64_t i = hurt.headerOffset; i < hurt.dataOffset; ++i) bytes[int(i)] = '\0';
    } else {
        bytes[int(hurt.headerOffset) + int(c.hurt)] = 'Z';
    }

    PrivateTempDir tmp;
    const QString path = tmp.Path("hurt.odp");
    ASSERT_TRUE(PackageBuilder().Raw(bytes).WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    // No names are marked recovered, so any match is reported.
    const std::vector<OrphanMember> found = FindOrphanMembers(file, Unclaimed(path), {}, kRun);

    if (c.expectedName.isEmpty()) {
        EXPECT_TRUE(found.empty()) << found.front().name.toStdString();
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    const OrphanMember& m = found.front();
    EXPECT_EQ(m.name, c.expectedName);
    // A readable but damaged header keeps its offset; a zeroed one reports -1 and HeaderGone.
    EXPECT_EQ(m.found, c.hurt == Hurt::Zeroed ? OrphanMember::Found::HeaderGone
                                              : OrphanMember::Found::DamagedHeader);
    EXPECT_EQ(m.headerOffset, c.hurt == Hurt::Zeroed ? -1 : hurt.headerOffset);
    EXPECT_EQ(m.dataOffset, hurt.dataOffset);
    EXPECT_EQ(m.method, 8);
    EXPECT_TRUE(m.streamEnded);
    // dataEnd must be exactly where the member's compressed data ends.
    EXPECT_EQ(m.dataEnd, hurt.dataOffset + hurt.compressedSize);
    // The header (or the descriptor after the data) still tells its length and CRC-32.
    const bool recorded = c.hurt != Hurt::Zeroed || c.descriptor;
    EXPECT_EQ(m.recorded.sizeKnown, recorded);
    EXPECT_EQ(m.recorded.crcKnown, recorded);
    if (recorded) {
        EXPECT_EQ(m.recorded.size, uint64_t(c.content.size()));
        EXPECT_EQ(m.recorded.crc, PackageBuilder::Crc32(c.content));
    }
    // The reported range must inflate back to the exact content.
    EXPECT_EQ(Inflate(bytes.mid(int(m.dataOffset), int(m.dataEnd - m.dataOffset))), c.content);
}

const QByteArray kContent = DeckContentXml(12);

// Names for zeroed headers come from the content: s.xml with a styles root is reported as
// styles.xml, while XML with an unknown root or picture bytes yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Orphans, LostHeader,
    ::testing::Values(
        OrphanCase{"FirstSignatureByte", "content.xml", kContent, false, Hurt::SignatureByte0,
                   "content.xml"},
        OrphanCase{"SecondSignatureByte", "content.xml", kContent, false, Hurt::SignatureByte1,
                   "content.xml"},
        OrphanCase{"ThirdSignatureByte", "styles.xml", kStyles, false, Hurt::SignatureByte2,
                   "styles.xml"},
        OrphanCase{"FourthSignatureByteWithDescriptor", "content.xml", kContent, true,
                   Hurt::SignatureByte3, "content.xml"},
        OrphanCase{"AnyMemberByItsStoredName", "Pictures/2.svg", kStyles, false,
                   Hurt::SignatureByte0, "Pictures/2.svg"},
        OrphanCase{"ZeroedContent", "content.xml", kContent, false, Hurt::Zeroed, "content.xml"},
        OrphanCase{"ZeroedContentWithDescriptor", "content.xml", kContent, true, Hurt::Zeroed,
                   "content.xml"},
        OrphanCase{"ZeroedStylesNamedByTheirRoot", "s.xml", kStyles, false, Hurt::Zeroed,
                   "styles.xml"},
        OrphanCase{"ZeroedMetaPastAComment", "meta.xml", kMeta, true, Hurt::Zeroed, "meta.xml"},
        OrphanCase{"ZeroedManifest", "META-INF/manifest.xml", kManifest, true, Hurt::Zeroed,
                   "META-INF/manifest.xml"},
        OrphanCase{"ZeroedUnknownDocument", "x.xml", "<?xml version=\"1.0\"?><other/>", false,
                   Hurt::Zeroed, ""},
        OrphanCase{"ZeroedPicture", "Pictures/3.png", PackageBuilder::Incompressible(5000, 3),
                   false, Hurt::Zeroed, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Orphans, ANameRecoveredWholeIsNeverReplaced) {
    PackageBuilder package;
    package.Deflated("content.xml", kContent);
    package.Deflated("content.xml", DeckContentXml(3, 9));
    const PackageBuilder::Placed second = package.Members()[1];
    QByteArray bytes = package.Bytes();
    // Breaks the first signature byte of the second content.xml, leaving it for the search: it is
    // skipped when content.xml is already recovered and found when only styles.xml is.
    bytes[int(second.headerOffset)] = 'Q';
    PrivateTempDir tmp;
    const QString path = tmp.Path("p.odp");
    ASSERT_TRUE(PackageBuilder().Raw(bytes).WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    EXPECT_TRUE(FindOrphanMembers(file, Unclaimed(path), {"content.xml"}, kRun).empty());
    EXPECT_EQ(FindOrphanMembers(file, Unclaimed(path), {"styles.xml"}, kRun).size(), 1u);
}

struct StreamPlace {
    const char* label;
    int level;
    int strategy;
    int64_t offset;  // where the stream starts in the garbage
};

class StreamInGarbage : public ::testing::TestWithParam<StreamPlace> {};

// A document stream with no header at all is found wherever it starts in
// random bytes: at any of the positions looked at together, and across the
// edge of the stretches the search hands out to its threads.
TEST_P(StreamInGarbage, IsFoundWhereItStarts) {
    const StreamPlace& c = GetParam();
    // The first block is stored (level 0), fixed or dynamic.
    const QByteArray packed = PackageBuilder::RawDeflate(kContent, c.level, c.strategy);
    PackageBuilder package;
    package.Garbage(int(c.offset), 11).Raw(packed).Garbage(300, 12);
    PrivateTempDir tmp;
    const QString path = tmp.Path("p.bin");
    ASSERT_TRUE(package.WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    // The whole file is one stretch to search.
    const std::vector<OrphanMember> found = FindOrphanMembers(file, {{0, file.Size()}}, {}, kRun);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "content.xml");
    EXPECT_EQ(found[0].dataOffset, c.offset);
    EXPECT_EQ(found[0].dataEnd, c.offset + packed.size());
    EXPECT_TRUE(found[0].streamEnded);
}

// 4 MiB: the cases start a few bytes before it, so the stream straddles it, or one byte after it.
constexpr int64_t kPieceEdge = int64_t(4) << 20;

INSTANTIATE_TEST_SUITE_P(
    Orphans, StreamInGarbage,
    ::testing::Values(
        StreamPlace{"StoredFirst", 0, Z_DEFAULT_STRATEGY, 0},
        StreamPlace{"FixedAtLane1", 6, Z_FIXED, 1},
        StreamPlace{"DynamicAtLane15", 6, Z_DEFAULT_STRATEGY, 15},
        StreamPlace{"StoredAtLane7", 0, Z_DEFAULT_STRATEGY, 1000007},
        StreamPlace{"FixedAcrossThePieceEdge", 6, Z_FIXED, kPieceEdge - 3},
        StreamPlace{"DynamicAcrossThePieceEdge", 6, Z_DEFAULT_STRATEGY, kPieceEdge - 9},
        StreamPlace{"StoredJustPastThePieceEdge", 0, Z_DEFAULT_STRATEGY, kPieceEdge + 1},
        // A long stretch is searched a window at a time.
        StreamPlace{"StoredAcrossTheWindowEdge", 0, Z_DEFAULT_STRATEGY, kCandidateWindow - 7},
        StreamPlace{"DynamicAcrossTheWindowEdge", 6, Z_DEFAULT_STRATEGY, kCandidateWindow - 2}),
    [](const auto& info) { return std::string(info.param.label); });

struct FakeHeaderCase {
    const char* label;
    LocalHeader header;
};

class ImplausibleHeader : public ::testing::TestWithParam<FakeHeaderCase> {};

// Bytes that look a little like a local header are no member.
TEST_P(ImplausibleHeader, IsNotTakenForAMember) {
    PackageBuilder package;
    package.Header(GetParam().header).Garbage(400);
    QByteArray bytes = package.Bytes();
    bytes[1] = 'X';  // one signature byte wrong
    PrivateTempDir tmp;
    const QString path = tmp.Path("p.odp");
    ASSERT_TRUE(PackageBuilder().Raw(bytes).WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    // With one signature byte wrong the header could only be taken as damaged; each case breaks
    // one more point, so none may be accepted.
    EXPECT_TRUE(FindOrphanMembers(file, {{0, file.Size()}}, {}, kRun).empty());
}

// A header that would pass on its own: Deflate, a file name, and a compressed size the 400
// following bytes can hold.
LocalHeader Plausible() {
    LocalHeader h;
    h.method = 8;
    h.name = "content.xml";
    h.compressedSize = 200;
    h.uncompressedSize = 900;
    return h;
}

// Each case starts from Plausible and changes one field.
LocalHeader With(void (*change)(LocalHeader&)) {
    LocalHeader h = Plausible();
    change(h);
    return h;
}

// MoreDataThanTheFileHolds claims 100000 bytes of a file only a few hundred long;
// StoredWithUnequalSizes switches to method 0 while the sizes stay 200 and 900; a trailing slash
// marks a folder.
INSTANTIATE_TEST_SUITE_P(
    Orphans, ImplausibleHeader,
    ::testing::Values(
        FakeHeaderCase{"UnknownMethod", With([](LocalHeader& h) { h.method = 99; })},
        FakeHeaderCase{"Encrypted", With([](LocalHeader& h) { h.flags = 1; })},
        FakeHeaderCase{"HugeVersion", With([](LocalHeader& h) { h.version = 0x0314; })},
        FakeHeaderCase{"NoName", With([](LocalHeader& h) { h.name.clear(); })},
        FakeHeaderCase{"ControlCharacterInTheName",
                       With([](LocalHeader& h) { h.name = "a\x01.xml"; })},
        FakeHeaderCase{"MoreDataThanTheFileHolds",
                       With([](LocalHeader& h) { h.compressedSize = 100000; })},
        FakeHeaderCase{"StoredWithUnequalSizes", With([](LocalHeader& h) { h.method = 0; })},
        FakeHeaderCase{"AFolder", With([](LocalHeader& h) { h.name = "Pictures/"; })}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Orphans, AStopRequestEndsTheSearch) {
    PackageBuilder package;
    package.Garbage(3 << 20);
    PrivateTempDir tmp;
    const QString path = tmp.Path("p.odp");
    ASSERT_TRUE(package.WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    int asked = 0;
    // The callback allows four calls and refuses the fifth; at most one more poll after the
    // refusal is tolerated.
    FindOrphanMembers(file, {{0, file.Size()}}, {}, [&asked] { return ++asked < 5; });
    EXPECT_LE(asked, 6);
}

TEST(Orphans, AnIntactPackageHasNone) {
    PackageBuilder package;
    package.Stored("mimetype", "application/vnd.oasis.opendocument.presentation");
    package.DeflatedWithDescriptor("content.xml", kContent);
    package.Deflated("styles.xml", kStyles);
    package.DeflatedWithDescriptor("META-INF/manifest.xml", kManifest);
    package.CentralDirectory();
    PrivateTempDir tmp;
    const QString path = tmp.Path("p.odp");
    ASSERT_TRUE(package.WriteTo(path));
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(path), 0);
    const std::vector<ByteRange> free = Unclaimed(path);
    EXPECT_FALSE(free.empty());  // descriptors and the central directory
    // Data descriptors and the central directory lie in unclaimed bytes but must not be taken for
    // members.
    EXPECT_TRUE(FindOrphanMembers(file, free, {}, kRun).empty());
}

}  // namespace
