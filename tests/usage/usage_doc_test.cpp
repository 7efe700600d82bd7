/*
 * Checks the shared usage text code: line wrapping, the terminal help of a small invented program,
 * the real programs' help, and template filling. It also checks that the HTML help page's terminal
 * section keeps up with the terminal program's options and exit statuses. The real programs come
 * from CliProgramDoc and, when PELMARK_WINDOW_USAGE is defined, WindowProgramDoc.
 * PELMARK_HELP_PAGE must name a readable file when the tests run.
 */
#include "usage/usage_doc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cli/cli_usage.h"
#include "usage/template_fields.h"
#ifdef PELMARK_WINDOW_USAGE
#include "app/window_usage.h"
#endif

namespace {

using usage::OptionDoc;
using usage::ProgramDoc;
using usage::ValueKind;

// getline drops each newline, so a trailing newline adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The words of `text`, one blank between each.
std::string Squeezed(const std::string& text) {
    // Reading with >> skips all whitespace, so line breaks and indents from wrapping vanish: "a\n
    // b" gives "a b".
    std::istringstream in(text);
    std::string out;
    for (std::string word; in >> word;) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::vector<const ProgramDoc*> Programs() {
    std::vector<const ProgramDoc*> programs{&CliProgramDoc()};
#ifdef PELMARK_WINDOW_USAGE
    programs.push_back(&WindowProgramDoc());
#endif
    return programs;
}

// The long option's label is wider than the help column, so its help moves to a line of its own.
// Code 130 is wider than 0, which sets the status column's width.
ProgramDoc SmallProgram() {
    ProgramDoc doc;
    doc.name = "tool";
    doc.operands = "FILE...";
    doc.description = {"Does things."};
    doc.options = {
        {'o', "output", "DIR", ValueKind::Folder, true, false, "where", "put it in DIR"},
        {0, "very-long-option-name", "VALUE", ValueKind::File, true, false, "long",
         "an option whose label is wider than the column"},
        {'h', "help", "", ValueKind::None, false, true, "help", "show this help"},
    };
    doc.exitStatuses = {{"0", "fine"}, {"130", "after Ctrl+C"}};
    return doc;
}

TEST(Wrap, BreaksAtTheWidthAndIndentsTheLinesAfterTheFirst) {
    // Width 7 fits "aaa bbb"; "  ccc ddd" would need 9 columns, so ddd gets its own line. With 4
    // columns already used, "aaa bbb" would reach 11, so it breaks after aaa.
    EXPECT_EQ(usage::Wrap("aaa bbb ccc ddd", 7, 2), "aaa bbb\n  ccc\n  ddd");
    // Text already on the line counts against the first line only.
    EXPECT_EQ(usage::Wrap("aaa bbb", 7, 0, 4), "aaa\nbbb");
    // A word wider than the line stands alone, uncut.
    EXPECT_EQ(usage::Wrap("a abcdefghij b", 5), "a\nabcdefghij\nb");
    // Runs of blanks and line breaks in the source are one blank.
    EXPECT_EQ(usage::Wrap("a  \n b", 80), "a b");
    // A character of several bytes is one column.
    EXPECT_EQ(usage::Wrap("\xC3\xA9\xC3\xA9\xC3\xA9 x", 5), "\xC3\xA9\xC3\xA9\xC3\xA9 x");
}

TEST(TerminalHelp, SetsOutEveryPartOfASmallProgram) {
    // "  -o, --output DIR" is 18 characters and two blanks follow it, so help starts at indent 20.
    // The wider label keeps that indent on its next line. A long-only option is indented 6 so that
    // long names line up.
    EXPECT_EQ(usage::TerminalHelp(SmallProgram()),
              "Usage: tool [-o DIR] [--very-long-option-name VALUE] FILE...\n"
              "\n"
              "Does things.\n"
              "\n"
              "  -o, --output DIR  put it in DIR\n"
              "      --very-long-option-name VALUE\n"
              "                    an option whose label is wider than the column\n"
              "  -h, --help        show this help\n"
              "\n"
              "Exit status:\n"
              "  0    fine\n"
              "  130  after Ctrl+C\n");
}

// The real programs' help: no line past 79 columns, and every option with
// its whole explanation, whatever the wrapping did to it.
TEST(TerminalHelp, TheProgramsHelpHoldsEveryOptionWithinTheWidth) {
    for (const ProgramDoc* program : Programs()) {
        const std::string help = usage::TerminalHelp(*program);
        for (const std::string& line : Lines(help))
            EXPECT_LE(line.size(), 79u) << program->name << ": " << line;
        const std::string squeezed = Squeezed(help);
        for (const OptionDoc& option : program->options) {
            // Builds the label as the help prints it, e.g. "-o, --output DIR", and requires the
            // whole help text right after it. Squeezing both sides makes the match independent of
            // where wrapping broke the lines.
            std::string label = "--" + option.longName;
            if (option.shortName) label = std::string("-") + option.shortName + ", " + label;
            if (!option.value.empty()) label += " " + option.value;
            EXPECT_NE(squeezed.find(label + " " + Squeezed(option.help)), std::string::npos)
                << program->name << ": " << label;
        }
    }
}

TEST(FillTemplate, FillsEveryFieldAndRefusesAnUnknownOne) {
    std::string filled, missing;
    // An @ that does not open a known name closed by @ stays as it is, so mail@host, @(odp) and
    // the lone @ pass through. In @Y_2@@X@ each field has its own pair of @, giving "21".
    ASSERT_TRUE(usage::FillTemplate("a @X@ b @Y_2@@X@ mail@host @(odp) @",
                                    {{"X", "1"}, {"Y_2", "2"}}, &filled, &missing));
    EXPECT_EQ(filled, "a 1 b 21 mail@host @(odp) @");
    // An unknown field makes the call return false and puts its name in missing.
    EXPECT_FALSE(usage::FillTemplate("@X@ @NOPE@", {{"X", "1"}}, &filled, &missing));
    EXPECT_EQ(missing, "NOPE");
}

// The help page's section on the terminal program names every option and
// every exit status the program has, so the page cannot fall behind it.
TEST(HelpPage, NamesEveryOptionAndExitStatusOfTheTerminalProgram) {
    std::ifstream in(PELMARK_HELP_PAGE);
    ASSERT_TRUE(in) << PELMARK_HELP_PAGE;
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t begin = page.find("<section id=\"cli\">");
    ASSERT_NE(begin, std::string::npos);
    // The section runs from its opening tag to the first </section> after it. If none follows,
    // find gives npos, and substr takes the rest of the page.
    const std::string section = page.substr(begin, page.find("</section>", begin) - begin);
    for (const OptionDoc& option : CliProgramDoc().options) {
        // A long option only has to open a <code> element, so a value may follow inside it. A
        // short option must fill one, e.g. <code>-o</code>.
        EXPECT_NE(section.find("<code>--" + option.longName), std::string::npos) << option.longName;
        if (option.shortName) {
            EXPECT_NE(section.find(std::string("<code>-") + option.shortName + "</code>"),
                      std::string::npos)
                << option.shortName;
        }
    }
    // Each exit status must stand as a whole code element, e.g. <code>0</code>.
    for (const usage::ExitStatusDoc& status : CliProgramDoc().exitStatuses)
        EXPECT_NE(section.find("<code>" + status.code + "</code>"), std::string::npos)
            << status.code;
}

}  // namespace
