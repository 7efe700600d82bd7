/*
 * Checks the bash, zsh and fish completion text that usage builds from a small invented program.
 * Its options cover each value kind: a folder, a file, a number, a plain flag and a help option
 * that ends the run. Expected strings are whole outputs, so they also pin down each shell's
 * quoting.
 */
#include "usage/shell_completion.h"

#include <gtest/gtest.h>

namespace {

using usage::ProgramDoc;
using usage::ValueKind;

// The descriptions hold brackets, a colon and an apostrophe, which the zsh and fish outputs quote
// differently.
ProgramDoc SmallProgram() {
    ProgramDoc doc;
    doc.name = "my-tool";
    doc.options = {
        {'o', "output", "DIR", ValueKind::Folder, true, false, "where it goes", ""},
        {0, "report", "FILE", ValueKind::File, true, false, "the [JSON] report: one line", ""},
        {'j', "jobs", "N", ValueKind::Number, true, false, "files at once", ""},
        {0, "quiet", "", ValueKind::None, true, false, "say little, don't chat", ""},
        {'h', "help", "", ValueKind::None, false, true, "show the help", ""},
    };
    return doc;
}

TEST(BashCompletion, WordsAndCasePatternsFollowTheValueKinds) {
    const ProgramDoc doc = SmallProgram();
    // The option words list the short spelling before the long one, in option order. Case patterns
    // join the spellings of every option of one kind with |.
    EXPECT_EQ(usage::BashOptionWords(doc), "-o --output --report -j --jobs --quiet -h --help");
    EXPECT_EQ(usage::BashCasePattern(doc, ValueKind::Folder), "-o|--output");
    EXPECT_EQ(usage::BashCasePattern(doc, ValueKind::File), "--report");
    EXPECT_EQ(usage::BashCasePattern(doc, ValueKind::Number), "-j|--jobs");
    EXPECT_EQ(usage::BashEndingPattern(doc), "-h|--help");
    // No option of a kind: a pattern no argument can match, never an empty label.
    ProgramDoc bare;
    bare.options = {{0, "quiet", "", ValueKind::None, true, false, "", ""}};
    EXPECT_EQ(usage::BashCasePattern(bare, ValueKind::Folder), "--@never@");
}

TEST(ZshCompletion, OneSpecificationPerSpellingWithItsValueAction) {
    // Each spelling gets its own specification, with + after the short one and = after the long
    // one, so the value may be attached. The help option excludes everything else with (- *).
    // Brackets and colons are escaped with a backslash, and the apostrophe closes and reopens the
    // single quotes.
    EXPECT_EQ(usage::ZshArgumentSpecs(SmallProgram()),
              "    '(-o --output)-o+[where it goes]:DIR:_files -/' \\\n"
              "    '(-o --output)--output=[where it goes]:DIR:_files -/' \\\n"
              "    '(--report)--report=[the \\[JSON\\] report\\: one line]:FILE:_files' \\\n"
              "    '(-j --jobs)-j+[files at once]:N:' \\\n"
              "    '(-j --jobs)--jobs=[files at once]:N:' \\\n"
              "    '(--quiet)--quiet[say little, don'\\''t chat]' \\\n"
              "    '(- *)-h[show the help]' \\\n"
              "    '(- *)--help[show the help]' \\\n");
}

TEST(FishCompletion, OneCommandPerOption) {
    // Folders complete through __fish_complete_directories with -x, files with -r -F, and numbers
    // with -x and no candidates. Only the apostrophe needs escaping; brackets and colons pass as
    // they are.
    EXPECT_EQ(usage::FishOptionCommands(SmallProgram()),
              "complete -c my-tool -s o -l output -x -a '(__fish_complete_directories "
              "(commandline -ct))' -d 'where it goes'\n"
              "complete -c my-tool -l report -r -F -d 'the [JSON] report: one line'\n"
              "complete -c my-tool -s j -l jobs -x -d 'files at once'\n"
              "complete -c my-tool -l quiet -d 'say little, don'\\''t chat'\n"
              "complete -c my-tool -s h -l help -d 'show the help'\n");
}

}  // namespace
