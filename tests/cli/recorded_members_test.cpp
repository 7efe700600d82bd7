// Packages written the way other zip writers write them, repaired and saved
// in both completion modes: what each member comes back as (its bytes, or
// its compressed bytes and method when it is kept as found) and the run's
// result, from which the exit status is made.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>
#include <QMap>
#include <functional>

#include "cli/one_package_run.h"
#include "packaging/file_report.h"
#include "packaging/save_job.h"
#include "platform/folders.h"
#include "recovery/repair_job.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";

QByteArray Content(const QByteArray& picture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.2\"><office:body>"
           "<office:presentation><draw:page draw:name=\"one\"><draw:frame><draw:image "
           "xlink:href=\"Pictures/" +
           picture +
           "\"/></draw:frame></draw:page><draw:page draw:name=\"two\"/></office:presentation>"
           "</office:body></office:document-content>";
}

QByteArray Manifest(const QByteArray& picture) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><manifest:manifest "
           "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
           "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
           "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
           "<manifest:file-entry manifest:full-path=\"content.xml\" "
           "manifest:media-type=\"text/xml\"/>"
           "<manifest:file-entry manifest:full-path=\"Pictures/" +
           picture + "\" manifest:media-type=\"image/png\"/></manifest:manifest>";
}

// A picture's bytes whose raw Deflate stream at zlib's default level is
// exactly as long as they are (a compressed block that saves nothing), as
// some real pictures' are.
const QByteArray& EqualLengthPicture() {
    static const QByteArray picture = [] {
        const QByteArray noise = PackageBuilder::Incompressible(3000, 5);
        for (int run = 1; run < 400; ++run) {
            const QByteArray candidate = "\x89PNG\r\n\x1a\n" + QByteArray(run, 'a') + noise;
            if (PackageBuilder::RawDeflate(candidate).size() == candidate.size()) return candidate;
        }
        return QByteArray();
    }();
    return picture;
}

const QByteArray kPicture = "\x89PNG\r\n\x1a\n" + PackageBuilder::Incompressible(2000, 9);
const QByteArray kText = QByteArray("plain text of a plain zip\n").repeated(30);

// One member as the saved package holds it.
struct Saved {
    uint16_t madeBy = 0;
    uint32_t attributes = 0;  // external
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    uint32_t uncompressedSize = 0;
    QByteArray data;  // the compressed bytes as they are in the package
};

uint32_t Le(const QByteArray& b, int at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// Reads a package through its central directory, as any zip reader does.
QMap<QByteArray, Saved> ReadSaved(const QString& path, QByteArray* comment = nullptr) {
    const QByteArray bytes = ReadAll(path);
    QMap<QByteArray, Saved> members;
    const int end = bytes.lastIndexOf("PK\x05\x06");
    if (end < 0) return members;
    if (comment) *comment = bytes.mid(end + 22, int(Le(bytes, end + 20, 2)));
    int at = int(Le(bytes, end + 16, 4));
    for (uint32_t n = Le(bytes, end + 10, 2); n > 0; --n) {
        Saved m;
        m.madeBy = uint16_t(Le(bytes, at + 4, 2));
        m.attributes = Le(bytes, at + 38, 4);
        m.flags = uint16_t(Le(bytes, at + 8, 2));
        m.method = uint16_t(Le(bytes, at + 10, 2));
        m.crc = Le(bytes, at + 16, 4);
        const uint32_t compressed = Le(bytes, at + 20, 4);
        m.uncompressedSize = Le(bytes, at + 24, 4);
        const int nameLength = int(Le(bytes, at + 28, 2));
        const QByteArray name = bytes.mid(at + 46, nameLength);
        const int local = int(Le(bytes, at + 42, 4));
        const int data = local + 30 + int(Le(bytes, local + 26, 2)) + int(Le(bytes, local + 28, 2));
        m.data = bytes.mid(data, int(compressed));
        members.insert(name, m);
        at += 46 + nameLength + int(Le(bytes, at + 30, 2)) + int(Le(bytes, at + 32, 2));
    }
    return members;
}

QByteArray Inflated(const Saved& m) {
    if (m.method == 0) return m.data;
    QByteArray out(int(m.uncompressedSize), '\0');
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.data.constData()));
    z.avail_in = uInt(m.data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray("<not inflated>");
}

