#include "recovery/entry_extraction.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <functional>
#include <map>
#include <tuple>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/as_found_member.h"
#include "recovery/default_content.h"
#include "recovery/entry_scanner.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/name_clash.h"
#include "recovery/write_guard.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

namespace {

const QByteArray kSlides = QByteArray("<draw:page draw:name=\"page\"/>").repeated(200);

// --- Folder chains and output paths. ---------------------------------------

struct NameCase {
    const char* label;
    QString name;      // as the entry table holds it
    QString output;    // relative to the working folder
    QStringList tree;  // what exists below the working folder afterwards
    int result;
};

class EntryFolders : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryFolders, StayInsideTheWorkingFolder) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w") + '/';
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    RecordingJobView view;
    QString name = GetParam().name;
    EXPECT_EQ(CreateEntryFolders(folder, name, &view), GetParam().result);
    EXPECT_EQ(name, folder + GetParam().output);
    EXPECT_EQ(Tree(folder), GetParam().tree);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(
        Tree(tmp.Path()), QStringList{"w/"} +
                              [&] {
                                  QStringList inside;
                                  for (const QString& t : GetParam().tree) inside << "w/" + t;
                                  return inside;
                              }())
        << "nothing may appear beside the working folder";
}

INSTANTIATE_TEST_SUITE_P(
    Extraction, EntryFolders,
    ::testing::Values(NameCase{"PlainName", "content.xml", "content.xml", {}, 0},
                      NameCase{
                          "OneFolder", "Pictures\\1000.png", "Pictures/1000.png", {"Pictures/"}, 1},
                      NameCase{"NestedFolders", "a\\b\\c.xml", "a/b/c.xml", {"a/", "a/b/"}, 1},
                      NameCase{"ForwardSlashToo", "a/b\\c.xml", "a/b/c.xml", {"a/", "a/b/"}, 1},
                      NameCase{"ColonRemoved", "a:b.xml", "ab.xml", {}, 0},
                      NameCase{"ColonInAFolder", "C:\\x.xml", "C/x.xml", {"C/"}, 1},
                      NameCase{"ParentLevelsDropped", "..\\..\\x", "x", {}, 1},
                      NameCase{"ParentInTheMiddle", "a\\..\\..\\b\\x", "a/b/x", {"a/", "a/b/"}, 1},
                      NameCase{"LeadingSeparatorDropped", "\\etc\\x", "etc/x", {"etc/"}, 1},
                      NameCase{"EmptyAndDotLevelsDropped", "a\\\\.\\b", "a/b", {"a/"}, 1},
                      NameCase{"TrailingSeparatorNamesAFolder", "dir\\", "dir/", {"dir/"}, 1},
                      NameCase{"NothingLeft", "..\\", "", {}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// The file path made in one pass is the split levels joined, whatever the
// name holds; a folder's name gives none.
TEST(MemberFilePath, IsTheSplitLevelsJoined) {
    const QStringList names = {"content.xml",
                               "Pictures\\1000.png",
                               "a/b\\c.xml",
                               "a:b.xml",
                               "C:\\x.xml",
                               "..\\..\\x",
                               "a\\..\\..\\b\\x",
                               "\\etc\\x",
                               "a\\\\.\\b",
                               "dir\\",
                               "..\\",
                               "a\\..",
                               "a/:",
                               ":",
                               "",
                               "...\\x",
                               ".a\\b.",
                               "a\\:\\b",
                               "a\\.:.\\b"};
    for (const QString& name : names) {
        const MemberPath split = SplitMemberName(name);
        EXPECT_EQ(MemberFilePath(name),
                  split.endsWithSeparator ? QString() : split.levels.join('/'))
            << name.toStdString();
    }
    EXPECT_EQ(MemberFilePath("a\\..\\..\\b\\x"), "a/b/x");
    EXPECT_EQ(MemberFilePath("a\\.:.\\b"), "a/b");
    EXPECT_EQ(MemberFilePath("dir\\"), "");
}

TEST(EntryFolders, AFolderThatCannotBeMadeIsReportedAndTheNextLevelTried) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w") + '/';
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    RecordingJobView view;
    // "f" is a file: the level below it cannot be made, nor the one after.
    WriteBytes(folder + "f", "x");
    QString name = "f\\inner\\deeper\\x.xml";
    CreateEntryFolders(folder, name, &view);
    ASSERT_EQ(view.messages.size(), 2u);
    EXPECT_EQ(view.messages[0].text, platform::ErrorText(ENOTDIR));
    EXPECT_EQ(view.messages[0].style, kMsgInfo);
    EXPECT_EQ(view.messages[1].text, platform::ErrorText(ENOTDIR));

    // A level already there, as a folder or even as a file, is no news.
    RecordingJobView quiet;
    QString again = "Pictures\\a.png";
    CreateEntryFolders(folder, again, &quiet);
    QString second = "Pictures\\b.png";
    CreateEntryFolders(folder, second, &quiet);
    EXPECT_TRUE(quiet.messages.empty());
}

// --- One member. ------------------------------------------------------------

struct MemberCase {
    const char* label;
    std::function<PackageBuilder()> build;  // the member is the package's first one
    std::function<EntryInfo(const PackageBuilder&)> entry;
    QByteArray expected;  // "<none>": no file is written
};

EntryInfo FromPlaced(const PackageBuilder::Placed& m) {
    EntryInfo e;
    e.compressedSize = m.compressedSize;
    e.uncompressedSize = m.uncompressedSize;
    e.name = "member";
    e.dataOffset = uint64_t(m.dataOffset);
    e.method = m.method;
    e.crc = m.crc;
    return e;
}

EntryInfo WithSizes(const PackageBuilder& b, uint32_t compressed, uint32_t uncompressed) {
    EntryInfo e = FromPlaced(b.Members()[0]);
    e.compressedSize = compressed;
    e.uncompressedSize = uncompressed;
    return e;
}

const QByteArray kNone = "<none>";

// Bytes whose raw Deflate stream (at zlib's default level) is exactly as long
// as they are: a stored block would be 5 bytes longer, so the stream is a
// compressed one that happens to save nothing, as some pictures' do. Found
// by growing a run of text in front of noise.
const QByteArray& EqualLengthContent() {
    static const QByteArray content = [] {
        const QByteArray noise = PackageBuilder::Incompressible(2000, 11);
        for (int run = 1; run < 400; ++run) {
            const QByteArray candidate = QByteArray(run, 'a') + noise;
            if (PackageBuilder::RawDeflate(candidate).size() == candidate.size()) return candidate;
        }
        return QByteArray();
    }();
    return content;
}
const QByteArray kNoise = PackageBuilder::Incompressible(70000);

// A raw Deflate stream whose first half is sound and which then breaks: a
// block of the reserved type follows the flushed first half.
QByteArray BrokenHalfway(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(data.size() + 1024, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size() / 2);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FULL_FLUSH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out + QByteArray("\x07\x00\x00\x00", 4);
}

// The header of a Deflate member holding BrokenHalfway(kSlides).
LocalHeader BrokenHeader(const QByteArray& name, const QByteArray& packed) {
    LocalHeader h;
    h.method = 8;
    h.name = name;
    h.compressedSize = uint32_t(packed.size());
    h.uncompressedSize = uint32_t(kSlides.size());
    return h;
}

std::vector<MemberCase> MemberCases() {
    return {
        {"StoredCopied", [] { return PackageBuilder().Stored("m", QByteArray(1000, 's')); },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, QByteArray(1000, 's')},
        {"DeflateInflated", [] { return PackageBuilder().Deflated("m", kSlides); },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, kSlides},
        // About one picture in thirty deflates to exactly its own length.
        {"DeflateAsLongAsItsContentIsInflated",
         [] {
             const QByteArray packed = PackageBuilder::RawDeflate(EqualLengthContent());
             LocalHeader h;
             h.method = 8;
             h.name = "m";
             h.crc = PackageBuilder::Crc32(EqualLengthContent());
             h.compressedSize = uint32_t(packed.size());
             h.uncompressedSize = uint32_t(EqualLengthContent().size());
             EXPECT_EQ(h.compressedSize, h.uncompressedSize);
             return PackageBuilder().Member(h, packed);
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, EqualLengthContent()},
        {"DeflateWithoutItsCrcAsLongAsItsContentIsInflated",
         [] {
             const QByteArray packed = PackageBuilder::RawDeflate(EqualLengthContent());
             LocalHeader h;
             h.method = 8;
             h.name = "m";
             h.compressedSize = h.uncompressedSize = uint32_t(packed.size());
             return PackageBuilder().Member(h, packed);
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, EqualLengthContent()},
        // The method field took a hit: the CRC-32 says which reading is the member.
        {"StoredNamedDeflateIsCopiedByItsCrc",
         [] {
             LocalHeader h;
             h.method = 8;
             h.name = "m";
             h.crc = PackageBuilder::Crc32("abcdef");
             h.compressedSize = h.uncompressedSize = 6;
             return PackageBuilder().Member(h, "abcdef");
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, "abcdef"},
        {"DeflateNamedStoredIsInflatedByItsCrc",
         [] {
             const QByteArray packed = PackageBuilder::RawDeflate(EqualLengthContent());
             LocalHeader h;
             h.method = 0;
             h.name = "m";
             h.crc = PackageBuilder::Crc32(EqualLengthContent());
             h.compressedSize = h.uncompressedSize = uint32_t(packed.size());
             return PackageBuilder().Member(h, packed);
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, EqualLengthContent()},
        {"EqualSizesWithNoReadingThatChecksOutLeaveNothing",
         [] {
             LocalHeader h;
             h.method = 8;
             h.name = "m";
             h.compressedSize = h.uncompressedSize = 6;
             return PackageBuilder().Member(h, "abcdef");
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, kNone},
        {"StoredWhoseCrcFailsKeepsItsBytes",
         [] {
             LocalHeader h;
             h.name = "m";
             h.crc = PackageBuilder::Crc32("abcdeF");
             h.compressedSize = h.uncompressedSize = 6;
             return PackageBuilder().Member(h, "abcdef");
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, "abcdef"},
        // An encrypted member's bytes, or one in a method read nowhere here,
        // are no reading of it: never written out as if they were.
        {"EncryptedStoredLeavesNothing",
         [] {
             LocalHeader h;
             h.flags = 1;
             h.name = "m";
             h.crc = PackageBuilder::Crc32("abcdef");
             h.compressedSize = h.uncompressedSize = 18;
             return PackageBuilder().Member(h, QByteArray(18, '\x5a'));
         },
         [](const PackageBuilder& b) {
             EntryInfo e = FromPlaced(b.Members()[0]);
             e.flags = 1;
             return e;
         },
         kNone},
        {"OtherMethodLeavesNothing",
         [] {
             LocalHeader h;
             h.method = 12;
             h.name = "m";
             h.crc = PackageBuilder::Crc32("abcdef");
             h.compressedSize = h.uncompressedSize = 6;
             return PackageBuilder().Member(h, "BZh9xx");
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, kNone},
        {"CorruptStreamLeavesNothing",
         [] {
             const QByteArray packed = BrokenHalfway(kSlides);
             return PackageBuilder().Member(BrokenHeader("m", packed), packed);
         },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, kNone},
        {"RecordedSizeSmallerThanTheStreamIsCut",
         [] { return PackageBuilder().Deflated("m", kSlides); },
         [](const PackageBuilder& b) { return WithSizes(b, b.Members()[0].compressedSize, 100); },
         kSlides.left(100)},
        {"RecordedSizeLargerThanTheStreamLeavesNothing",
         [] { return PackageBuilder().Deflated("m", kSlides); },
         [](const PackageBuilder& b) {
             return WithSizes(b, b.Members()[0].compressedSize, uint32_t(kSlides.size() + 1));
         },
         kNone},
        {"IncompressibleDataIsFedWhole",
         // The compressed stream is longer than the data it holds.
         [] { return PackageBuilder().Deflated("m", kNoise); },
         [](const PackageBuilder& b) {
             EXPECT_GT(b.Members()[0].compressedSize, b.Members()[0].uncompressedSize);
             return FromPlaced(b.Members()[0]);
         },
         kNoise},
        {"NothingWantedGivesAnEmptyFile", [] { return PackageBuilder().Deflated("m", kSlides); },
         [](const PackageBuilder& b) { return WithSizes(b, b.Members()[0].compressedSize, 0); },
         QByteArray()},
        {"NoCompressedBytesLeavesNothing", [] { return PackageBuilder().Deflated("m", kSlides); },
         [](const PackageBuilder& b) { return WithSizes(b, 0, 50); }, kNone},
        {"TruncatedDeflateLeavesNothing",
         [] { return PackageBuilder().Deflated("m", kNoise).Cut(1000); },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); }, kNone},
        {"TruncatedStoredKeepsWhatIsThere",
         [] { return PackageBuilder().Stored("m", kNoise).Cut(1000); },
         [](const PackageBuilder& b) { return FromPlaced(b.Members()[0]); },
         kNoise.left(kNoise.size() - 1000)},
        {"HugeClaimsAtTheEndOfTheFile", [] { return PackageBuilder().Stored("m", "tiny"); },
         [](const PackageBuilder& b) { return WithSizes(b, 0xFFFFFFF0u, 0xFFFFFFFFu); }, kNone},
        {"DataOffsetPastTheEnd", [] { return PackageBuilder().Stored("m", "tiny"); },
         [](const PackageBuilder& b) {
             EntryInfo e = WithSizes(b, 0xFFFF0000u, 0xFFFF0000u);
             e.dataOffset = 1u << 30;
             return e;
         },
         QByteArray()},
    };
}

class OneMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(OneMember, IsWrittenOnlyWhenItCanBeRecovered) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("p.odp");
    const PackageBuilder b = GetParam().build();
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("w") + '/';
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    const QByteArray before = ReadAll(package);

    ExtractEntry(GetParam().entry(b), folder, package, folder + "member");

    if (GetParam().expected == kNone) {
        EXPECT_TRUE(Tree(folder).isEmpty()) << Tree(folder).join(' ').toStdString();
    } else {
        EXPECT_EQ(Tree(folder), QStringList{"member"});
        EXPECT_EQ(ReadAll(folder + "member"), GetParam().expected);
    }
    // Nothing is left in the temporary folder but the package and the working
    // folder: no OPC file, no part file.
    EXPECT_EQ(Tree(tmp.Path()).filter(QRegularExpression("^[^/]*/?$")),
              QStringList({"p.odp", "w/"}));
    EXPECT_EQ(ReadAll(package), before) << "the damaged package is never changed";
}

INSTANTIATE_TEST_SUITE_P(Extraction, OneMember, ::testing::ValuesIn(MemberCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ExtractEntry, ReplacesAnEarlierFileButNeverAFolder) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("p.odp");
    const PackageBuilder b = PackageBuilder().Stored("m", "fresh");
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("w") + '/';
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    WriteBytes(folder + "member", "an older and longer text");
    ExtractEntry(FromPlaced(b.Members()[0]), folder, package, folder + "member");
    EXPECT_EQ(ReadAll(folder + "member"), "fresh");

    ASSERT_EQ(platform::CreateFolder(folder + "taken"), 0);
    ASSERT_EQ(platform::CreateFolder(folder + "taken/inner"), 0);
    ExtractEntry(FromPlaced(b.Members()[0]), folder, package, folder + "taken");
    EXPECT_EQ(Tree(folder), QStringList({"member", "taken/", "taken/inner/"}));
}

TEST(ExtractEntry, InflatesStraightFromThePackageWhenNoTemporaryFileCanBeMade) {
    PrivateTempDir tmp;
    RunWherePermissionsBind(tmp.Path(), [&] {
        const QString package = tmp.Path("in/p.odp");
        const QString folder = tmp.Path("out/w/");
        ASSERT_EQ(platform::CreateFolder(tmp.Path("in")), 0);
        ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
        ASSERT_EQ(platform::CreateFolder(folder), 0);
        const PackageBuilder b = PackageBuilder().Deflated("m", kSlides);
        ASSERT_TRUE(b.WriteTo(package));
        ASSERT_TRUE(QFile::setPermissions(tmp.Path(), QFile::ReadOwner | QFile::ExeOwner));
        ExtractEntry(FromPlaced(b.Members()[0]), folder, package, folder + "member");
        QFile::setPermissions(tmp.Path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(ReadAll(folder + "member"), kSlides);
    });
}

TEST(ExtractEntry, AMissingPackageWritesNothing) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w") + '/';
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    EntryInfo e;
    e.compressedSize = e.uncompressedSize = 10;
    ExtractEntry(e, folder, tmp.Path("missing.odp"), folder + "member");
    EXPECT_TRUE(Tree(folder).isEmpty());
}

// --- A whole package. -------------------------------------------------------

struct Extracted {
    int result;
    RecordingJobView view;
};

void ScanAndExtract(const QString& package, const QString& folder, Extracted* out,
                    MemberRecords* records = nullptr) {
    JobControl control;
    control.SetProcessRunning(1);
    JobParams params{&control, &out->view};
    ASSERT_EQ(ScanPackage(package, &params, nullptr, records), 1);
    out->result = ExtractEntries(folder, package, &params, nullptr, records);
}

TEST(ExtractEntries, WritesEveryGoodMemberAndTheContentDocument) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("plan.odp");
    const QByteArray broken = BrokenHalfway(kSlides);
    PackageBuilder b;
    b.Garbage(100)
        .Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
        .Member(BrokenHeader("content.xml", broken), broken)
        .Folder("Pictures/")
        .Deflated("Pictures/1000.png", kNoise.left(3000))
        .DeflatedWithDescriptor("styles.xml", kSlides)
        .Stored("a:b.xml", "colon")
        .Stored("../../escape.xml", "up")
        .Stored("/etc/passwd-like", "root")
        .CentralDirectory();
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("ImpTmp/plan.odp0");
    ASSERT_EQ(platform::CreateFolder(tmp.Path("ImpTmp")), 0);
    ASSERT_EQ(platform::CreateFolder(folder), 0);

    Extracted out;
    ScanAndExtract(package, folder, &out);
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(Tree(folder),
              QStringList({"ab.xml", "content.xml", "escape.xml", "etc/", "etc/passwd-like",
                           "mimetype", "Pictures/", "Pictures/1000.png", "styles.xml"}));
    EXPECT_EQ(ReadAll(folder + "/Pictures/1000.png"), kNoise.left(3000));
    EXPECT_EQ(ReadAll(folder + "/styles.xml"), kSlides);
    EXPECT_EQ(ReadAll(folder + "/ab.xml"), "colon");
    // The broken content.xml left no file, so the built-in one took its place.
    EXPECT_EQ(ReadAll(folder + "/content.xml"), DefaultContentDocument());
    EXPECT_TRUE(out.view.messages.empty());
    // The folder entry is a member too (with the completion switch, as here).
    EXPECT_EQ(out.view.fileRange, 8);
    EXPECT_EQ(out.view.filePos, 8);
    EXPECT_EQ(Tree(tmp.Path()).filter(QRegularExpression("^[^/]*/?$")),
              QStringList({"ImpTmp/", "plan.odp"}));
}

// With the completion switch, the package's own record decides what comes
// back: empty members and folders as what they are, a member in a method not
// read here (or encrypted) kept as found beside the folder, never written out
// as if its bytes were the member.
TEST(ExtractEntries, KeepsEmptyMembersFoldersAndMembersItCannotRead) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("p.zip");
    LocalHeader bzip2;
    bzip2.method = 12;
    bzip2.name = "data/b.bin";
    bzip2.crc = PackageBuilder::Crc32("plain text");
    bzip2.compressedSize = 6;
    bzip2.uncompressedSize = 10;
    bzip2.time = 0x6d2a;
    bzip2.date = 0x5a21;
    bzip2.extra = QByteArray("\x99\x99\x01\x00Z", 5);
    LocalHeader encrypted;
    encrypted.flags = 1;
    encrypted.name = "secret.txt";
    encrypted.crc = PackageBuilder::Crc32("abcdef");
    encrypted.compressedSize = encrypted.uncompressedSize = 18;
    const QByteArray cipher = PackageBuilder::Incompressible(18, 3);
    PackageBuilder b;
    b.Folder("empty/")
        .Stored("nothing.txt", "")
        .Member(bzip2, "BZh9xy")
        .Member(encrypted, cipher)
        .StoredWithDescriptor("s.txt", "stored behind a descriptor");
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);

    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "completion on" : "completion off");
        RemoveFolderTree(folder);
        RemoveFolderTree(folder + ".found");
        ASSERT_EQ(platform::CreateFolder(folder), 0);
        JobControl control;
        control.SetProcessRunning(1);
        RecordingJobView view;
        JobParams params{&control, &view};
        params.completePackages = complete;
        ASSERT_EQ(ScanPackage(package, &params), 1);
        ExtractionNotes notes;
        const int result = ExtractEntries(folder, package, &params, &notes);
        if (!complete) {
            // The specified walk finds only the two members with sizes, and
            // neither is written as if its bytes were the member.
            EXPECT_EQ(result, 1);
            EXPECT_EQ(Tree(folder), QStringList({"content.xml", "data/"}));
            EXPECT_FALSE(platform::PathExists(folder + ".found"));
            continue;
        }
        EXPECT_EQ(result, 1);
        // data/ is made on the way to its member, which is kept aside; a
        // plain zip is given no content document.
        EXPECT_EQ(Tree(folder), QStringList({"data/", "empty/", "nothing.txt", "s.txt"}));
        EXPECT_EQ(ReadAll(folder + "/nothing.txt"), QByteArray());
        EXPECT_EQ(ReadAll(folder + "/s.txt"), "stored behind a descriptor");
        EXPECT_EQ(Tree(folder + ".found"), QStringList({"data/", "data/b.bin", "secret.txt"}));
        ASSERT_EQ(notes.asFound.size(), 2u);
        EXPECT_EQ(notes.asFound[0].name, "data/b.bin");
        EXPECT_EQ(notes.asFound[0].method, 12);
        EXPECT_TRUE(notes.asFound[0].whole);
        EXPECT_TRUE(notes.asFound[1].encrypted);

        platform::ReadOnlyFile kept;
        ASSERT_EQ(kept.Open(folder + ".found/data/b.bin"), 0);
        int64_t dataOffset = 0;
        const std::optional<AsFoundMember> header = ReadAsFoundHeader(kept, &dataOffset);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->method, 12);
        EXPECT_EQ(header->crc, bzip2.crc);
        EXPECT_EQ(header->uncompressedSize, 10u);
        EXPECT_EQ(header->dosTime, bzip2.time);
        EXPECT_EQ(header->dosDate, bzip2.date);
        EXPECT_EQ(header->extra, bzip2.extra);
        EXPECT_EQ(ReadAll(folder + ".found/data/b.bin").mid(int(dataOffset)), "BZh9xy");
        EXPECT_EQ(ReadAll(folder + ".found/secret.txt").right(18), cipher);
    }
}

