/*
 * Drives a whole repair run against a recording view. BeginRepairRun clears and checks the working
 * root and puts the view and JobControl into the running state. RepairWorker then walks each
 * listed package: it logs coloured lines, extracts members into a folder named after the file and
 * its row, marks rows and moves the bars. Each test builds packages with PackageBuilder in a
 * private temporary folder, runs the two calls in that order (Run does both), and compares the
 * recorded log, view calls, row marks and the tree under the working root. The completion switch
 * in JobParams adds a step after each package is closed, and the last tests compare it with the
 * plain repair.
 */
#include "recovery/repair_job.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/default_content.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/recording_job_view.h"
#include "support/test_files.h"

namespace {

using Line = RecordingJobView::LogLine;

// Repeated page elements give every content document a sizeable body; extracted content.xml is
// compared against Document(kSlides + tag).
const QByteArray kSlides = QByteArray("<draw:page draw:name=\"page\"/>").repeated(300);

// A well-formed content document holding `body`.
QByteArray Document(const QByteArray& body) {
    return "<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\">" +
           body + "</office:document-content>";
}
// The hint a finished run leaves in the view; the first test also checks its four bold spans.
const QString kHintDone =
    "Click item in the list to see the preview in right side.\n"
    "Click Browse folder to select destination path.\n"
    "Click Save.... to save .odp file(s)";

// The six lines, in order, for a package that yields members: open, extracted, closed, preview, a
// green Repaired line and the file separator. p is the full path the row holds.
std::vector<Line> RepairedLines(const QString& p) {
    return {{p + " file is open....\r\n", kLogBlack},
            {p + " file is extracted....\r\n", kLogBlack},
            {p + " file is closed....\r\n", kLogBlack},
            {p + " preview of file is available....\r\n", kLogBlack},
            {p + "  Repaired....\r\n", kLogGreen},
            {kFileSeparator, kLogBlack}};
}

// The three lines for a file the run reaches after Stop was pressed: the file is never opened, so
// no open, extracted or closed line comes before the red not-Repaired line.
std::vector<Line> StoppedLines(const QString& p) {
    return {
        {p + " file is not extracting as process has been stop by the user.... \r\n", kLogBlack},
        {p + " not Repaired....\r\n", kLogRed},
        {kFileSeparator, kLogBlack}};
}

// Every run, even one over an empty list, ends with these two lines.
std::vector<Line> CompletionLines() {
    return {{"Repairing process completed....\r\n", kLogBlack}, {kJobEndSeparator, kLogBlack}};
}

// Concatenates the expected lines of several files in list order.
std::vector<Line> Join(std::initializer_list<std::vector<Line>> parts) {
    std::vector<Line> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One mark per list row, taken from the row's data: 1 where the package was repaired and 0
// otherwise, as every test here expects.
std::vector<int> RowMarks(const RecordingJobView& view) {
    std::vector<int> marks;
    for (const auto& row : view.rows) marks.push_back(row.data);
    return marks;
}

// Each test gets its own private temporary folder, whose in/ folder holds the packages, plus a
// fresh JobControl. The working root also comes from that temporary folder.
class RepairJob : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.IsValid());
        ASSERT_EQ(platform::CreateFolder(tmp.Path("in")), 0);
    }

    // A package with a few members, `tag` making its bytes its own.
    QString Package(const QString& name, const QByteArray& tag = "a") {
        const QString path = tmp.Path("in/" + name);
        // Stray bytes lead the package, so no record sits at offset zero. They are followed by a
        // stored mimetype, a deflated content document, a picture and a central directory.
        PackageBuilder()
            .Garbage(17)
            .Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
            .Deflated("content.xml", Document(kSlides + tag))
            .Deflated("Pictures/1000.png", "png:" + tag)
            .CentralDirectory()
            .WriteTo(path);
        return path;
    }

    // The plain repair; the completion step has tests of its own below.
    void Run(RecordingJobView& view, bool complete = false) {
        // JobParams borrows the fixture's control and the caller's view; completePackages picks
        // whether the completion step runs after each package is closed.
        JobParams params{&control, &view};
        params.completePackages = complete;
        // The command must succeed and leave the running flag at 1 before the worker starts. The
        // worker returns 1, and the tests expect the flag back at 0 afterwards.
        ASSERT_TRUE(BeginRepairRun(&params));
        EXPECT_EQ(control.IsProcessRunning(), 1);
        EXPECT_EQ(RepairWorker(&params), 1);
    }

    QString Root() const { return tmp.WorkingRoot(); }

    PrivateTempDir tmp;
    JobControl control;
};

