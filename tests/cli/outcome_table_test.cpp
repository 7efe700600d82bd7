// What becomes of byte-built packages, as values: each case is repaired and
// saved through the window's run loop (one worker, straight on its view) and
// the terminal program's (several workers, lines held and printed in row
// order), and must give the same outcome, summary and run result in both.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <memory>

#include "cli/one_package_run.h"
#include "cli/row_sequencer.h"
#include "cli/run_report.h"
#include "cli/terminal_job_view.h"
#include "packaging/file_report.h"
#include "packaging/save_job.h"
#include "platform/folders.h"
#include "recovery/ledger/member_check.h"
#include "recovery/repair_job.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";
const QByteArray kNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

QByteArray Content(const QByteArray& pictures = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " + kNs +
           " office:version=\"1.2\"><office:body><office:presentation>"
           "<draw:page draw:name=\"one\">" +
           pictures +
           "</draw:page><draw:page draw:name=\"two\"/>"
           "</office:presentation></office:body></office:document-content>";
}

QByteArray Image(const QByteArray& name) {
    return "<draw:frame><draw:image xlink:href=\"Pictures/" + name + "\"/></draw:frame>";
}

// A package whose JPEG has 4 KiB zeroed from `zeroAt`, its recorded CRC-32 the picture's own.
QByteArray DamagedJpegPackage(int zeroAt) {
    QByteArray jpeg = "\xFF\xD8\xFF\xE0" + QByteArray(14, 'j') + "\xFF\xDA" +
                      PackageBuilder::Incompressible(12000) + "\xFF\xD9";
    LocalHeader h;
    h.name = "Pictures/a.jpg";
    h.crc = PackageBuilder::Crc32(jpeg);
    jpeg.replace(zeroAt, 4096, QByteArray(4096, '\0'));
    h.compressedSize = h.uncompressedSize = uint32_t(jpeg.size());
    return PackageBuilder()
        .Stored("mimetype", kMime)
        .Deflated("content.xml", Content(Image("a.jpg")))
        .Member(h, jpeg)
        .Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml", "Pictures/a.jpg"}))
        .Bytes();
}

// A file "Pictures" before the folder's picture, a file "META-INF" after
// the manifest, each named in the central directory too.
QByteArray MembersNamedLikeFolders(const QByteArray& picture) {
    return PackageBuilder()
        .Stored("mimetype", kMime)
        .Deflated("content.xml", Content(Image("a.png")))
        .Stored("Pictures", "a file")
        .Stored("Pictures/a.png", picture)
        .Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml", "Pictures/a.png"}))
        .Stored("META-INF", "another file")
        .CentralDirectory()
        .Bytes();
}

// A package of content.xml alone, with its manifest and directory.
QByteArray ContentAlone(const QByteArray& content) {
    return PackageBuilder()
        .Stored("mimetype", kMime)
        .Deflated("content.xml", content)
        .Deflated("META-INF/manifest.xml", PresentationManifest({"content.xml"}))
        .CentralDirectory()
        .Bytes();
}

// How a case runs: what it writes, and a disk the extraction sees (empty: the real one).
struct Case {
    const char* name;
    std::function<QByteArray()> package;
    // Called at every look at the disk; may press Stop.
    std::function<std::optional<platform::DiskSpace>(JobControl*)> disk;
    RowOutcome::Result repaired;
    const char* summary;
    RunResult result;
};