TEST(ExtractEntries, AnEmptyTableWritesNothing) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("garbage.odp");
    ASSERT_TRUE(PackageBuilder().Garbage(5000).WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    Extracted out;
    ScanAndExtract(package, folder, &out);
    EXPECT_EQ(out.result, 0);
    EXPECT_TRUE(Tree(folder).isEmpty());
    EXPECT_EQ(out.view.fileRange, 0);
}

TEST(ExtractEntries, KeepsALongEnoughContentDocument) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("plan.odp");
    const QByteArray content = "<office:document-content>" + kSlides + "</office:document-content>";
    ASSERT_TRUE(PackageBuilder().Deflated("content.xml", content).WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    Extracted out;
    ScanAndExtract(package, folder, &out);
    EXPECT_EQ(ReadAll(folder + "/content.xml"), content);
}

// Members that share a file: the last one that can be written is what the
// file holds, as when each is written in its turn; a name that is also a
// folder of another member goes to a name of its own, where the last one
// written is what it holds too.
TEST(ExtractEntries, MembersOfOneNameLeaveTheLastThatCanBeWritten) {
    const QByteArray broken = BrokenHalfway(kSlides);
    const auto good = [](PackageBuilder& b, const QByteArray& name, const QByteArray& bytes) {
        b.Deflated(name, bytes);
    };
    const auto bad = [&](PackageBuilder& b, const QByteArray& name, const QByteArray&) {
        b.Member(BrokenHeader(name, broken), broken);
    };
    using Add = std::function<void(PackageBuilder&, const QByteArray&, const QByteArray&)>;
    const struct {
        const char* label;
        std::vector<std::tuple<QByteArray, QByteArray, Add>> members;
        QStringList tree;
        QByteArray x;  // what x.xml (or x~1) holds
    } cases[] = {
        {"the last of three",
         {{"x.xml", "one", good}, {"x.xml", "two", good}, {"x.xml", "three", good}},
         {"x.xml"},
         "three"},
        {"the last broken",
         {{"x.xml", "one", good}, {"x.xml", "two", good}, {"x.xml", "", bad}},
         {"x.xml"},
         "two"},
        {"only the first whole",
         {{"x.xml", "one", good}, {"x.xml", "", bad}, {"x.xml", "", bad}},
         {"x.xml"},
         "one"},
        {"other names between",
         {{"x.xml", "one", good}, {"a/x.xml", "in", good}, {"x.xml", "two", good}},
         {"a/", "a/x.xml", "x.xml"},
         "two"},
        {"a name another member needs as a folder",
         {{"x", "one", good}, {"x/y", "in", good}, {"x", "two", good}},
         {"x/", "x/y", "x~1"},
         "two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrivateTempDir tmp;
        const QString package = tmp.Path("p.odp");
        PackageBuilder b;
        for (const auto& [name, bytes, add] : c.members) add(b, name, bytes);
        ASSERT_TRUE(b.WriteTo(package));
        const QString folder = tmp.Path("w");
        ASSERT_EQ(platform::CreateFolder(folder), 0);
        Extracted out;
        MemberRecords records;
        ScanAndExtract(package, folder, &out, &records);
        QStringList tree = Tree(folder);
        tree.removeAll("content.xml");  // the built-in document
        EXPECT_EQ(tree, c.tree);
        const QString x = c.tree.contains("x~1") ? "x~1" : "x.xml";
        EXPECT_EQ(ReadAll(folder + '/' + x), c.x);
        ASSERT_TRUE(records.written.contains(x));
        EXPECT_EQ(records.written[x].crc, PackageBuilder::Crc32(c.x));
    }
}

// With records asked for, every local header the scan met and every file the
// extraction left in the folder are recorded, the file with the length and
// CRC-32 of the bytes it holds.
TEST(ExtractEntries, RecordsWhatItWroteWithItsLengthAndCrc) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("plan.odp");
    const QByteArray broken = BrokenHalfway(kSlides);
    PackageBuilder b;
    b.Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
        .Deflated("content.xml", "<short/>")  // the built-in document takes its place
        .Folder("Pictures/")
        .Deflated("Pictures/1000.png", kNoise.left(3000))
        .Member(BrokenHeader("broken.xml", broken), broken)
        .DeflatedWithDescriptor("styles.xml", kSlides)
        .Stored("twice.xml", "first")
        .Deflated("twice.xml", kSlides.left(900))
        .Stored("cut.bin", kNoise.left(500));
    const QByteArray bytes = b.Bytes();
    WriteBytes(package, bytes.left(bytes.size() - 200));  // cut.bin keeps 300 bytes
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);

    Extracted out;
    MemberRecords records;
    ScanAndExtract(package, folder, &out, &records);
    ASSERT_EQ(out.result, 1);

    // Every header but the folder's may hold a member; the folder's header
    // is kept as the bytes it covers.
    std::vector<int64_t> headers, placed;
    for (const LocalHeaderRecord& r : records.headers) headers.push_back(r.headerOffset);
    for (const auto& m : b.Members())
        if (m.name != "Pictures/") placed.push_back(m.headerOffset);
    EXPECT_EQ(headers, placed);
    const auto& folderEntry = b.Members()[2];
    ASSERT_EQ(records.emptyHeaders.size(), 1u);
    EXPECT_EQ(records.emptyHeaders[0].begin, folderEntry.headerOffset);
    EXPECT_EQ(records.emptyHeaders[0].end, folderEntry.dataOffset);

    EXPECT_EQ(ReadAll(folder + "/twice.xml"), kSlides.left(900));
    EXPECT_EQ(ReadAll(folder + "/cut.bin"), kNoise.left(300));
    QStringList recorded = records.written.keys();
    recorded.sort();
    EXPECT_EQ(recorded,
              QStringList({"Pictures/1000.png", "cut.bin", "mimetype", "styles.xml", "twice.xml"}));
    for (const QString& name : recorded) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray file = ReadAll(folder + '/' + name);
        EXPECT_EQ(records.written[name].length, uint64_t(file.size()));
        EXPECT_EQ(records.written[name].crc, PackageBuilder::Crc32(file));
    }
}

