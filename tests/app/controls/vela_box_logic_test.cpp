// The message box's record, buttons, captions and remembered answers, before
// any window exists.

#include "htmlbox/vela_box_logic.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// A default-built record has no owner, string module or caption, style 0x30, button alignment 2
// and zero timers. All four areas have no separator, effect -1 and an invalid begin colour.
TEST(VelaRecord, FreshRecordHasTheDefaults) {
    const VelaMessageBoxParams p;
    EXPECT_EQ(p.owner, nullptr);
    EXPECT_FALSE(p.stringModule);
    EXPECT_TRUE(p.caption.text.isEmpty());
    EXPECT_EQ(p.caption.id, 0u);
    EXPECT_TRUE(p.memoryPrefix.isEmpty());
    EXPECT_EQ(p.memoryNumber, 0);
    EXPECT_EQ(p.reportMessage, 0u);
    EXPECT_EQ(p.headerHeight, 0u);
    EXPECT_EQ(p.buttonAlignment, 2u);
    EXPECT_EQ(p.style, 0x30u);
    EXPECT_EQ(p.timeout, 0);
    EXPECT_EQ(p.disableTime, 0);
    EXPECT_EQ(p.countdownInTitle, 0);
    EXPECT_EQ(p.helpContext, 0u);
    EXPECT_EQ(p.iconResourceId, 0);
    EXPECT_TRUE(p.captionMap.empty());
    for (const VelaMessageBoxArea* a : {&p.mainArea, &p.headerArea, &p.buttonArea, &p.footerArea}) {
        EXPECT_EQ(a->separatorStyle, 0u);
        EXPECT_EQ(a->separatorAlign, 0u);
        EXPECT_EQ(a->effect, -1);
        EXPECT_FALSE(a->begin.isValid());  // the button face
    }
}

TEST(VelaButtons, EverySetWithItsIdsAndEscapeRule) {
    // Each row gives a style, the ids PlanButtons must return in order, and whether Escape may
    // close the box. The Yes sets 3 and 4 gain 19 after 6 and 20 after 7 from the two extra bits.
    // Style 15 has no set buttons, so only Help (9) remains, and like set 10 it keeps Escape. 0x24
    // shows that only the low four bits pick the set.
    const struct {
        unsigned style;
        std::vector<int> ids;
        bool escape;
    } cases[] = {
        {0, {1}, true},
        {1, {1, 2}, true},
        {2, {3, 4, 5}, false},
        {3, {6, 7, 2}, true},
        {4, {6, 7}, false},
        {5, {4, 2}, true},
        {6, {2, 10, 11}, true},
        {7, {11, 3}, false},
        {8, {14, 15, 2}, true},
        {9, {5, 16, 2}, true},
        // No button that closes the box: Escape stays allowed, or it could never close.
        {10, {}, true},
        {15 | MB_HELP, {9}, true},
        {3 | VMB_ADD_YES_ALL | VMB_ADD_NO_ALL, {6, 19, 7, 20, 2}, true},
        {4 | VMB_ADD_NO_ALL, {6, 7, 20}, false},
        {0 | VMB_ADD_YES_ALL, {1}, true},  // only the Yes sets take the extras
        {0x24, {6, 7}, false},
        {0x40 | MB_HELP, {1, 9}, true},
    };
    for (const auto& c : cases) {
        VelaMessageBoxParams p;
        p.style = c.style;
        // No custom lines are passed, and false as the third argument leaves out the More button
        // (31) that true adds in the next case.
        const VelaButtonPlan plan = PlanButtons(p, {}, false);
        EXPECT_EQ(plan.ids, c.ids) << std::hex << c.style;
        EXPECT_EQ(plan.escapeAllowed, c.escape) << std::hex << c.style;
    }
}

// The extras follow the set in a fixed order: Help 9 from MB_HELP, Report 21 only with both a
// report message and an owner, then More 31. Custom captions replace the set with ids from 23 up,
// keep Help and Report, and turn Escape off, although set 1 allowed it.
TEST(VelaButtons, HelpReportAndMoreComeAfterTheSetOrTheCustomButtons) {
    QWidget owner;
    VelaMessageBoxParams p;
    p.style = 1 | MB_HELP;
    p.reportMessage = 1234;
    EXPECT_EQ(PlanButtons(p, {}, true).ids,
              (std::vector<int>{1, 2, 9, 31}));  // no owner: no Report
    p.owner = &owner;
    EXPECT_EQ(PlanButtons(p, {}, true).ids, (std::vector<int>{1, 2, 9, 21, 31}));

    const VelaButtonPlan custom = PlanButtons(p, {"Keep", "Replace"}, false);
    EXPECT_EQ(custom.ids, (std::vector<int>{23, 24, 9, 21}));
    EXPECT_FALSE(custom.escapeAllowed);
}

