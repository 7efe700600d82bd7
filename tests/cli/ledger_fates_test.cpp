// Each fate a member can come to, from byte-built packages, in both
// completion modes: the summary, the run's result and the report's `lost`
// entries all come from the row's ledger, and a member that did not come
// back whole is always named there.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <functional>

#include "cli/one_package_run.h"
#include "cli/run_report.h"
#include "packaging/file_report.h"
#include "packaging/save_job.h"
#include "platform/folders.h"
#include "recovery/repair_job.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";

QByteArray Content() {
    // Longer than the built-in document, so the specified flow keeps it.
    QByteArray pages;
    for (int i = 0; i < 40; ++i)
        pages += "<draw:page draw:name=\"page " + QByteArray::number(i) + "\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "office:version=\"1.2\"><office:body><office:presentation>" +
           pages + "</office:presentation></office:body></office:document-content>" +
           QByteArray(3500, ' ');
}

const QByteArray kBlob = PackageBuilder::Incompressible(3000, 11) + QByteArray(3000, 'b');

// mimetype, content.xml, an embedded object's binary part and the manifest,
// the object's bytes as `blob` gives them; no central directory yet.
PackageBuilder DeckMembers(const std::function<void(PackageBuilder&)>& blob) {
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", Content());
    blob(p);
    p.Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml", "Object 1/blob.bin"}));
    return p;
}

// The same, with the central directory unless `directory` is false.
QByteArray Deck(const std::function<void(PackageBuilder&)>& blob, bool directory = true) {
    PackageBuilder p = DeckMembers(blob);
    if (directory) p.CentralDirectory();
    return p.Bytes();
}

void DeflatedBlob(PackageBuilder& p) {
    p.Deflated("Object 1/blob.bin", kBlob);
}

// The deck's bytes with the object's header and data zeroed.
QByteArray ObjectZeroed(const PackageBuilder& p) {
    QByteArray bytes = p.Bytes();
    const PackageBuilder::Placed& blob = p.Members().at(2);
    const int64_t end = blob.dataOffset + blob.compressedSize;
    bytes.replace(blob.headerOffset, end - blob.headerOffset,
                  QByteArray(end - blob.headerOffset, '\0'));
    return bytes;
}

// A stored member's local header named big.bin, that claims `claim` bytes.
QByteArray ClaimingHeader(uint32_t claim) {
    LocalHeader h;
    h.name = "big.bin";
    h.crc = 0x12345678;
    h.compressedSize = h.uncompressedSize = claim;
    return PackageBuilder().Header(h).Bytes();
}

// The object, deflated whole, whose CRC-32 is not its bytes' in its header
// and in the directory alike (a sector of other bytes that still inflates).
void BlobOfWrongCrc(PackageBuilder& p) {
    LocalHeader h;
    h.name = "Object 1/blob.bin";
    h.method = 8;
    const QByteArray packed = PackageBuilder::RawDeflate(kBlob);
    h.crc = PackageBuilder::Crc32(kBlob) ^ 0x00F0F000u;
    h.compressedSize = uint32_t(packed.size());
    h.uncompressedSize = uint32_t(kBlob.size());
    p.Member(h, packed);
}

// The object and the manifest, as the members a header claims.
void ClaimedMembers(PackageBuilder& p, bool objectWhole = true) {
    if (objectWhole)
        p.Deflated("Object 1/blob.bin", kBlob);
    else
        BlobOfWrongCrc(p);
    p.Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml", "Object 1/blob.bin"}));
}

// mimetype and content.xml, then a stored header big.bin whose claim is
// `own` bytes of its own and then the object and the manifest, running 7
// bytes on into the central directory after them. The directory names big.bin
// only when `named`.
QByteArray HeaderClaimingMembers(bool named, int own = 0, bool objectWhole = true) {
    PackageBuilder claimed;
    ClaimedMembers(claimed, objectWhole);
    const auto claim = uint32_t(own + claimed.Size() + 7);
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", Content());
    if (named) {
        LocalHeader h;
        h.name = "big.bin";
        h.crc = 0x12345678;
        h.compressedSize = h.uncompressedSize = claim;
        p.Header(h);
    } else {
        p.Raw(ClaimingHeader(claim));
    }
    p.Garbage(own, 3);
    ClaimedMembers(p, objectWhole);
    return p.CentralDirectory().Bytes();
}

