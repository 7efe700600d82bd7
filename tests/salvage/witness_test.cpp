#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <random>

#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/member_readings.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/work_area.h"
#include "support/deck_xml.h"
#include "support/one_row_repair.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";
const QByteArray kContent = TwoSlideContentXml();
const QByteArray kStyles = EmptyStylesXml();
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
    "<manifest:file-entry manifest:full-path=\"/\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
    "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"Pictures/a.png\" "
    "manifest:media-type=\"image/png\"/>"
    "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
    "<manifest:file-entry manifest:full-path=\"Configurations2/accelerator/current.xml\" "
    "manifest:media-type=\"\"/>"
    "<manifest:file-entry manifest:full-path=\"Configurations2/popupmenu/current.xml\" "
    "manifest:media-type=\"\"/>"
    "<manifest:file-entry manifest:full-path=\"Thumbnails/t.png\" "
    "manifest:media-type=\"image/png\"/></manifest:manifest>";

// Members in file order; every one must come back byte for byte.
enum MemberIndex {
    kMimetype,
    kStylesXml,
    kPicture,
    kContentXml,
    kEmpty,
    kEmptyWithDescriptor,
    kThumbnail,
    kManifestXml
};

struct Fixture {
    QByteArray bytes;
    std::vector<PackageBuilder::Placed> members;
    std::vector<QByteArray> contents;
    std::vector<int64_t> descriptors;  // per member, its descriptor or -1
    std::vector<int64_t> central;      // per member, its central directory entry
};

// A package laid out as office programs write them: a stored mimetype and
// picture, members with sizes in the header and members with descriptors,
// a manifest and (unless asked not to) a central directory.
Fixture Package(bool directory = true) {
    Fixture f;
    f.contents = {kMime,        kStyles,      PackageBuilder::Incompressible(3000, 11), kContent,
                  QByteArray(), QByteArray(), PackageBuilder::Incompressible(900, 12),  kManifest};
    PackageBuilder p;
    p.Stored("mimetype", f.contents[kMimetype]);
    p.DeflatedWithDescriptor("styles.xml", f.contents[kStylesXml]);
    p.Stored("Pictures/a.png", f.contents[kPicture]);
    p.Deflated("content.xml", f.contents[kContentXml]);
    // Empty, as office programs write their accelerator settings.
    p.Deflated("Configurations2/accelerator/current.xml", f.contents[kEmpty]);
    p.DeflatedWithDescriptor("Configurations2/popupmenu/current.xml",
                             f.contents[kEmptyWithDescriptor]);
    p.DeflatedWithDescriptor("Thumbnails/t.png", f.contents[kThumbnail]);
    p.DeflatedWithDescriptor("META-INF/manifest.xml", f.contents[kManifestXml]);
    f.members = p.Members();
    if (directory) p.CentralDirectory();
    f.bytes = p.Bytes();
    for (const PackageBuilder::Placed& m : f.members) {
        const int64_t after = m.dataOffset + m.compressedSize;
        f.descriptors.push_back(f.bytes.mid(int(after), 4) == "PK\x07\x08" ? after : -1);
    }
    int64_t at = f.bytes.indexOf("PK\x01\x02", int(f.members.back().dataOffset));
    for (size_t i = 0; directory && i < f.members.size(); ++i) {
        f.central.push_back(at);
        at = f.bytes.indexOf("PK\x01\x02", int(at + 1));
    }
    return f;
}

void Put32(QByteArray& b, int64_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[int(at + i)] = char((v >> (8 * i)) & 0xFF);
}
void Put16(QByteArray& b, int64_t at, uint16_t v) {
    for (int i = 0; i < 2; ++i) b[int(at + i)] = char((v >> (8 * i)) & 0xFF);
}
void Flip(QByteArray& b, int64_t at, int bit) {
    b[int(at)] = char(b[int(at)] ^ (1 << bit));
}

struct Lie {
    const char* name;
    std::function<void(const Fixture&, QByteArray&)> tell;
    const char* absent = nullptr;  // a file that must not be in the folder
    // Only the central directory tells the truth (where a header is).
    bool needsDirectory = false;
};