std::vector<Case> Cases() {
    const QByteArray picture = "\x89PNG" + PackageBuilder::Incompressible(4000);
    const QByteArray big = PackageBuilder::Incompressible(300 << 10);
    return {
        {"Intact",
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content(Image("a.png")))
                 .Stored("Pictures/a.png", picture)
                 .Deflated("META-INF/manifest.xml",
                           PresentationManifest({"content.xml", "Pictures/a.png"}))
                 .CentralDirectory()
                 .Bytes();
         },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2",
         RunResult::AllWhole},
        {"Utf8PictureName",
         // Found under its stored bytes, listed as the text they spell, and
         // flagged UTF-8 in the saved package (unzip then names it so too).
         [=] {
             LocalHeader h;
             h.flags = 0x0800;
             h.name = "Pictures/caf\xC3\xA9.png";
             h.crc = PackageBuilder::Crc32(picture);
             h.compressedSize = h.uncompressedSize = uint32_t(picture.size());
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content(Image("caf\xC3\xA9.png")))
                 .Member(h, picture)
                 .Deflated("META-INF/manifest.xml",
                           PresentationManifest({"content.xml", QString::fromUtf8(h.name)}))
                 .CentralDirectory()
                 .Bytes();
         },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2",
         RunResult::AllWhole},
        {"MembersNamedLikeFolders",
         [=] { return MembersNamedLikeFolders(picture); },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2",
         RunResult::AllWhole},
        {"StylesGoneWithItsHeader",
         // The directory still names styles.xml, but its header and bytes
         // are zeros: nothing of it can come back, and the run says so.
         [=] {
             PackageBuilder p;
             p.Stored("mimetype", kMime)
                 .Deflated("content.xml", Content(Image("a.png")))
                 .Stored("Pictures/a.png", picture)
                 .Deflated("styles.xml", PackageBuilder::Incompressible(2000, 5))
                 .Deflated("META-INF/manifest.xml",
                           PresentationManifest({"content.xml", "Pictures/a.png", "styles.xml"}))
                 .CentralDirectory();
             QByteArray bytes = p.Bytes();
             const PackageBuilder::Placed& styles = p.Members().at(3);
             const int64_t end = styles.dataOffset + styles.compressedSize;
             bytes.replace(styles.headerOffset, end - styles.headerOffset,
                           QByteArray(end - styles.headerOffset, '\0'));
             return bytes;
         },
         {},
         RowOutcome::Result::Repaired,
         // The manifest no longer lists it.
         "slides kept: 2; manifest rewritten; members lost: 1",
         RunResult::AllSavedLoss},
        {"PictureCutOff",
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content(Image("a.png")))
                 .Deflated("Pictures/a.png", picture)
                 .Cut(100)
                 .Bytes();
         },
         {},
         RowOutcome::Result::Repaired,
         // Whatever stood after the picture (a manifest) went with the cut.
         "slides kept: 2; pictures: 1 stood in; manifest rebuilt; cut short at byte 4309: any "
         "member after it is lost",
         RunResult::AllSavedLoss},
        {"StrayMemberAndManifestNamingMissingMembers",
         // Re-zipped by another program: a member its manifest does not
         // name, and a manifest that names two members the package lacks.
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content())
                 .Deflated("stray.txt", "added by an archiver")
                 .Deflated("META-INF/manifest.xml",
                           PresentationManifest({"content.xml", "styles.xml", "Pictures/gone.png"}))
                 .CentralDirectory()
                 .Bytes();
         },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2",
         RunResult::AllWhole},
        {"UndeclaredPrefixWithGoodCrc",
         [=] {
             QByteArray content = Content();
             content.replace("xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" ",
                             "");
             return ContentAlone(content);
         },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2",
         RunResult::AllWhole},
        {"StrayEndTagWithGoodCrc",
         [=] {
             QByteArray content = Content();
             content.replace("<draw:page draw:name=\"two\"/>",
                             "<draw:page draw:name=\"two\"/></draw:frame>");
             return ContentAlone(content);
         },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2 (content.xml was damaged; later slides may be lost)",
         RunResult::AllSavedLoss},
        {"DamagedPictureThatStillShows",
         // 4 KiB zeroed inside a JPEG's scan: its CRC-32 fails, its top shows.
         [] { return DamagedJpegPackage(4000); },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2; pictures: 1 damaged",
         RunResult::AllSavedLoss},
        {"DamagedPictureThatCannotShow",
         // Its start is zeroed: nothing of it can show, a stand-in takes its place.
         [] { return DamagedJpegPackage(0); },
         {},
         RowOutcome::Result::Repaired,
         "slides kept: 2; pictures: 1 stood in",
         RunResult::AllSavedLoss},
        {"StopDuringExtraction",
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content())
                 .Deflated("styles.xml", "<a/>")
                 .CentralDirectory()
                 .Bytes();
         },
         [](JobControl* control) {
             control->SetProcessRunning(0);
             return std::optional<platform::DiskSpace>();
         },
         RowOutcome::Result::CutShort, "not repaired: a stop cut its repair short",
         RunResult::SomeNotSaved},
        {"NoRoomForAMember",
         [=] {
             return PackageBuilder()
                 .Stored("mimetype", kMime)
                 .Deflated("content.xml", Content())
                 .Deflated("Thumbnails/thumbnail.png", big)
                 .CentralDirectory()
                 .Bytes();
         },
         [](JobControl*) {
             // A disk of 100 GiB keeps 5 GiB in reserve; 100 KiB above it are free.
             return std::optional<platform::DiskSpace>(
                 platform::DiskSpace{(uint64_t(5) << 30) + (100 << 10), uint64_t(100) << 30});
         },
         RowOutcome::Result::Repaired, "slides kept: 2; members left out: 1",
         RunResult::AllSavedLoss},
    };
}

