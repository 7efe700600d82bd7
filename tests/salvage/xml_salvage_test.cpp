/*
 * Checks recovery of cut or damaged document XML. Salvaged feeds a prefix and any later runs from
 * memory through SalvageContentXml into a temporary file. The tests expect the prefix kept up to
 * its last whole slide, the whole slides of later runs appended in order, and each element still
 * open closed again. The slide counters must agree whether the bytes come from a file read in
 * blocks or are fed in any pieces.
 */
#include "recovery/salvage/xml_salvage.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryFile>

#include "recovery/salvage/xml_prefix.h"
#include "recovery/slide_counter.h"
#include "support/content_fixture.h"
#include "support/qt_printers.h"

namespace {

// Run check handed to every salvage call below; it answers true each time.
const auto kRun = [] { return true; };

// Returns what salvage wrote and passes back the slide count it reports. It also checks that the
// written flag is set exactly when the file is non-empty, so an empty result means nothing was
// written.
QByteArray Salvaged(const QByteArray& prefix, const QList<QByteArray>& later = {},
                    int* slides = nullptr) {
    QByteArray input = prefix;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QTemporaryFile out;
    EXPECT_TRUE(out.open());
    const XmlSalvage done = SalvageContentXml(in, later, out, kRun);
    if (slides) *slides = done.slides;
    out.seek(0);
    const QByteArray bytes = out.readAll();
    EXPECT_EQ(done.written, !bytes.isEmpty());
    return bytes;
}

// Ends with the presentation element open, which is where slides begin; kTail closes the three
// elements left open.
const QByteArray kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:automatic-styles/>"
    "<office:body><office:presentation>";
const QByteArray kTail = "</office:presentation></office:body></office:document-content>";

// Page(i).left(n) gives slide i cut after n bytes.
QByteArray Page(int i, const QByteArray& text = "x") {
    return "<draw:page draw:name=\"page" + QByteArray::number(i) + "\"><draw:frame><text:p>" +
           text + "</text:p></draw:frame></draw:page>";
}

TEST(SalvageContentXml, KeepsThePrefixUpToItsLastWholeSlideAndClosesWhatIsOpen) {
    struct Row {
        const char* name;
        QByteArray input;
        QByteArray expected;  // empty: nothing may stand
    };
    const QByteArray two = kHead + Page(1, "é😀") + Page(2);
    // These rows give no later runs. Without them, a prefix with no whole slide, one cut before
    // the presentation opens, or bytes that are not XML all leave nothing.
    const std::vector<Row> rows = {
        {"cut inside slide 3", two + Page(3).left(30), two + kTail},
        {"cut inside a tag", two + "<draw:pa", two + kTail},
        {"garbage after slide 2", two + "<draw:page>\x01\xff junk", two + kTail},
        {"whole document stays as it is", two + kTail, two + kTail},
        {"no whole slide", kHead + Page(1).left(40), ""},
        {"cut in the styles", kHead.left(kHead.size() - 40), ""},
        {"not XML at all", "\x1f\x8b garbage", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Salvaged(row.input), row.expected);
    }
}

TEST(SalvageContentXml, AddsTheWholeSlidesOfLaterRunsInOrder) {
    const QByteArray prefix = kHead + Page(1) + Page(2).left(25);
    const QList<QByteArray> later = {
        // Starts inside slide 4, holds 5 and 6 whole, ends inside 7.
        Page(4).mid(20) + Page(5, "ü") + Page(6) + Page(7).left(50),
        // An unknown prefix breaks slide 8; slide 9 still stands, then the end.
        "<draw:page draw:name=\"page8\"><bad:x/></draw:page>" + Page(9) + kTail,
    };
    int slides = 0;
    // Only slides 1, 5, 6 and 9 are whole and well formed. They keep the order of their runs, the
    // document is closed once at the end, and 4 is their count.
    EXPECT_EQ(Salvaged(prefix, later, &slides),
              kHead + Page(1) + Page(5, "ü") + Page(6) + Page(9) + kTail);
    EXPECT_EQ(slides, 4);
}

TEST(SalvageContentXml, LaterSlidesNeedThePrefixToReachThePresentation) {
    // These 60 bytes end inside the root start tag, before the presentation opens, so the later
    // slides have nowhere to go.
    EXPECT_EQ(Salvaged(kHead.left(60), {Page(5) + Page(6)}), QByteArray());
    // Inside the presentation but with no whole slide of its own: the later ones are enough.
    EXPECT_EQ(Salvaged(kHead + Page(1).left(20), {Page(5)}), kHead + Page(5) + kTail);
}

TEST(SalvageXmlMember, KeepsTheLastWholeElementAtAnyDepth) {
    const QByteArray head =
        "<office:document-styles xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"><office:styles>";
    // The cut falls in a start tag inside style:style. The whole style:p before it stays, and the
    // three elements still open are closed.
    QByteArray input = head + "<style:style style:name=\"a\"><style:p/><style:t";
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    QTemporaryFile out;
    ASSERT_TRUE(out.open());
    EXPECT_TRUE(SalvageXmlMember(in, out, kRun).written);
    out.seek(0);
    EXPECT_EQ(out.readAll(), head +
                                 "<style:style style:name=\"a\"><style:p/></style:style>"
                                 "</office:styles></office:document-styles>");
}

TEST(CountSlides, CountsSlidesNotThumbnailsAcrossBlocks) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    // Over a megabyte, so tags meet block edges.
    const ContentFixture content = ContentXml(3000, 60);
    file.write(content.bytes);
    file.flush();
    EXPECT_EQ(CountSlides(file.fileName()), 3000);
}

