/*
 * Checks the roff text that the usage manual page functions produce for a small invented program.
 * It covers escaping of plain text, italic option values, the synopsis, the options list, and the
 * description and exit status paragraphs. Each expected string is the whole output, so any change
 * in spacing or request order fails.
 */
#include "usage/manual_page.h"

#include <gtest/gtest.h>

namespace {

using usage::ProgramDoc;
using usage::ValueKind;

// Help and version have their last two flags set the other way round, and the synopsis puts them
// on a second line of their own. The second description paragraph starts with a dot to exercise
// escaping.
ProgramDoc SmallProgram() {
    ProgramDoc doc;
    doc.name = "my-tool";
    doc.operands = "FILE...";
    doc.description = {"Reads FILE.", ".dotted start"};
    doc.options = {
        {'o', "output", "DIR", ValueKind::Folder, true, false, "where", "save in DIR, not in DIRT"},
        {0, "dry-run", "", ValueKind::None, true, false, "", "change nothing"},
        {'h', "help", "", ValueKind::None, false, true, "", "show this help"},
        {'V', "version", "", ValueKind::None, false, true, "", "show the version"},
    };
    doc.exitStatuses = {{"0", "fine"}};
    doc.afterExitStatus = {"Ctrl+C stops."};
    return doc;
}

TEST(RoffText, EscapesWhatRoffWouldReadAsMarkup) {
    // An empty ProgramDoc has no option values, so only escaping applies to these cases.
    const ProgramDoc none;
    // A leading dot or apostrophe gets \& because roff would read it as a request at line start.
    // Dashes become \- and a backslash becomes \e. A newline becomes one blank, and double quotes
    // pass unchanged.
    const struct {
        const char* plain;
        const char* roff;
    } cases[] = {
        {"-j 2 or --jobs=2", "\\-j 2 or \\-\\-jobs=2"},
        {"a\\b", "a\\eb"},
        {".odp files", "\\&.odp files"},
        {"'quoted' start", "\\&'quoted' start"},
        {"two\nlines", "two lines"},
        {"plain text, \"quoted\"", "plain text, \"quoted\""},
    };
    for (const auto& c : cases) EXPECT_EQ(usage::RoffText(c.plain, none), c.roff) << c.plain;
}

TEST(RoffText, SetsTheOptionValuesInItalicsAsWholeWordsOnly) {
    // DIR is set in italics as a whole word, even when a slash follows, but not inside DIRT.
    EXPECT_EQ(usage::RoffText("save in DIR, not in DIRT or in DIR/x", SmallProgram()),
              "save in \\fIDIR\\fR, not in DIRT or in \\fIDIR\\fR/x");
}

TEST(RoffSynopsis, ListsTheOptionsThenTheOperandsThenTheFormsThatEndTheRun) {
    EXPECT_EQ(usage::RoffSynopsis(SmallProgram()),
              "\\fBmy\\-tool\\fR\n"
              "[\\fB\\-o\\fR \\fIDIR\\fR]\n"
              "[\\fB\\-\\-dry\\-run\\fR]\n"
              "\\fIFILE...\\fR\n"
              ".br\n"
              "\\fBmy\\-tool\\fR\n"
              "\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n");
}

TEST(RoffOptions, OneTaggedParagraphPerOptionWithTheValueAfterTheLastSpelling) {
    // When an option has both spellings, the value follows only the long one.
    EXPECT_EQ(usage::RoffOptions(SmallProgram()),
              ".TP\n\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fIDIR\\fR\n"
              "save in \\fIDIR\\fR, not in DIRT\n"
              ".TP\n\\fB\\-\\-dry\\-run\\fR\nchange nothing\n"
              ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nshow this help\n"
              ".TP\n\\fB\\-V\\fR, \\fB\\-\\-version\\fR\nshow the version\n");
}

TEST(RoffDescriptionAndExitStatus, ParagraphsNeverStartWithARequest) {
    // The dotted paragraph gets \& so that roff does not read it as a request. Exit statuses are
    // tagged paragraphs, and the text after them is a plain one.
    EXPECT_EQ(usage::RoffDescription(SmallProgram()), ".PP\nReads FILE.\n.PP\n\\&.dotted start\n");
    EXPECT_EQ(usage::RoffExitStatus(SmallProgram()), ".TP\n\\fB0\\fR\nfine\n.PP\nCtrl+C stops.\n");
}

}  // namespace