enum class Loop { Window, Terminal };

class OutcomeTable : public ::testing::TestWithParam<Loop> {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.IsValid());
        ASSERT_EQ(platform::CreateFolder(tmp.Path("out")), 0);
    }

    struct Run {
        RowOutcome repair;
        SaveRunOutcome save;
    };

    Run RepairAndSave(const Case& c) {
        const QString path = tmp.Path(QString(c.name) + ".odp");
        PackageBuilder().Raw(c.package()).WriteTo(path);
        JobControl control;
        std::unique_ptr<JobView> view;
        std::unique_ptr<RowRunner> runner;
        if (GetParam() == Loop::Window) {
            auto recording = std::make_unique<RecordingJobView>(QStringList{path});
            recording->destination = tmp.Path("out");
            runner = std::make_unique<OneWorkerRunner>();
            view = std::move(recording);
        } else {
            TerminalJobView::Looks looks;
            looks.quiet = true;
            auto terminal =
                std::make_unique<TerminalJobView>(QStringList{path}, tmp.Path("out"), true, looks);
            runner = std::make_unique<RowSequencer>(terminal.get(), 2);
            view = std::move(terminal);
        }
        JobParams params{&control, view.get()};
        if (c.disk) params.diskSpace = [&](const QString&) { return c.disk(&control); };
        Run run;
        EXPECT_TRUE(BeginRepairRun(&params));
        run.repair = RunRepair(&params, runner.get()).at(0);
        run.save = RunSave(&params, runner.get());
        return run;
    }

    // The saved package as office programs check it: every XML member
    // well-formed with its prefixes declared, and a manifest that names
    // every member but mimetype and itself, and nothing else.
    void ExpectOpens(const QString& package) {
        const QString folder = tmp.Path("check");
        RemoveFolderTree(folder);
        ASSERT_EQ(QProcess::execute("unzip", {"-qq", "-o", package, "-d", folder}), 0);
        QStringList files = Tree(folder);
        for (const QString& name : files) {
            if (!name.endsWith(".xml")) continue;
            QFile xml(folder + '/' + name);
            ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
            QXmlStreamReader reader(&xml);
            while (!reader.atEnd()) reader.readNext();
            EXPECT_FALSE(reader.hasError())
                << name.toStdString() << ": " << reader.errorString().toStdString();
        }
        QFile manifest(folder + "/META-INF/manifest.xml");
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&manifest);
        QStringList listed;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement &&
                reader.name() == QLatin1String("file-entry"))
                listed << reader.attributes()
                              .value("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0",
                                     "full-path")
                              .toString();
        listed.removeAll("/");
        files.removeIf([](const QString& name) { return name.endsWith('/'); });
        files.removeAll("mimetype");
        files.removeAll("META-INF/manifest.xml");
        listed.sort();
        files.sort();
        EXPECT_EQ(listed, files);
    }

    // The names of a package's members, sorted, as unzip lists them.
    static QStringList MembersOf(const QString& package) {
        QProcess list;
        list.start("unzip", {"-Z1", package});
        EXPECT_TRUE(list.waitForFinished());
        QStringList members = QString::fromUtf8(list.readAllStandardOutput()).split('\n');
        members.removeAll(QString());
        members.sort();
        return members;
    }

    PrivateTempDir tmp;
};

