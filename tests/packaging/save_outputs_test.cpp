// What the Save job writes and where: never over a file given to repair, under
// a name of its own for same-named files, honest lines for the media copy,
// and a leading stored mimetype only with the completion step.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "packaging/folder_packer.h"
#include "packaging/save_fixture.h"
#include "packaging/save_job.h"
#include "packaging/zip_layout_reader.h"
#include "recovery/basic_job_view.h"
#include "recovery/work_area.h"
#include "support/recording_job_view.h"

namespace {

class SaveOutputsTest : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        m_view.extractMedia = true;
    }

    bool Logged(const QString& text, LogColor color) const {
        for (const RecordingJobView::LogLine& line : m_view.log)
            if (line.text.contains(text) && line.color == color) return true;
        return false;
    }
    QString LogText() const {
        QString all;
        for (const RecordingJobView::LogLine& line : m_view.log) all += line.text;
        return all;
    }
};

// The damaged file given as the second row has exactly the name the first
// row's package would get. It stays byte for byte, and the row says why.
TEST_F(SaveOutputsTest, NeverWritesOverAFileGivenToRepair) {
    WriteBytes(Path("in/plan.odp"), "damaged plan");
    WriteBytes(Path("out/TORVEX_plan.odp"), "another damaged file");
    AddRow(Path("in/plan.odp"));
    AddRow(Path("out/TORVEX_plan.odp"));
    EXPECT_EQ(SaveWorker(&m_params), 1);
    EXPECT_EQ(ReadBytes(Path("out/TORVEX_plan.odp")), QByteArray("another damaged file"));
    EXPECT_TRUE(Logged(Path("in/plan.odp") + " saving of file failed: " +
                           Path("out/TORVEX_plan.odp") + " is one of the files given to repair",
                       kLogRed))
        << LogText().toStdString();
    EXPECT_FALSE(Logged(Path("in/plan.odp") + " saving of file done", kLogGreen));
    EXPECT_TRUE(QFile::exists(Path("out/TORVEX_TORVEX_plan.odp")));
}

// The same file reached through a link in another folder is still that file.
TEST_F(SaveOutputsTest, ALinkToTheTargetCountsAsTheFileItself) {
    WriteBytes(Path("in/plan.odp"), "damaged plan");
    WriteBytes(Path("out/TORVEX_plan.odp"), "another damaged file");
    ASSERT_TRUE(QFile::link(Path("out/TORVEX_plan.odp"), Path("elsewhere.odp")));
    AddRow(Path("in/plan.odp"));
    AddRow(Path("elsewhere.odp"));
    SaveWorker(&m_params);
    EXPECT_EQ(ReadBytes(Path("out/TORVEX_plan.odp")), QByteArray("another damaged file"));
}

// A file name as long as the file system allows once the prefix is added.
TEST_F(SaveOutputsTest, ALongFileNameStillGetsItsPackage) {
    const QString name = QString(244, 'n') + ".odp";  // TORVEX_ + 248 = 255 bytes
    AddRow("/talks/" + name);
    m_view.extractMedia = false;
    SaveWorker(&m_params);
    EXPECT_TRUE(Logged(" saving of file done", kLogGreen)) << LogText().toStdString();
    EXPECT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_" + name});
}

struct MediaCase {
    const char* label;
    // Puts something in the way of the media folder out/plan.odp_MediaContent.
    void (*block)(const QString& mediaFolder);
    const char* reason;
};

class MediaRefusalTest : public SaveOutputsTest, public ::testing::WithParamInterface<MediaCase> {};

// When no picture can be copied, a red line says why; "done" would be untrue.
TEST_P(MediaRefusalTest, SaysWhyNoPictureWasCopied) {
    AddRow("/talks/plan.odp");
    GetParam().block(Path("out/plan.odp_MediaContent"));
    SaveWorker(&m_params);
    EXPECT_FALSE(Logged("Media extration is done", kLogBlack));
    EXPECT_TRUE(Logged("/talks/plan.odp media content not copied: ", kLogRed))
        << LogText().toStdString();
    EXPECT_TRUE(Logged(GetParam().reason, kLogRed)) << LogText().toStdString();
    EXPECT_TRUE(Logged("/talks/plan.odp saving of file done", kLogGreen));
}

