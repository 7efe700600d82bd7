// The destination keeps a reserve free, on a real small file system: a
// tmpfs mounted for the test, as large as the reserve (1 GiB, which is more
// than 5 % of it) and a few MiB more. Skipped where no tmpfs can be mounted
// (mounting needs the superuser; CI runs as one). The memory used is only
// what is written: a few MiB.
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/cli_test_folder.h"
#include "support/package_builder.h"

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kReserve = qint64(1) << 30;

struct ReserveCase {
    const char* label;
    qint64 room;  // what the tmpfs holds beyond the reserve
    bool complete;
    int status;
    QStringList pictures;  // copied into the media folder
};

class CliReserve : public CliTestFolder, public ::testing::WithParamInterface<ReserveCase> {
protected:
    void SetUp() override {
        CliTestFolder::SetUp();
        const QByteArray where = QFile::encodeName(Path("out"));
        const QByteArray size = "size=" + QByteArray::number(kReserve + GetParam().room);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, size.constData()) != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                         << "); the destination's reserve is not tried on a small disk";
        m_mounted = true;
    }
    void TearDown() override {
        if (m_mounted) ::umount2(QFile::encodeName(Path("out")).constData(), MNT_DETACH);
    }
    bool m_mounted = false;
};

// Three pictures of 1 MiB that do not compress: the package takes about 3 MiB.
TEST_P(CliReserve, WritesNothingThatWouldTakeTheDiskBelowIt) {
    const ReserveCase& c = GetParam();
    PackageBuilder deck;
    deck.Stored("mimetype", "application/vnd.oasis.opendocument.presentation")
        .Deflated("content.xml", "<office:document-content/>");
    for (int i = 0; i < 3; ++i)
        deck.Stored(QString("Pictures/%1.png").arg(i).toLatin1(),
                    PackageBuilder::Incompressible(int(kMiB), uint32_t(i + 1)));
    const QString input = Path("in/talk.odp");
    QDir().mkpath(Path("in"));
    ASSERT_TRUE(deck.WriteTo(input));

    QStringList args = {"-o", Path("out"), input};
    if (!c.complete) args.prepend("--no-complete");
    const CliRun run = Run(args);
    EXPECT_EQ(run.exitCode, c.status) << run.out.toStdString() << run.err.toStdString();

    const QStringList media = Names("out/talk.odp_MediaContent");
    EXPECT_EQ(media, c.pictures) << run.out.toStdString();
    for (const QString& name : media)  // whole, never cut
        EXPECT_EQ(Read(Path("out/talk.odp_MediaContent/" + name)).size(), kMiB)
            << name.toStdString();
    EXPECT_EQ(Names("out").contains("TORVEX_talk.odp"), c.status != 1) << run.out.toStdString();
    for (const QString& name : Names("out")) EXPECT_FALSE(name.startsWith(".pelmark-"));
    const QString reason =
        "writing it would leave less than 1024 MiB free on the disk of the "
        "destination";
    EXPECT_TRUE(run.out.contains(reason)) << run.out.toStdString();
    // Everything left on the disk is what the reserve allowed.
    struct statvfs st;
    ASSERT_EQ(::statvfs(QFile::encodeName(Path("out")).constData(), &st), 0);
    EXPECT_GE(qint64(st.f_bavail) * qint64(st.f_frsize), kReserve);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliReserve,
    ::testing::Values(
        // Room for the package and one picture: two pictures are lost (exit 3).
        ReserveCase{"OnePictureFits", 4 * kMiB + kMiB / 2, true, 3, {"0.png"}},
        ReserveCase{"OnePictureFitsPlain", 4 * kMiB + kMiB / 2, false, 3, {"0.png"}},
        // No room for the package: the file is not saved (exit 1), and
        // nothing of it is left; two of the pictures still fit.
        ReserveCase{"NoRoomForThePackage", 2 * kMiB + kMiB / 2, true, 1, {"0.png", "1.png"}},
        ReserveCase{"NoRoomForThePackagePlain", 2 * kMiB + kMiB / 2, false, 1, {"0.png", "1.png"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