TEST_P(OutcomeTable, EachPackageGivesItsOutcomeSummaryAndStatus) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const Run run = RepairAndSave(c);
        EXPECT_EQ(run.repair.result, c.repaired);
        ASSERT_TRUE(run.save.destinationAccepted);
        ASSERT_EQ(run.save.rows.size(), 1u);
        EXPECT_EQ(run.save.rows[0].Saved(), c.repaired == RowOutcome::Result::Repaired);
        EXPECT_EQ(FileSummary(run.repair, &run.save.rows[0]).toStdString(), c.summary)
            << "lost: "
            << ReportOf(run.repair, &run.save.rows[0], 0).lost.join(" | ").toStdString();
        EXPECT_EQ(ResultOfRun({run.repair}, run.save.rows), c.result);
        // What is saved is well-formed, and its manifest names every member and only those.
        if (run.save.rows[0].Saved()) ExpectOpens(run.save.rows[0].packagePath);
        // A row whose repair was cut short leaves nothing to save.
        if (c.repaired == RowOutcome::Result::CutShort) {
            EXPECT_TRUE(run.repair.workArea.IsEmpty());
            EXPECT_FALSE(platform::PathExists(tmp.Path("out/TORVEX_") + c.name + ".odp"));
        }
    }
}

// Each member named like a folder is saved once, under a name of its own,
// and the checks after the extraction find it there: no witness reads it
// again, and no second copy is made.
TEST_P(OutcomeTable, AMemberNamedLikeAFolderIsSavedOnceUnderANameOfItsOwn) {
    const Case c{"clash", [] { return MembersNamedLikeFolders("\x89PNG picture"); },
                 {},      RowOutcome::Result::Repaired,
                 "",      RunResult::AllWhole};
    const Run run = RepairAndSave(c);
    ASSERT_EQ(run.save.rows.size(), 1u);
    ASSERT_TRUE(run.save.rows[0].Saved());
    EXPECT_TRUE(run.repair.salvage.fromWitnesses.isEmpty());
    EXPECT_TRUE(run.repair.salvage.keptAs.isEmpty());
    EXPECT_EQ(MembersOf(run.save.rows[0].packagePath),
              QStringList({"META-INF/manifest.xml", "META-INF~1", "Pictures/a.png", "Pictures~1",
                           "content.xml", "mimetype"}));
}

// The walk misses "Pictures/b.png" (its local header's signature is
// broken) and keeps a file "Pictures"; the central directory's entry brings
// the picture back, and the file moves aside to make room for its folder.
TEST_P(OutcomeTable, AMemberFoundLaterMovesAFileWithItsFoldersNameAside) {
    const Case c{"found",
                 [] {
                     PackageBuilder b;
                     b.Stored("mimetype", kMime)
                         .Deflated("content.xml", Content(Image("b.png")))
                         .Stored("Pictures", "a file")
                         .Stored("Pictures/b.png", "\x89PNG picture")
                         .Deflated("META-INF/manifest.xml",
                                   PresentationManifest({"content.xml", "Pictures/b.png"}))
                         .CentralDirectory();
                     QByteArray bytes = b.Bytes();
                     bytes[qsizetype(b.Members()[3].headerOffset) + 2] = 0x13;
                     return bytes;
                 },
                 {},
                 RowOutcome::Result::Repaired,
                 "",
                 RunResult::AllWhole};
    const Run run = RepairAndSave(c);
    ASSERT_EQ(run.save.rows.size(), 1u);
    ASSERT_TRUE(run.save.rows[0].Saved());
    EXPECT_EQ(run.repair.salvage.foundWithoutHeader, QStringList({"Pictures/b.png"}));
    ASSERT_EQ(run.repair.salvage.keptAs.size(), 1);
    EXPECT_EQ(run.repair.salvage.keptAs[0].first, "Pictures");
    EXPECT_EQ(run.repair.salvage.keptAs[0].second, "Pictures~1");
    EXPECT_EQ(FileSummary(run.repair, &run.save.rows[0]), "slides kept: 2");
    ExpectOpens(run.save.rows[0].packagePath);
    EXPECT_EQ(MembersOf(run.save.rows[0].packagePath),
              QStringList({"META-INF/manifest.xml", "Pictures/b.png", "Pictures~1", "content.xml",
                           "mimetype"}));
}

INSTANTIATE_TEST_SUITE_P(Loops, OutcomeTable, ::testing::Values(Loop::Window, Loop::Terminal),
                         [](const ::testing::TestParamInfo<Loop>& info) {
                             return info.param == Loop::Window ? "Window" : "Terminal";
                         });

// The steps' notes put into a row's ledger, as the repair does.
void Settle(RowOutcome* row) {
    row->ledger = MemberLedger();
    RecordSalvage(row->salvage, &row->ledger);
    RecordLeftOut(row->leftOut, "left out, no room on the working folder's disk", &row->ledger);
    RecordCompletion(row->completion, &row->ledger);
}