// mimetype, content.xml and the object, no manifest, and the directory;
// five bytes put in after the mimetype move every member, and the
// directory's name of the object is bytes of an XML document.
QByteArray XmlOverDirectoryName() {
    PackageBuilder p;
    p.Stored("mimetype", kMime).Deflated("content.xml", Content());
    DeflatedBlob(p);
    QByteArray bytes = p.CentralDirectory().Bytes();
    const int named = bytes.lastIndexOf("Object 1/blob.bin");
    bytes.replace(named, 17, "Object<?xml v.bin");
    return bytes.insert(int(p.Members().at(1).headerOffset), "12345");
}

// mimetype, content.xml, the object stored, a picture, meta.xml and the
// manifest, with the directory; then the object's compressed size takes a hit
// that claims past the end of the file, and the directory's entry of meta.xml
// points at the picture's header.
QByteArray EntryAtAnotherMembersHeader() {
    const QByteArray meta =
        "<?xml version=\"1.0\"?><office:document-meta "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>";
    PackageBuilder p;
    p.Stored("mimetype", kMime)
        .Deflated("content.xml", Content())
        .Stored("Object 1/blob.bin", kBlob)
        .Stored("Pictures/a.png", "\x89PNG\r\n\x1a\n" + PackageBuilder::Incompressible(500, 4))
        .Deflated("meta.xml", meta)
        .Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml", "Object 1/blob.bin",
                                                                 "Pictures/a.png", "meta.xml"}))
        .CentralDirectory();
    QByteArray bytes = p.Bytes();
    const int blob = int(p.Members().at(2).headerOffset);
    bytes[blob + 20] = char(bytes[blob + 20] | 0x10);
    const int entry = bytes.lastIndexOf(QByteArray("meta.xml")) - 46;
    const auto picture = uint32_t(p.Members().at(3).headerOffset);
    for (int i = 0; i < 4; ++i) bytes[entry + 42 + i] = char(picture >> (8 * i));
    return bytes;
}

struct Fates {
    const char* summary;
    RunResult result;
    QStringList lost;
};

struct Case {
    const char* name;
    std::function<QByteArray()> package;
    Fates on;   // the completion switch on
    Fates off;  // --no-complete
};

