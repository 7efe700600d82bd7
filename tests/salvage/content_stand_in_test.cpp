#include <gtest/gtest.h>

#include <QFile>

#include "recovery/default_content.h"
#include "recovery/salvage/xml_mend.h"
#include "recovery/work_area.h"
#include "support/one_row_repair.h"
#include "support/package_builder.h"
#include "support/private_temp_dir.h"
#include "support/qt_printers.h"
#include "support/test_files.h"

// content.xml never leaves the package: mended, cut back to its whole
// slides, or, when neither keeps a slide, the built-in document stands in.

namespace {

const QByteArray kMime = "application/vnd.oasis.opendocument.presentation";

QByteArray Content(const QByteArray& rootAttributes, int slides) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"" +
        rootAttributes + "><office:body><office:presentation>";
    for (int i = 1; i <= slides; ++i)
        xml += "<draw:page draw:name=\"page" + QByteArray::number(i) + "\"/>";
    // As long as a real deck's: the built-in document is shorter.
    xml += "</office:presentation></office:body>" + QByteArray(4000, ' ') +
           "</office:document-content>";
    return xml;
}

struct ContentCase {
    const char* name;
    QByteArray content;  // written by its producer like this, its CRC-32 right
    SalvageResult::Slides slides;
    int slidesKept;
};

std::vector<ContentCase> ContentCases() {
    QByteArray noSlideStands = Content("", 0);
    noSlideStands.replace("<office:presentation>", "<office:presentation><<<");
    return {
        // One producer declares a prefix with two colons.
        {"DeclarationWithTwoColons",
         Content(" xmlns:smi:rpt=\"http://openoffice.org/2005/report\"", 2),
         SalvageResult::Slides::Whole, 2},
        // Mended, but with no slide left in a presentation.
        {"NoSlideStands", noSlideStands, SalvageResult::Slides::Lost, 0},
        // Neither mended nor cut back to a slide.
        {"BrokenInItsDocumentElement", Content(" draw:x=\"1\" draw:x=\"2\"", 2),
         SalvageResult::Slides::Lost, 0},
    };
}

class ContentStandIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.IsValid()); }
    QString Folder() const { return WorkArea::OfRow(tmp.Path("talk.odp"), 0).Folder(); }
    RowOutcome Repair(const QByteArray& bytes, bool complete) {
        return RepairOneRow(tmp.Path("talk.odp"), bytes, complete);
    }

    PrivateTempDir tmp;
};

TEST_F(ContentStandIn, ContentXmlIsMendedCutBackOrStoodInButNeverGone) {
    for (const ContentCase& c : ContentCases()) {
        SCOPED_TRACE(c.name);
        PackageBuilder p;
        p.Stored("mimetype", kMime);
        p.Deflated("content.xml", c.content);
        p.CentralDirectory();
        // Switch off: the file as its producer wrote it, long enough to stay.
        Repair(p.Bytes(), false);
        EXPECT_EQ(ReadAll(Folder() + "/content.xml"), c.content);
        const RowOutcome outcome = Repair(p.Bytes(), true);
        ASSERT_TRUE(QFile::exists(Folder() + "/content.xml"));
        EXPECT_EQ(outcome.salvage.slides, c.slides);
        EXPECT_EQ(outcome.salvage.slidesKept, c.slidesKept);
        if (c.slides == SalvageResult::Slides::Lost)
            EXPECT_EQ(ReadAll(Folder() + "/content.xml"), DefaultContentDocument());
        else
            EXPECT_NE(ReadAll(Folder() + "/content.xml"), c.content);
    }
}

TEST(MendXml, ADeclarationWithTwoColonsIsDroppedAndNothingElse) {
    const QByteArray xml =
        "<a:r xmlns:a=\"urn:a\" xmlns:smi:rpt=\"urn:r\" a:v=\"xmlns:b:c='1'\"><a:p>t</a:p></a:r>";
    const std::optional<MendedXml> mended = MendXml(xml);
    ASSERT_TRUE(mended);
    EXPECT_TRUE(mended->lossless);
    EXPECT_FALSE(mended->bytes.contains("smi:rpt"));
    EXPECT_TRUE(mended->bytes.contains("a:v=\"xmlns:b:c='1'\"")) << mended->bytes.constData();
    EXPECT_TRUE(mended->bytes.contains("<a:p>t</a:p>"));
}

}  // namespace
