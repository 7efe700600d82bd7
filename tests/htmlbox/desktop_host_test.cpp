// The drawer's host in the program: resources, files, handles, strings and
// the desktop's opening of addresses.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "htmlbox/vela_desktop_host.h"
#include "htmlbox/vela_image_handles.h"
#include "support/opened_urls.h"

namespace {

// A 5×3 picture loads from a file whose name contains spaces. A missing file and an empty path
// both give a null picture, and a handle stops giving a picture once it is removed.
TEST(DesktopHost, PicturesComeFromFilesAndHandles) {
    CVelaDesktopHost host;
    QTemporaryDir dir;
    const QString file = dir.filePath("five by three.png");
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(file));
    EXPECT_EQ(host.FilePicture(file).size(), QSize(5, 3));
    EXPECT_TRUE(host.FilePicture(dir.filePath("none.png")).isNull());
    EXPECT_TRUE(host.FilePicture(QString()).isNull());

    const quint32 handle = CVelaImageHandles::Add(picture);
    EXPECT_EQ(host.HandlePicture(handle).pixelColor(0, 0), QColor(Qt::red));
    CVelaImageHandles::Remove(handle);
    EXPECT_TRUE(host.HandlePicture(handle).isNull());
}

#ifdef PELMARK_HAS_ART
// Icon 128 and bitmap 330 are looked up by kind and number, so the same number under the other
// kind finds nothing.
TEST(DesktopHost, NumberedPicturesComeFromTheProgramsResources) {
    CVelaDesktopHost host;
    EXPECT_EQ(host.ResourcePicture(VelaResourceKind::Icon, 128).size(), QSize(256, 256));
    EXPECT_EQ(host.ResourcePicture(VelaResourceKind::Bitmap, 330).size(), QSize(250, 50));
    // Each kind has its own folder.
    EXPECT_TRUE(host.ResourcePicture(VelaResourceKind::Bitmap, 128).isNull());
    EXPECT_TRUE(host.ResourcePicture(VelaResourceKind::Icon, 9999).isNull());
}
#endif

// With no loader set, every id gives an empty string; once a loader is set, each id gets whatever
// the loader returns for it.
TEST(DesktopHost, StringsComeFromTheLoaderGiven) {
    CVelaDesktopHost host;
    EXPECT_EQ(host.ResourceString(7), QString());
    host.SetStringLoader([](int id) { return id == 7 ? QString("seven") : QString(); });
    EXPECT_EQ(host.ResourceString(7), "seven");
    EXPECT_EQ(host.ResourceString(8), QString());
}

TEST(DesktopHost, AddressesWithASchemeOpenAsTheyAreAndPathsAsLocalFiles) {
    OpenedUrls desktop({"file", "https", "mailto"});
    CVelaDesktopHost host;
    const std::vector<std::pair<QString, QUrl>> cases = {
        {"/home/ann/my out", QUrl::fromLocalFile("/home/ann/my out")},
        {"https://example.org/a?b=1", QUrl("https://example.org/a?b=1")},
        {"mailto:ann@example.org", QUrl("mailto:ann@example.org")},
        // A one-letter scheme is a drive letter, and a relative name a file.
        {"C:/out", QUrl::fromLocalFile("C:/out")},
        {"out dir", QUrl::fromLocalFile("out dir")},
    };
    // The recorded URLs are cleared for each case, so each address must lead to exactly one opened
    // URL equal to the expected one.
    for (const auto& [address, url] : cases) {
        desktop.urls.clear();
        EXPECT_TRUE(host.OpenAddress(address)) << address.toStdString();
        ASSERT_EQ(desktop.urls.size(), 1) << address.toStdString();
        EXPECT_EQ(desktop.urls[0], url) << address.toStdString();
    }
}

}  // namespace