// What one member must come back as: its bytes, or, kept as found, its
// compressed bytes under its own method and CRC-32.
struct Expected {
    QByteArray bytes;
    bool asFound = false;
    uint16_t method = 0;
    uint16_t flags = 0;
    uint32_t crc = 0;
    // What the directory says of its system and attributes, when asked (not 0).
    uint16_t madeBy = 0;
    uint32_t attributes = 0;
};

Expected Bytes(const QByteArray& bytes) {
    return {bytes};
}

// Its bytes, and the system the directory names with attributes that have
// `mode` in their high word.
Expected BytesMadeBy(const QByteArray& bytes, uint16_t madeBy, uint32_t attributes) {
    Expected e{bytes};
    e.madeBy = madeBy;
    e.attributes = attributes;
    return e;
}

// Written by this system, with attributes of its own.
constexpr uint16_t kOurs = 0x0B17;
// Made on Unix by Info-ZIP and Python.
constexpr uint16_t kInfoZip = 0x031E;
constexpr uint16_t kPython = 0x0314;

Expected AsFound(const QByteArray& raw, uint16_t method, uint16_t flags, uint32_t crc) {
    return {raw, true, method, flags, crc};
}

struct Case {
    const char* label;
    const char* fileName;
    std::function<QByteArray()> package;
    // With the completion switch and without it: every member of the saved
    // package and what it holds (a member not listed must not be there),
    // and the run's result.
    QMap<QByteArray, Expected> complete;
    RunResult completeResult;
    QMap<QByteArray, Expected> specified;
    RunResult specifiedResult;
    // The saved package's archive comment with the completion switch (none without).
    QByteArray comment = QByteArray();
};

QByteArray Bzip2Bytes() {
    return QByteArray("BZh91AY&SY") + PackageBuilder::Incompressible(40, 21);
}

const QByteArray kCipher = PackageBuilder::Incompressible(12 + 6, 33);

// ソフト in Shift-JIS (the second byte of ソ is 0x5C) and in UTF-8.
const QByteArray kSoftSjis = "\x83\x5C\x83\x74\x83\x67";
const QByteArray kSoftUtf8 = "\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88";

// Where a folder entry's header took its hit.
enum class Hit { ShorterName, LongerName, LastByte };

// A deck with the folder entry "Configurations2/progressbar/" whose header
// took `hit`: its name length one bit off (the name cut short, or running on
// into the next header), or its "/" one bit off.
QByteArray FolderEntryHit(const QByteArray& content, const QByteArray& manifest, Hit hit,
                          bool directory) {
    LocalHeader folder;
    folder.name = "Configurations2/progressbar/";
    if (hit == Hit::ShorterName) folder.nameLength = uint16_t(folder.name.size() ^ 8);
    if (hit == Hit::LongerName) folder.nameLength = uint16_t(folder.name.size() ^ 32);
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", content).Member(folder, {});
    p.Stored("Pictures/a.png", kPicture).Deflated("META-INF/manifest.xml", manifest);
    if (directory) p.CentralDirectory();
    QByteArray bytes = p.Bytes();
    if (hit == Hit::LastByte) {
        const PackageBuilder::Placed& placed = p.Members().at(2);
        bytes[qsizetype(placed.dataOffset - 1)] = char('/' ^ 1);
    }
    return bytes;
}

QMap<QByteArray, Expected> FolderEntryGone(const QByteArray& content, const QByteArray& manifest) {
    return {{"mimetype", Bytes(kMime)},
            {"content.xml", Bytes(content)},
            {"Pictures/a.png", Bytes(kPicture)},
            {"META-INF/manifest.xml", Bytes(manifest)}};
}