TEST_F(RepairJob, LogsEveryFileLineForLineInItsColour) {
    // Three rows: a good package, a path with no file behind it, and a file of 4000 stray bytes
    // holding no package.
    const QString good = Package("good.odp");
    const QString missing = tmp.Path("in/missing.odp");
    const QString garbage = tmp.Path("in/garbage.odp");
    PackageBuilder().Garbage(4000).WriteTo(garbage);
    RecordingJobView view({good, missing, garbage});

    Run(view);

    const QString mail = kSupportMail;
    // The missing file gets a single failure line with no open line. The garbage file opens,
    // extracts and closes, but yields no members, so it ends with the failure line and gets
    // neither a preview line nor a separator. The two failure texts differ in spacing, and each
    // must match as written.
    EXPECT_EQ(view.log, Join({RepairedLines(good),
                              {{missing + " extraction of file failed.Please contact at " + mail +
                                    " for further assitance.\r\n",
                                kLogBlack}},
                              {{garbage + " file is open....\r\n", kLogBlack},
                               {garbage + " file is extracted....\r\n", kLogBlack},
                               {garbage + " file is closed....\r\n", kLogBlack},
                               {garbage + " extraction of file failed. Please contact at " + mail +
                                    " for further assitance.\r\n",
                                kLogBlack}},
                              CompletionLines()}));
    // Only the missing file raises a message: the platform's text for ENOENT, shown in the info
    // style.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, platform::ErrorText(ENOENT));
    EXPECT_EQ(view.messages[0].style, kMsgInfo);

    // Only the file that yielded members counts as repaired.
    EXPECT_EQ(RowMarks(view), (std::vector<int>{1, 0, 0}));
    // Each folder is named with the file name plus its row index: good.odp is row 0 and becomes
    // good.odp0, garbage.odp is row 2 and becomes garbage.odp2. The garbage file still gets an
    // empty folder; the missing file gets none.
    EXPECT_EQ(Tree(Root()), QStringList({"garbage.odp2/", "good.odp0/", "good.odp0/content.xml",
                                         "good.odp0/mimetype", "good.odp0/Pictures/",
                                         "good.odp0/Pictures/1000.png"}));
    EXPECT_EQ(ReadAll(Root() + "/good.odp0/content.xml"), Document(kSlides + "a"));
    // The root is the user's alone.
    EXPECT_EQ(QFileInfo(Root()).permissions() & 0x0777,
              QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);

    // The bars, the preview box and the controls, before, during and after.
    EXPECT_EQ(view.totalRange, 3);
    // Two zeros before any file is done, one step per file, then a last position equal to the file
    // count.
    EXPECT_EQ(view.totalPositions, (std::vector<int>{0, 0, 1, 2, 3, 3}));
    // Not repaired at the start, repairing while the run goes, and select-to-preview once it is
    // done.
    EXPECT_EQ(view.previewStates,
              (std::vector<int>{PB_NOT_REPAIRED, PB_REPAIRING, PB_SELECT_TO_PREVIEW}));
    EXPECT_EQ(control.IsProcessRunning(), 0);
    EXPECT_TRUE(view.repairEnabled);
    EXPECT_TRUE(view.saveEnabled);
    EXPECT_TRUE(view.selectFlag);
    EXPECT_TRUE(view.selectButton);
    EXPECT_FALSE(view.stopShown);
    EXPECT_EQ(view.progressGroup, kShowHide);
    EXPECT_EQ(view.hintText, kHintDone);
    ASSERT_EQ(view.hintRanges.size(), 4u);
    // Start and end offsets of the four bold spans in kHintDone, in order.
    const std::vector<std::pair<int, int>> bold = {{6, 22}, {62, 76}, {110, 118}, {127, 132}};
    for (size_t i = 0; i < bold.size(); ++i) {
        EXPECT_EQ(view.hintRanges[i].start, bold[i].first);
        EXPECT_EQ(view.hintRanges[i].end, bold[i].second);
    }
}