std::vector<Case> Cases() {
    return {
        {"Whole",
         [] { return Deck(DeflatedBlob); },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked", RunResult::AllWhole, {}}},
        {"InflatesFullyButFailsItsCrc",
         // The stream is whole, its CRC-32 is not the one recorded (a sector
         // of other bytes that still inflates): no bit puts it right, so it
         // is kept as it came and named.
         [] { return Deck(BlobOfWrongCrc); },
         {"slides kept: 40; members damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: damaged, kept as it came"}},
         {"slides not checked; members damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: damaged, kept as it came"}}},
        {"GoneButNamedByTheDirectory",
         // Its header and bytes are zeros; the central directory still names it.
         [] { return ObjectZeroed(DeckMembers(DeflatedBlob).CentralDirectory()); },
         {"slides kept: 40; manifest rewritten; members lost: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered",
           "META-INF/manifest.xml: rewritten to list only the members that came back"}},
         {"slides not checked; members lost: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered"}}},
        {"GoneAndNamedByTheManifestAlone",
         // No central directory: the manifest is the witness left.
         [] { return ObjectZeroed(DeckMembers(DeflatedBlob)); },
         {"slides kept: 40; manifest rewritten; members lost: 1",
          RunResult::AllSavedLoss,
          {"META-INF/manifest.xml: rewritten to list only the members that came back",
           "Object 1/blob.bin: listed by the manifest, not found"}},
         {"slides not checked; members lost: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: listed by the manifest, not found"}}},
        {"CutWhereTheDirectoryBegan",
         // Every member whole, only the directory gone: nothing is lost.
         [] { return Deck(DeflatedBlob, false); },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked", RunResult::AllWhole, {}}},
        {"CutInsideAMember",
         // The file ends inside the object's bytes: the manifest after it is
         // gone, and so is any member no witness is left to name.
         [] {
             const PackageBuilder p =
                 DeckMembers([](PackageBuilder& p) { p.Stored("Object 1/blob.bin", kBlob); });
             return p.Bytes().left(p.Members().at(2).dataOffset + 1000);
         },
         {"slides kept: 40; manifest rebuilt; cut short at byte 1468: any member after it is "
          "lost; members damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: damaged, kept as it came",
           "META-INF/manifest.xml: lost, rebuilt from the members there are",
           "(after byte 1468): the file ends inside Object 1/blob.bin: any member after it is "
           "lost, its name with it"}},
         {"slides not checked; cut short at byte 1468: any member after it is lost; members "
          "damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: damaged, kept as it came",
           "(after byte 1468): the file ends inside Object 1/blob.bin: any member after it is "
           "lost, its name with it"}}},
        {"SizeOneBitOffSwallowsTheRest",
         // No directory; the object's compressed size took a hit and claims
         // every byte after it: the headers inside those bytes still name
         // the members it swallowed.
         [] {
             LocalHeader h;
             h.name = "Object 1/blob.bin";
             h.crc = PackageBuilder::Crc32(kBlob);
             h.compressedSize = uint32_t(kBlob.size()) | (1u << 20);
             h.uncompressedSize = uint32_t(kBlob.size());
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content())
                 .Member(h, kBlob)
                 .Deflated("Object 2/other.bin", kBlob)
                 .Deflated("META-INF/manifest.xml",
                           PresentationManifest(
                               {"content.xml", "Object 1/blob.bin", "Object 2/other.bin"}))
                 .Bytes();
         },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked; members lost: 3",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered",
           "Object 2/other.bin: could not be recovered",
           "META-INF/manifest.xml: could not be recovered"}}},
        {"MimetypeNameOneBitOff",
         // No directory; the first member's name took a hit.
         [] {
             return PackageBuilder()
                 .Stored("mimetypE", kMime)
                 .Deflated("content.xml", Content())
                 .Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml"}))
                 .Bytes();
         },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked; members lost: 1",
          RunResult::AllSavedLoss,
          {"mimetype: saved as mimetypE, its local header's name took a hit"}}},
        {"EncryptedFlagOneBitOff",
         // The flag says encrypted, the bytes inflate to the CRC-32 recorded
         // (and the directory says otherwise): the flag took the hit.
         [] {
             return Deck([](PackageBuilder& p) {
                 LocalHeader h;
                 h.name = "Object 1/blob.bin";
                 h.method = 8;
                 h.flags = 1;
                 const QByteArray packed = PackageBuilder::RawDeflate(kBlob);
                 h.crc = PackageBuilder::Crc32(kBlob);
                 h.compressedSize = uint32_t(packed.size());
                 h.uncompressedSize = uint32_t(kBlob.size());
                 p.Member(h, packed);
             });
         },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked", RunResult::AllWhole, {}}},
        {"HeaderClaimingOnlyNamedMembers",
         // A stored header the directory does not name claims the object and
         // the manifest, which it names, and 7 bytes of itself: no member.
         // Without completion the walk's file of it stays, and the two it
         // moved over are lost.
         [] { return HeaderClaimingMembers(false); },
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked; members lost: 2",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered",
           "META-INF/manifest.xml: could not be recovered"}}},
        // Each of the next three keeps the fates it had before headers of no
        // member were told: big.bin is a member whose bytes were lost, and
        // the manifest, which does not list it, is rewritten.
        {"ClaimingHeaderTheDirectoryNames",
         // The same header, named by the directory.
         [] { return HeaderClaimingMembers(true); },
         {"slides kept: 40; manifest rewritten; members damaged: 1",
          RunResult::AllSavedLoss,
          {"META-INF/manifest.xml: rewritten to list only the members that came back",
           "big.bin: damaged, kept as it came"}},
         {"slides not checked; members lost: 2; members damaged: 1",
          RunResult::AllSavedLoss,
          {"big.bin: damaged, kept as it came", "Object 1/blob.bin: could not be recovered",
           "META-INF/manifest.xml: could not be recovered"}}},
        {"ClaimingHeaderWithBytesOfItsOwn",
         // 40 bytes no member holds come first in its claim.
         [] { return HeaderClaimingMembers(false, 40); },
         {"slides kept: 40; manifest rewritten; members damaged: 1",
          RunResult::AllSavedLoss,
          {"META-INF/manifest.xml: rewritten to list only the members that came back",
           "big.bin: damaged, kept as it came"}},
         {"slides not checked; members lost: 2; members damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered",
           "META-INF/manifest.xml: could not be recovered", "big.bin: damaged, kept as it came"}}},
        {"ClaimingHeaderOverADamagedMember",
         // A member it claims is not whole: its bytes are not only members'.
         [] { return HeaderClaimingMembers(false, 0, false); },
         {"slides kept: 40; manifest rewritten; members lost: 1; members damaged: 1",
          RunResult::AllSavedLoss,
          {"META-INF/manifest.xml: rewritten to list only the members that came back",
           "Object 1/blob.bin: could not be recovered", "big.bin: damaged, kept as it came"}},
         {"slides not checked; members lost: 2; members damaged: 1",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered",
           "META-INF/manifest.xml: could not be recovered", "big.bin: damaged, kept as it came"}}},
        {"DirectoryNameOverwrittenByXml",
         // Five bytes put in after the mimetype move every member; the
         // directory's name of the object is bytes of an XML document, which
         // no producer writes, and there is no manifest to list either name:
         // the member comes back under its header's name.
         XmlOverDirectoryName,
         {"slides kept: 40", RunResult::AllWhole, {}},
         {"slides not checked", RunResult::AllWhole, {}}},
        {"EntryPointsAtAnotherMembersHeader",
         // The picture's bytes check out against its own header, not against
         // the entry of meta.xml: they are the picture's, and meta.xml is
         // found where it is, inside the object's claim.
         EntryAtAnotherMembersHeader,
         {"slides kept: 40", RunResult::AllWhole, {}},
         // The walk moves past the end of the file at the object.
         {"slides not checked; members lost: 4",
          RunResult::AllSavedLoss,
          {"Object 1/blob.bin: could not be recovered", "Pictures/a.png: could not be recovered",
           "meta.xml: could not be recovered", "META-INF/manifest.xml: could not be recovered"}}},
        {"ContentCutBeforeItsFirstSlide",
         // content.xml's stream cut before its first slide ends: the built-in
         // document stands in, in either mode (the specified flow puts it in
         // place of a content.xml that short).
         [] {
             const QByteArray packed = PackageBuilder::RawDeflate(Content());
             LocalHeader h;
             h.name = "content.xml";
             h.method = 8;
             h.crc = PackageBuilder::Crc32(Content());
             h.compressedSize = uint32_t(packed.size());
             h.uncompressedSize = uint32_t(Content().size());
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("Object 1/blob.bin", kBlob)
                 .Member(h, packed.left(packed.size() / 3))
                 .Bytes();
         },
         // The file ends inside content.xml: what followed it is gone too.
         {"slides lost; manifest rebuilt; cut short at byte 3341: any member after it is lost",
          RunResult::AllSavedLoss,
          {"content.xml: no slide could be kept, a one-slide document stands in",
           "META-INF/manifest.xml: lost, rebuilt from the members there are",
           "(after byte 3341): the file ends inside content.xml: any member after it is lost, "
           "its name with it"}},
         {"slides not checked; cut short at byte 3341: any member after it is lost",
          RunResult::AllSavedLoss,
          {"content.xml: a one-slide document stands in",
           "(after byte 3341): the file ends inside content.xml: any member after it is lost, "
           "its name with it"}}},
    };
}