QMap<QByteArray, Expected> FolderEntryBack(const QByteArray& content, const QByteArray& manifest) {
    QMap<QByteArray, Expected> members = FolderEntryGone(content, manifest);
    members.insert("Configurations2/progressbar/", Bytes(""));
    return members;
}

std::vector<Case> Cases() {
    const QByteArray content = Content("a.png");
    const QByteArray manifest = Manifest("a.png");
    const QByteArray builtIn = "<built-in>";  // the default content document
    return {
        {"PythonZipfile",
         "deck.odp",
         [=] {
             // Python's zipfile: a stored mimetype, deflated members, an empty
             // member and a folder entry stored with sizes 0, a central directory.
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", content)
                 .Stored("Pictures/a.png", kPicture)
                 .CentralRecord(kPython, 0x81A40000)
                 .Stored("Configurations2/accelerator/current.xml", "")
                 .Folder("Configurations2/toolbar/")
                 .Deflated("META-INF/manifest.xml", manifest)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          // Its Unix mode kept, as any member's the directory records one for.
          {"Pictures/a.png", BytesMadeBy(kPicture, kPython, 0x81A40000)},
          {"Configurations2/accelerator/current.xml", Bytes("")},
          {"Configurations2/toolbar/", Bytes("")},
          // Brought in line with the members: it now lists the empty one.
          {"META-INF/manifest.xml", Bytes("<rebuilt>")}},
         RunResult::AllWhole,
         // The specified walk drops the empty member, and the ledger says so.
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", BytesMadeBy(kPicture, kOurs, 0)},
          {"META-INF/manifest.xml", Bytes(manifest)}},
         RunResult::AllSavedLoss},
        {"FolderEntryNameLengthOneBitOff", "deck.odp",
         [=] { return FolderEntryHit(content, manifest, Hit::ShorterName, true); },
         // The folder back under the directory's name, and no file of the
         // header's in the package or its manifest.
         FolderEntryBack(content, manifest), RunResult::AllWhole,
         // The specified walk keeps no empty member.
         FolderEntryGone(content, manifest), RunResult::AllWhole},
        // With no directory, the header's own bytes say how long the name is.
        {"FolderEntryNameShorterNoDirectory", "deck.odp",
         [=] { return FolderEntryHit(content, manifest, Hit::ShorterName, false); },
         FolderEntryBack(content, manifest), RunResult::AllWhole,
         FolderEntryGone(content, manifest), RunResult::AllWhole},
        {"FolderEntryNameRunsOnNoDirectory",
         "deck.odp",
         [=] { return FolderEntryHit(content, manifest, Hit::LongerName, false); },
         FolderEntryBack(content, manifest),
         RunResult::AllWhole,
         // The specified walk reads the picture's header as part of the
         // name and loses the picture; the ledger tells it.
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"META-INF/manifest.xml", Bytes(manifest)}},
         RunResult::AllSavedLoss},
        // Its "/" one bit off: nothing tells it from an empty file whose
        // name ends so. It is kept as one, and the manifest lists it.
        {"FolderEntrySlashOneBitOffNoDirectory",
         "deck.odp",
         [=] { return FolderEntryHit(content, manifest, Hit::LastByte, false); },
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Configurations2/progressbar.", Bytes("")},
          {"Pictures/a.png", Bytes(kPicture)},
          {"META-INF/manifest.xml", Bytes("<rebuilt>")}},
         RunResult::AllWhole,
         FolderEntryGone(content, manifest),
         RunResult::AllWhole},
        {"GoStyleDescriptors",
         "deck.odp",
         [=] {
             // Go's archive/zip: every member deflated with its sizes in a
             // descriptor after its data, an empty one too.
             return PackageBuilder()
                 .DeflatedWithDescriptor("mimetype", kMime)
                 .DeflatedWithDescriptor("content.xml", content)
                 .DeflatedWithDescriptor("Pictures/a.png", kPicture)
                 .DeflatedWithDescriptor("empty.txt", "")
                 .CentralDirectory()
                 .Bytes();
         },
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", Bytes(kPicture)},
          {"empty.txt", Bytes("")},
          {"META-INF/manifest.xml", Bytes("<rebuilt>")}},
         RunResult::AllWhole,
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", Bytes(kPicture)},
          {"empty.txt", Bytes("")}},
         RunResult::AllWhole},
        {"StoredBehindDescriptors",
         "deck.odp",
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .StoredWithDescriptor("content.xml", content)
                 .StoredWithDescriptor("Pictures/a.png", kPicture)
                 .StoredWithDescriptor("META-INF/manifest.xml", manifest)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", Bytes(kPicture)},
          {"META-INF/manifest.xml", Bytes(manifest)}},
         RunResult::AllWhole,
         // The specified walk drops them all: the built-in document stands in.
         {{"mimetype", Bytes(kMime)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllSavedLoss},
        {"OnlyEmptyMembers",
         "empty.zip",
         [] {
             return PackageBuilder()
                 .Stored("a.txt", "")
                 .Stored("b/c.txt", "")
                 .CentralDirectory()
                 .Bytes();
         },
         {{"a.txt", Bytes("")}, {"b/c.txt", Bytes("")}},
         RunResult::AllWhole,
         {},
         RunResult::SomeNotSaved},
        {"EmptyFolder",
         "tree.zip",
         [] {
             return PackageBuilder()
                 .Folder("docs/")
                 .Folder("docs/empty/")
                 .Deflated("docs/readme.txt", kText)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"docs/readme.txt", Bytes(kText)}, {"docs/empty/", Bytes("")}},
         RunResult::AllWhole,
         {{"docs/readme.txt", Bytes(kText)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole},
        {"EqualSizeDeflatePicture",
         "deck.odp",
         [=] {
             const QByteArray packed = PackageBuilder::RawDeflate(EqualLengthPicture());
             LocalHeader h;
             h.method = 8;
             h.name = "Pictures/a.png";
             h.crc = PackageBuilder::Crc32(EqualLengthPicture());
             h.compressedSize = h.uncompressedSize = uint32_t(packed.size());
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", content)
                 .Member(h, packed)
                 .Deflated("META-INF/manifest.xml", manifest)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", Bytes(EqualLengthPicture())},
          {"META-INF/manifest.xml", Bytes(manifest)}},
         RunResult::AllWhole,
         {{"mimetype", Bytes(kMime)},
          {"content.xml", Bytes(content)},
          {"Pictures/a.png", Bytes(EqualLengthPicture())},
          {"META-INF/manifest.xml", Bytes(manifest)}},
         RunResult::AllWhole},
        {"Bzip2Member",
         "data.zip",
         [] {
             LocalHeader h;
             h.method = 12;
             h.name = "b.txt";
             h.crc = PackageBuilder::Crc32(kText);
             h.compressedSize = uint32_t(Bzip2Bytes().size());
             h.uncompressedSize = uint32_t(kText.size());
             return PackageBuilder()
                 .Deflated("a.txt", kText)
                 .Member(h, Bzip2Bytes())
                 .CentralDirectory()
                 .Bytes();
         },
         {{"a.txt", Bytes(kText)},
          {"b.txt", AsFound(Bzip2Bytes(), 12, 0, PackageBuilder::Crc32(kText))}},
         RunResult::AllWhole,
         // Never its bzip2 bytes written out as if they were the member: it is lost.
         {{"a.txt", Bytes(kText)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllSavedLoss},
        {"EncryptedStoredMember",
         "secret.zip",
         [] {
             LocalHeader h;
             h.flags = 1;
             h.name = "secret.txt";
             h.crc = PackageBuilder::Crc32("abcdef");
             h.compressedSize = uint32_t(kCipher.size());
             h.uncompressedSize = 6;
             return PackageBuilder()
                 .Deflated("a.txt", kText)
                 .Member(h, kCipher)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"a.txt", Bytes(kText)},
          {"secret.txt", AsFound(kCipher, 0, 1, PackageBuilder::Crc32("abcdef"))}},
         RunResult::AllWhole,
         {{"a.txt", Bytes(kText)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllSavedLoss},
        {"UnicodePathFieldInTheLocalHeaderOnly",
         "names.zip",
         [] {
             // The header holds the name in an old code page (0xE9 is é in
             // Latin-1); the Unicode path field holds it in UTF-8. The
             // directory's record has no field of its own.
             const QByteArray legacy = "caf\xE9.txt";
             LocalHeader h;
             h.name = legacy;
             h.extra = PackageBuilder::UnicodePathField(legacy, "caf\xC3\xA9.txt");
             h.crc = PackageBuilder::Crc32(kText);
             h.compressedSize = h.uncompressedSize = uint32_t(kText.size());
             return PackageBuilder().Member(h, kText).CentralDirectory().Bytes();
         },
         {{"caf\xC3\xA9.txt", Bytes(kText)}},
         RunResult::AllWhole,
         // The header's bytes give the right name in the code page they are
         // in: the package keeps them as it held them.
         {{"caf\xE9.txt", Bytes(kText)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole},
        {"ShiftJisNameWithUnicodePathFields",
         "names.zip",
         [] {
             // Info-ZIP: the field in the local header and in the directory.
             // The header's name is Shift-JIS, whose second byte of ソ is
             // 0x5C, the code of "\": only the field says it is no folder.
             const QByteArray legacy = kSoftSjis + ".txt";
             const QByteArray utf8 = "docs/" + kSoftUtf8 + ".txt";
             const QByteArray field = PackageBuilder::UnicodePathField("docs/" + legacy, utf8);
             LocalHeader h;
             h.name = "docs/" + legacy;
             h.extra = field;
             h.crc = PackageBuilder::Crc32(kText);
             h.compressedSize = h.uncompressedSize = uint32_t(kText.size());
             return PackageBuilder()
                 .Member(h, kText)
                 .CentralRecord(0x031E, 0x81A40000, field)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"docs/" + kSoftUtf8 + ".txt", Bytes(kText)}},
         RunResult::AllWhole,
         // Without the switch the name stays the header's bytes, but is
         // never split into a folder at the 0x5C of ソ.
         {{"docs/" + kSoftSjis + ".txt", Bytes(kText)}, {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole},
        {"ShiftJisNamesWithoutAField",
         "names.zip",
         [] {
             // A folder ソフト holding 表.txt (0x95 0x5C), in Shift-JIS and
             // nothing else, beside a name whose "\" is a Windows writer's
             // separator, which stays one.
             return PackageBuilder()
                 .Deflated(kSoftSjis + "/\x95\x5C.txt", kText)
                 .Deflated("Pictures\\b.txt", kText)
                 .CentralDirectory()
                 .Bytes();
         },
         {{kSoftSjis + "/\x95\x5C.txt", Bytes(kText)}, {"Pictures/b.txt", Bytes(kText)}},
         RunResult::AllWhole,
         {{kSoftSjis + "/\x95\x5C.txt", Bytes(kText)},
          {"Pictures/b.txt", Bytes(kText)},
          {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole},
        {"UnixModesOfAPlainZip",
         "tools.zip",
         [] {
             // Info-ZIP on Unix: modes in the directory's external
             // attributes, an empty folder, and a link (whose member is
             // its target's name).
             return PackageBuilder()
                 .Folder("bin/")
                 .CentralRecord(kInfoZip, 0x41ED0010)
                 .Deflated("bin/run.sh", kText)
                 .CentralRecord(kInfoZip, 0x81ED0000)
                 .Stored("notes.txt", "notes")
                 .CentralRecord(kInfoZip, 0x81A40001)
                 .Stored("link", "notes.txt")
                 .CentralRecord(kInfoZip, 0xA1FF0000)
                 .Folder("private/")
                 .CentralRecord(kInfoZip, 0x41C00010)
                 .CentralDirectory()
                 .Bytes();
         },
         {{"bin/run.sh", BytesMadeBy(kText, kInfoZip, 0x81ED0000)},
          {"notes.txt", BytesMadeBy("notes", kInfoZip, 0x81A40001)},
          // A link goes in as the plain file the repair made of it.
          {"link", BytesMadeBy("notes.txt", kOurs, 0)},
          {"private/", BytesMadeBy("", kInfoZip, 0x41C00010)}},
         RunResult::AllWhole,
         // Without the switch the package is the one the specified packer writes.
         {{"bin/run.sh", BytesMadeBy(kText, kOurs, 0)},
          {"notes.txt", BytesMadeBy("notes", kOurs, 0)},
          {"link", BytesMadeBy("notes.txt", kOurs, 0)},
          {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole},
        {"PlainJarWithAComment",
         "tools.jar",
         [] {
             // A plain archive: nothing of a presentation is added to it, and
             // its comment stays.
             QByteArray bytes = PackageBuilder()
                                    .Deflated("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n")
                                    .Deflated("a/Main.class", kText)
                                    .CentralDirectory()
                                    .Bytes();
             bytes.chop(2);
             return bytes + QByteArray("\x0d\x00", 2) + "built by hand";
         },
         {{"META-INF/MANIFEST.MF", Bytes("Manifest-Version: 1.0\r\n")},
          {"a/Main.class", Bytes(kText)}},
         RunResult::AllWhole,
         {{"META-INF/MANIFEST.MF", Bytes("Manifest-Version: 1.0\r\n")},
          {"a/Main.class", Bytes(kText)},
          {"content.xml", Bytes(builtIn)}},
         RunResult::AllWhole,
         "built by hand"},
    };
}

class RecordedMembers : public ::testing::TestWithParam<bool> {};

TEST_P(RecordedMembers, ComeBackAsThePackageRecordsThem) {
    const bool complete = GetParam();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.label);
        PrivateTempDir tmp;
        ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
        const QString path = tmp.Path(c.fileName);
        WriteBytes(path, c.package());
        const auto [repair, save] = RepairAndSave(path, tmp.Path("out"), complete);
        ASSERT_EQ(save.rows.size(), 1u);
        const QMap<QByteArray, Expected>& expected = complete ? c.complete : c.specified;
        EXPECT_EQ(ResultOfRun({repair}, save.rows), complete ? c.completeResult : c.specifiedResult)
            << FileSummary(repair, &save.rows[0]).toStdString() << " / "
            << FileLedger(repair, save.rows[0]).LossLines().join("; ").toStdString();
        if (expected.isEmpty()) {
            EXPECT_FALSE(save.rows[0].Saved());
            continue;
        }
        ASSERT_TRUE(save.rows[0].Saved());
        // Saved under its own name and extension.
        EXPECT_EQ(save.rows[0].packagePath, tmp.Path("out/TORVEX_") + c.fileName);
        QByteArray comment;
        const QMap<QByteArray, Saved> saved = ReadSaved(save.rows[0].packagePath, &comment);
        EXPECT_EQ(comment, complete ? c.comment : QByteArray());
        EXPECT_EQ(saved.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            if (!saved.contains(it.key())) continue;
            const Saved& m = saved[it.key()];
            const Expected& e = it.value();
            if (e.madeBy != 0) {
                EXPECT_EQ(m.madeBy, e.madeBy);
                // Ours are made from the file; a kept one is the package's own.
                if (e.madeBy != kOurs) {
                    EXPECT_EQ(m.attributes, e.attributes);
                }
            }
            if (e.asFound) {
                EXPECT_EQ(m.data, e.bytes);
                EXPECT_EQ(m.method, e.method);
                EXPECT_EQ(m.flags, e.flags);
                EXPECT_EQ(m.crc, e.crc);
                continue;
            }
            // Whatever was read is saved under the CRC-32 of what it holds.
            EXPECT_EQ(m.crc, PackageBuilder::Crc32(Inflated(m)));
            if (e.bytes == "<built-in>" || e.bytes == "<rebuilt>")
                EXPECT_GT(Inflated(m).size(), 0);
            else
                EXPECT_EQ(Inflated(m), e.bytes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, RecordedMembers, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Completing" : "Specified");
                         });

}  // namespace
