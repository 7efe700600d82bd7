#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <set>

#include "platform/errors.h"
#include "platform/output_files.h"
#include "platform/staged_file.h"
#include "support/private_temp_dir.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(ReadOnlyFile, ReadsAtOffsetsAndStopsAtTheEnd) {
    PrivateTempDir tmp;
    Write(tmp.Path("f"), "0123456789");
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(tmp.Path("f")), 0);
    EXPECT_EQ(file.Size(), 10);
    char buffer[8] = {};
    EXPECT_EQ(file.ReadAt(3, buffer, 4), 4);
    EXPECT_EQ(QByteArray(buffer, 4), "3456");
    EXPECT_EQ(file.ReadAt(8, buffer, 8), 2);  // cut short by the end
    EXPECT_EQ(QByteArray(buffer, 2), "89");
    EXPECT_EQ(file.ReadAt(10, buffer, 8), 0);
    EXPECT_EQ(file.ReadAt(1000, buffer, 8), 0);
}

// Small reads come from blocks read before: whatever their place (across a
// block's edge, at and past the end, between larger reads), they give the
// file's bytes, and a file opened again is read again.
TEST(ReadOnlyFile, SmallReadsGiveTheFilesBytesWhereverTheyFall) {
    PrivateTempDir tmp;
    QByteArray bytes(70000, 0);
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131 + i / 7) & 0xFF);
    Write(tmp.Path("f"), bytes);
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(tmp.Path("f")), 0);
    struct Case {
        int64_t offset;
        int64_t count;
    };
    const Case cases[] = {{0, 4},      {16380, 8},    {16384, 30}, {5, 1024},  {40000, 2000},
                          {32760, 16}, {69990, 30},   {69999, 1},  {70000, 4}, {90000, 4},
                          {3, 4},      {49150, 1024}, {65530, 12}, {16383, 2}, {0, 1025}};
    std::vector<char> buffer(4096);
    for (const Case& c : cases) {
        const int64_t expected = std::max<int64_t>(
            0,
            std::min<int64_t>(c.count, bytes.size() - std::min<int64_t>(c.offset, bytes.size())));
        ASSERT_EQ(file.ReadAt(c.offset, buffer.data(), c.count), expected) << c.offset;
        EXPECT_EQ(QByteArray(buffer.data(), int(expected)), bytes.mid(int(c.offset), int(expected)))
            << c.offset << " " << c.count;
    }
    Write(tmp.Path("f"), "fresh bytes");
    ASSERT_EQ(file.Open(tmp.Path("f")), 0);
    char small[8] = {};
    ASSERT_EQ(file.ReadAt(0, small, 5), 5);
    EXPECT_EQ(QByteArray(small, 5), "fresh");
}

TEST(ReadOnlyFile, ReadsNoMoreThanItsLimitAndSaysSo) {
    PrivateTempDir tmp;
    Write(tmp.Path("f"), "0123456789");
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(tmp.Path("f")), 0);
    file.LimitReads(6);
    char buffer[8] = {};
    // What the end of the file leaves unread is not counted.
    EXPECT_EQ(file.ReadAt(8, buffer, 8), 2);
    EXPECT_EQ(file.ReadAt(0, buffer, 3), 3);
    EXPECT_FALSE(file.ReadsRanOut());
    EXPECT_EQ(file.ReadAt(3, buffer, 4), 1);  // one byte was left
    EXPECT_EQ(buffer[0], '3');
    EXPECT_TRUE(file.ReadsRanOut());
    EXPECT_EQ(file.ReadAt(0, buffer, 1), 0);
    file.LimitReads(-1);
    EXPECT_FALSE(file.ReadsRanOut());
    EXPECT_EQ(file.ReadAt(0, buffer, 8), 8);
}

TEST(ReadOnlyFile, ReportsWhyItCannotOpen) {
    PrivateTempDir tmp;
    platform::ReadOnlyFile file;
    EXPECT_EQ(file.Open(tmp.Path("missing")), ENOENT);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Open(tmp.Path()), EISDIR);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.ReadAt(0, nullptr, 0), -1);
}

TEST(ReadOnlyFile, ANamedPipeWithoutWriterReadsAsEmptyInsteadOfHanging) {
    PrivateTempDir tmp;
    ASSERT_EQ(::mkfifo(QFile::encodeName(tmp.Path("pipe")).constData(), 0600), 0);
    platform::ReadOnlyFile file;
    ASSERT_EQ(file.Open(tmp.Path("pipe")), 0);
    EXPECT_EQ(file.Size(), 0);
    char buffer[4];
    EXPECT_LE(file.ReadAt(0, buffer, 4), 0);
}

