/*
 * Runs the Save job through SaveWorker on a SaveFixture whose recording view keeps every view
 * call, log line, message and progress value, and compares them with exact expected texts and
 * colours. Helpers build each row's expected log lines by kind (saved, unrepaired, stopped) and
 * join them with the two completion lines. Members and MemberBytes parse a written package with
 * ziptest to check member order and content. Stops are simulated from the view's onAppend hook by
 * clearing the JobControl running flag, so where a stop lands in the log decides which rows it
 * reaches. The last tests call SaveClosingMessage directly with built outcomes to fix the closing
 * text for each mix of results.
 */
#include "packaging/save_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "packaging/save_fixture.h"
#include "packaging/zip_layout_reader.h"
#include "recovery/work_area.h"
#include "support/recording_job_view.h"
#include "support/unprivileged.h"

namespace {

using Line = RecordingJobView::LogLine;

// Starts with a space because the row's path is put in front of it, as in every per-row line
// below.
const QString kStop = " file is not saving as process has been stop by the user.... \r\n";
// 85 stars and CRLF: the line that ends every row's block, whatever the row's result.
const QString kSeparator = QString(85, '*') + "\r\n";
// 64 underscores and an empty line close the whole run, after the completion line.
const QString kEnd = QString(64, '_') + "\r\n\r\n";
// %1 appears twice; QString::arg fills every %1 with the same text, so the destination is both the
// link target and the link text.
const QString kFinalMessage =
    "File(s) saving process has been completed.Saved file(s) location is:<br><a href='%1'>%1</a>";

class SaveJobTest : public SaveFixture {
protected:
    // Returns the names from the central directory in their stored order, so a test can see that
    // mimetype leads; a parse error fails the test but still returns what was read.
    QStringList Members(const QString& package) {
        const ziptest::Archive a = ziptest::Parse(ReadBytes(package));
        EXPECT_TRUE(a.error.isEmpty()) << package.toStdString() << ": " << a.error.toStdString();
        QStringList names;
        for (const ziptest::CentralHeader& c : a.centrals) names << QString::fromLatin1(c.name);
        return names;
    }

    // Finds the member by its local header name and returns its data; the ok flag is not checked,
    // and an absent name gives an empty array.
    QByteArray MemberBytes(const QString& package, const QByteArray& name) {
        const QByteArray bytes = ReadBytes(package);
        const ziptest::Archive a = ziptest::Parse(bytes);
        for (const ziptest::LocalHeader& l : a.locals) {
            bool ok = false;
            if (l.name == name) return ziptest::MemberData(bytes, l, &ok);
        }
        return QByteArray();
    }