TEST_F(RepairJob, TheCommandClearsTheOldRootAndEntersTheRunningState) {
    // An old root holding a folder and a file must be gone after the command, and the view's old
    // log text must be cleared.
    ASSERT_EQ(platform::CreateFolder(Root()), 0);
    ASSERT_EQ(platform::CreateFolder(Root() + "/old.odp0"), 0);
    QFile(Root() + "/old.odp0/content.xml").open(QIODevice::WriteOnly);
    RecordingJobView view({Package("plan.odp")});
    view.logText = "the last run's log";
    JobParams params{&control, &view};

    ASSERT_TRUE(BeginRepairRun(&params));

    EXPECT_FALSE(platform::PathExists(Root()));
    // The exact order of view calls the command makes; any change in order or count fails here.
    // The preview state is set three times, and the last of these comes after the buttons are
    // switched.
    EXPECT_EQ(view.calls, QStringList({"ShowPreviewState", "ShowPreviewState", "SetHintText",
                                       "EnableRepairGroup", "EnableStopButton", "ShowStopButton",
                                       "EnableSelectButton", "SetSelectEnabled", "ShowPreviewState",
                                       "SetLogText", "SetProgressPos", "SetProgressPos"}));
    EXPECT_EQ(view.previewStates, (std::vector<int>{PB_PICTURE, PB_NOT_REPAIRED, PB_REPAIRING}));
    EXPECT_EQ(view.hintText, "Please wait while .odp file(s) are Repairing....");
    ASSERT_EQ(view.hintRanges.size(), 1u);
    EXPECT_EQ(view.hintRanges[0].start, 19);
    EXPECT_EQ(view.hintRanges[0].end, 30);
    EXPECT_FALSE(view.repairEnabled);
    EXPECT_TRUE(view.stopEnabled);
    EXPECT_TRUE(view.stopShown);
    EXPECT_FALSE(view.selectButton);
    EXPECT_FALSE(view.selectFlag);
    EXPECT_EQ(control.IsProcessRunning(), 1);
    EXPECT_TRUE(view.logText.isEmpty());
    EXPECT_EQ(view.filePos, 0);
    EXPECT_EQ(view.totalPos, 0);
}

// The root is a symbolic link to a folder holding keep.txt. The command must refuse, show only an
// info message about the link, stay stopped and leave the link's target untouched.
TEST_F(RepairJob, TheCommandRefusesARootThatIsALink) {
    ASSERT_EQ(platform::CreateFolder(tmp.Path("elsewhere")), 0);
    QFile(tmp.Path("elsewhere/keep.txt")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(tmp.Path("elsewhere"), Root()));
    RecordingJobView view({Package("plan.odp")});
    JobParams params{&control, &view};

    EXPECT_FALSE(BeginRepairRun(&params));

    EXPECT_EQ(view.calls, QStringList{"ShowMessage"});
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].style, kMsgInfo);
    EXPECT_TRUE(view.messages[0].text.contains("symbolic link"));
    EXPECT_EQ(control.IsProcessRunning(), 0);
    EXPECT_EQ(Tree(tmp.Path("elsewhere")), QStringList{"keep.txt"});
}

TEST_F(RepairJob, WritesNothingThroughARootThatBecameALink) {
    // The root is swapped for a link after the command checked it.
    ASSERT_EQ(platform::CreateFolder(tmp.Path("elsewhere")), 0);
    ASSERT_TRUE(QFile::link(tmp.Path("elsewhere"), Root()));
    const QString plan = Package("plan.odp");
    RecordingJobView view({plan});
    JobParams params{&control, &view};
    // The running flag is set by hand and BeginRepairRun is skipped, so the worker meets the link
    // with no earlier check.
    control.SetProcessRunning(1);

    RepairWorker(&params);

    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_TRUE(view.messages[0].text.contains("symbolic link"));
    // Nothing is written into the link's target, the row stays unmarked, and the fourth log line,
    // after open, extracted and closed, is the failure line.
    EXPECT_TRUE(Tree(tmp.Path("elsewhere")).isEmpty());
    EXPECT_EQ(RowMarks(view), std::vector<int>{0});
    EXPECT_EQ(view.log[3].text, plan + " extraction of file failed. Please contact at " +
                                    kSupportMail + " for further assitance.\r\n");
}