// Offsets in a local header: method 8, CRC-32 14, sizes 18 and 22, name
// length 26. In a central entry: flags 8, method 10, sizes 20 and 24, name 46.
std::vector<Lie> Lies() {
    const auto local = [](const Fixture& f, int m) { return f.members[size_t(m)].headerOffset; };
    return {
        {"LocalSizePastTheEnd",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kMimetype) + 21, 6); }},
        {"LocalSizeSwallowsTheMembersAfter",
         [=](const Fixture& f, QByteArray& b) {
             Put32(b, local(f, kPicture) + 18,
                   uint32_t(f.members[kThumbnail].dataOffset - f.members[kPicture].dataOffset));
         }},
        {"StoredSizesBothSwallowTheMembersAfter",
         [=](const Fixture& f, QByteArray& b) {
             const auto claim =
                 uint32_t(f.members[kThumbnail].dataOffset - f.members[kPicture].dataOffset);
             Put32(b, local(f, kPicture) + 18, claim);
             Put32(b, local(f, kPicture) + 22, claim);
         }},
        {"DeflatedSizeSwallowsTheMembersAfter",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kContentXml) + 19, 4); }},
        {"NameLengthSwallowsTheNextHeader",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kPicture) + 27, 6); }},
        {"EmptyMemberSizeOffByOneBitMadeEqual",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kEmpty) + 22, 1); }},
        {"StoredUncompressedSizeOffByOneBit",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kPicture) + 22, 0); }},
        {"DescriptorSizeSwallowsTheMembersAfter",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.descriptors[kStylesXml] + 10, 1); }},
        {"DescriptorSignatureBroken",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.descriptors[kThumbnail] + 2, 3); }},
        {"EmptyMembersDescriptorSignatureBroken",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.descriptors[kEmptyWithDescriptor], 4); }},
        {"DescriptorCrcWrong",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.descriptors[kStylesXml] + 4, 0); }},
        {"Zip64MarkerWithoutItsExtraField",
         [=](const Fixture& f, QByteArray& b) {
             Put32(b, local(f, kContentXml) + 18, 0xFFFFFFFF);
         }},
        {"NameLengthTooLong",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kPicture) + 26, 4); }},
        {"NameLengthTooShort",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kStylesXml) + 26, 1); }},
        {"DeflateTakenForStored",
         [=](const Fixture& f, QByteArray& b) { Put16(b, local(f, kStylesXml) + 8, 0); }},
        {"StoredTakenForDeflate",
         [=](const Fixture& f, QByteArray& b) {
             Put16(b, local(f, kPicture) + 8, 8);
             Flip(b, local(f, kPicture) + 18, 2);
         }},
        {"NameBitInTheLocalHeader",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kContentXml) + 31, 0); },
         "cnntent.xml"},
        {"NameBitInTheCentralEntry",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.central[kContentXml] + 47, 0); },
         "cnntent.xml", true},
        {"ManifestNameBitInTheLocalHeader",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kManifestXml) + 30 + 9, 1); },
         "META-INF/oanifest.xml"},
        {"PictureNameBitInTheLocalHeader",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kPicture) + 30 + 9, 2); },
         "Pictures/e.png"},
        {"MimetypeNameBitInTheLocalHeader",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kMimetype) + 30 + 3, 4); },
         "mimutype"},
        {"Utf8FlagSet",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kPicture) + 7, 3); }},
        {"MethodOneBitOffDeflateWithADescriptor",
         [=](const Fixture& f, QByteArray& b) { Put16(b, local(f, kThumbnail) + 8, 40); }},
        {"LocalSignatureBroken",
         [=](const Fixture& f, QByteArray& b) { Flip(b, local(f, kThumbnail) + 1, 0); }},
        {"CentralOffsetLies",
         [](const Fixture& f, QByteArray& b) { Flip(b, f.central[kPicture] + 43, 2); }, nullptr,
         true},
        {"BitFlippedInStoredData",
         [](const Fixture& f, QByteArray& b) {
             Flip(b, f.members[kPicture].dataOffset + 1717, 5);
         }},
        {"BitFlippedInDeflatedPicture",
         [](const Fixture& f, QByteArray& b) {
             Flip(b, f.members[kThumbnail].dataOffset + 400, 3);
         }},
    };
}

class Witnesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }

    QString Folder() const { return WorkArea::OfRow(tmp.Path("talk.odp"), 0).Folder(); }
    QString Repair(const QByteArray& bytes, bool complete) {
        const QString path = tmp.Path("talk.odp");
        RepairOneRow(path, bytes, complete, &log);
        return path;
    }

    void ExpectEveryLieMended(const Fixture& f, bool directory);

    PrivateTempDir tmp;
    QString log;  // of the last repair
};