// --- Stops and the disk reserve while members are written. ------------------

constexpr int64_t kMiB = int64_t(1) << 20;

// Bytes this process holds in files at or below `folder`: the files there and
// the ones still being written (which have no name yet), the way a file
// system's free count sees them.
int64_t BytesHeldBelow(const QString& folder) {
    int64_t bytes = 0;
    for (const QString& name : Tree(folder))
        if (!name.endsWith('/')) bytes += QFileInfo(folder + '/' + name).size();
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    DIR* fds = ::opendir("/proc/self/fd");
    while (struct dirent* e = fds ? ::readdir(fds) : nullptr) {
        const QString link = QFileInfo("/proc/self/fd/" + QString(e->d_name)).symLinkTarget();
        if (link.startsWith(canonical + '/') && link.endsWith(" (deleted)"))
            bytes += QFileInfo("/proc/self/fd/" + QString(e->d_name)).size();
    }
    if (fds) ::closedir(fds);
    return bytes;
}

// A package of a small member, a large one that inflates to `bigBytes` and
// another small one.
PackageBuilder SmallBigSmall(int64_t bigBytes) {
    return PackageBuilder()
        .Deflated("a.xml", kSlides)
        .Deflated("Pictures/big.bin", QByteArray(int(bigBytes), 'z'))
        .Deflated("z.xml", kSlides);
}

