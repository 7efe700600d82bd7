#include "platform/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <functional>

#include "platform/folders.h"
#include "support/private_temp_dir.h"

namespace {

// Takes XDG_RUNTIME_DIR away for as long as it lives.
class NoRuntimeFolder {
public:
    NoRuntimeFolder() : m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        m_old = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~NoRuntimeFolder() {
        if (m_had) qputenv("XDG_RUNTIME_DIR", m_old);
    }

private:
    bool m_had;
    QByteArray m_old;
};

QString OwnFolder(const PrivateTempDir& tmp) {
    return tmp.Path(QString("pelmark-%1").arg(platform::CurrentUserId()));
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

TEST(PrivateRuntimeFile, IsMadeInAFolderOfTheUsersOwnWithMode0700) {
    PrivateTempDir tmp;
    NoRuntimeFolder noRuntime;
    const QString path = platform::PrivateRuntimeFile("x.socket");
    EXPECT_EQ(path, OwnFolder(tmp) + "/x.socket");
    EXPECT_EQ(ModeOf(OwnFolder(tmp)), mode_t(0700));
    // Made once, used again.
    EXPECT_EQ(platform::PrivateRuntimeFile("x.socket"), path);
}

TEST(PrivateRuntimeFile, UsesTheRuntimeFolderOnlyWhenItIsPrivate) {
    PrivateTempDir tmp;
    ASSERT_EQ(::mkdir(QFile::encodeName(tmp.Path("run")).constData(), 0700), 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tmp.Path("run")));
    EXPECT_EQ(platform::PrivateRuntimeFile("x.lock"), tmp.Path("run/pelmark-x.lock"));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.Path("run")).constData(), 0777), 0);
    EXPECT_EQ(platform::PrivateRuntimeFile("x.lock"), OwnFolder(tmp) + "/x.lock");
    qunsetenv("XDG_RUNTIME_DIR");
}

// A folder of that name that is not the user's private one is refused, never
// used or put right: another user may have planted it to take the lock or
// the files a second start hands over.
TEST(PrivateRuntimeFile, RefusesAFolderOpenToOthersALinkOrAnotherUsersFolder) {
    const auto name = [](const QString& path) { return QFile::encodeName(path); };
    struct Case {
        const char* what;
        // False when this user cannot plant it.
        std::function<bool(const QString& own, const QString& elsewhere)> plant;
    };
    const Case cases[] = {
        {"open to others",
         [&](const QString& own, const QString&) {
             return ::mkdir(name(own).constData(), 0700) == 0 &&
                    ::chmod(name(own).constData(), 0777) == 0;
         }},
        {"a link to a private folder",
         [&](const QString& own, const QString& elsewhere) {
             return ::mkdir(name(elsewhere).constData(), 0700) == 0 && QFile::link(elsewhere, own);
         }},
        {"a file",
         [](const QString& own, const QString&) {
             QFile file(own);
             return file.open(QIODevice::WriteOnly);
         }},
        {"another user's",
         [&](const QString& own, const QString&) {
             // Only the superuser can give a folder away.
             return ::geteuid() == 0 && ::mkdir(name(own).constData(), 0700) == 0 &&
                    ::chown(name(own).constData(), 65534, 65534) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateTempDir tmp;
        NoRuntimeFolder noRuntime;
        if (!c.plant(OwnFolder(tmp), tmp.Path("elsewhere"))) continue;
        EXPECT_TRUE(platform::PrivateRuntimeFile("x.socket").isEmpty());
        EXPECT_TRUE(platform::DefaultInstanceLockPath().isEmpty());
    }
}

}  // namespace