// A tag at every place around the edges of the blocks the file is read in
// (64 KiB and its multiples): a slide's is counted once, a thumbnail's never.
TEST(CountSlides, ATagAcrossABlockEdgeIsCountedOnce) {
    // After the 12-byte first tag, the filler puts the start of the tested tag `shift` bytes from
    // the edge, from 12 bytes before it to 2 after. For edge 65536 and shift -5, the filler is
    // 65519 bytes and the tag begins at byte 65531.
    for (const int64_t edge : {int64_t(1) << 16, int64_t(1) << 17})
        for (int64_t shift = -12; shift <= 2; ++shift)
            for (const bool slide : {true, false}) {
                SCOPED_TRACE(std::to_string(edge + shift) + (slide ? " slide" : " thumbnail"));
                QTemporaryFile file;
                ASSERT_TRUE(file.open());
                const QByteArray tag =
                    slide ? "<draw:page draw:name=\"a\"/>" : "<draw:page-thumbnail/>";
                file.write("<draw:page/>" + QByteArray(int(edge + shift) - 12, 'x') + tag +
                           QByteArray(100, 'x') + "<draw:page>");
                file.flush();
                // The first tag and the closing "<draw:page>" give 2; a slide tag adds one.
                EXPECT_EQ(CountSlides(file.fileName()), slide ? 3 : 2);
            }
}

// The bytes fed in any pieces count as many slides as the whole file read
// back: whole, byte by byte and split in two at every place.
TEST(SlideCounter, CountsInPiecesWhatTheFileHolds) {
    const ContentFixture deck = ContentXml(3, 2);
    // A start tag counts once the byte after its name is '/', '>', a space, a tab or a carriage
    // return, as the last case checks. A cut inside or right after the name, a longer name, and
    // the doubled '<' add nothing.
    const struct {
        const char* name;
        QByteArray text;
        int slides;
    } cases[] = {
        {"three slides", deck.bytes, 3},
        {"cut inside the third slide", deck.bytes.left(deck.slideEnds[1] + 40), 3},
        {"cut inside the third start tag",
         deck.bytes.left(deck.bytes.lastIndexOf("<draw:page ") + 7), 2},
        {"a start tag at the very end", "<draw:page/><draw:page", 1},
        {"no slide", "<office:presentation><draw:pages/></office:presentation>", 0},
        {"thumbnails only", "<draw:page-thumbnail/><draw:page-thumbnail>", 0},
        {"back to back, every ending byte",
         "<<draw:page/><draw:page>\n<draw:page\t<draw:page\r<draw:page x", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryFile file;
        ASSERT_TRUE(file.open());
        file.write(c.text);
        file.flush();
        EXPECT_EQ(CountSlides(file.fileName()), c.slides);

        SlideCounter whole;
        whole.Feed(c.text.constData(), size_t(c.text.size()));
        EXPECT_EQ(whole.Count(), c.slides);
        SlideCounter bytes;
        for (const char b : c.text) bytes.Feed(&b, 1);
        EXPECT_EQ(bytes.Count(), c.slides);
        // Split points run from 0 to the full size inclusive, so at some split each tag is broken
        // between two Feed calls, and the counter must carry it across.
        for (int split = 0; split <= c.text.size(); ++split) {
            SlideCounter two;
            two.Feed(c.text.constData(), size_t(split));
            two.Feed(c.text.constData() + split, size_t(c.text.size() - split));
            ASSERT_EQ(two.Count(), c.slides) << "split at " << split;
        }
    }
}

TEST(Utf8BytesForUnits, CountsSurrogatePairsAsTwoUnits) {
    const QByteArray text = "aé😀b";  // 1 + 2 + 4 + 1 bytes; 1 + 1 + 2 + 1 units
    // Two units cover 'a' and 'é', which is 3 bytes. Four units take both units of the emoji's
    // surrogate pair, giving 7 bytes, and five add 'b'.
    EXPECT_EQ(Utf8BytesForUnits(text.constData(), text.size(), 2), 3);
    EXPECT_EQ(Utf8BytesForUnits(text.constData(), text.size(), 4), 7);
    EXPECT_EQ(Utf8BytesForUnits(text.constData(), text.size(), 5), 8);
}

}  // namespace