// A package of a small, a big and a small member, and the empty folder it
// is extracted into.
struct GuardedFiles {
    PrivateTempDir tmp;
    QString package = tmp.Path("p.odp");
    QString folder = tmp.Path("w");
    bool Make(int64_t bigBytes) {
        return SmallBigSmall(bigBytes).WriteTo(package) && platform::CreateFolder(folder) == 0;
    }
};

struct GuardedRun {
    Extracted out;
    JobControl control;
    int looks = 0;
};

void ExtractGuarded(const QString& package, const QString& folder, GuardedRun* run,
                    DiskSpaceQuery query) {
    run->control.SetProcessRunning(1);
    JobParams params{&run->control, &run->out.view};
    params.diskSpace = [run, query](const QString& f) {
        ++run->looks;
        return query(f);
    };
    ASSERT_EQ(ScanPackage(package, &params), 1);
    ExtractionNotes notes;
    run->out.result = ExtractEntries(folder, package, &params, &notes);
    EXPECT_EQ(notes.cutShort, run->control.IsProcessRunning() == 0);
    // Whatever the guard left out is named, as the row's outcome names it.
    int redLines = 0;
    for (const auto& line : run->out.view.log)
        if (line.color == kLogRed && line.text.contains(" left out: ")) ++redLines;
    EXPECT_EQ(notes.leftOut.size(), redLines);
}