// Each lie the package can tell (with no directory, those the directory
// alone could tell are left out) is mended: every member back byte for byte.
void Witnesses::ExpectEveryLieMended(const Fixture& f, bool directory) {
    for (const Lie& lie : Lies()) {
        if (lie.needsDirectory && !directory) continue;
        SCOPED_TRACE(lie.name);
        QByteArray damaged = f.bytes;
        lie.tell(f, damaged);
        ASSERT_NE(damaged, f.bytes);
        Repair(damaged, true);
        for (size_t i = 0; i < f.members.size(); ++i)
            EXPECT_EQ(ReadAll(Folder() + "/" + QString::fromLatin1(f.members[i].name)),
                      f.contents[i])
                << f.members[i].name.constData();
        if (lie.absent) {
            EXPECT_FALSE(QFile::exists(Folder() + "/" + lie.absent));
        }
    }
}

TEST_F(Witnesses, EveryMemberComesBackFromEachLie) {
    ExpectEveryLieMended(Package(), true);
}

TEST_F(Witnesses, EveryMemberComesBackFromEachLieWithoutADirectory) {
    const Fixture f = Package(false);
    ASSERT_EQ(f.bytes.indexOf("PK\x01\x02"), -1);
    ExpectEveryLieMended(f, false);
}

TEST_F(Witnesses, AFolderInsideALyingClaimMakesNoFileOfTheNextSignature) {
    // The folder's name with two more bytes ("Pictures/PK") would put its
    // data on the next header's "\x03\x04", an empty Deflate stream.
    const QByteArray picture = PackageBuilder::Incompressible(700, 3);
    PackageBuilder p;
    p.Stored("mimetype", kMime);
    p.Folder("Pictures/");
    p.Stored("Pictures/a.png", picture);
    p.Deflated("content.xml", kContent);
    QByteArray bytes = p.Bytes();
    Put32(bytes, 18, uint32_t(bytes.size()));  // the mimetype claims past the end
    Put32(bytes, 22, uint32_t(bytes.size()));
    Repair(bytes, true);
    EXPECT_EQ(ReadAll(Folder() + "/Pictures/a.png"), picture);
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
    EXPECT_EQ(ReadAll(Folder() + "/mimetype"), kMime);
    EXPECT_EQ(QDir(Folder() + "/Pictures").entryList(QDir::Files), QStringList{"a.png"});
}

TEST_F(Witnesses, AFolderWhoseNameLengthLiedLeavesNoFile) {
    // Written as some producers write folders (an empty Deflate stream), its
    // name length two more: the walk takes "\x03\x00" into the name and
    // its data (the next signature's first bytes) inflates to nothing.
    LocalHeader folder;
    folder.name = "Configurations2/toolbar/";
    folder.nameLength = uint16_t(folder.name.size() + 2);
    folder.method = 8;
    folder.compressedSize = 2;
    PackageBuilder p;
    p.Stored("mimetype", kMime);
    p.Member(folder, QByteArray("\x03\x00", 2));
    p.Deflated("content.xml", kContent);
    Repair(p.Bytes(), true);
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
    EXPECT_EQ(QDir(Folder() + "/Configurations2/toolbar").entryList(QDir::Files), QStringList());
}

TEST_F(Witnesses, MembersInsideTheClaimOfTheOnlyHeaderMetAreRepairedWithTheSwitchOnOnly) {
    // The first header names nothing (its name starts with a zero byte) and
    // claims past the end of the file: the walk meets no other.
    LocalHeader lying;
    lying.name = QByteArray("\0bad", 4);
    lying.compressedSize = lying.uncompressedSize = 0x7FFFFFFF;
    PackageBuilder p;
    p.Header(lying);
    p.Stored("mimetype", kMime);
    p.Deflated("content.xml", kContent);
    p.DeflatedWithDescriptor("styles.xml", kStyles);
    Repair(p.Bytes(), false);
    EXPECT_TRUE(log.contains("extraction of file failed")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(Folder() + "/content.xml"));
    Repair(p.Bytes(), true);
    EXPECT_FALSE(log.contains("extraction of file failed")) << log.toStdString();
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
    EXPECT_EQ(ReadAll(Folder() + "/styles.xml"), kStyles);
    EXPECT_EQ(ReadAll(Folder() + "/mimetype"), kMime);
}

