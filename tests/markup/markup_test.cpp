// The Markup type: escaped plain text comes back exactly, in the text and in
// an attribute, and the terminal's plain form reads the same tokens.

#include "markup/markup.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "markup/markup_tokens.h"

namespace {

// Names a user may well give a file or folder.
const QString kAwkward[] = {
    "/plain/path.odp",         "/home/ann/R&D <old> 'a' \"b\"",
    "<b>bold name.odp",        "/tmp/a\tb/tab.odp",
    "/tmp/line\nfeed\r\n.odp", "&lt; &amp;lt; &#39; && <<table>>",
    "/tmp/%1 %2 100%",         QString::fromUtf8("/tmp/\u00e9t\u00e9 \u2022 \u20ac.odp"),
    "/tmp/esc\x1b[31m.odp",
};

// What a reader of the markup finds: the decoded text runs and the tags.
struct Read {
    QString text;
    QStringList tags;
};
Read ReadMarkup(const QString& markup) {
    Read read;
    int pos = 0;
    MarkupToken token;
    while (NextMarkupToken(markup, pos, token)) {
        if (token.isTag)
            read.tags << token.text;
        else
            read.text += DecodeEntities(token.text);
    }
    return read;
}

TEST(Markup, EscapedTextHoldsNoTagAndReadsBackAsWritten) {
    for (const QString& plain : kAwkward) {
        const Markup markup = Markup::FromPlain(plain);
        const Read read = ReadMarkup(markup.Text());
        EXPECT_TRUE(read.tags.isEmpty()) << plain.toStdString();
        EXPECT_EQ(read.text, plain) << plain.toStdString();
        // No raw line feed, tab or carriage return: the drawer would read them as tags.
        EXPECT_FALSE(markup.Text().contains('\n') || markup.Text().contains('\t') ||
                     markup.Text().contains('\r'))
            << markup.Text().toStdString();
        EXPECT_EQ(MarkupToPlainText(markup), plain) << plain.toStdString();
    }
}

TEST(Markup, ArgPutsThePathIntoTheLinkAndItsTextUnchanged) {
    for (const QString& plain : kAwkward) {
        const Markup markup = Markup("Saved in <a href='%1'>%1</a>.").Arg(plain);
        const Read read = ReadMarkup(markup.Text());
        ASSERT_EQ(read.tags.size(), 2) << markup.Text().toStdString();
        const MarkupTag open = SplitTag(read.tags[0]);
        EXPECT_EQ(open.name, "a");
        const MarkupAttributes attributes = ReadAttributes(open.attributeText);
        ASSERT_EQ(attributes.size(), 1u) << markup.Text().toStdString();
        EXPECT_EQ(attributes[0].first, "href");
        EXPECT_EQ(attributes[0].second, plain) << markup.Text().toStdString();
        EXPECT_EQ(SplitTag(read.tags[1]).name, "a");
        EXPECT_TRUE(SplitTag(read.tags[1]).closing);
        EXPECT_EQ(read.text, "Saved in " + plain + ".");
    }
}

TEST(Markup, LiteralsAndEscapesJoin) {
    const Markup joined = Markup::FromPlain("/a<b>.odp") + "already exist in the list.";
    EXPECT_EQ(joined.Text(), "/a&lt;b&gt;.odpalready exist in the list.");
    Markup built = "<b>";
    built += Markup::FromPlain("1 < 2") + "</b>";
    EXPECT_EQ(built.Text(), "<b>1 &lt; 2</b>");
    EXPECT_TRUE(Markup().IsEmpty());
}

TEST(Markup, PlainTextOfTheMessages) {
    struct Case {
        Markup markup;
        const char* plain;
    };
    const Case cases[] = {
        {"File(s) saving process has been completed.Saved file(s) location is:<br><a "
         "href='/tmp/a &amp; b'>/tmp/a &amp; b</a>",
         "File(s) saving process has been completed.Saved file(s) location is:\n/tmp/a & b"},
        {"<b>1 &lt; 2</b>", "1 < 2"},
        {"a<<b", "a<b"},
        {"one<br=2>two<t>three", "one\n\ntwo\tthree"},
        {"line\r\nfeed", "line\nfeed"},
        // Tags the drawer does not know draw nothing, so they print nothing either.
        {"<center><h2>Done</h2><hr></center>", "Done"},
        {"<BR>x<br/>y", "xy"},
        {"&copy; &nbsp;&quot;", "\u00a9  \""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkupToPlainText(c.markup), QString::fromUtf8(c.plain))
            << c.markup.Text().toStdString();
}

}  // namespace