// The earlier members of a shared name are never written at all: the disk
// is looked at for the bytes of one of them, not of every copy.
TEST(ExtractEntries, MembersOfOneNameAreWrittenOnce) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("p.odp");
    PackageBuilder b;
    for (const char fill : {'a', 'b', 'c', 'd'})
        b.Deflated("Pictures/big.bin", QByteArray(int(2 * kMiB), fill));
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    GuardedRun run;
    ExtractGuarded(package, folder, &run, [](const QString&) {
        return std::optional<platform::DiskSpace>({uint64_t(1) << 40, uint64_t(1) << 41});
    });
    EXPECT_EQ(ReadAll(folder + "/Pictures/big.bin"), QByteArray(int(2 * kMiB), 'd'));
    EXPECT_LE(run.looks, 3);  // four copies written would be eight MiB
}

TEST(ExtractEntries, LooksAtTheDiskAtLeastOncePerMiBWritten) {
    GuardedFiles files;
    ASSERT_TRUE(files.Make(6 * kMiB));
    const QString &package = files.package, &folder = files.folder;
    GuardedRun run;
    ExtractGuarded(package, folder, &run, [](const QString&) {
        return std::optional<platform::DiskSpace>({uint64_t(1) << 40, uint64_t(1) << 41});
    });
    EXPECT_GE(run.looks, 6);
    EXPECT_EQ(QFileInfo(folder + "/Pictures/big.bin").size(), 6 * kMiB);
}

