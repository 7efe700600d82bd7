/*
 * Checks the job-control pieces of recovery: the running flag shared with worker threads, the
 * fixed log separators, where the per-user working root lies, how per-row work folders are named
 * under it, and the folder cleanup helpers. The cleanup tests build real trees in a private
 * temporary folder and assert that links are removed but never followed, so nothing outside the
 * given folder is touched. CheckWorkingRoot returns an empty optional to accept a path and a
 * Markup message to refuse it. The last test starts a worker thread and waits on a condition
 * variable for it to report back.
 */
#include "recovery/job_control.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <condition_variable>
#include <mutex>

#include "platform/folders.h"
#include "recovery/work_area.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"
#include "support/unprivileged.h"

namespace {

// The flag starts at 0 and IsProcessRunning returns whatever SetProcessRunning stored last;
// RunningFlag gives the same value, read with load().
TEST(JobControl, TheFlagIsWhatWasLastSet) {
    JobControl control;
    EXPECT_EQ(control.IsProcessRunning(), 0);
    control.SetProcessRunning(1);
    EXPECT_EQ(control.IsProcessRunning(), 1);
    EXPECT_EQ(control.RunningFlag().load(), 1);
    control.SetProcessRunning(0);
    EXPECT_EQ(control.IsProcessRunning(), 0);
}

TEST(LogTexts, SeparatorsAreExact) {
    // 85 asterisks then CRLF; the job end separator is 64 underscores then two CRLFs.
    EXPECT_EQ(kFileSeparator, QString(85, '*') + "\r\n");
    EXPECT_EQ(kJobEndSeparator, QString(64, '_') + "\r\n\r\n");
    EXPECT_TRUE(kSupportMail.contains('@'));
}

TEST(WorkingRoot, IsImpTmpAndTheUserIdInTheUsersTemporaryFolder) {
    PrivateTempDir tmp;
    // The default root is ImpTmp- plus the effective user id, inside the temporary folder: for
    // euid 1000 that is <tmp>/ImpTmp-1000.
    const QString own = tmp.Path("ImpTmp-" + QString::number(::geteuid()));
    EXPECT_EQ(GetWorkingRoot(), own);
    // An override replaces the default, and its trailing slash is dropped; an empty override
    // brings the default back.
    SetWorkingRootOverride(tmp.Path("private/ImpTmp/"));
    EXPECT_EQ(GetWorkingRoot(), tmp.Path("private/ImpTmp"));
    SetWorkingRootOverride(QString());
    EXPECT_EQ(GetWorkingRoot(), own);
    {
        // Without TMPDIR the root is in /tmp.
        const QByteArray saved = qgetenv("TMPDIR");
        // TMPDIR is put back afterwards so later tests see the same environment.
        qunsetenv("TMPDIR");
        EXPECT_EQ(GetWorkingRoot(), "/tmp/ImpTmp-" + QString::number(::geteuid()));
        qputenv("TMPDIR", saved);
    }
}

TEST(WorkingRoot, WorkingFoldersCarryTheFileNameAndTheRow) {
    PrivateTempDir tmp;
    const QString root = tmp.WorkingRoot();
    // Only the file name after the last slash or backslash is kept, with the row appended and no
    // separator: row 12 of plan.odp gives plan.odp12.
    EXPECT_EQ(WorkArea::OfRow("/home/ann/talks/plan.odp", 0).Folder(), root + "/plan.odp0");
    EXPECT_EQ(WorkArea::OfRow("/srv/old/plan.odp", 1).Folder(), root + "/plan.odp1");
    EXPECT_EQ(WorkArea::OfRow("C:\\talks\\plan.odp", 2).Folder(), root + "/plan.odp2");
    EXPECT_EQ(WorkArea::OfRow("plan.odp", 12).Folder(), root + "/plan.odp12");
    // Both separator kinds split the path; a name with neither comes back whole.
    EXPECT_EQ(FileNameOf("/a/b\\c.odp"), "c.odp");
    EXPECT_EQ(FileNameOf("bare"), "bare");
}

struct DeleteCase {
    const char* label;
    bool trailingSlash;
};

class DeleteFolderContentsTest : public ::testing::TestWithParam<DeleteCase> {};

// Hidden files and nested folders go too, and a trailing slash on the path makes no difference.
TEST_P(DeleteFolderContentsTest, EmptiesTheFolderButKeepsIt) {
    PrivateTempDir tmp;
    const QString root = tmp.Path("root");
    ASSERT_EQ(platform::CreateFolder(root), 0);
    ASSERT_EQ(platform::CreateFolder(root + "/a"), 0);
    ASSERT_EQ(platform::CreateFolder(root + "/a/b"), 0);
    WriteBytes(root + "/top.xml");
    WriteBytes(root + "/.hidden");
    WriteBytes(root + "/a/b/deep.png");
    DeleteFolderContents(GetParam().trailingSlash ? root + '/' : root);
    EXPECT_TRUE(platform::FolderExists(root));
    // The streamed text lists whatever survived, so a failure shows what was left.
    EXPECT_TRUE(Tree(root).isEmpty()) << Tree(root).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(JobControl, DeleteFolderContentsTest,
                         ::testing::Values(DeleteCase{"PlainPath", false},
                                           DeleteCase{"TrailingSlash", true}),
                         [](const auto& info) { return std::string(info.param.label); });

// One link points at a folder and one at a file outside the root; deleting must remove each link
// itself, not recurse into its target or delete the target.
TEST(DeleteFolderContents, NeverFollowsALink) {
    PrivateTempDir tmp;
    const QString root = tmp.Path("root");
    const QString outside = tmp.Path("outside");
    ASSERT_EQ(platform::CreateFolder(root), 0);
    ASSERT_EQ(platform::CreateFolder(outside), 0);
    WriteBytes(outside + "/precious.txt");
    ASSERT_TRUE(QFile::link(outside, root + "/to-folder"));
    ASSERT_TRUE(QFile::link(outside + "/precious.txt", root + "/to-file"));

    DeleteFolderContents(root);
    EXPECT_TRUE(Tree(root).isEmpty()) << Tree(root).join(' ').toStdString();  // the links went
    EXPECT_EQ(Tree(outside), QStringList{"precious.txt"});  // their targets stayed
}

TEST(DeleteFolderContents, LeavesTheTargetOfALinkedFolderAlone) {
    PrivateTempDir tmp;
    ASSERT_EQ(platform::CreateFolder(tmp.Path("target")), 0);
    WriteBytes(tmp.Path("target/precious.txt"));
    ASSERT_TRUE(QFile::link(tmp.Path("target"), tmp.Path("link")));
    // Here the root itself is a link; with or without a trailing slash, nothing under its target
    // may go.
    DeleteFolderContents(tmp.Path("link"));
    DeleteFolderContents(tmp.Path("link/"));
    EXPECT_EQ(Tree(tmp.Path("target")), QStringList{"precious.txt"});
}

TEST(DeleteFolderContents, AMissingFolderIsNothingToDo) {
    PrivateTempDir tmp;
    // A missing path, with or without a slash, must not be created by the call.
    DeleteFolderContents(tmp.Path("missing"));
    DeleteFolderContents(tmp.Path("missing/"));
    EXPECT_FALSE(platform::PathExists(tmp.Path("missing")));
}

TEST(DeleteFolderContents, WhatCannotBeDeletedStaysAndTheRestGoes) {
    PrivateTempDir tmp;
    // With only read and execute left on "locked", its entry cannot be removed, so it and its
    // folder stay, while z-gone beside it is still deleted: one failure does not stop the walk.
    // Tree lists folders with a trailing slash.
    RunWherePermissionsBind(tmp.Path(), [&] {
        const QString root = tmp.Path("root");
        ASSERT_EQ(platform::CreateFolder(root), 0);
        ASSERT_EQ(platform::CreateFolder(root + "/locked"), 0);
        WriteBytes(root + "/locked/kept");
        WriteBytes(root + "/z-gone");
        QFile::setPermissions(root + "/locked", QFile::ReadOwner | QFile::ExeOwner);
        DeleteFolderContents(root);
        EXPECT_EQ(Tree(root), QStringList({"locked/", "locked/kept"}));
    });
}

TEST(RemoveFolderTree, RemovesTheFolderButNeverALinkedOne) {
    PrivateTempDir tmp;
    ASSERT_EQ(platform::CreateFolder(tmp.Path("w")), 0);
    WriteBytes(tmp.Path("w/f"));
    // Unlike DeleteFolderContents, the folder itself is removed as well.
    RemoveFolderTree(tmp.Path("w"));
    EXPECT_FALSE(platform::PathExists(tmp.Path("w")));

    ASSERT_EQ(platform::CreateFolder(tmp.Path("target")), 0);
    WriteBytes(tmp.Path("target/f"));
    ASSERT_TRUE(QFile::link(tmp.Path("target"), tmp.Path("link")));
    // A link to a folder is not followed: the target's file stays.
    RemoveFolderTree(tmp.Path("link"));
    EXPECT_EQ(Tree(tmp.Path("target")), QStringList{"f"});
}

TEST(CheckWorkingRoot, AcceptsAMissingOrOwnFolder) {
    PrivateTempDir tmp;
    // No refusal for a path that does not exist yet, nor for a folder the user just created.
    EXPECT_FALSE(CheckWorkingRoot(tmp.Path("ImpTmp")));
    ASSERT_EQ(platform::CreateFolder(tmp.Path("ImpTmp")), 0);
    EXPECT_FALSE(CheckWorkingRoot(tmp.Path("ImpTmp")));
}

TEST(CheckWorkingRoot, RefusesALinkAndAFile) {
    PrivateTempDir tmp;
    ASSERT_EQ(platform::CreateFolder(tmp.Path("elsewhere")), 0);
    // The refusal names its cause and the refused path.
    ASSERT_TRUE(QFile::link(tmp.Path("elsewhere"), tmp.Path("ImpTmp")));
    const std::optional<Markup> link = CheckWorkingRoot(tmp.Path("ImpTmp"));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->Text().contains("symbolic link"));
    EXPECT_TRUE(link->Text().contains(tmp.Path("ImpTmp")));

    WriteBytes(tmp.Path("file"));
    const std::optional<Markup> file = CheckWorkingRoot(tmp.Path("file"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Text().contains("not a folder"));
}

TEST(CheckWorkingRoot, RefusesAnotherUsersFolder) {
    PrivateTempDir tmp;
    QString foreign = "/usr";  // the superuser's, when the tests run as anybody else
    // Running as the superuser, /usr would be the user's own, so a fresh folder is handed to
    // another uid instead.
    if (::geteuid() == 0) {
        foreign = tmp.Path("ImpTmp");
        ASSERT_EQ(platform::CreateFolder(foreign), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }
    const std::optional<Markup> refusal = CheckWorkingRoot(foreign);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->Text().contains("another user"));
}

// Written by the worker under g_mutex and read by the test after the wait; 0 means the worker has
// not run yet.
int g_ranWith = 0;
std::mutex g_mutex;
std::condition_variable g_done;

int RecordingProc(JobParams* params) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Adding 10 keeps the result apart from the untouched 0: a running flag of 1 gives 11.
    g_ranWith = params->mainWnd->IsProcessRunning() + 10;
    g_done.notify_all();
    return 1;
}

TEST(StartJobThread, RunsTheWorkerWithTheRecord) {
    JobControl control;
    control.SetProcessRunning(1);
    JobParams params{&control, nullptr};
    // The lock is taken before the thread starts, so the worker's lock_guard blocks until wait_for
    // releases the mutex, and the notification cannot come before the test waits.
    std::unique_lock<std::mutex> lock(g_mutex);
    g_ranWith = 0;
    // StartJobThread returns true once the thread is started; the worker reads the flag through
    // params->mainWnd.
    ASSERT_TRUE(StartJobThread(&RecordingProc, &params));
    // Waits at most 30 seconds, rechecking the predicate so spurious wakeups do not end the wait.
    ASSERT_TRUE(g_done.wait_for(lock, std::chrono::seconds(30), [] { return g_ranWith != 0; }));
    EXPECT_EQ(g_ranWith, 11);
}

}  // namespace
