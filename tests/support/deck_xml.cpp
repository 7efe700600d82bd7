/*
 * Builds deterministic presentation XML and Deflate streams for recovery tests. DeckContentXml
 * draws all its words from one generator seeded by the caller. DeflateFlushingEvery cuts the
 * stream at each closing page tag and can full-flush there. CompressedOffsetOf maps an output
 * position in such a stream back to the compressed byte that produces it, and WholePages counts
 * the pages that are complete in any XML.
 */
#include "support/deck_xml.h"

#include <zlib.h>

#include <random>

namespace {

const char* const kWords[] = {"slide",   "market",  "growth", "quarter", "team",    "plan",
                              "revenue", "product", "launch", "budget",  "review",  "design",
                              "sales",   "metric",  "target", "roadmap", "partner", "risk",
                              "report",  "summary", "region", "client",  "cost",    "goal"};

// Joins `count` words with single spaces, each picked by random() modulo the 24 entries of kWords.
// About one word in three gets a number below 10000 glued on, and each call advances the caller's
// generator.
QByteArray Words(std::mt19937& random, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        if (i) text += ' ';
        text += kWords[random() % (sizeof kWords / sizeof *kWords)];
        if (random() % 3 == 0) text += QByteArray::number(int(random() % 10000));
    }
    return text;
}

}  // namespace

// Each slide holds a four-word title, five twelve-word outline lines and twenty words of notes,
// and the slides are named page1, page2 and so on.
QByteArray DeckContentXml(int slides, uint32_t seed) {
    std::mt19937 random(seed);
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-content "
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
        "office:version=\"1.3\"><office:automatic-styles/><office:body>"
        "<office:presentation>";
    for (int s = 1; s <= slides; ++s) {
        xml += "<draw:page draw:name=\"page" + QByteArray::number(s) +
               "\" draw:master-page-name=\"Default\"><draw:frame "
               "presentation:class=\"title\"><draw:text-box><text:p>" +
               Words(random, 4) +
               "</text:p></draw:text-box></draw:frame><draw:frame "
               "presentation:class=\"outline\"><draw:text-box>";
        for (int line = 0; line < 5; ++line) xml += "<text:p>" + Words(random, 12) + "</text:p>";
        xml +=
            "</draw:text-box></draw:frame><presentation:notes><draw:frame><draw:text-box>"
            "<text:p>" +
            Words(random, 20) +
            "</text:p></draw:text-box></draw:frame></presentation:notes></draw:page>";
    }
    xml += "</office:presentation></office:body></office:document-content>\n";
    return xml;
}

int WholePages(const QByteArray& xml) {
    int count = 0;
    for (qsizetype at = 0;;) {
        // Only "<draw:page " with a space matches, never "<draw:page>" or "<draw:pages".
        const qsizetype open = xml.indexOf("<draw:page ", at);
        if (open < 0) break;
        const qsizetype close = xml.indexOf("</draw:page>", open);
        if (close < 0) break;
        // A page counts only if no other page opens before its closing tag. With "<draw:page
        // a><draw:page b>...</draw:page>" neither counts, since the scan then resumes after that
        // closing tag.
        const qsizetype nextOpen = xml.indexOf("<draw:page ", open + 1);
        if (nextOpen < 0 || nextOpen > close) ++count;
        at = close + 1;
    }
    return count;
}

QByteArray DeflateFlushingEvery(const QByteArray& xml, int slidesPerFlush) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer is never grown, so it gets 64 KiB beyond deflateBound as room for what the
    // flushes add.
    QByteArray out(int(deflateBound(&z, uLong(xml.size()))) + 65536, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    qsizetype at = 0;
    int pages = 0;
    for (;;) {
        qsizetype next = xml.indexOf("</draw:page>", at);
        const bool last = next < 0;
        // Each chunk ends just past a 12-byte "</draw:page>". The rest after the last one, closing
        // tags included, goes in with Z_FINISH.
        next = last ? xml.size() : next + 12;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.constData()) + at);
        z.avail_in = uInt(next - at);
        // With slidesPerFlush 2, flushes follow slides 2, 4, 6 and so on; 0 never flushes.
        const bool flush = !last && slidesPerFlush > 0 && ++pages % slidesPerFlush == 0;
        deflate(&z, last ? Z_FINISH : flush ? Z_FULL_FLUSH : Z_NO_FLUSH);
        at = next;
        if (last) break;
    }
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray DeckWithEmbeddedPicture(int slides, int slide, int pictureBytes, uint32_t seed) {
    QByteArray xml = DeckContentXml(slides, seed);
    std::mt19937 random(seed + 1);
    // A separate seed keeps the deck's words as DeckContentXml(slides, seed) gives them. Base64
    // turns 3 bytes into 4 characters, so 4000 pictureBytes gives 3000 random bytes and 4000
    // characters.
    QByteArray picture(pictureBytes * 3 / 4, '\0');
    for (char& c : picture) c = char(random() & 0xFF);
    // The closing quote in the search keeps page1 from matching page10. The picture goes right
    // after the '>' of that slide's start tag.
    const qsizetype page =
        xml.indexOf("<draw:page draw:name=\"page" + QByteArray::number(slide) + "\"");
    const qsizetype at = xml.indexOf('>', page) + 1;
    xml.insert(at, "<draw:frame><draw:image><office:binary-data>" + picture.toBase64() +
                       "</office:binary-data></draw:image></draw:frame>");
    return xml;
}

int64_t CompressedOffsetOf(const QByteArray& packed, int64_t output) {
    z_stream z{};
    inflateInit2(&z, -15);
    QByteArray out(64 * 1024, '\0');
    int64_t at = 0;
    // Inflates one compressed byte at a time and returns the index of the first byte after which
    // total_out exceeds `output`, or the stream's size if none does. The inner loop keeps
    // overwriting a scratch buffer until a call leaves room, so only the total matters.
    for (; at < packed.size(); ++at) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()) + at);
        z.avail_in = 1;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            inflate(&z, Z_NO_FLUSH);
        } while (z.avail_out == 0);
        if (int64_t(z.total_out) > output) break;
    }
    inflateEnd(&z);
    return at;
}

QByteArray TwoSlideContentXml() {
    // Its pages close themselves, so WholePages, which needs a "</draw:page>", finds none here.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body>"
           "<office:presentation><draw:page draw:name=\"one\"/><draw:page draw:name=\"two\"/>"
           "</office:presentation></office:body></office:document-content>";
}

QByteArray EmptyStylesXml() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:styles/>"
           "</office:document-styles>";
}