TEST(ExtractEntries, AStopWhileAMemberIsWrittenLeavesNoFileOfIt) {
    GuardedFiles files;
    ASSERT_TRUE(files.Make(8 * kMiB));
    const QString &package = files.package, &folder = files.folder;
    GuardedRun run;
    // The stop comes once the large member is half way out.
    ExtractGuarded(package, folder, &run, [&](const QString&) {
        if (BytesHeldBelow(folder) >= 4 * kMiB) run.control.SetProcessRunning(0);
        return std::optional<platform::DiskSpace>({uint64_t(1) << 40, uint64_t(1) << 41});
    });
    EXPECT_EQ(run.control.IsProcessRunning(), 0);
    EXPECT_EQ(run.out.result, 1);
    // The member cut short and the ones after it are not there; no part of
    // any file is left, named or hidden.
    EXPECT_EQ(Tree(folder), QStringList({"a.xml", "content.xml", "Pictures/"}));
    EXPECT_EQ(ReadAll(folder + "/a.xml"), kSlides);
    EXPECT_EQ(BytesHeldBelow(folder), int64_t(kSlides.size() + DefaultContentDocument().size()));
}

TEST(ExtractEntries, AMemberThatWouldFillTheDiskIsDroppedWithARedLine) {
    GuardedFiles files;
    ASSERT_TRUE(files.Make(8 * kMiB));
    const QString &package = files.package, &folder = files.folder;
    GuardedRun run;
    // A disk of 100 GiB keeps 5 GiB in reserve; 3 MiB above it are free.
    const int64_t total = 100 * 1024 * kMiB, freeAtStart = 5 * 1024 * kMiB + 3 * kMiB;
    ExtractGuarded(package, folder, &run, [&](const QString& f) {
        EXPECT_EQ(f, folder + '/');
        return std::optional<platform::DiskSpace>(
            {uint64_t(freeAtStart - BytesHeldBelow(folder)), uint64_t(total)});
    });
    EXPECT_EQ(run.out.result, 1);
    EXPECT_EQ(Tree(folder), QStringList({"a.xml", "content.xml", "Pictures/", "z.xml"}));
    EXPECT_EQ(ReadAll(folder + "/z.xml"), kSlides);
    EXPECT_EQ(BytesHeldBelow(folder),
              int64_t(2 * kSlides.size() + DefaultContentDocument().size()));
    std::vector<QString> red;
    for (const auto& line : run.out.view.log)
        if (line.color == kLogRed) red.push_back(line.text);
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0], package +
                          " Pictures/big.bin left out: writing it would leave less than 5120 "
                          "MiB free on the disk of the working folder....\r\n");
}

struct ReserveCase {
    uint64_t total;
    uint64_t available;
    int64_t count;
    WriteVerdict verdict;
    uint64_t reserve;
};