TEST_F(Witnesses, WithTheSwitchOffTheWalkStillEndsAtASizePastTheEnd) {
    const Fixture f = Package();
    QByteArray damaged = f.bytes;
    Flip(damaged, f.members[kMimetype].headerOffset + 21, 6);
    Repair(damaged, false);
    EXPECT_FALSE(QFile::exists(Folder() + "/styles.xml"));
    EXPECT_FALSE(QFile::exists(Folder() + "/Pictures/a.png"));
    // The built-in document stands in for the content the walk never reached.
    EXPECT_NE(ReadAll(Folder() + "/content.xml"), kContent);
}

TEST_F(Witnesses, WithTheSwitchOffEqualSizesNeverMakeACopy) {
    // A Deflate member whose descriptor gives equal sizes (its uncompressed
    // size took a hit) is never copied as if its Deflate bytes were the
    // picture: no reading gives its CRC-32, so the switch off leaves it out.
    const Fixture f = Package();
    QByteArray damaged = f.bytes;
    const PackageBuilder::Placed& thumbnail = f.members[kThumbnail];
    Put32(damaged, f.descriptors[kThumbnail] + 12, thumbnail.compressedSize);
    Repair(damaged, false);
    EXPECT_FALSE(QFile::exists(Folder() + "/Thumbnails/t.png"));
    Repair(damaged, true);
    EXPECT_EQ(ReadAll(Folder() + "/Thumbnails/t.png"), f.contents[kThumbnail]);
}

TEST_F(Witnesses, AMemberThatWasOnlyMendedIsNotSaidToBeReadByAnotherRecord) {
    // Written broken by its producer (a bare "&") and summed right: the
    // directory agrees with the walk, and the mending is all there is to say.
    QByteArray broken = kContent;
    broken.replace("draw:name=\"two\"", "draw:name=\"a & b\"");
    PackageBuilder p;
    p.Stored("mimetype", kMime);
    p.Deflated("content.xml", broken);
    p.Deflated("META-INF/manifest.xml", kManifest);
    p.CentralDirectory();
    Repair(p.Bytes(), true);
    EXPECT_TRUE(log.contains("content.xml mended")) << log.toStdString();
    EXPECT_FALSE(log.contains("read by the record")) << log.toStdString();
}

TEST_F(Witnesses, AMemberIsTakenUnderItsEntrysNameWhateverItsLocalHeaderSpells) {
    // No manifest lists it: the entry its data checks out against names it.
    const QByteArray object = kStyles;
    PackageBuilder p;
    p.Stored("mimetype", kMime);
    p.Deflated("Object 49/content.xml", object);
    p.Deflated("content.xml", kContent);
    p.CentralDirectory();
    QByteArray damaged = p.Bytes();
    Flip(damaged, p.Members()[1].headerOffset + 30 + 7, 1);  // "Object 69"
    ASSERT_TRUE(damaged.contains("Object 69/content.xml"));
    Repair(damaged, true);
    EXPECT_EQ(ReadAll(Folder() + "/Object 49/content.xml"), object);
    EXPECT_FALSE(QFile::exists(Folder() + "/Object 69/content.xml"));
    EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
}

TEST_F(Witnesses, AnAbsurdZip64FieldIsOneMoreWitness) {
    // The zip64 marker in both sizes, and a zip64 field far past any file:
    // the stream and its CRC-32 are whole, and so is every member after it.
    const QByteArray picture = PackageBuilder::Incompressible(2000, 4);
    const QByteArray packed = PackageBuilder::RawDeflate(kContent);
    QByteArray zip64(20, '\0');
    Put16(zip64, 0, 1);
    Put16(zip64, 2, 16);
    for (int i = 4; i < 20; ++i) zip64[i] = char(0x40 + i);
    LocalHeader content;
    content.name = "content.xml";
    content.method = 8;
    content.crc = PackageBuilder::Crc32(kContent);
    content.compressedSize = content.uncompressedSize = 0xFFFFFFFF;
    content.extra = zip64;
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "with a directory" : "without a directory");
        PackageBuilder p;
        p.Stored("mimetype", kMime);
        p.Member(content, packed);
        p.Stored("Pictures/a.png", picture);
        p.DeflatedWithDescriptor("styles.xml", kStyles);
        if (directory) p.CentralDirectory();
        Repair(p.Bytes(), true);
        EXPECT_EQ(ReadAll(Folder() + "/content.xml"), kContent);
        EXPECT_EQ(ReadAll(Folder() + "/Pictures/a.png"), picture);
        EXPECT_EQ(ReadAll(Folder() + "/styles.xml"), kStyles);
    }
}