class LedgerFates : public ::testing::TestWithParam<bool> {
protected:
    PrivateTempDir tmp;
};

TEST_P(LedgerFates, EachFateIsToldBySummaryStatusAndReport) {
    const bool complete = GetParam();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.Path(QString(c.name) + ".odp");
        PackageBuilder().Raw(c.package()).WriteTo(path);
        RemoveFolderTree(tmp.Path("out"));
        ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
        const auto [repair, save] = RepairAndSave(path, tmp.Path("out"), complete);
        ASSERT_EQ(save.rows.size(), 1u);
        ASSERT_TRUE(save.rows[0].Saved());
        const Fates& want = complete ? c.on : c.off;
        EXPECT_EQ(FileSummary(repair, &save.rows[0]), QString(want.summary));
        EXPECT_EQ(ResultOfRun({repair}, save.rows), want.result);
        const FileReport report = ReportOf(repair, &save.rows[0], 0);
        EXPECT_EQ(report.lost, want.lost);
        EXPECT_EQ(report.exitStatus, want.result == RunResult::AllWhole ? 0 : 3);
        EXPECT_TRUE(repair.ledger.Checked());
    }
}

// The output of `unzip` with `arguments`.
QByteArray Unzip(const QStringList& arguments) {
    QProcess unzip;
    unzip.start("unzip", arguments);
    EXPECT_TRUE(unzip.waitForFinished());
    return unzip.readAllStandardOutput();
}