TEST(WriteGuard, KeepsOneGiBOrFivePercentWhicheverIsMore) {
    const uint64_t GiB = uint64_t(1) << 30;
    const std::vector<ReserveCase> cases = {
        {100 * GiB, 6 * GiB, int64_t(GiB), WriteVerdict::Go, 5 * GiB},
        {100 * GiB, 6 * GiB, int64_t(GiB) + 1, WriteVerdict::NoRoom, 5 * GiB},
        {10 * GiB, 2 * GiB, int64_t(GiB), WriteVerdict::Go, GiB},
        {10 * GiB, 2 * GiB, int64_t(GiB) + 1, WriteVerdict::NoRoom, GiB},
        {100 * kMiB, 90 * kMiB, 1, WriteVerdict::NoRoom, GiB},  // a disk smaller than the reserve
        {10 * GiB, GiB - 1, 1, WriteVerdict::NoRoom, GiB},      // below the reserve already
    };
    for (const ReserveCase& c : cases) {
        std::atomic<int> running{1};
        WriteGuard guard("/w/", &running, [&](const QString&) {
            return std::optional<platform::DiskSpace>({c.available, c.total});
        });
        EXPECT_EQ(guard.Check(c.count), c.verdict) << c.total << " " << c.count;
        EXPECT_EQ(guard.Reserve(), c.reserve);
    }
    // A file system that cannot be asked holds nothing back; a stop always does.
    std::atomic<int> running{1};
    WriteGuard blind("/w/", &running, [](const QString&) { return std::nullopt; });
    EXPECT_EQ(blind.Check(int64_t(GiB)), WriteVerdict::Go);
    running = 0;
    EXPECT_EQ(blind.Check(1), WriteVerdict::Stopped);
}

TEST(WriteGuard, RefusesWhatWouldTakeTheTotalPastItsLimitWhateverTheRoom) {
    const uint64_t GiB = uint64_t(1) << 30;
    WriteGuard guard("/w/", nullptr, [&](const QString&) {
        return std::optional<platform::DiskSpace>({100 * GiB, 200 * GiB});
    });
    guard.LimitTotal(10);
    EXPECT_EQ(guard.Check(6), WriteVerdict::Go);
    EXPECT_EQ(guard.Check(5), WriteVerdict::Bomb);
    EXPECT_EQ(guard.Check(4), WriteVerdict::Go);
    EXPECT_EQ(guard.Check(1), WriteVerdict::Bomb);
    EXPECT_EQ(guard.Check(0), WriteVerdict::Go);
}

