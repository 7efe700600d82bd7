#include "platform/tree_removal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/folders.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

namespace {

// Enough files that the handles of removed files queue up beyond what one
// helper closes, so several helpers and the bound on waiting handles are used.
constexpr int kFolders = 40;
constexpr int kFilesPerFolder = 25;

int OpenHandles() {
    return QDir("/proc/self/fd")
        .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
        .size();
}

TEST(EmptyFolderTree, RemovesAManyFileTreeAndNothingALinkLeadsTo) {
    PrivateTempDir tmp;
    const QString root = tmp.Path("root");
    const QString outside = tmp.Path("outside");
    ASSERT_EQ(platform::CreateFolder(root), 0);
    ASSERT_EQ(platform::CreateFolder(outside), 0);
    WriteBytes(outside + "/precious.txt", "keep me");
    for (int f = 0; f < kFolders; ++f) {
        const QString folder = root + "/Object " + QString::number(f);
        ASSERT_EQ(platform::CreateFolder(folder), 0);
        ASSERT_EQ(platform::CreateFolder(folder + "/deeper"), 0);
        for (int i = 0; i < kFilesPerFolder; ++i)
            WriteBytes(folder + "/m" + QString::number(i), QByteArray(3000, 'a' + i % 26));
        // Links to the outside, deep inside the tree: removed, never followed.
        ASSERT_TRUE(QFile::link(outside, folder + "/deeper/to-folder"));
        ASSERT_TRUE(QFile::link(outside + "/precious.txt", folder + "/deeper/to-file"));
    }
    // A second name of an outside file: only this name goes.
    ASSERT_EQ(::link(QFile::encodeName(outside + "/precious.txt").constData(),
                     QFile::encodeName(root + "/hard").constData()),
              0);
    // A named pipe is removed without being opened (opening it would hang).
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/pipe").constData(), 0600), 0);

    const int handlesBefore = OpenHandles();
    platform::EmptyFolderTree(root + "/");
    // Every removed file's handle is closed in the end; none is kept.
    platform::WaitForFreedBlocks();
    EXPECT_EQ(OpenHandles(), handlesBefore);

    EXPECT_TRUE(platform::FolderExists(root));
    EXPECT_TRUE(Tree(root).isEmpty()) << Tree(root).mid(0, 10).join(' ').toStdString();
    EXPECT_EQ(Tree(outside), QStringList{"precious.txt"});
    EXPECT_EQ(ReadAll(outside + "/precious.txt"), QByteArray("keep me"));
}

TEST(EmptyFolderTree, AFolderGivenAsALinkIsLeftAlone) {
    PrivateTempDir tmp;
    ASSERT_EQ(platform::CreateFolder(tmp.Path("target")), 0);
    WriteBytes(tmp.Path("target/precious.txt"));
    ASSERT_TRUE(QFile::link(tmp.Path("target"), tmp.Path("link")));
    for (const char* spelling : {"link", "link/", "link//"})
        platform::EmptyFolderTree(tmp.Path(spelling));
    EXPECT_EQ(Tree(tmp.Path("target")), QStringList{"precious.txt"});
    EXPECT_TRUE(platform::IsSymLink(tmp.Path("link")));
}

}  // namespace

// A process forked after the helpers have started (the tests that drop
// privileges do so) has none of them: it must still empty a tree and return,
// rather than wait for ever for helpers that are not there.
TEST(EmptyFolderTree, AForkedChildEmptiesATreeWithoutTheHelpers) {
    PrivateTempDir tmp;
    const QString first = tmp.Path("first");
    const QString second = tmp.Path("second");
    for (const QString& root : {first, second}) {
        ASSERT_EQ(platform::CreateFolder(root), 0);
        for (int i = 0; i < kFilesPerFolder; ++i)
            WriteBytes(root + "/m" + QString::number(i), QByteArray(100, 'a'));
    }
    platform::EmptyFolderTree(first);  // starts the helpers in this process
    platform::WaitForFreedBlocks();

    const QByteArray secondPath = QFile::encodeName(second);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::EmptyFolderTree(second);
        platform::WaitForFreedBlocks();
        const QByteArray firstFile = secondPath + "/m0";
        ::_exit(::access(firstFile.constData(), F_OK) == 0 ? 1 : 0);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 600 && ended == 0; ++i) {  // a minute at most
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) ::usleep(100 * 1000);
    }
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the forked child never came back from emptying a tree";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child left files behind";
    EXPECT_TRUE(Tree(second).isEmpty());
}