// A file that is not saved never gets a "slides kept" line, and the run
// says so, whatever the row's repair kept.
TEST(FileReport, AFileNotSavedIsNeverSummedUpAsKept) {
    RowOutcome repaired;
    repaired.result = RowOutcome::Result::Repaired;
    repaired.salvage.slides = SalvageResult::Slides::Whole;
    repaired.salvage.slidesKept = 41;
    SaveOutcome failed;
    failed.result = SaveOutcome::Result::Failed;
    failed.failure = "cannot replace /out/TORVEX_a.odp: Permission denied";
    EXPECT_EQ(FileSummary(repaired, &failed),
              "not saved: cannot replace /out/TORVEX_a.odp: Permission denied");
    EXPECT_EQ(ResultOfRun({repaired}, {failed}), RunResult::SomeNotSaved);
    EXPECT_EQ(ResultOfRun({repaired}, {}), RunResult::SomeNotSaved);

    SaveOutcome saved;
    saved.result = SaveOutcome::Result::Saved;
    EXPECT_EQ(ResultOfRun({repaired}, {saved}), RunResult::AllWhole);
    saved.picturesStoodIn = QStringList{"Pictures/a.png"};
    repaired.salvage.damagedPictures = QStringList{"Pictures/b.jpg"};
    saved.leftOut = QStringList{"a-very-long-name: too long"};
    Settle(&repaired);
    EXPECT_EQ(FileSummary(repaired, &saved),
              "slides kept: 41; pictures: 1 stood in, 1 damaged; members left out: 1");
    EXPECT_EQ(ResultOfRun({repaired}, {saved}), RunResult::AllSavedLoss);
    EXPECT_EQ(ReportOf(repaired, &saved, 0).lost,
              QStringList({"Pictures/b.jpg: damaged, kept as it came", "a-very-long-name: too long",
                           "Pictures/a.png: lost, a stand-in takes its place"}));

    // Members lost or cut back count as losses on their own; a member left
    // out for want of room is not counted twice, nor is content.xml, whose
    // slides are.
    SaveOutcome whole;
    whole.result = SaveOutcome::Result::Saved;
    RowOutcome partly = repaired;
    partly.salvage.damagedPictures.clear();
    partly.salvage.lost = QStringList{"styles.xml", "Pictures/big.png", "Pictures/a.png"};
    partly.leftOut = QStringList{"Pictures/big.png"};
    partly.completion.lostPictures = QStringList{"Pictures/a.png"};  // stood in
    partly.salvage.salvaged = QStringList{"content.xml", "settings.xml"};
    partly.salvage.slides = SalvageResult::Slides::Whole;
    Settle(&partly);
    EXPECT_EQ(FileSummary(partly, &whole),
              "slides kept: 41; pictures: 1 stood in; members lost: 1; members cut back: 1; "
              "members left out: 1");
    EXPECT_EQ(ReportOf(partly, &whole, 0).lost,
              QStringList({"content.xml: damaged, cut back to its last whole element",
                           "settings.xml: damaged, cut back to its last whole element",
                           "styles.xml: could not be recovered",
                           "Pictures/big.png: left out, no room on the working folder's disk",
                           "Pictures/a.png: lost, a stand-in takes its place"}));
    partly.leftOut.clear();
    partly.salvage.lost.clear();
    partly.completion.lostPictures.clear();
    Settle(&partly);
    EXPECT_EQ(FileSummary(partly, &whole), "slides kept: 41; members cut back: 1");
    EXPECT_EQ(ResultOfRun({partly}, {whole}), RunResult::AllSavedLoss);
    // content.xml cut back is told by its slides, not as a member.
    partly.salvage.salvaged = QStringList{"content.xml"};
    partly.salvage.slides = SalvageResult::Slides::Salvaged;
    Settle(&partly);
    EXPECT_EQ(FileSummary(partly, &whole),
              "slides kept: 41 (content.xml was damaged; later slides may be lost)");
    EXPECT_EQ(ReportOf(partly, &whole, 0).lost,
              QStringList({"content.xml: damaged, cut back to 41 whole slides"}));
    EXPECT_EQ(ResultOfRun({partly}, {whole}), RunResult::AllSavedLoss);
}

}  // namespace