TEST(CrcDifference, NamesTheFlippedBit) {
    std::mt19937 random(5);
    QByteArray data(5000, '\0');
    for (char& c : data) c = char(random());
    const uint32_t crc = Crc32(0, data.constData(), size_t(data.size()));
    const auto always = [] { return true; };
    for (const int64_t bit : {int64_t(0), int64_t(7), int64_t(8), int64_t(20001), int64_t(39999)}) {
        QByteArray flipped = data;
        Flip(flipped, bit / 8, int(bit % 8));
        const uint32_t other = Crc32(0, flipped.constData(), size_t(flipped.size()));
        EXPECT_EQ(BitOfCrcDifference(uint64_t(data.size()), crc ^ other, always), bit);
    }
    // A difference no single bit makes (two bits far apart) names none.
    QByteArray twice = data;
    Flip(twice, 10, 1);
    Flip(twice, 4000, 6);
    EXPECT_EQ(BitOfCrcDifference(uint64_t(data.size()),
                                 crc ^ Crc32(0, twice.constData(), size_t(twice.size())), always),
              -1);
}

TEST(CentralEntries, FoundByItsSizeWhenTheOffsetLiesAndBySignaturesWhenTheEndRecordIsGone) {
    const Fixture f = Package();
    const auto names = [](const QByteArray& bytes) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        QList<QByteArray> out;
        for (const CentralEntry& e : CentralEntriesIn(p, bytes.size(), 0, bytes.size()))
            out << e.name;
        return out;
    };
    QList<QByteArray> all;
    for (const PackageBuilder::Placed& m : f.members) all << m.name;
    EXPECT_EQ(names(f.bytes), all);
    QByteArray offsetLies = f.bytes;
    Flip(offsetLies, offsetLies.size() - 6, 3);  // the directory's offset in the end record
    EXPECT_EQ(names(offsetLies), all);
    QByteArray endGone = f.bytes;
    Flip(endGone, endGone.size() - 22, 0);
    EXPECT_EQ(names(endGone), all);
}

TEST(CentralEntries, ALargeDirectoryIsReadFromTheFileAsFromMemoryAcrossItsBlocks) {
    // A directory of several megabytes, read from the file a block at a
    // time, gives what reading it whole gives: also where a damaged header
    // or a signature lies across a block's end.
    PackageBuilder p;
    for (int i = 0; i < 50000; ++i)
        p.Stored(
            QByteArray("Pictures/picture-") + QByteArray::number(i).rightJustified(8, '0') + ".png",
            QByteArray());
    p.CentralDirectory();
    const QByteArray intact = p.Bytes();
    const int64_t directory = intact.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(intact.size() - directory, 3 << 20);
    PrivateTempDir tmp;
    const auto both = [&](const QByteArray& bytes, const char* what) {
        SCOPED_TRACE(what);
        const QString path = tmp.Path("big.odp");
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(bytes), bytes.size());
        out.close();
        platform::ReadOnlyFile file;
        ASSERT_EQ(file.Open(path), 0);
        const std::vector<CentralEntry> fromFile = ReadCentralEntries(file, bytes.size());
        const std::vector<CentralEntry> inMemory =
            CentralEntriesIn(reinterpret_cast<const unsigned char*>(bytes.constData()),
                             bytes.size(), 0, bytes.size());
        ASSERT_EQ(fromFile.size(), inMemory.size());
        for (size_t i = 0; i < fromFile.size(); ++i) {
            ASSERT_EQ(fromFile[i].name, inMemory[i].name) << i;
            ASSERT_EQ(fromFile[i].headerOffset, inMemory[i].headerOffset) << i;
        }
    };
    both(intact, "intact");
    // Around the first block's end, and the second's: one byte of a
    // signature or a length spoilt, so the reading searches on from there.
    for (const int64_t blockEnd : {directory + (int64_t(1) << 20), directory + (int64_t(2) << 20)})
        for (int64_t back = -70; back <= 4; ++back) {
            QByteArray damaged = intact;
            damaged[int(blockEnd + back)] = char(damaged[int(blockEnd + back)] ^ 0x40);
            both(damaged, "damaged near a block's end");
        }
    // Bytes spoilt over more than a header's longest, up to a signature that
    // starts in the last three bytes of the first block: the search goes on
    // into the next block and finds it.
    const int64_t firstEnd = directory + (int64_t(1) << 20);
    const int64_t straddling = intact.indexOf(QByteArray("PK\x01\x02", 4), int(firstEnd - 3));
    ASSERT_LT(straddling, firstEnd) << "the layout puts no signature across the block's end";
    QByteArray spoilt = intact;
    const int64_t from = firstEnd - 300000;
    spoilt.replace(int(from), int(straddling - from), QByteArray(int(straddling - from), 'x'));
    both(spoilt, "a signature across the block's end");
}

