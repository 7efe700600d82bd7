#include "recovery/printable_text.h"

#include <gtest/gtest.h>

#include "recovery/member_path.h"

namespace {

struct PrintableCase {
    const char16_t* text;
    const char16_t* shown;  // PrintableLogLine
    const char16_t* made;   // WithoutControlCharacters
};

// What the terminal and the window show, and what a name on disk becomes.
TEST(PrintableText, ControlCharactersAreEscapedOrReplaced) {
    const PrintableCase cases[] = {
        {u"plain name.png\r\n", u"plain name.png\r\n", u"plain name.png__"},
        {u"\x1b[31mred\x07.png\r\n", u"\\x1b[31mred\\x07.png\r\n", u"_[31mred_.png__"},
        {u"a\nb\r\n\r\n", u"a\\x0ab\r\n\r\n", u"a_b____"},
        {u"del\x7f c1\x9b", u"del\\x7f c1\\x9b", u"del_ c1\x9b"},
        {u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac", u"caf\u00e9 \u20ac"},
    };
    for (const PrintableCase& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(PrintableLogLine(text), QString::fromUtf16(c.shown)) << text.toStdString();
        EXPECT_EQ(WithoutControlCharacters(text), QString::fromUtf16(c.made)) << text.toStdString();
    }
}

// Both ways of turning a member name into a path below the working folder
// agree, and neither keeps a control character.
TEST(PrintableText, MemberPathsHoldNoControlCharacter) {
    const QString name = QString::fromUtf16(u"Pictures/\x1b]0;x\x07/a\tb.png");
    EXPECT_EQ(MemberFilePath(name), QString("Pictures/_]0;x_/a_b.png"));
    EXPECT_EQ(SplitMemberName(name).levels.join('/'), MemberFilePath(name));
}

}  // namespace