TEST_F(RepairJob, AWorkingFolderThatCannotBeMadeIsNoRepair) {
    // The root lies below a plain file, so no folder can be made there.
    QFile(tmp.Path("plain-file")).open(QIODevice::WriteOnly);
    // Points the working root below a plain file so that creating it fails. The override is
    // cleared after the run so that later tests use the usual root.
    SetWorkingRootOverride(tmp.Path("plain-file/ImpTmp"));
    const QString plan = Package("plan.odp");
    RecordingJobView view({plan});
    Run(view);
    SetWorkingRootOverride(QString());

    EXPECT_EQ(RowMarks(view), std::vector<int>{0});
    // Six lines: open, extracted, closed, the failure line and the two completion lines; no
    // preview, Repaired or separator line.
    ASSERT_EQ(view.log.size(), 6u);
    EXPECT_EQ(view.log[3].text, plan + " extraction of file failed. Please contact at " +
                                    kSupportMail + " for further assitance.\r\n");
}

TEST_F(RepairJob, AStopDuringTheThirdOfFiveFilesLeavesItUnrepairedAndSkipsTheRest) {
    QStringList paths;
    // Five packages, talk1.odp to talk5.odp, so paths[2] is the third.
    for (int i = 1; i <= 5; ++i) paths << Package(QString("talk%1.odp").arg(i));
    // Presses Stop once the third file's first member has been found.
    struct StopInThird : RecordingJobView {
        using RecordingJobView::RecordingJobView;
        JobControl* control = nullptr;
        bool armed = false;
        // Each entry found is recorded first, and then Stop is pressed if armed is set.
        void AppendEntry(const EntryInfo& e) override {
            RecordingJobView::AppendEntry(e);
            if (armed) control->SetProcessRunning(0);
        }
    } view(paths);
    view.control = &control;
    // armed is recomputed on every log line. It is true only between the third file's open line
    // and its next line, which is when its first member is appended.
    view.onAppend = [&](const Line& line) {
        view.armed = line.text == paths[2] + " file is open....\r\n";
    };

    Run(view);

    // The third file's walk was cut short: what it found is no package, so
    // it is neither marked repaired nor written.
    const std::vector<Line> cutShort = {
        {paths[2] + " file is open....\r\n", kLogBlack},
        {paths[2] + " file is extracted....\r\n", kLogBlack},
        {paths[2] + " file is closed....\r\n", kLogBlack},
        {paths[2] + " file is not scanned whole as process has been stop by the user.... \r\n",
         kLogBlack},
        {paths[2] + " not Repaired....\r\n", kLogRed},
        {kFileSeparator, kLogBlack}};
    // The first two files are repaired in full, the third is cut short, and the fourth and fifth
    // each get only the stopped lines.
    EXPECT_EQ(view.log, Join({RepairedLines(paths[0]), RepairedLines(paths[1]), cutShort,
                              StoppedLines(paths[3]), StoppedLines(paths[4]), CompletionLines()}));
    EXPECT_EQ(RowMarks(view), (std::vector<int>{1, 1, 0, 0, 0}));
    // talk3.odp is row 2 and talk4.odp is row 3; neither gets a folder.
    EXPECT_FALSE(platform::PathExists(Root() + "/talk3.odp2"));
    EXPECT_FALSE(platform::PathExists(Root() + "/talk4.odp3"));
    EXPECT_EQ(view.totalPos, 5);
    // Steps for the first three files, none for the two skipped ones, then the last position jumps
    // to the count of 5.
    EXPECT_EQ(view.totalPositions, (std::vector<int>{0, 0, 1, 2, 3, 5}));
    EXPECT_EQ(control.IsProcessRunning(), 0);
    EXPECT_TRUE(view.repairEnabled);
    EXPECT_FALSE(view.stopShown);
}

