#include <gtest/gtest.h>

#include <QFile>

#include "recovery/work_area.h"
#include "support/one_row_repair.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

// A member whose name would put it over another member, or under it as if
// that member were a folder, never replaces or hides it.

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";
const QByteArray kManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
    "<manifest:file-entry manifest:full-path=\"/\" "
    "manifest:media-type=\"application/vnd.oasis.opendocument.presentation\"/>"
    "<manifest:file-entry manifest:full-path=\"Pictures/a.png\" "
    "manifest:media-type=\"image/png\"/></manifest:manifest>";

const QByteArray& Picture() {
    static const QByteArray picture = PackageBuilder::Incompressible(1500, 5);
    return picture;
}

struct NameCase {
    const char* name;
    QByteArray intruder;  // its stored name, after the picture and the manifest
    QString keptAs;       // where it is kept with the switch on
    bool offReplaces;     // with the switch off, it is written over the picture
};

std::vector<NameCase> NameCases() {
    return {
        {"AZeroByteInTheName", QByteArray("Pictures/a.png\0.exe", 19), "Pictures/a.png_.exe", true},
        {"UnderThePicture", "Pictures/a.png/x", "Pictures/a.png~1/x", false},
        {"UnderTheManifest", "META-INF/manifest.xml/x", "manifest.xml~1/x", false},
    };
}

class HiddenNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }
    QString Folder() const { return WorkArea::OfRow(tmp.Path("talk.odp"), 0).Folder(); }
    void Repair(const QByteArray& bytes, bool complete) {
        RepairOneRow(tmp.Path("talk.odp"), bytes, complete);
    }

    PrivateTempDir tmp;
};

TEST_F(HiddenNames, NoMemberIsReplacedOrHiddenByAnotherOnesName) {
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.name);
        for (const bool directory : {false, true}) {
            PackageBuilder p;
            p.Stored("mimetype", kMime);
            p.Stored("Pictures/a.png", Picture());
            p.Deflated("META-INF/manifest.xml", kManifest);
            p.Stored(c.intruder, "twenty bytes of junk");
            if (directory) p.CentralDirectory();
            Repair(p.Bytes(), true);
            EXPECT_EQ(ReadAll(Folder() + "/Pictures/a.png"), Picture());
            EXPECT_EQ(ReadAll(Folder() + "/mimetype"), kMime);
            EXPECT_TRUE(ReadAll(Folder() + "/META-INF/manifest.xml").contains("Pictures/a.png"));
            EXPECT_EQ(ReadAll(Folder() + '/' + c.keptAs), "twenty bytes of junk");
            // The specified walk cuts the name at the zero byte.
            Repair(p.Bytes(), false);
            EXPECT_EQ(ReadAll(Folder() + "/Pictures/a.png"),
                      c.offReplaces ? QByteArray("twenty bytes of junk") : Picture());
        }
    }
}

}  // namespace
