// Exit lets the next start in at once: the single-instance lock is given up
// as soon as the working root is renamed away, not after its files are gone.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/main_frame.h"
#include "app/ravel_app.h"
#include "app/view/folder_remover.h"
#include "platform/folders.h"
#include "platform/single_instance.h"
#include "support/private_temp_dir.h"

namespace {

int g_argc = 1;
char g_name[] = "exit_lock_test";
char* g_argv[] = {g_name, nullptr};

// Fills `root` with enough files that deleting them takes a while.
bool FillWithFiles(const QString& root, int folders, int perFolder) {
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/row%1").arg(f);
        if (!QDir().mkpath(folder)) return false;
        for (int i = 0; i < perFolder; ++i) {
            QFile file(folder + QStringLiteral("/m%1").arg(i));
            if (!file.open(QIODevice::WriteOnly)) return false;
        }
    }
    return true;
}

TEST(ExitLock, ANewStartMayBeginWhileTheLastFilesAreStillBeingDeleted) {
    PrivateTempDir tmp;
    ASSERT_TRUE(tmp.IsValid());
    const QString lockPath = tmp.Path(QStringLiteral("instance.lock"));
    qputenv("PELMARK_INSTANCE_LOCK", lockPath.toLocal8Bit());
    qputenv("PELMARK_NO_START_DIALOG", "1");
    qputenv("PELMARK_TEST_REPORT", "1");  // answers "Do you really want to exit?" with Yes
    qputenv("XDG_CONFIG_HOME", tmp.Path(QStringLiteral("config")).toLocal8Bit());

    auto app = std::make_unique<CRavelApp>(g_argc, g_argv);
    ASSERT_TRUE(app->InitInstance());
    ASSERT_TRUE(FillWithFiles(tmp.WorkingRoot(), 20, 1000));

    // Nothing is deleted before the window is torn down.
    FolderRemover::SetHeldForTests(true);
    ASSERT_TRUE(app->MainFrame()->close());
    EXPECT_FALSE(platform::FolderExists(tmp.WorkingRoot())) << "renamed away at once";
    QStringList leftovers;
    for (const QString& name : QDir(tmp.Path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.startsWith(tmp.RootName() + QStringLiteral(".removing-")))
            leftovers << tmp.Path(name);
    ASSERT_EQ(leftovers.size(), 1) << leftovers.join(' ').toStdString();

    {
        platform::SingleInstanceLock other;
        EXPECT_EQ(other.Acquire(lockPath), platform::SingleInstanceLock::Result::AlreadyRunning)
            << "held while the window is up";
    }

    // Another start's view of the exit: when does the lock come free, and are
    // the old files still there then?
    std::atomic<int> freeWhileDeleting{-1};
    std::thread watcher([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            platform::SingleInstanceLock other;
            if (other.Acquire(lockPath) == platform::SingleInstanceLock::Result::Acquired) {
                freeWhileDeleting = QDir(leftovers.front()).exists() ? 1 : 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    app.reset();  // the remover lets go of its hold as it is torn down
    watcher.join();
    FolderRemover::SetHeldForTests(false);
    EXPECT_EQ(freeWhileDeleting.load(), 1) << "0: the lock was held until every file was gone";
    EXPECT_FALSE(QDir(leftovers.front()).exists()) << "the exit still deletes its files";
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
