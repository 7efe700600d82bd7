// How name bytes become the name the entry table keeps: which "\" bytes
// separate folder levels and which are parts of characters, and what a
// Unicode path field decides, with and without the completion switch.
#include "recovery/stored_name.h"

#include <gtest/gtest.h>

#include "recovery/member_name_text.h"
#include "support/package_builder.h"

namespace {

const QChar kInCharacter(kBackslashInCharacter);

struct NameCase {
    const char* label;
    QByteArray bytes;
    uint16_t flags;
    QByteArray unicode;  // the field's UTF-8 name, empty for none
    bool complete;
    QString stored;
};

std::vector<NameCase> NameCases() {
    const QString soft = QString::fromLatin1("\x83") + kInCharacter + QString::fromLatin1("\x83t");
    return {
        {"AsciiBackslashSeparates", "Pictures\\a.png", 0, {}, false, "Pictures\\a.png"},
        {"SlashBecomesBackslash", "Pictures/a.png", 0, {}, false, "Pictures\\a.png"},
        {"ShiftJisSecondByteIsNoSeparator", "d/\x83\x5C\x83t", 0, {}, false, "d\\" + soft},
        {"TheUtf8FlagSaysThereIsNoDoubleByteCharacter",
         "\x83\x5C\x83t",
         0x0800,
         {},
         false,
         QString::fromLatin1("\x83\\\x83t")},
        // 0x80 is no Shift-JIS byte: the name is in another code page.
        {"NotShiftJisThroughout", "\x83\x5C\x80", 0, {}, false, QString::fromLatin1("\x83\\\x80")},
        {"HalfWidthKatakanaBeforeASeparator",
         "\xB1\\x",
         0,
         {},
         false,
         QString::fromLatin1("\xB1\\x")},
        // The field has as many levels as the bytes: the "\" separates,
        // though the name would read as Shift-JIS.
        {"TheFieldSaysItIsASeparator", "\x83\\x", 0, "\xE3\x82\xBD/x", false,
         QString::fromLatin1("\x83\\x")},
        {"TheFieldSaysItIsPartOfACharacter", "\x83\\\x83t", 0, "\xE3\x82\xBD\xE3\x83\x95", false,
         soft},
        {"WithTheSwitchTheFieldNamesTheMember", "caf\xE9/x", 0, "caf\xC3\xA9/x", true,
         QString::fromLatin1("caf\xC3\xA9\\x")},
    };
}

class StoredNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(StoredNames, KeepEveryByteAndSplitOnlyAtSeparators) {
    const NameCase& c = GetParam();
    NameEvidence evidence{c.flags, std::nullopt};
    if (!c.unicode.isEmpty()) evidence.unicode = c.unicode;
    const QString stored = StoredNameOfBytes(c.bytes, evidence, c.complete);
    EXPECT_EQ(stored, c.stored);
    // The package written back holds the bytes the name was read from.
    QByteArray bytes;
    ASSERT_TRUE(NameBytesOfStored(stored, &bytes));
    QByteArray expected = c.complete && !c.unicode.isEmpty() ? c.unicode : c.bytes;
    expected.replace('\\', '/');
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (stored[i] == kInCharacter) expected[i] = '\\';
    EXPECT_EQ(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Names, StoredNames, ::testing::ValuesIn(NameCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StoredNames, APartOfACharacterIsShownAsTheByteItIs) {
    const QString stored = QString::fromLatin1("\x83") + kInCharacter + ".txt";
    EXPECT_EQ(DecodedMemberName(stored), QString::fromLatin1("\x83\\.txt"));
}

TEST(UnicodePathField, CountsOnlyForTheBytesItWasWrittenFor) {
    const QByteArray field = PackageBuilder::UnicodePathField("caf\xE9", "caf\xC3\xA9");
    const auto* extra = reinterpret_cast<const unsigned char*>(field.constData());
    EXPECT_EQ(UnicodePathOf(extra, size_t(field.size()), "caf\xE9"),
              std::optional<QByteArray>("caf\xC3\xA9"));
    // The header's name changed after the field was written.
    EXPECT_EQ(UnicodePathOf(extra, size_t(field.size()), "cafe"), std::nullopt);
    // A field cut short.
    EXPECT_EQ(UnicodePathOf(extra, size_t(field.size() - 6), "caf\xE9"), std::nullopt);
    // Another version of the field.
    QByteArray other = field;
    other[4] = 2;
    EXPECT_EQ(UnicodePathOf(reinterpret_cast<const unsigned char*>(other.constData()),
                            size_t(other.size()), "caf\xE9"),
              std::nullopt);
}

}  // namespace