TEST(ErrorText, IsTheSystemsWords) {
    EXPECT_EQ(platform::ErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(platform::ErrorText(EACCES), "Permission denied");
}

TEST(WriteFile, ReplacesAnExistingFile) {
    PrivateTempDir tmp;
    Write(tmp.Path("f"), "a much longer old text");
    platform::WriteFile file;
    ASSERT_EQ(file.Create(tmp.Path("f")), 0);
    EXPECT_EQ(file.Write("new", 3), 3);
    EXPECT_EQ(file.WriteAt(0, "N", 1), 1);
    file.Close();
    EXPECT_EQ(ReadAll(tmp.Path("f")), "New");
    EXPECT_EQ(file.Create(tmp.Path("no/such/folder/f")), ENOENT);
}

TEST(Files, ExistsDeleteAndCopy) {
    PrivateTempDir tmp;
    Write(tmp.Path("a"), "payload");
    EXPECT_TRUE(platform::FileExists(tmp.Path("a")));
    EXPECT_FALSE(platform::FileExists(tmp.Path()));  // a folder is no file
    EXPECT_EQ(platform::CopyFile(tmp.Path("a"), tmp.Path("b")), 0);
    EXPECT_EQ(ReadAll(tmp.Path("b")), "payload");
    EXPECT_EQ(platform::CopyFile(tmp.Path("missing"), tmp.Path("c")), ENOENT);
    EXPECT_FALSE(platform::FileExists(tmp.Path("c")));
    EXPECT_TRUE(platform::DeleteFile(tmp.Path("a")));
    EXPECT_FALSE(platform::FileExists(tmp.Path("a")));
    EXPECT_FALSE(platform::DeleteFile(tmp.Path("a")));
}

TEST(CreateUniqueTempFile, MakesFreshEmptyOpcFiles) {
    PrivateTempDir tmp;
    const QString folder = tmp.Path() + '/';
    const QRegularExpression shape("^OPC[0-9A-F]{4}\\.TMP$");
    std::set<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const std::optional<QString> path = platform::CreateUniqueTempFile(folder, "OPC");
        ASSERT_TRUE(path);
        EXPECT_TRUE(path->startsWith(folder));
        EXPECT_TRUE(shape.match(path->mid(folder.size())).hasMatch()) << path->toStdString();
        EXPECT_TRUE(platform::FileExists(*path));
        EXPECT_EQ(QFileInfo(*path).size(), 0);
        EXPECT_TRUE(seen.insert(*path).second) << "name reused: " << path->toStdString();
    }
    EXPECT_FALSE(platform::CreateUniqueTempFile(tmp.Path("missing/"), "OPC"));
}

}  // namespace