TEST(CentralEntries, Zip64SizesAndOffsetComeFromTheExtraFieldAsFarAsItHoldsThem) {
    // One file header whose sizes and offset hold the marker, then the end record.
    const auto directory = [](int extraFields) {
        QByteArray extra(4 + 8 * extraFields, '\0');
        Put16(extra, 0, 0x0001);
        Put16(extra, 2, uint16_t(8 * extraFields));
        const uint64_t values[] = {5000000000ull, 4000000000ull, 7};
        for (int i = 0; i < extraFields; ++i)
            for (int b = 0; b < 8; ++b) extra[4 + 8 * i + b] = char((values[i] >> (8 * b)) & 0xFF);
        QByteArray b(46, '\0');
        b.replace(0, 4, QByteArray("PK\x01\x02", 4));
        Put16(b, 10, 8);
        Put32(b, 16, 0x12345678);
        Put32(b, 20, 0xFFFFFFFF);
        Put32(b, 24, 0xFFFFFFFF);
        Put16(b, 28, 5);
        Put16(b, 30, uint16_t(extra.size()));
        Put32(b, 42, 0xFFFFFFFF);
        b += "a.bin" + extra;
        QByteArray end(22, '\0');
        end.replace(0, 4, QByteArray("PK\x05\x06", 4));
        Put16(end, 8, 1);
        Put16(end, 10, 1);
        Put32(end, 12, uint32_t(b.size()));
        return b + end;
    };
    const int64_t length = int64_t(1) << 40;  // the directory ends a large file
    const QByteArray whole = directory(3);
    const auto* p = reinterpret_cast<const unsigned char*>(whole.constData());
    std::vector<CentralEntry> entries =
        CentralEntriesIn(p, whole.size(), length - whole.size(), length);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "a.bin");
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[0].crc, 0x12345678u);
    EXPECT_EQ(entries[0].uncompressedSize, 5000000000ull);
    EXPECT_EQ(entries[0].compressedSize, 4000000000ull);
    EXPECT_EQ(entries[0].headerOffset, 7);
    // A field the extra record has no room for keeps the marker.
    const QByteArray short2 = directory(2);
    entries = CentralEntriesIn(reinterpret_cast<const unsigned char*>(short2.constData()),
                               short2.size(), length - short2.size(), length);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].compressedSize, 4000000000ull);
    EXPECT_EQ(entries[0].headerOffset, 0xFFFFFFFF);
}

TEST(ChooseName, TheDataKeepsTheNameTheManifestListsAndTheDirectoryKeepsATie) {
    const QSet<QByteArray> listed{"content.xml", "Pictures/a.png"};
    EXPECT_EQ(ChooseName("cnntent.xml", "content.xml", listed, {}), "content.xml");
    EXPECT_EQ(ChooseName("content.xml", "cnntent.xml", listed, {}), "content.xml");
    EXPECT_EQ(ChooseName("META-INF/oanifest.xml", "META-INF/manifest.xml", listed, {}),
              "META-INF/manifest.xml");
    EXPECT_EQ(ChooseName(QByteArray("a\x01.xml"), "ab.xml", listed, {}), "ab.xml");
    EXPECT_EQ(ChooseName(QByteArray("x\xE5y"), "xey", listed, {}), "xey");
    EXPECT_EQ(ChooseName("Pictures/b.png", "Pictures/c.png", listed, {"Pictures/b.png"}),
              "Pictures/c.png");
    EXPECT_EQ(ChooseName("one.bin", "onf.bin", listed, {}), "onf.bin");
    // Bytes of an XML document over the directory's name.
    EXPECT_EQ(ChooseName("Pictures/1000.png", "Pictures/<?xml v=\"1.png", {}, {}),
              "Pictures/1000.png");
    EXPECT_EQ(ChooseName("Pictures/a|b*c.png", "Pictures/abbccc.png", {}, {}),
              "Pictures/abbccc.png");
    EXPECT_EQ(ChooseName("Object 69/content.xml", "Object 49/content.xml", {}, {}),
              "Object 49/content.xml");
}

}  // namespace