// Bits 8 to 11 give the default's index, and an index past the last button falls back to 0. 0x104
// picks index 1 of Yes and No, while 0x204 asks for index 2 of those two and gets 0. 0x203 has
// three buttons, so 2 stands. 0xF02 asks for 15 of three buttons and 0x100 for 1 of one, so both
// give 0.
TEST(VelaButtons, DefaultIndexFromBitsEightToElevenAndZeroBeyondTheButtons) {
    const struct {
        unsigned style;
        int index;
    } cases[] = {{0x004, 0}, {0x104, 1}, {0x204, 0}, {0x203, 2}, {0xF02, 0}, {0x100, 0}};
    for (const auto& c : cases) {
        VelaMessageBoxParams p;
        p.style = c.style;
        EXPECT_EQ(PlanButtons(p, {}, false).defaultIndex, c.index) << std::hex << c.style;
    }
}

// Lines split at \r\n or \n, and empty lines are dropped before counting. Only the first four
// remain, so E is lost; an empty string gives no lines.
TEST(VelaButtons, CustomLinesAtMostFourAndNoEmptyOnes) {
    EXPECT_EQ(CustomButtonLines("A\r\nB\nC\nD\nE"), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(CustomButtonLines("\n\nOnly\n\n"), QStringList{"Only"});
    EXPECT_TRUE(CustomButtonLines("").isEmpty());
}

// A caption comes first from captionMap, then by id from the string module, then from the built-in
// list. An id with no built-in text gives the empty string, or the fallback passed as the third
// argument.
TEST(VelaTexts, CaptionsFromTheMapTheStringTableOrBuiltIn) {
    VelaMessageBoxParams p;
    EXPECT_EQ(GetButtonCaption(p, IDOK), "OK");
    EXPECT_EQ(GetButtonCaption(p, IDTRYAGAIN), "Try again");
    EXPECT_EQ(GetButtonCaption(p, IDMORE), "More >>");
    EXPECT_EQ(GetButtonCaption(p, IDLESS), "<< More");
    EXPECT_EQ(GetButtonCaption(p, kVelaCheckTextId), "Do not show again");
    EXPECT_EQ(GetButtonCaption(p, kVelaCountdownTitleId), "%s (%d seconds remaining)");
    EXPECT_EQ(GetButtonCaption(p, 99), "");
    EXPECT_EQ(GetButtonCaption(p, 99, "Spare"), "Spare");

    p.stringModule = [](unsigned id) -> std::optional<QString> {
        if (id == 9007) return QString("Ja");
        // LoadTextOrResource cuts this 300-character entry to 260. A VelaText that holds text
        // comes back as it is, without asking the module.
        if (id == 500) return QString(300, 'x');
        return std::nullopt;
    };
    EXPECT_EQ(GetButtonCaption(p, IDYES), "Ja");
    EXPECT_EQ(GetButtonCaption(p, IDNO), "No");  // the id does not load: built-in
    EXPECT_EQ(LoadTextOrResource(VelaText::Id(500), p).size(), 260);
    EXPECT_EQ(LoadTextOrResource(VelaText::Id(501), p), "");
    EXPECT_EQ(LoadTextOrResource(VelaText("as it is"), p), "as it is");

    // A map entry can be literal text or a string id, and the id goes through the module: 9007
    // turns No's caption into Ja.
    p.captionMap[IDYES] = VelaText("Sure");
    p.captionMap[IDNO] = VelaText::Id(9007);
    EXPECT_EQ(GetButtonCaption(p, IDYES), "Sure");
    EXPECT_EQ(GetButtonCaption(p, IDNO), "Ja");

    // VMB_NO_STRING_TABLE stops every module load, including ids from the map. So the built-in No
    // returns, and id 500 loads as empty.
    p.style |= VMB_NO_STRING_TABLE;
    EXPECT_EQ(GetButtonCaption(p, IDNO), "No");  // the map's id no longer loads: built-in
    p.captionMap.clear();
    EXPECT_EQ(GetButtonCaption(p, IDYES), "Yes");
    EXPECT_EQ(LoadTextOrResource(VelaText::Id(500), p), "");
}

// Rounded, not cut: a caption 14 pixels high makes a button 25 high (24.77),
// 19 of it visible.
TEST(VelaButtons, CaptionExtentIsScaledWithRounding) {
    // The cases fit width × 80 / 45 and height × 23 / 13, rounded to nearest. For example 28 × 80
    // / 45 is 49.78, which rounds to 50 where cutting would give 49.
    struct Case {
        QSize caption, button;
    };
    const Case cases[] = {
        {{45, 13}, {80, 23}},  // exact
        {{28, 14}, {50, 25}},  // 49.78, 24.77: cut would give 49 × 24
        {{43, 9}, {76, 16}},   // 76.44, 15.92
        {{18, 10}, {32, 18}},  // 32.0, 17.69
        {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledButtonExtent(c.caption), c.button)
            << c.caption.width() << "x" << c.caption.height();
    // Halves go away from zero, as the platform's MulDiv does.
    EXPECT_EQ(MulDiv(1, 1, 2), 1);
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    // 5 × 3 / -2 is -7.5, which goes away from zero to -8. A zero divisor returns 0 instead of
    // failing.
    EXPECT_EQ(MulDiv(5, 3, -2), -8);
    EXPECT_EQ(MulDiv(7, 9, 0), 0);
}

// FormatCaption fills %s with the caption and %d with the number, in whichever order they appear.
// Text without them is left as it is.
TEST(VelaTexts, CountdownTitleFormat) {
    EXPECT_EQ(FormatCaption("%s (%d seconds remaining)", "Pelmark", 5),
              "Pelmark (5 seconds remaining)");
    EXPECT_EQ(FormatCaption("%d s: %s", "Pelmark", 2), "2 s: Pelmark");
    EXPECT_EQ(FormatCaption("no places", "x", 1), "no places");
}

// QSettings::setPath sends the per-user INI files into the temporary directory, so real settings
// stay untouched. The value name joins prefix and number, Msg and 5 into Msg5, and a value never
// stored reads as 0.
TEST(VelaMemory, StoredUnderTheProgramAndPrefixAndForgottenWhenRemoved) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    VelaMessageBoxParams p;
    p.style = VMB_SHOW_CHECK;
    p.memoryPrefix = "Msg";
    p.memoryNumber = 5;
    EXPECT_EQ(RememberedValueName(p), "Msg5");
    EXPECT_EQ(ReadRememberedAnswer(p), 0);
    ASSERT_TRUE(WriteRememberedAnswer(p, 0x02000001));
    EXPECT_EQ(ReadRememberedAnswer(p), 0x02000001);

    // Another number, another company, or no check box: nothing remembered.
    VelaMessageBoxParams other = p;
    other.memoryNumber = 6;
    EXPECT_EQ(ReadRememberedAnswer(other), 0);
    other = p;
    // A different memoryCompany reads and writes a separate store: writing 7 there leaves the
    // first record's value as it was.
    other.memoryCompany = "Acme";
    EXPECT_EQ(ReadRememberedAnswer(other), 0);
    ASSERT_TRUE(WriteRememberedAnswer(other, 7));
    EXPECT_EQ(ReadRememberedAnswer(other), 7);
    EXPECT_EQ(ReadRememberedAnswer(p), 0x02000001);
    other = p;
    // Without VMB_SHOW_CHECK nothing is read. Without a prefix nothing is read either, and the
    // write reports failure.
    other.style = 0;
    EXPECT_EQ(ReadRememberedAnswer(other), 0);
    other = p;
    other.memoryPrefix.clear();
    EXPECT_EQ(ReadRememberedAnswer(other), 0);
    EXPECT_FALSE(WriteRememberedAnswer(other, 1));

    // ForgetRememberedAnswer removes the value, after which a read falls back to 0.
    ForgetRememberedAnswer(p);
    EXPECT_EQ(ReadRememberedAnswer(p), 0);
}

}  // namespace