namespace {

// A second Ctrl+C removes what a destination would otherwise keep for good;
// files of a working folder go with the folder and are left to it.
TEST(TempFiles, OnlyThoseMarkedForRemovalGoWhenAbandoned) {
    PrivateTempDir tmp;
    int error = 0;
    const std::optional<QString> removed =
        platform::CreateTempFileIn(tmp.Path(), &error, platform::OnAbandon::Remove);
    const std::optional<QString> kept = platform::CreateTempFileIn(tmp.Path(), &error);
    const std::optional<QString> renamed =
        platform::CreateTempFileIn(tmp.Path(), &error, platform::OnAbandon::Remove);
    ASSERT_TRUE(removed && kept && renamed);
    EXPECT_TRUE(QFileInfo(*removed).fileName().startsWith(".pelmark-"));
    EXPECT_EQ(QFileInfo(*removed).fileName().size(), 15);
    ASSERT_EQ(platform::ReplaceFile(*renamed, tmp.Path("final")), 0);
    platform::DeleteAbandonedTempFiles();
    EXPECT_FALSE(QFile::exists(*removed));
    EXPECT_TRUE(QFile::exists(*kept));
    EXPECT_TRUE(QFile::exists(tmp.Path("final")));  // no longer temporary
}

TEST(FileIdentity, SameFileWhateverThePath) {
    PrivateTempDir tmp;
    Write(tmp.Path("X.odp"), "a");
    Write(tmp.Path("x.odp"), "b");
    ASSERT_TRUE(QFile::link(tmp.Path("x.odp"), tmp.Path("l.odp")));
    EXPECT_EQ(platform::IdentityOf(tmp.Path("x.odp")), platform::IdentityOf(tmp.Path("l.odp")));
    EXPECT_FALSE(platform::IdentityOf(tmp.Path("x.odp")) ==
                 platform::IdentityOf(tmp.Path("X.odp")));
    EXPECT_FALSE(platform::IdentityOf(tmp.Path("none")));
    EXPECT_EQ(platform::KindOf(tmp.Path("x.odp")), platform::PathKind::RegularFile);
    EXPECT_EQ(platform::KindOf(tmp.Path()), platform::PathKind::Folder);
    EXPECT_EQ(platform::KindOf("/dev/null"), platform::PathKind::Other);
    int error = 0;
    EXPECT_EQ(platform::KindOf(tmp.Path("none"), &error), platform::PathKind::Missing);
    EXPECT_EQ(error, ENOENT);
}

// Something planted under the name a new file is to get, beside a victim
// file that must not change.
struct Planted {
    const char* label;
    void (*plant)(const QString& name, const QString& victim);
    int refusal;  // 0: the planted entry is replaced
};

// Each way of making a new file under a name something already has.
struct Writer {
    const char* label;
    int (*write)(const QString& folder, const QString& name);
};

int WriteNew(const QString& name) {
    platform::WriteFile file;
    const int error = file.Create(name);
    if (error == 0 && file.Write("new", 3) != 3) return EIO;
    return error;
}

const Writer kWriters[] = {
    {"WriteFile", [](const QString&, const QString& name) { return WriteNew(name); }},
    {"StagedFile",
     [](const QString&, const QString& name) {
         platform::StagedFile file;
         if (const int error = file.Create(name)) return error;
         file.Write("new", 3);
         return file.Commit();
     }},
    {"ReplaceFile",
     [](const QString& folder, const QString& name) {
         const QString from = folder + "/from";
         if (const int error = WriteNew(from)) return error;
         const int error = platform::ReplaceFile(from, name);
         QFile::remove(from);
         return error;
     }},
    {"CopyFile",
     [](const QString& folder, const QString& name) {
         const QString from = folder + "/from";
         if (const int error = WriteNew(from)) return error;
         return platform::CopyFile(from, name);
     }},
};

const Planted kPlanted[] = {
    {"Nothing", [](const QString&, const QString&) {}, 0},
    {"OwnFile", [](const QString& name, const QString&) { Write(name, "old"); }, 0},
    {"SymLink", [](const QString& name, const QString& victim) { QFile::link(victim, name); },
     platform::kRefusedSymLink},
    {"DanglingSymLink",
     [](const QString& name, const QString& victim) { QFile::link(victim + "-gone", name); },
     platform::kRefusedSymLink},
    {"HardLink",
     [](const QString& name, const QString& victim) {
         ASSERT_EQ(
             ::link(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()), 0);
     },
     platform::kRefusedHardLink},
    {"Folder", [](const QString& name, const QString&) { QDir().mkpath(name + "/inside"); },
     platform::kRefusedNotFile},
};

class PlantedNameTest : public ::testing::TestWithParam<std::tuple<Writer, Planted>> {};

TEST_P(PlantedNameTest, ReplacesOnlyAPlainFileOfOurs) {
    const auto& [writer, planted] = GetParam();
    PrivateTempDir tmp;
    const QString name = tmp.Path("target"), victim = tmp.Path("victim");
    Write(victim, "victim");
    planted.plant(name, victim);
    EXPECT_EQ(writer.write(tmp.Path(), name), planted.refusal)
        << platform::ErrorText(writer.write(tmp.Path(), name)).toStdString();
    EXPECT_EQ(ReadAll(victim), "victim");
    QFileInfo entry(name);
    if (planted.refusal == 0) {
        EXPECT_EQ(ReadAll(name), "new");
        EXPECT_FALSE(entry.isSymLink());
    } else {
        EXPECT_TRUE(entry.isSymLink() || entry.exists()) << "the planted entry stays";
        EXPECT_FALSE(platform::ErrorText(planted.refusal).isEmpty());
    }
    // Nothing of the new file is left beside it.
    for (const QString& left : QDir(tmp.Path()).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(left.startsWith(".pelmark-")) << left.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, PlantedNameTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kPlanted)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    std::get<1>(info.param).label;
                         });

// A file of another user is never replaced, even where this process could
// (the superuser). Needs the superuser to plant it.
TEST(PlantedName, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can plant a file of another user";
    PrivateTempDir tmp;
    const QString name = tmp.Path("target");
    Write(name, "theirs");
    ASSERT_EQ(::chown(QFile::encodeName(name).constData(), 65534, 65534), 0);
    for (const Writer& writer : kWriters) {
        EXPECT_EQ(writer.write(tmp.Path(), name), platform::kRefusedNotOwned) << writer.label;
        EXPECT_EQ(ReadAll(name), "theirs") << writer.label;
    }
}

}  // namespace
