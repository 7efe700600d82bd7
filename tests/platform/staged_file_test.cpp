#include "platform/staged_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "platform/folders.h"
#include "platform/output_files.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

namespace {

// Both ways a staged file can take: unnamed and linked in at the end (where
// the file system allows), or under a short hidden name and renamed.
struct Way {
    const char* label;
    bool unnamedAllowed;
};

class StagedFileWays : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override { platform::SetUnnamedFilesAllowed(GetParam().unnamedAllowed); }
    void TearDown() override { platform::SetUnnamedFilesAllowed(true); }

    // What the folder holds while a file is staged in it, before Commit.
    QStringList WhileStaged(const QString& folder) {
        const QStringList names = Tree(folder);
        // The named way shows a hidden name of its own, the unnamed way
        // nothing (when this file system refuses unnamed files, both show one).
        if (!GetParam().unnamedAllowed) {
            EXPECT_EQ(names.filter(QRegularExpression("^\\.pelmark-")).size(), 1)
                << names.join(' ').toStdString();
        }
        return names;
    }
};

TEST_P(StagedFileWays, IsSeenUnderItsNameOnlyOnceCommitted) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    platform::StagedFile file;
    ASSERT_EQ(file.Create(folder + "/content.xml"), 0);
    ASSERT_EQ(file.Write("<slides/>", 9), 9);
    EXPECT_FALSE(WhileStaged(folder).contains("content.xml"));
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(Tree(folder), QStringList{"content.xml"});
    EXPECT_EQ(ReadAll(folder + "/content.xml"), QByteArray("<slides/>"));
}

TEST_P(StagedFileWays, AFileGivenUpLeavesNothing) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    {
        platform::StagedFile dropped;
        ASSERT_EQ(dropped.Create(folder + "/a.png"), 0);
        dropped.Write("half", 4);
        WhileStaged(folder);
        dropped.Discard();
        platform::StagedFile forgotten;  // never committed: goes with its owner
        ASSERT_EQ(forgotten.Create(folder + "/b.png"), 0);
        forgotten.Write("half", 4);
    }
    EXPECT_TRUE(Tree(folder).isEmpty()) << Tree(folder).join(' ').toStdString();
}

TEST_P(StagedFileWays, ReplacesAFileButNeverAFolder) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    WriteBytes(folder + "/member", "an older and longer text");
    ASSERT_EQ(platform::CreateFolder(folder + "/taken"), 0);
    WriteBytes(folder + "/taken/inner", "kept");

    platform::StagedFile file;
    ASSERT_EQ(file.Create(folder + "/member"), 0);
    ASSERT_EQ(file.Write("fresh", 5), 5);
    ASSERT_EQ(file.Commit(), 0);
    EXPECT_EQ(ReadAll(folder + "/member"), QByteArray("fresh"));

    platform::StagedFile onFolder;
    ASSERT_EQ(onFolder.Create(folder + "/taken"), 0);
    onFolder.Write("x", 1);
    EXPECT_NE(onFolder.Commit(), 0);
    EXPECT_EQ(Tree(folder), QStringList({"member", "taken/", "taken/inner"}));
    EXPECT_EQ(ReadAll(folder + "/taken/inner"), QByteArray("kept"));
}

TEST_P(StagedFileWays, AFolderThatIsNotThereIsReported) {
    PrivateTempDir tmp;
    platform::StagedFile file;
    EXPECT_EQ(file.Create(tmp.Path("missing/member")), ENOENT);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.Commit(), 0);
    EXPECT_FALSE(platform::PathExists(tmp.Path("missing")));
}