TEST_F(RepairJob, AnEmptyListOnlyCompletes) {
    // With no rows only the completion lines appear, the range is 0 and all three positions stay
    // 0. The root is still created.
    RecordingJobView view;
    Run(view);
    EXPECT_EQ(view.log, CompletionLines());
    EXPECT_EQ(view.totalRange, 0);
    EXPECT_EQ(view.totalPositions, (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(view.repairEnabled);
    EXPECT_TRUE(view.saveEnabled);
    EXPECT_TRUE(view.selectButton);
    EXPECT_EQ(control.IsProcessRunning(), 0);
    EXPECT_TRUE(platform::FolderExists(Root()));
}

TEST_F(RepairJob, TwoRowsWithTheSameFileNameGetFoldersOfTheirOwn) {
    ASSERT_EQ(platform::CreateFolder(tmp.Path("in/old")), 0);
    // The same file name in two folders: the row index in each folder name keeps them apart, and
    // the tags show that each folder holds its own package's picture.
    const QString first = Package("plan.odp", "first");
    const QString second = Package("old/plan.odp", "second");
    RecordingJobView view({first, second});
    Run(view);
    EXPECT_EQ(RowMarks(view), (std::vector<int>{1, 1}));
    EXPECT_EQ(ReadAll(Root() + "/plan.odp0/Pictures/1000.png"), "png:first");
    EXPECT_EQ(ReadAll(Root() + "/plan.odp1/Pictures/1000.png"), "png:second");
}

TEST_F(RepairJob, ASecondRunStartsAfreshAndUnmarksAPackageThatIsGone) {
    const QString kept = Package("kept.odp");
    const QString gone = Package("gone.odp");
    RecordingJobView view({kept, gone});
    Run(view);
    ASSERT_EQ(RowMarks(view), (std::vector<int>{1, 1}));
    // A stray file in the kept folder and the removed second package show whether the second run
    // clears the root before extracting.
    QFile(Root() + "/kept.odp0/left-over").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::remove(gone));

    // Preview states and messages are cleared but the log is not, so only these two are checked
    // against the second run alone.
    view.previewStates.clear();
    view.messages.clear();
    Run(view);

    // The second command again begins by showing the picture state.
    EXPECT_EQ(view.previewStates.front(), PB_PICTURE);
    // Row marks are recomputed: the gone package is unmarked and its folder is not made again.
    EXPECT_EQ(RowMarks(view), (std::vector<int>{1, 0}));
    EXPECT_FALSE(platform::PathExists(Root() + "/gone.odp1"));
    EXPECT_FALSE(platform::PathExists(Root() + "/kept.odp0/left-over"));
    EXPECT_TRUE(platform::FileExists(Root() + "/kept.odp0/content.xml"));
    ASSERT_EQ(view.messages.size(), 1u);
    // The gone package raises the same not-found message as a missing file.
    EXPECT_EQ(view.messages[0].text, platform::ErrorText(ENOENT));
}

}  // namespace

namespace {

TEST_F(RepairJob, CompletionLeavesAnIntactPackageAsThePlainRepairDoes) {
    const QString path = tmp.Path("in/intact.odp");
    // Unlike Package, this one has no leading stray bytes and carries a manifest naming
    // content.xml and the picture.
    PackageBuilder()
        .Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
        .Deflated("content.xml",
                  Document(kSlides + "<draw:image xlink:href=\"Pictures/1000.png\"/>"))
        .Deflated("Pictures/1000.png", "png")
        .Deflated("META-INF/manifest.xml",
                  "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:"
                  "manifest:1.0\"><manifest:file-entry manifest:full-path=\"content.xml\"/>"
                  "<manifest:file-entry manifest:full-path=\"Pictures/1000.png\"/>"
                  "</manifest:manifest>")
        .CentralDirectory()
        .WriteTo(path);
    RecordingJobView plain({path});
    // The same file is repaired twice into the same root, first plain and then with completion.
    // The second run clears what the first wrote, so the two trees can be compared.
    Run(plain, false);
    const QStringList plainTree = Tree(Root());
    RecordingJobView completed({path});
    Run(completed, true);

    EXPECT_EQ(completed.log, plain.log);
    EXPECT_EQ(Tree(Root()), plainTree);
    EXPECT_EQ(Tree(Root()),
              QStringList({"intact.odp0/", "intact.odp0/content.xml", "intact.odp0/META-INF/",
                           "intact.odp0/META-INF/manifest.xml", "intact.odp0/mimetype",
                           "intact.odp0/Pictures/", "intact.odp0/Pictures/1000.png"}));
}

TEST_F(RepairJob, CompletionReportsWhatItDidAfterTheClosedLine) {
    const QString path = Package("cut.odp");  // no manifest
    RecordingJobView view({path});
    Run(view, true);
    // With completion the manifest is rebuilt and reported in black right after the closed line,
    // which moves the preview line to the fifth place.
    ASSERT_GE(view.log.size(), 5u);
    EXPECT_EQ(view.log[2].text, path + " file is closed....\r\n");
    EXPECT_EQ(view.log[3].text, path + " file is completed: manifest rebuilt....\r\n");
    EXPECT_EQ(view.log[3].color, kLogBlack);
    EXPECT_EQ(view.log[4].text, path + " preview of file is available....\r\n");
    EXPECT_TRUE(platform::FileExists(Root() + "/cut.odp0/META-INF/manifest.xml"));
}

}  // namespace