INSTANTIATE_TEST_SUITE_P(Table, MediaRefusalTest,
                         ::testing::Values(MediaCase{"MediaFolderIsALink",
                                                     [](const QString& media) {
                                                         QFile::link("/nonexistent-target", media);
                                                     },
                                                     "is a symbolic link"},
                                           MediaCase{"AFileHasTheName",
                                                     [](const QString& media) {
                                                         QFile f(media);
                                                         f.open(QIODevice::WriteOnly);
                                                         f.write("x");
                                                     },
                                                     "is there already and is not a folder"},
                                           MediaCase{"APictureNameIsTakenByALink",
                                                     [](const QString& media) {
                                                         QDir().mkpath(media);
                                                         QFile::link("/nonexistent-target",
                                                                     media + "/p.png");
                                                     },
                                                     "no picture could be copied"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct LayoutCase {
    const char* label;
    bool complete;
};

class MimetypeLayoutTest : public SaveOutputsTest,
                           public ::testing::WithParamInterface<LayoutCase> {};

// With the completion step, mimetype leads, stored and without an extra
// field; without it, the package is the folder packer's own, byte for byte.
TEST_P(MimetypeLayoutTest, MimetypeLeadsOnlyWithTheCompletionStep) {
    AddRow("/talks/plan.odp");
    m_view.extractMedia = false;
    m_params.completePackages = GetParam().complete;
    // The first read of a new file moves its access time, which a package
    // records: read them once before the two packs that are compared.
    FolderPacker settle;
    ASSERT_TRUE(
        settle.PackFolder(WorkArea::OfRow("/talks/plan.odp", 0).Folder(), Path("settle.odp")));
    SaveWorker(&m_params);
    const QByteArray bytes = ReadBytes(Path("out/TORVEX_plan.odp"));
    const ziptest::Archive a = ziptest::Parse(bytes);
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    ASSERT_EQ(a.locals.size(), 3u);
    if (GetParam().complete) {
        EXPECT_EQ(a.locals[0].offset, 0);
        EXPECT_EQ(a.locals[0].name, QByteArray("mimetype"));
        EXPECT_EQ(a.locals[0].method, 0);
        EXPECT_EQ(a.locals[0].flags, 0);
        EXPECT_TRUE(a.locals[0].extra.isEmpty());
        EXPECT_EQ(bytes.mid(30, 8 + 47), "mimetypeapplication/vnd.oasis.opendocument.presentation");
        EXPECT_TRUE(a.centrals[0].extra.isEmpty());
        EXPECT_EQ(a.locals[1].name, QByteArray("content.xml"));
        EXPECT_EQ(a.locals[1].extra.size(), 17);
    } else {
        FolderPacker packer;
        ASSERT_TRUE(
            packer.PackFolder(WorkArea::OfRow("/talks/plan.odp", 0).Folder(), Path("plain.odp")));
        EXPECT_EQ(bytes, ReadBytes(Path("plain.odp")));
        EXPECT_EQ(a.locals[1].name, QByteArray("mimetype"));
        EXPECT_EQ(a.locals[1].method, 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MimetypeLayoutTest,
                         ::testing::Values(LayoutCase{"CompletionOn", true},
                                           LayoutCase{"CompletionOff", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// The terminal program prints only what was written in this run.
TEST_F(SaveOutputsTest, ReportsOnlyPackagesWrittenInThisRun) {
    BasicJobView view({"/talks/a.odp", "/talks/b.odp"}, Path("out"), false);
    m_params.view = &view;
    for (int row = 0; row < 2; ++row) {
        const QString work = WorkArea::OfRow(view.FileRowText(row), row).Folder();
        WriteBytes(work + "/content.xml", "x");
        view.SetFileRowData(row, 1);
    }
    // An older package in the way as a folder: b cannot be saved.
    MakeFolder(Path("out/TORVEX_b.odp/x"));
    SaveWorker(&m_params);
    ASSERT_EQ(view.SavedPackages().size(), 1u);
    EXPECT_EQ(view.SavedPackages()[0].row, 0);
    EXPECT_EQ(view.SavedPackages()[0].path, Path("out/TORVEX_a.odp"));
}

// A link planted where the Save job writes: over the package's name or a
// picture's name in the media folder, a hard link or a symbolic one to a
// file elsewhere. The file elsewhere never changes, and a red line says why.
struct PlantedCase {
    const char* label;
    const char* name;  // in out/
    bool hard;
    bool complete;
    const char* line;  // the red line's start, after the row's path
};

class PlantedLinkTest : public SaveOutputsTest,
                        public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedLinkTest, NothingIsWrittenThroughIt) {
    const PlantedCase& c = GetParam();
    AddRow("/talks/plan.odp");
    m_params.completePackages = c.complete;
    WriteBytes(Path("victim"), "victim");
    MakeFolder(Path("out/plan.odp_MediaContent"));
    const QByteArray planted = QFile::encodeName(Path(QString("out/") + c.name));
    const QByteArray victim = QFile::encodeName(Path("victim"));
    ASSERT_EQ(c.hard ? ::link(victim.constData(), planted.constData())
                     : ::symlink(victim.constData(), planted.constData()),
              0);
    SaveWorker(&m_params);
    EXPECT_EQ(ReadBytes(Path("victim")), QByteArray("victim"));
    EXPECT_TRUE(Logged(QString("/talks/plan.odp ") + c.line, kLogRed)) << LogText().toStdString();
    EXPECT_TRUE(Logged(c.hard ? "it is a hard link" : "it is a symbolic link", kLogRed))
        << LogText().toStdString();
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(planted)).isSymLink(), !c.hard);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedLinkTest,
    ::testing::Values(
        PlantedCase{"PackageHardLink", "TORVEX_plan.odp", true, true, "saving of file failed: "},
        PlantedCase{"PackageSymLink", "TORVEX_plan.odp", false, true, "saving of file failed: "},
        PlantedCase{"PackageHardLinkPlain", "TORVEX_plan.odp", true, false,
                    "saving of file failed: "},
        PlantedCase{"PackageSymLinkPlain", "TORVEX_plan.odp", false, false,
                    "saving of file failed: "},
        PlantedCase{"PictureHardLink", "plan.odp_MediaContent/p.png", true, true,
                    "media content not copied: "},
        PlantedCase{"PictureSymLink", "plan.odp_MediaContent/p.png", false, true,
                    "media content not copied: "},
        PlantedCase{"PictureHardLinkPlain", "plan.odp_MediaContent/p.png", true, false,
                    "media content not copied: "},
        PlantedCase{"PictureSymLinkPlain", "plan.odp_MediaContent/p.png", false, false,
                    "media content not copied: "}),
    [](const auto& info) { return std::string(info.param.label); });

// Another run saving into the same destination holds TORVEX_plan.odp: this
// run takes the next name and says why; the other run's name is untouched.
// Once the other run is over, the name is free for the next run again.
TEST_F(SaveOutputsTest, AnotherRunsNameIsNeverTaken) {
    AddRow("/talks/plan.odp");
    m_view.extractMedia = false;
    auto other = std::make_unique<SaveRun>();
    other->folder = Path("out") + '/';
    ReserveSaveTarget(other.get(), "/elsewhere/plan.odp", 0);
    ASSERT_EQ(other->reservations.size(), 1u);
    ASSERT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_plan.odp"});  // held at once

    SaveWorker(&m_params);
    EXPECT_TRUE(
        Logged("/talks/plan.odp is saved as TORVEX_plan (2).odp, as another run is "
               "saving a file of that name",
               kLogBlack))
        << LogText().toStdString();
    EXPECT_EQ(QFileInfo(Path("out/TORVEX_plan.odp")).size(), 0);
    EXPECT_GT(QFileInfo(Path("out/TORVEX_plan (2).odp")).size(), 0);

    // The other run ends without writing: its empty file goes with it.
    other.reset();
    EXPECT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_plan (2).odp"});
    m_view.log.clear();
    SaveWorker(&m_params);
    EXPECT_GT(QFileInfo(Path("out/TORVEX_plan.odp")).size(), 0) << LogText().toStdString();
}

}  // namespace

namespace {

// A name whose stored bytes are UTF-8 keeps them, and with the completion
// switch carries the UTF-8 flag, so readers show the name it spells; its
// picture reaches the media folder under that name. Without the switch the
// package is the plain one: the same bytes, no flag, and the media folder
// gets the name one character per byte.
TEST_F(SaveOutputsTest, Utf8NamesCarryTheFlagWithTheCompletionSwitch) {
    const QByteArray nameBytes = "Pictures/caf\xC3\xA9.png";
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "plain");
        m_view.rows.clear();
        m_params.completePackages = complete;
        AddRow(Path("in/plan.odp"), true, false);
        WriteBytes(
            WorkArea::OfRow(Path("in/plan.odp"), 0).Folder() + '/' + QString::fromLatin1(nameBytes),
            "picture");
        EXPECT_EQ(SaveWorker(&m_params), 1);
        const ziptest::Archive archive = ziptest::Parse(ReadBytes(Path("out/TORVEX_plan.odp")));
        ASSERT_TRUE(archive.error.isEmpty()) << archive.error.toStdString();
        int found = 0;
        for (size_t i = 0; i < archive.locals.size(); ++i) {
            const bool flagged = (archive.locals[i].flags & 0x0800) != 0;
            EXPECT_EQ((archive.centrals[i].flags & 0x0800) != 0, flagged);
            EXPECT_EQ(flagged, complete && archive.locals[i].name == nameBytes)
                << archive.locals[i].name.toStdString();
            found += archive.locals[i].name == nameBytes;
        }
        EXPECT_EQ(found, 1);
        EXPECT_EQ(NamesIn(Path("out/plan.odp_MediaContent")),
                  QStringList{complete ? QString::fromUtf8("caf\xC3\xA9.png")
                                       : QString::fromLatin1("caf\xC3\xA9.png")});
        QDir(Path("out/plan.odp_MediaContent")).removeRecursively();
    }
}

}  // namespace