// In a folder of the run's own a new file takes its name at once; given up,
// it goes again; a name that is taken is replaced only whole, a link in
// it is never followed, and a folder is never replaced.
TEST_P(StagedFileWays, InItsOwnFolderANewFileIsNamedAtOnceAndGoesWhenGivenUp) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path("w");
    ASSERT_EQ(platform::CreateFolder(folder), 0);
    WriteBytes(folder + "/member", "an older and longer text");
    WriteBytes(tmp.Path("outside"), "outside");
    ASSERT_TRUE(QFile::link(tmp.Path("outside"), folder + "/link"));
    ASSERT_EQ(platform::CreateFolder(folder + "/taken"), 0);

    platform::StagedFile fresh;
    ASSERT_EQ(fresh.CreateInOwnFolder(folder + "/a.png"), 0);
    ASSERT_EQ(fresh.Write("png", 3), 3);
    EXPECT_TRUE(Tree(folder).contains("a.png"));
    ASSERT_EQ(fresh.Commit(), 0);
    EXPECT_EQ(ReadAll(folder + "/a.png"), QByteArray("png"));

    {
        platform::StagedFile dropped, forgotten;
        ASSERT_EQ(dropped.CreateInOwnFolder(folder + "/b.png"), 0);
        dropped.Write("half", 4);
        dropped.Discard();
        ASSERT_EQ(forgotten.CreateInOwnFolder(folder + "/c.png"), 0);
        forgotten.Write("half", 4);
        // An older file given up on stays as it was.
        platform::StagedFile over;
        ASSERT_EQ(over.CreateInOwnFolder(folder + "/member"), 0);
        over.Write("half", 4);
        EXPECT_EQ(ReadAll(folder + "/member"), QByteArray("an older and longer text"));
    }
    EXPECT_EQ(Tree(folder).filter(QRegularExpression("^(b|c)\\.png$")), QStringList());
    EXPECT_EQ(ReadAll(folder + "/member"), QByteArray("an older and longer text"));

    platform::StagedFile replacing, onLink, onFolder;
    ASSERT_EQ(replacing.CreateInOwnFolder(folder + "/member"), 0);
    ASSERT_EQ(replacing.Write("fresh", 5), 5);
    ASSERT_EQ(replacing.Commit(), 0);
    EXPECT_EQ(ReadAll(folder + "/member"), QByteArray("fresh"));
    ASSERT_EQ(onLink.CreateInOwnFolder(folder + "/link"), 0);
    onLink.Write("x", 1);
    EXPECT_NE(onLink.Commit(), 0);
    EXPECT_EQ(ReadAll(tmp.Path("outside")), QByteArray("outside"));
    ASSERT_EQ(onFolder.CreateInOwnFolder(folder + "/taken"), 0);
    onFolder.Write("x", 1);
    EXPECT_NE(onFolder.Commit(), 0);
    EXPECT_EQ(Tree(folder), QStringList({"a.png", "link", "member", "taken/"}));
}

INSTANTIATE_TEST_SUITE_P(Platform, StagedFileWays,
                         ::testing::Values(Way{"Unnamed", true}, Way{"Named", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

namespace {

// A file held open and locked, as a live run holds what it writes.
class Held {
public:
    explicit Held(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~Held() { ::close(m_fd); }

private:
    int m_fd;
};

TEST(ReclaimLeftovers, RemovesOnlyWhatNoLiveRunHoldsOfOurNaming) {
    PrivateTempDir tmp;
    const QString d = tmp.Path("dest") + '/';
    ASSERT_TRUE(QDir().mkpath(d));
    WriteBytes(d + ".pelmark-abc123", "half a package");  // a killed run's temporary
    WriteBytes(d + "TORVEX_a.odp", "");                   // a name it held
    WriteBytes(d + ".pelmark-live12", "being written");
    WriteBytes(d + "TORVEX_live.odp", "");
    WriteBytes(d + "TORVEX_b.odp", "a package");
    WriteBytes(d + ".pelmark-toolong", "not one of ours");
    WriteBytes(d + "notes.txt", "");
    WriteBytes(d + "target", "kept");
    ASSERT_TRUE(QFile::link(d + "target", d + ".pelmark-link12"));
    WriteBytes(d + ".pelmark-twice1", "two names");
    ASSERT_EQ(::link(QFile::encodeName(d + ".pelmark-twice1").constData(),
                     QFile::encodeName(d + "second").constData()),
              0);
    int error = 0;
    const std::optional<QString> ours =
        platform::CreateTempFileIn(d, &error, platform::OnAbandon::Remove);
    ASSERT_TRUE(ours);
    {
        const Held live(d + ".pelmark-live12");
        const Held liveName(d + "TORVEX_live.odp");
        EXPECT_EQ(platform::ReclaimLeftovers(d, "TORVEX_"), 2);
    }
    QStringList left = QDir(d).entryList(QDir::Files | QDir::Hidden | QDir::System);
    left.removeAll(QFileInfo(*ours).fileName());  // this process still has it
    left.sort();
    EXPECT_EQ(left, QStringList({".pelmark-link12", ".pelmark-live12", ".pelmark-toolong",
                                 ".pelmark-twice1", "TORVEX_b.odp", "TORVEX_live.odp", "notes.txt",
                                 "second", "target"}));
    EXPECT_TRUE(QFile::exists(*ours));
    platform::DiscardTempFile(*ours);
    EXPECT_FALSE(QFile::exists(*ours));
    // Once nobody holds them, the next run takes them.
    EXPECT_EQ(platform::ReclaimLeftovers(d, "TORVEX_"), 2);
}

}  // namespace