TEST_P(LedgerFates, HeaderOfNoMemberIsLeftOutWithCompletionAndKeptAsWalkedWithout) {
    const bool complete = GetParam();
    const QByteArray bytes = HeaderClaimingMembers(false);
    const QString path = tmp.Path("claiming.odp");
    PackageBuilder().Raw(bytes).WriteTo(path);
    ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
    const auto [repair, save] = RepairAndSave(path, tmp.Path("out"), complete);
    ASSERT_EQ(save.rows.size(), 1u);
    ASSERT_TRUE(save.rows[0].Saved());
    const MemberLedger::Row* row = repair.ledger.Find("big.bin");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fate, MemberLedger::Fate::NotAMember);
    EXPECT_FALSE(row->Loses());
    QStringList saved =
        QString::fromUtf8(Unzip({"-Z1", save.rows[0].packagePath})).split('\n', Qt::SkipEmptyParts);
    saved.sort();
    if (complete) {
        EXPECT_EQ(saved, QStringList({"META-INF/manifest.xml", "Object 1/blob.bin", "content.xml",
                                      "mimetype"}));
        EXPECT_TRUE(row->how.endsWith(", left out"));
        return;
    }
    // The walk's own reading: the bytes it claims, as a stored copy.
    EXPECT_EQ(saved, QStringList({"big.bin", "content.xml", "mimetype"}));
    const int data = bytes.indexOf("big.bin") + 7;
    const int claim = int(uint8_t(bytes[data - 7 - 12]) | uint8_t(bytes[data - 7 - 11]) << 8);
    EXPECT_EQ(Unzip({"-p", save.rows[0].packagePath, "big.bin"}), bytes.mid(data, claim));
}

TEST_P(LedgerFates, AMemberKeepsItsHeadersNameOverOneNoProducerWrites) {
    const QString path = tmp.Path("xml-name.odp");
    PackageBuilder().Raw(XmlOverDirectoryName()).WriteTo(path);
    ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
    const auto [repair, save] = RepairAndSave(path, tmp.Path("out"), GetParam());
    ASSERT_EQ(save.rows.size(), 1u);
    ASSERT_TRUE(save.rows[0].Saved());
    const QStringList saved =
        QString::fromUtf8(Unzip({"-Z1", save.rows[0].packagePath})).split('\n');
    EXPECT_TRUE(saved.contains("Object 1/blob.bin"));
    EXPECT_FALSE(saved.contains("Object<?xml v.bin"));
}

INSTANTIATE_TEST_SUITE_P(Completion, LedgerFates, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "On" : "Off";
                         });

}  // namespace