    // Expected block of a saved row: the media line only when extraction ran, the done line in
    // green, then the separator.
    static std::vector<Line> SavedRow(const QString& p, bool media) {
        std::vector<Line> lines{{p + " saving of file starts....\r\n", kLogBlack}};
        if (media) lines.push_back({p + " Media extration is done....\r\n", kLogBlack});
        lines.push_back({p + " saving of file done....\r\n", kLogGreen});
        lines.push_back({kSeparator, kLogBlack});
        return lines;
    }
    // An unrepaired row gets one red line and the separator, with no starts line.
    static std::vector<Line> UnrepairedRow(const QString& p) {
        return {{p + " cannot be saved,as it is not Repaired.\r\n", kLogRed},
                {kSeparator, kLogBlack}};
    }
    // A row reached after a stop: the stop line in black, a red "not saved" line, and the
    // separator.
    static std::vector<Line> StoppedRow(const QString& p) {
        return {
            {p + kStop, kLogBlack}, {p + " not saved....\r\n", kLogRed}, {kSeparator, kLogBlack}};
    }
    static std::vector<Line> Completion() {
        return {{"Saving processing completed....\r\n", kLogBlack}, {kEnd, kLogBlack}};
    }
    // Concatenates the blocks in the order given, so a test states the whole log row by row.
    static std::vector<Line> Join(std::initializer_list<std::vector<Line>> parts) {
        std::vector<Line> all;
        for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // `message`: the closing message when it is not the one of a run that
    // saved every repaired file.
    void ExpectFinishedState(const QString& message = QString()) {
        // Zero means no job is running any more, so a new Repair or Save may begin.
        EXPECT_EQ(m_control.IsProcessRunning(), 0);
        EXPECT_TRUE(m_view.saveEnabled);
        EXPECT_TRUE(m_view.repairEnabled);
        EXPECT_TRUE(m_view.selectFlag);
        EXPECT_TRUE(m_view.selectButton);
        EXPECT_FALSE(m_view.stopShown);
        EXPECT_EQ(m_view.progressGroup, kShowHide);
        EXPECT_EQ(m_view.totalOnly, kShowHide);
        // Both hint texts put one range over the same words: here "Saving of ." is 11 characters,
        // so the range starts at 11 and ends 11 later at 22.
        EXPECT_EQ(m_view.hintText,
                  "Saving of .odp file(s) completed....\n Click exit to end the application or "
                  "\nSelect new .odp file(s) to repair....");
        ASSERT_EQ(m_view.hintRanges.size(), 1u);
        EXPECT_EQ(m_view.hintRanges[0].start, 11);
        EXPECT_EQ(m_view.hintRanges[0].end, 22);
        ASSERT_FALSE(m_view.messages.empty());
        const RecordingJobView::Message& last = m_view.messages.back();
        // An empty argument selects the default closing text with the destination filled in twice.
        EXPECT_EQ(last.text, message.isEmpty() ? kFinalMessage.arg(m_view.destination) : message);
        EXPECT_EQ(last.style, kMsgInfo);
        EXPECT_TRUE(last.ownedByView);
    }
};

TEST_F(SaveJobTest, OnlyTheRepairedRowIsSaved) {
    // Rows 0 and 2 have mark 0, so only row 1 gets a working folder and a package.
    AddRow("/talks/one.odp", false);
    AddRow("/talks/two.odp", true);
    AddRow("/talks/three.odp", false);
    EXPECT_EQ(SaveWorker(&m_params), 1);

    EXPECT_EQ(m_view.log, Join({UnrepairedRow("/talks/one.odp"), SavedRow("/talks/two.odp", true),
                                UnrepairedRow("/talks/three.odp"), Completion()}));
    // TORVEX_ is put in front of the file name for the package, and the media folder takes the
    // file name with _MediaContent appended.
    EXPECT_EQ(NamesIn(Path("out")), (QStringList{"TORVEX_two.odp", "two.odp_MediaContent"}));
    // The completion step is on: mimetype leads.
    EXPECT_EQ(Members(Path("out/TORVEX_two.odp")),
              (QStringList{"mimetype", "content.xml", "Pictures/p.png"}));
    // Only the picture's file name is kept in the media folder, not its Pictures/ parent.
    EXPECT_EQ(ReadBytes(Path("out/two.odp_MediaContent/p.png")), QByteArray("picture of row 1"));
    EXPECT_EQ(m_view.totalRange, 3);
    // The total bar is set to 0 twice, then moves one step for each of the three rows, unrepaired
    // ones included, and is set to 3 once more at the end.
    EXPECT_EQ(m_view.totalPositions, (std::vector<int>{0, 0, 1, 2, 3, 3}));
    // Saving leaves the row's mark as the Repair job set it.
    EXPECT_EQ(m_view.rows[1].data, 1);
    ExpectFinishedState();
}

// Every call of a run over an empty list, in order.
TEST_F(SaveJobTest, EmptyListStillCompletesWithTheMessage) {
    // With no rows the run still counts as done and returns 1.
    EXPECT_EQ(SaveWorker(&m_params), 1);
    EXPECT_EQ(m_view.log, Completion());
    // The first block puts the view into its running state before any row; after the two
    // completion log lines the second block restores it, and the closing message is the very last
    // call.
    const QStringList expected = {"SetProgressPos",
                                  "SetProgressPos",
                                  "EnableSaveGroup",
                                  "SetLogText",
                                  "EnableSelectButton",
                                  "SetSelectEnabled",
                                  "EnableRepairGroup",
                                  "SetHintText",
                                  "EnableStopButton",
                                  "ShowStopButton",
                                  "ShowTotalProgressOnly",
                                  "RelayoutView",
                                  "SetProgressRange",
                                  "SetProgressPos",
                                  "SetProgressPos",
                                  "AppendLog",
                                  "AppendLog",
                                  "SetHintText",
                                  "ShowStopButton",
                                  "EnableSaveGroup",
                                  "EnableSelectButton",
                                  "SetSelectEnabled",
                                  "EnableRepairGroup",
                                  "ShowProgressGroup",
                                  "ShowTotalProgressOnly",
                                  "RelayoutView",
                                  "ShowMessage"};
    EXPECT_EQ(m_view.calls, expected);
    ExpectFinishedState();
}

// The state while a row is saved, seen from the first log line of the row.
TEST_F(SaveJobTest, RunningStateWhileSaving) {
    AddRow("/talks/a.odp", true);
    bool checked = false;
    // The hook fires for every appended line, so the flag limits the checks to the first one, when
    // the first row has just begun.
    m_view.onAppend = [&](const Line&) {
        if (checked) return;
        checked = true;
        EXPECT_EQ(m_control.IsProcessRunning(), 1);
        EXPECT_FALSE(m_view.saveEnabled);
        EXPECT_FALSE(m_view.repairEnabled);
        EXPECT_FALSE(m_view.selectFlag);
        EXPECT_FALSE(m_view.selectButton);
        EXPECT_TRUE(m_view.stopShown);
        EXPECT_TRUE(m_view.stopEnabled);
        EXPECT_EQ(m_view.totalOnly, kShow);
        EXPECT_EQ(m_view.hintText, "Please wait while .odp file(s) are saving....");
        ASSERT_EQ(m_view.hintRanges.size(), 1u);
        // "Please wait while ." is 19 characters, so the range lies over "odp file(s)" as in the
        // finished hint: 19 to 30.
        EXPECT_EQ(m_view.hintRanges[0].start, 19);
        EXPECT_EQ(m_view.hintRanges[0].end, 30);
    };
    // Text left by the Repair run must be gone once the Save run starts, since the run clears the
    // log (SetLogText in the call list).
    m_view.logText = "left from the repair run";
    SaveWorker(&m_params);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(m_view.logText.contains("left from the repair run"));
}

TEST_F(SaveJobTest, StopDuringTheSecondOfFour) {
    const QStringList paths = {"/t/1.odp", "/t/2.odp", "/t/3.odp", "/t/4.odp"};
    for (const QString& p : paths) AddRow(p, true);
    m_view.onAppend = [&](const Line& line) {
        // The stop comes after row 2 has logged its start, yet row 2 is still saved in full; only
        // rows 3 and 4, which begin after the flag is cleared, are reported as stopped.
        if (line.text == "/t/2.odp saving of file starts....\r\n") m_control.SetProcessRunning(0);
    };
    EXPECT_EQ(SaveWorker(&m_params), 1);

    EXPECT_EQ(m_view.log, Join({SavedRow("/t/1.odp", true), SavedRow("/t/2.odp", true),
                                StoppedRow("/t/3.odp"), StoppedRow("/t/4.odp"), Completion()}));
    // Stopped rows lose their mark: rows 2 and 3 drop to 0 while the saved rows keep 1.
    EXPECT_EQ(m_view.rows[0].data, 1);
    EXPECT_EQ(m_view.rows[1].data, 1);
    EXPECT_EQ(m_view.rows[2].data, 0);
    EXPECT_EQ(m_view.rows[3].data, 0);
    EXPECT_TRUE(QFileInfo::exists(Path("out/TORVEX_2.odp")));
    EXPECT_FALSE(QFileInfo::exists(Path("out/TORVEX_3.odp")));
    // The total bar still moves past stopped rows, ending at the row count.
    EXPECT_EQ(m_view.totalPos, 4);
    // Two of the four were not saved: the closing message says so.
    ExpectFinishedState(
        QString("2 of 4 repaired file(s) saved. The others could not be saved; see the log for "
                "the reason.<br>Saved file(s) location is:<br><a href='%1'>%1</a>")
            .arg(m_view.destination));
}

// A stop is only noticed at a repaired row; unrepaired rows after it are
// reported as stopped too.
TEST_F(SaveJobTest, StopNoticedAtTheNextRepairedRow) {
    AddRow("/t/1.odp", true);
    AddRow("/t/2.odp", false);
    AddRow("/t/3.odp", true);
    AddRow("/t/4.odp", false);
    m_view.onAppend = [&](const Line& line) {
        // The stop is set after row 1's done line; row 2, unrepaired, is logged as usual, and the
        // stop shows only at row 3.
        if (line.text.startsWith("/t/1.odp saving of file done")) m_control.SetProcessRunning(0);
    };
    SaveWorker(&m_params);
    EXPECT_EQ(m_view.log, Join({SavedRow("/t/1.odp", true), UnrepairedRow("/t/2.odp"),
                                StoppedRow("/t/3.odp"), StoppedRow("/t/4.odp"), Completion()}));
}

// Same file name in two folders: one package path, the second replaces the first.
// Same-named rows of one run never overwrite each other; the later get a number.
TEST_F(SaveJobTest, RowsWithTheSameFileNameGetNamesOfTheirOwn) {
    AddRow("/a/plan.odp", true);
    AddRow("/b/plan.odp", true);
    AddRow("/c/plan.odp", true);
    SaveWorker(&m_params);
    // A renamed row gets one extra line right after its starts line, naming the numbered package.
    const auto renamed = [](const QString& p, int n) {
        std::vector<Line> lines = SavedRow(p, true);
        lines.insert(lines.begin() + 1,
                     {p + QString(" is saved as TORVEX_plan (%1).odp, as an earlier file of this "
                                  "run has the same name....\r\n")
                              .arg(n),
                      kLogBlack});
        return lines;
    };
    EXPECT_EQ(m_view.log, Join({SavedRow("/a/plan.odp", true), renamed("/b/plan.odp", 2),
                                renamed("/c/plan.odp", 3), Completion()}));
    // The expected names are in byte order, where a space sorts before '.', so the numbered names
    // come before the plain one; media folders take the number before _MediaContent.
    EXPECT_EQ(NamesIn(Path("out")),
              (QStringList{"TORVEX_plan (2).odp", "TORVEX_plan (3).odp", "TORVEX_plan.odp",
                           "plan.odp (2)_MediaContent", "plan.odp (3)_MediaContent",
                           "plan.odp_MediaContent"}));
    // Each package holds its own row's content, so the three rows did not overwrite one another:
    // row 0 keeps the plain name, rows 1 and 2 take (2) and (3).
    EXPECT_EQ(MemberBytes(Path("out/TORVEX_plan.odp"), "content.xml"), QByteArray("row 0"));
    EXPECT_EQ(MemberBytes(Path("out/TORVEX_plan (2).odp"), "content.xml"), QByteArray("row 1"));
    EXPECT_EQ(MemberBytes(Path("out/TORVEX_plan (3).odp"), "content.xml"), QByteArray("row 2"));
    EXPECT_EQ(ReadBytes(Path("out/plan.odp_MediaContent/p.png")), QByteArray("picture of row 0"));
    EXPECT_EQ(ReadBytes(Path("out/plan.odp (2)_MediaContent/p.png")),
              QByteArray("picture of row 1"));
}

class DestinationFormTest : public SaveJobTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(DestinationFormTest, PackagePathHasOneSeparatorAndTheMessageShowsTheTypedText) {
    AddRow("/talks/plan.odp", true);
    // GetParam is "" or "/": the destination is typed with and without a trailing separator.
    m_view.destination = Path("out") + GetParam();
    SaveWorker(&m_params);
    EXPECT_TRUE(QFileInfo(Path("out/TORVEX_plan.odp")).isFile());
    EXPECT_EQ(m_view.log, Join({SavedRow("/talks/plan.odp", true), Completion()}));
    ASSERT_EQ(m_view.messages.size(), 1u);
    // The message keeps the destination exactly as typed, trailing separator included, while the
    // package path at 288 has one separator only.
    EXPECT_EQ(m_view.messages[0].text, kFinalMessage.arg(Path("out") + GetParam()));
}

INSTANTIATE_TEST_SUITE_P(TrailingSeparator, DestinationFormTest, ::testing::Values("", "/"));

TEST_F(SaveJobTest, RefusedDestinationChangesNothing) {
    AddRow("/talks/plan.odp", true);
    WriteBytes(Path("a-file"), "x");
    // Three refused forms: an empty path, a folder that does not exist, and an existing plain
    // file.
    for (const QString& destination : {QString(), Path("missing"), Path("a-file")}) {
        m_view.calls.clear();
        m_view.messages.clear();
        m_view.destination = destination;
        EXPECT_EQ(SaveWorker(&m_params), 0);
        // Only the message is shown; no view state changes, unlike a started run.
        EXPECT_EQ(m_view.calls, QStringList{"ShowMessage"}) << destination.toStdString();
        ASSERT_EQ(m_view.messages.size(), 1u);
        EXPECT_EQ(m_view.messages[0].text, "Please select a valid folder path.");
        EXPECT_EQ(m_view.messages[0].style, kMsgInfo);
        // Unlike the closing message, this one is not owned by the view.
        EXPECT_FALSE(m_view.messages[0].ownedByView);
        EXPECT_EQ(m_control.IsProcessRunning(), 0);
    }
    EXPECT_TRUE(NamesIn(Path("out")).isEmpty());
}

// Another user could swap what is in their folder for links to the user's
// files: a destination of theirs is refused, with the reason, before anything
// changes.
TEST_F(SaveJobTest, AnotherUsersDestinationIsRefusedWithTheReason) {
    // Giving a folder to another owner needs the superuser, so other users skip this test.
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a folder away";
    AddRow("/talks/plan.odp", true);
    MakeFolder(Path("theirs"));
    // chown hands the folder to a user and group id other than the test's own.
    ASSERT_EQ(::chown(QFile::encodeName(Path("theirs")).constData(), 65534, 65534), 0);
    m_view.destination = Path("theirs");
    EXPECT_EQ(SaveWorker(&m_params), 0);
    EXPECT_EQ(m_view.calls, QStringList{"ShowMessage"});
    ASSERT_EQ(m_view.messages.size(), 1u);
    EXPECT_EQ(m_view.messages[0].text,
              Path("theirs") + "<br>belongs to another user. Please select a folder of your own.");
    EXPECT_EQ(m_control.IsProcessRunning(), 0);
    // The refusal comes before anything is written into the folder.
    EXPECT_TRUE(NamesIn(Path("theirs")).isEmpty());
}

// What a run killed while it wrote left in the destination goes with the
// next run's save: its half-written temporary, and the empty file that held
// a package's name.
TEST_F(SaveJobTest, LeftoversOfAKilledRunInTheDestinationAreReclaimed) {
    AddRow("/talks/plan.odp", true);
    // The .pelmark- file stands for a half-written temporary that a killed run left behind.
    WriteBytes(Path("out/.pelmark-Ab12Cd"), "half a package");
    // An empty TORVEX_ file is the name a killed run held; it is removed, while the non-empty one
    // at 339 is kept as an earlier package.
    WriteBytes(Path("out/TORVEX_other.odp"), "");
    WriteBytes(Path("out/TORVEX_kept.odp"), "an earlier package");
    m_view.destination = Path("out");
    SaveWorker(&m_params);
    const QStringList left = NamesIn(Path("out"));
    EXPECT_FALSE(left.contains(".pelmark-Ab12Cd")) << left.join(' ').toStdString();
    EXPECT_FALSE(left.contains("TORVEX_other.odp"));
    EXPECT_TRUE(left.contains("TORVEX_kept.odp"));
    EXPECT_TRUE(left.contains("TORVEX_plan.odp"));
}

TEST_F(SaveJobTest, BeginRefusesWhileAJobRuns) {
    m_control.SetProcessRunning(1);
    // A run already marked as running makes BeginSaveRun refuse with a message and leave the flag
    // at 1.
    EXPECT_FALSE(BeginSaveRun(&m_params));
    ASSERT_EQ(m_view.messages.size(), 1u);
    EXPECT_EQ(m_view.messages[0].text,
              "Please stop the running process before saving the file(s).");
    EXPECT_EQ(m_view.messages[0].style, kMsgInfo);
    EXPECT_FALSE(m_view.messages[0].ownedByView);
    EXPECT_EQ(m_control.IsProcessRunning(), 1);

    m_control.SetProcessRunning(0);
    // Once the flag is clear, BeginSaveRun succeeds with no further message: the count stays at 1.
    EXPECT_TRUE(BeginSaveRun(&m_params));
    EXPECT_EQ(m_view.messages.size(), 1u);
}

TEST_F(SaveJobTest, MediaFolderWithoutPicturesIsRemovedAgain) {
    // Repaired row with no Pictures folder: nothing for the media step to copy.
    AddRow("/talks/plain.odp", true, false);
    SaveWorker(&m_params);
    EXPECT_EQ(
        m_view.log,
        Join({{{"/talks/plain.odp saving of file starts....\r\n", kLogBlack},
               {"/talks/plain.odp no media content is present in the file....\r\n", kLogBlack},
               {"/talks/plain.odp saving of file done....\r\n", kLogGreen},
               {kSeparator, kLogBlack}},
              Completion()}));
    // The media folder made for the copy is removed again because it stayed empty.
    EXPECT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_plain.odp"});
}

TEST_F(SaveJobTest, MediaUntickedWritesNoMediaLineOrFolder) {
    AddRow("/talks/plan.odp", true);
    // With extraction off the row's block has no media line at all, and no media folder is made.
    m_view.extractMedia = false;
    SaveWorker(&m_params);
    EXPECT_EQ(m_view.log, Join({SavedRow("/talks/plan.odp", false), Completion()}));
    EXPECT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_plan.odp"});
}

// A media folder left by an earlier save is not empty, so extraction is "done".
TEST_F(SaveJobTest, EarlierMediaFolderCountsAsExtraction) {
    AddRow("/talks/plain.odp", true, false);
    WriteBytes(Path("out/plain.odp_MediaContent/old.png"), "old");
    SaveWorker(&m_params);
    EXPECT_EQ(m_view.log, Join({SavedRow("/talks/plain.odp", true), Completion()}));
}

// A package that cannot be written is a red line with the reason, never a
// green one, and nothing is left under the package's name.
TEST_F(SaveJobTest, PackageThatCannotBeWrittenIsLoggedAsFailed) {
    AddRow("/talks/plan.odp", true);
    AddRow("/talks/next.odp", true);
    // The folder at the package's name makes the write fail, while the next row still saves.
    MakeFolder(Path("out/TORVEX_plan.odp"));  // a folder takes the package's name
    SaveWorker(&m_params);

    // Ten lines: four for the failed row, four for the saved row, and the two completion lines.
    ASSERT_EQ(m_view.log.size(), 10u);
    EXPECT_EQ(m_view.log[0].text, "/talks/plan.odp saving of file starts....\r\n");
    EXPECT_EQ(m_view.log[1].text, "/talks/plan.odp Media extration is done....\r\n");
    EXPECT_TRUE(m_view.log[2].text.startsWith("/talks/plan.odp saving of file failed: "))
        << m_view.log[2].text.toStdString();
    EXPECT_TRUE(m_view.log[2].text.contains(Path("out/TORVEX_plan.odp")));
    EXPECT_TRUE(m_view.log[2].text.endsWith("\r\n"));
    EXPECT_EQ(m_view.log[2].color, kLogRed);
    EXPECT_EQ(m_view.log[3], (Line{kSeparator, kLogBlack}));
    const std::vector<Line> rest(m_view.log.begin() + 4, m_view.log.end());
    EXPECT_EQ(rest, Join({SavedRow("/talks/next.odp", true), Completion()}));
    EXPECT_TRUE(QFileInfo(Path("out/TORVEX_plan.odp")).isDir());
    // The failure leaves the blocking folder as it was and no temporary behind.
    EXPECT_TRUE(NamesIn(Path("out/TORVEX_plan.odp")).isEmpty());
    EXPECT_TRUE(NamesIn(Path("out")).filter(".pelmark-").isEmpty());
    ExpectFinishedState(
        QString("1 of 2 repaired file(s) saved. The others could not be saved; see the log for "
                "the reason.<br>Saved file(s) location is:<br><a href='%1'>%1</a>")
            .arg(m_view.destination));
}

TEST_F(SaveJobTest, FailedMemberKeepsTheOlderPackage) {
    AddRow("/talks/plan.odp", true);
    // The link inside the working folder points at the working root, so packing the folder meets a
    // member it cannot add.
    ASSERT_TRUE(
        QFile::link(WorkingRoot(), WorkArea::OfRow("/talks/plan.odp", 0).Folder() + "/loop"));
    WriteBytes(Path("out/TORVEX_plan.odp"), "saved last week");
    m_view.extractMedia = false;
    SaveWorker(&m_params);
    // Five lines: starts, the red failure, separator and the two completion lines; with extraction
    // off there is no media line.
    ASSERT_EQ(m_view.log.size(), 5u);
    EXPECT_TRUE(
        m_view.log[1].text.startsWith("/talks/plan.odp saving of file failed: cannot add loop"))
        << m_view.log[1].text.toStdString();
    EXPECT_EQ(m_view.log[1].color, kLogRed);
    // The older package at the same name is left byte for byte.
    EXPECT_EQ(ReadBytes(Path("out/TORVEX_plan.odp")), QByteArray("saved last week"));
}

// A sub-folder of the working folder that cannot be read would leave its
// members out unseen: the row fails like a member that cannot be read.
TEST_F(SaveJobTest, UnreadableSubFolderFailsTheRowAndKeepsTheOlderPackage) {
    RunWherePermissionsBind(Path(""), [&] {
        AddRow("/talks/plan.odp", true);
        const QString pictures = WorkArea::OfRow("/talks/plan.odp", 0).Folder() + "/Pictures";
        WriteBytes(Path("out/TORVEX_plan.odp"), "saved last week");
        m_view.extractMedia = false;
        // Write-only for the owner: the folder can no longer be listed, so its members cannot be
        // seen.
        ASSERT_TRUE(QFile::setPermissions(pictures, QFileDevice::WriteOwner));
        SaveWorker(&m_params);
        // Restores the permissions so the test's folders can be removed afterwards.
        QFile::setPermissions(
            pictures, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_EQ(m_view.log.size(), 5u);
        EXPECT_TRUE(m_view.log[1].text.startsWith(
            "/talks/plan.odp saving of file failed: cannot read the folder " + pictures))
            << m_view.log[1].text.toStdString();
        EXPECT_EQ(m_view.log[1].color, kLogRed);
        EXPECT_EQ(ReadBytes(Path("out/TORVEX_plan.odp")), QByteArray("saved last week"));
        // Only the older package remains; no temporary is left beside it.
        EXPECT_EQ(NamesIn(Path("out")), QStringList{"TORVEX_plan.odp"});
    });
}

// A repaired row whose working folder is gone would give an empty package.
TEST_F(SaveJobTest, MissingWorkingFolderIsLoggedAsFailed) {
    // The row is pushed directly, not through AddRow, so it is marked repaired but has no working
    // folder.
    m_view.rows.push_back({"/talks/gone.odp", 1});
    m_view.extractMedia = false;
    SaveWorker(&m_params);
    ASSERT_EQ(m_view.log.size(), 5u);
    EXPECT_EQ(m_view.log[1].color, kLogRed);
    EXPECT_TRUE(m_view.log[1].text.startsWith("/talks/gone.odp saving of file failed: "));
    EXPECT_TRUE(m_view.log[1].text.contains(WorkArea::OfRow("/talks/gone.odp", 0).Folder()));
    // Nothing at all is written for the row, not even an empty package.
    EXPECT_TRUE(NamesIn(Path("out")).isEmpty());
}

TEST_F(SaveJobTest, DestinationIsEscapedInTheMessageMarkup) {
    // A folder name with every character that needs escaping in markup: quote, angle brackets,
    // ampersand, double quote.
    MakeFolder(Path("it's <a&b> \"x\""));
    m_view.destination = Path("it's <a&b> \"x\"");
    SaveWorker(&m_params);
    ASSERT_EQ(m_view.messages.size(), 1u);
    // Each special character becomes its entity; with no rows, the message is the default closing
    // text.
    const QString shown = Path("it&#39;s &lt;a&amp;b&gt; &quot;x&quot;");
    EXPECT_EQ(m_view.messages[0].text, kFinalMessage.arg(shown));
}

}  // namespace

namespace {

// Builds an outcome with only its result set; the message tests need nothing more.
SaveOutcome OutcomeOf(SaveOutcome::Result result) {
    SaveOutcome outcome;
    outcome.result = result;
    return outcome;
}

}  // namespace

// The closing message says "completed" only when every repaired file was
// saved; otherwise how many were, and where.
TEST(SaveClosingMessage, TellsHowManyRepairedFilesWereSaved) {
    using R = SaveOutcome::Result;
    // The destination "/out" is shown both as link target and link text.
    const QString link = "<a href='/out'>/out</a>";
    struct Case {
        std::vector<R> rows;
        QString text;
    } cases[] = {
        {{}, "File(s) saving process has been completed.Saved file(s) location is:<br>" + link},
        {{R::Saved, R::NotRepaired, R::Saved},
         "File(s) saving process has been completed.Saved file(s) location is:<br>" + link},
        {{R::NotRepaired, R::NotRepaired},
         "No file was saved in:<br>" + link + "<br>None of the listed file(s) is repaired."},
        {{R::Failed, R::NotRepaired},
         "No file was saved in:<br>" + link + "<br>See the log for the reason."},
        {{R::Saved, R::Failed, R::Stopped},
         "1 of 3 repaired file(s) saved. The others could not be saved; see the log for the "
         "reason.<br>Saved file(s) location is:<br>" +
             link},
    };
    for (const Case& c : cases) {
        std::vector<SaveOutcome> outcomes;
        for (R r : c.rows) outcomes.push_back(OutcomeOf(r));
        EXPECT_EQ(SaveClosingMessage("/out", outcomes).Text(), c.text);
    }
}

// Each file saved with a loss is named with what its ledger says; a whole
// one, and one not saved, are not.
TEST(SaveClosingMessage, NamesEachFileSavedWithALoss) {
    using R = SaveOutcome::Result;
    // Builds a repair outcome whose ledger marks one member as lost, or nothing when the name is
    // empty.
    const auto repaired = [](const QString& path, const QString& lost) {
        RowOutcome repair;
        repair.result = RowOutcome::Result::Repaired;
        repair.packagePath = path;
        if (!lost.isEmpty())
            repair.ledger.Settle(lost, MemberLedger::Fate::Lost, "could not be recovered");
        return std::optional<RowOutcome>(repair);
    };
    const std::vector<SaveOutcome> outcomes = {OutcomeOf(R::Saved), OutcomeOf(R::Saved),
                                               OutcomeOf(R::Failed)};
    // The third repair has a loss too, but its save failed, so it is not named.
    const std::vector<std::optional<RowOutcome>> repairs = {
        repaired("/in/whole.odp", ""), repaired("/in/q3 & <b>.odp", "styles.xml"),
        repaired("/in/unsaved.odp", "meta.xml")};
    const QString text = SaveClosingMessage("/out", outcomes, repairs).Text();
    EXPECT_TRUE(text.startsWith("2 of 3 repaired file(s) saved.")) << text.toStdString();
    // Only the second file is named, by file name alone, with its markup escaped and its lost
    // member counted.
    EXPECT_TRUE(
        text.endsWith("<br><br>Saved with losses:<br>q3 &amp; "
                      "&lt;b&gt;.odp: slides not checked; members lost: 1"))
        << text.toStdString();
    // With every member whole, the message is the one without the repairs.
    EXPECT_EQ(
        SaveClosingMessage("/out", {OutcomeOf(R::Saved)}, {repaired("/in/whole.odp", "")}).Text(),
        SaveClosingMessage("/out", {OutcomeOf(R::Saved)}).Text());
}