// A member name near the file system's limit is written under it; one past it
// is written under a shortened name that keeps its extension, with a log line.
TEST(ExtractEntries, NamesTooLongForTheFileSystemAreShortenedNotLost) {
    PrivateTempDir tmp;
    const QString package = tmp.Path("plan.odp");
    const QByteArray fits = QByteArray(251, 'f') + ".xml";     // 255 bytes
    const QByteArray tooLong = QByteArray(296, 'l') + ".png";  // 300 bytes
    ASSERT_TRUE(PackageBuilder()
                    .Stored(fits, "fits")
                    .Stored("Pictures/" + tooLong, "long")
                    .WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    Extracted out;
    ScanAndExtract(package, folder, &out);
    EXPECT_EQ(ReadAll(folder + '/' + fits), "fits");
    const QStringList pictures = QDir(folder + "/Pictures").entryList(QDir::Files);
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_LE(pictures[0].toUtf8().size(), 255);
    EXPECT_TRUE(pictures[0].startsWith("llll") && pictures[0].endsWith(".png"));
    EXPECT_EQ(ReadAll(folder + "/Pictures/" + pictures[0]), "long");
    bool logged = false;
    for (const RecordingJobView::LogLine& line : out.view.log)
        logged = logged || line.text == package + " member Pictures/" + tooLong +
                                            " has a name too long for the file system; it is "
                                            "kept as Pictures/" +
                                            pictures[0] + "....\r\n";
    EXPECT_TRUE(logged);
    // No temporary file is left beside them (the built-in content.xml joins them).
    EXPECT_EQ(Tree(folder),
              QStringList({"content.xml", QString(fits), "Pictures/", "Pictures/" + pictures[0]}));
}

// --- Names that clash with folders. -----------------------------------------

// A member named like a folder of the package (a file "Pictures" beside
// "Pictures/a.png", a file "META-INF") cannot be a file beside that folder.
// With the completion switch it is kept under a name of its own, whichever
// of the two comes first, and the log says so; without it, the plain walk
// keeps whichever came first and renames nothing.
struct ClashCase {
    const char* label;
    std::vector<std::pair<QByteArray, QByteArray>> members;  // stored, in this order
    bool complete;
    QStringList tree;                        // the working folder, content.xml aside
    std::map<QString, QByteArray> contents;  // files and what they hold
    // In the log, in order: "name -> own name" for a file that has a
    // folder's name, "name => new path" for a member whose folder moved.
    QStringList keptAs;
};

std::vector<ClashCase> ClashCases() {
    return {
        {"FileFirst",
         {{"Pictures", "file"}, {"Pictures/a.png", "picture"}},
         true,
         {"Pictures/", "Pictures/a.png", "Pictures~1"},
         {{"Pictures~1", "file"}, {"Pictures/a.png", "picture"}},
         {"Pictures -> Pictures~1"}},
        {"FolderFirst",
         {{"Pictures/a.png", "picture"}, {"Pictures", "file"}},
         true,
         {"Pictures/", "Pictures/a.png", "Pictures~1"},
         {{"Pictures~1", "file"}, {"Pictures/a.png", "picture"}},
         {"Pictures -> Pictures~1"}},
        {"OwnNameTakenAndTwoClashes",
         {{"META-INF", "meta"},
          {"Pictures~1", "taken"},
          {"META-INF/manifest.xml", "manifest"},
          {"Pictures/a.png", "picture"},
          {"Pictures", "file"}},
         true,
         {"META-INF/", "META-INF/manifest.xml", "META-INF~1", "Pictures/", "Pictures/a.png",
          "Pictures~1", "Pictures~2"},
         {{"META-INF~1", "meta"}, {"Pictures~1", "taken"}, {"Pictures~2", "file"}},
         {"META-INF -> META-INF~1", "Pictures -> Pictures~2"}},
        // A file whose name has an extension keeps it: what is named as if
        // it were in a folder of that name moves (the document refers to
        // the picture by its name).
        {"AFileWithAnExtensionKeepsItsName",
         {{"Pictures/a.png", "picture"}, {"Pictures/a.png/x", "deeper"}},
         true,
         {"Pictures/", "Pictures/a.png", "Pictures/a.png~1/", "Pictures/a.png~1/x"},
         {{"Pictures/a.png", "picture"}, {"Pictures/a.png~1/x", "deeper"}},
         {"Pictures/a.png/x => Pictures/a.png~1/x"}},
        {"AFileWithoutAnExtensionMoves",
         {{"Pictures/a", "picture"}, {"Pictures/a/x", "deeper"}},
         true,
         {"Pictures/", "Pictures/a/", "Pictures/a/x", "Pictures/a~1"},
         {{"Pictures/a~1", "picture"}, {"Pictures/a/x", "deeper"}},
         {"Pictures/a -> Pictures/a~1"}},
        {"AFileThePackageNeedsKeepsItsName",
         {{"styles.xml/a.xml", "in the folder"}, {"styles.xml", "styles"}, {"styles.xml/b", "b"}},
         true,
         {"styles.xml", "styles.xml~1/", "styles.xml~1/a.xml", "styles.xml~1/b"},
         {{"styles.xml", "styles"},
          {"styles.xml~1/a.xml", "in the folder"},
          {"styles.xml~1/b", "b"}},
         {"styles.xml/a.xml => styles.xml~1/a.xml", "styles.xml/b => styles.xml~1/b"}},
        {"PlainFileFirst",
         {{"Pictures", "file"}, {"Pictures/a.png", "picture"}},
         false,
         {"Pictures"},
         {{"Pictures", "file"}},
         {}},
        {"PlainFolderFirst",
         {{"Pictures/a.png", "picture"}, {"Pictures", "file"}},
         false,
         {"Pictures/", "Pictures/a.png"},
         {{"Pictures/a.png", "picture"}},
         {}},
    };
}

class NameClash : public ::testing::TestWithParam<ClashCase> {};

TEST_P(NameClash, NeitherTheFileNorTheFolderIsLost) {
    const ClashCase& c = GetParam();
    PrivateTempDir tmp;
    const QString package = tmp.Path("p.odp");
    PackageBuilder b;
    for (const auto& [name, bytes] : c.members) b.Stored(name, bytes);
    ASSERT_TRUE(b.WriteTo(package));
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    JobControl control;
    control.SetProcessRunning(1);
    RecordingJobView view;
    JobParams params{&control, &view};
    params.completePackages = c.complete;
    MemberRecords records;
    ASSERT_EQ(ScanPackage(package, &params, nullptr, &records), 1);
    ASSERT_EQ(ExtractEntries(folder, package, &params, nullptr, &records), 1);

    QStringList tree = Tree(folder);
    tree.removeAll("content.xml");
    EXPECT_EQ(tree, c.tree);
    for (const auto& [file, bytes] : c.contents) {
        EXPECT_EQ(ReadAll(folder + '/' + file), bytes) << file.toStdString();
        // The checks after the extraction find each file by its member.
        ASSERT_TRUE(records.written.contains(file)) << file.toStdString();
        EXPECT_EQ(records.written[file].crc, PackageBuilder::Crc32(bytes));
    }
    QStringList said, kept;
    const QString start = package + " member ";
    const std::pair<QString, QString> reasons[] = {
        {" has the name of a folder of the package; it is kept as ", " -> "},
        {" is in a folder with the name of a member the package needs; it is kept as ", " => "}};
    for (const RecordingJobView::LogLine& line : view.log)
        for (const auto& [reason, arrow] : reasons) {
            if (!line.text.contains(reason)) continue;
            EXPECT_TRUE(line.text.startsWith(start) && line.text.endsWith("....\r\n"))
                << line.text.toStdString();
            said << line.text.mid(start.size()).chopped(6).replace(reason, arrow);
        }
    for (auto it = records.keptAs.cbegin(); it != records.keptAs.cend(); ++it)
        kept << it.key() + " -> " + it.value();
    kept.sort();
    EXPECT_EQ(kept, QStringList(c.keptAs).replaceInStrings(" => ", " -> "));
    EXPECT_EQ(said, c.keptAs);
}

INSTANTIATE_TEST_SUITE_P(Extraction, NameClash, ::testing::ValuesIn(ClashCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// What is already in a folder when a file is to go in: a file with the name
// of one of its folders moves aside, a folder with its own name leaves it a
// name of its own, and nothing moves when nothing is in the way.
TEST(ClearWayFor, MovesAFileAsideOrGivesTheNewFileANameOfItsOwn) {
    const struct {
        const char* label;
        std::vector<QString> files, folders;  // there before
        QString path;
        QString written;
        QStringList moved;  // "from -> to"
    } cases[] = {
        {"a file where a folder goes",
         {"Pictures", "Pictures~1"},
         {},
         "Pictures/a.png",
         "Pictures/a.png",
         {"Pictures -> Pictures~2"}},
        {"a folder where the file goes",
         {},
         {"Pictures/a.png"},
         "Pictures/a.png",
         "Pictures/a~1.png",
         {"Pictures/a.png -> Pictures/a~1.png"}},
        {"nothing in the way", {"Pictures/b.png"}, {}, "Pictures/a.png", "Pictures/a.png", {}},
        {"a file the package needs where a folder goes",
         {"content.xml"},
         {"content.xml~1"},
         "content.xml/a/b.xml",
         "content.xml~1/a/b.xml",
         {"content.xml/a/b.xml -> content.xml~1/a/b.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PrivateTempDir tmp;
        const QString folder = tmp.Path("w");
        for (const QString& f : c.folders) ASSERT_TRUE(QDir().mkpath(folder + '/' + f));
        for (const QString& f : c.files) {
            QDir().mkpath(QFileInfo(folder + '/' + f).path());
            WriteBytes(folder + '/' + f, f.toUtf8());
        }
        QHash<QString, QString> moved;
        EXPECT_EQ(ClearWayFor(folder, c.path, &moved), c.written);
        QStringList said;
        for (auto it = moved.cbegin(); it != moved.cend(); ++it)
            said << it.key() + " -> " + it.value();
        EXPECT_EQ(said, c.moved);
        for (const QString& f : c.files) {
            const QString to = moved.value(f, f);
            EXPECT_EQ(ReadAll(folder + '/' + to), f.toUtf8()) << to.toStdString();
        }
    }
}

}  // namespace
