// The terminal program's private working folders in TMPDIR: a run removes
// those that earlier runs left when they were killed, and nothing else.
#include <sys/file.h>
#include <unistd.h>

#include <QProcess>

#include "cli/cli_test_folder.h"
#include "support/package_builder.h"

namespace {

class CliWorkFolders : public CliTestFolder {
protected:
    // The id of a process that has ended (ids are not reused at once).
    static qint64 EndedProcessId() {
        QProcess p;
        p.start("true", {});
        const qint64 pid = p.waitForStarted() ? p.processId() : 0;
        p.waitForFinished();
        return pid > 0 ? pid : 999999;
    }
    // A folder as a run leaves it: its lock file, and something it wrote.
    QString Plant(const QString& name) {
        Write("tmp/" + name + "/.lock", "");
        Write("tmp/" + name + "/ImpTmp/talk.odp0/content.xml", "<x/>");
        return Path("tmp/" + name);
    }
    CliRun RunOnce() {
        const QString input = Write("in/talk.odp", PackageBuilder()
                                                       .Stored("mimetype", "application/x")
                                                       .Deflated("content.xml", "<x/>")
                                                       .Bytes());
        return Run({"-o", Path("out"), input});
    }
};

TEST_F(CliWorkFolders, AKilledRunsFolderGoesAndNothingElse) {
    // Its process is gone and nobody holds its lock: removed.
    const QString dead = QString("pelmark-cli-%1-abcdef").arg(EndedProcessId());
    Plant(dead);
    // Its process (this test) lives and holds the lock: kept.
    const QString live = QString("pelmark-cli-%1-ghijkl").arg(::getpid());
    Plant(live);
    const int lock =
        ::open(QFile::encodeName(Path("tmp/" + live + "/.lock")).constData(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    // Kept on purpose (--keep-work), by a run that is gone.
    const QString kept = QString("pelmark-cli-%1-mnopqr").arg(EndedProcessId());
    Plant(kept);
    Write("tmp/" + kept + "/.kept", "");
    // A link with a dead run's name: it stays, and so does what it points to.
    Write("elsewhere/keep.txt", "keep");
    const QString link = QString("pelmark-cli-%1-stuvwx").arg(EndedProcessId());
    ASSERT_TRUE(QFile::link(Path("elsewhere"), Path("tmp/" + link)));
    // Not a name a run makes.
    Plant("pelmark-cli-other");

    const CliRun run = RunOnce();
    ::close(lock);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    QStringList left = {kept, live, link, "pelmark-cli-other"};
    left.sort();
    EXPECT_EQ(Names("tmp"), left);
    EXPECT_EQ(Read(Path("elsewhere/keep.txt")), QByteArray("keep"));
    EXPECT_TRUE(QFile::exists(Path("tmp/" + live + "/ImpTmp/talk.odp0/content.xml")));
}

// A folder of another user is never touched, whatever its name says.
TEST_F(CliWorkFolders, AnotherUsersFolderStays) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a folder of another user";
    const QString theirs = QString("pelmark-cli-%1-abcdef").arg(EndedProcessId());
    const QString path = Plant(theirs);
    for (const QString& p : {path, path + "/.lock"})
        ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
    const CliRun run = RunOnce();
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Names("tmp"), QStringList{theirs});
}

// The run's own folder carries its process id; kept, it is marked so.
TEST_F(CliWorkFolders, TheRunsOwnFolderIsNamedForItAndGoes) {
    const QString input = Write("in/talk.odp", PackageBuilder().Stored("mimetype", "x").Bytes());
    QProcess cli;
    cli.setProcessEnvironment(Env());
    cli.start(PELMARK_CLI, {"--keep-work", "-o", Path("out"), input});
    ASSERT_TRUE(cli.waitForStarted());
    const qint64 pid = cli.processId();
    ASSERT_TRUE(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QStringList names = Names("tmp");
    ASSERT_EQ(names.size(), 1) << out.toStdString();
    EXPECT_EQ(names[0].section('-', 2, 2), QString::number(pid));
    EXPECT_TRUE(QFile::exists(Path("tmp/" + names[0] + "/.kept")));
    // A kept folder outlives the next run too.
    EXPECT_EQ(RunOnce().exitCode, 0);
    EXPECT_EQ(Names("tmp"), names);
}

}  // namespace
