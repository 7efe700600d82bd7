/*
 * Checks how ParseCliOptions turns an argument list into options or a usage error, and that the
 * help text from CliUsage and CliProgramDoc agrees with what the parser accepts. A parameterized
 * table covers files and flags, and separate case loops cover -j, --bomb-ratio and --report, each
 * marking refused cases with a sentinel value. A refused case must leave a message in the error
 * string, and for options that take a value the message must begin with the option's spelling.
 * ColourWanted is checked as a pure function of terminal, NO_COLOR and TERM.
 */
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include "cli/cli_usage.h"

namespace {

// One row of the table: the arguments, whether parsing succeeds, and the expected fields. When ok
// is false, the test returns before reading any field after it.
struct OptionCase {
    const char* name;
    QStringList args;
    bool ok;
    QString destination;
    bool media;
    bool keep;
    bool complete;
    QStringList files;
};

class CliOptionsTest : public ::testing::TestWithParam<OptionCase> {};

// ASSERT rather than EXPECT, so a row whose success differs from ok stops before the optional is
// dereferenced; the parser's error is printed to explain it.
TEST_P(CliOptionsTest, Parses) {
    const OptionCase& c = GetParam();
    QString error;
    const auto options = ParseCliOptions(c.args, &error);
    ASSERT_EQ(options.has_value(), c.ok) << error.toStdString();
    if (!c.ok) {
        EXPECT_FALSE(error.isEmpty());
        return;
    }
    EXPECT_EQ(options->destination, c.destination);
    EXPECT_EQ(options->extractMedia, c.media);
    EXPECT_EQ(options->keepWork, c.keep);
    EXPECT_EQ(options->completePackages, c.complete);
    EXPECT_EQ(options->files, c.files);
}

// The "one_file" row gives the defaults: no destination, media extracted, work not kept, packages
// completed. In "dash_dash_file", "--no-media" comes after "--", so it is taken as a file and
// media stays on. The closing lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Table, CliOptionsTest,
    ::testing::Values(
        OptionCase{"one_file", {"a.odp"}, true, "", true, false, true, {"a.odp"}},
        OptionCase{"all_flags",
                   {"-o", "out", "--no-media", "--keep-work", "--no-complete", "a.odp", "b.odp"},
                   true,
                   "out",
                   false,
                   true,
                   false,
                   {"a.odp", "b.odp"}},
        OptionCase{"joined_output", {"-oout", "a.odp"}, true, "out", true, false, true, {"a.odp"}},
        OptionCase{
            "long_output", {"--output=out", "a.odp"}, true, "out", true, false, true, {"a.odp"}},
        OptionCase{
            "dash_dash_file", {"--", "--no-media"}, true, "", true, false, true, {"--no-media"}},
        OptionCase{"no_files", {"-o", "out"}, false, "", true, false, true, {}},
        OptionCase{"missing_folder", {"a.odp", "-o"}, false, "", true, false, true, {}},
        OptionCase{"unknown_option", {"--frobnicate", "a.odp"}, false, "", true, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the "no_files" row, --help or --version on its own parses without any file.
TEST(CliOptions, HelpAndVersionNeedNoFile) {
    QString error;
    EXPECT_TRUE(ParseCliOptions({"--help"}, &error)->showHelp);
    EXPECT_TRUE(ParseCliOptions({"--version"}, &error)->showVersion);
    EXPECT_TRUE(CliUsage().contains("pelmark-cli [-o DIR] [-j N] [--no-media] [--keep-work]"));
}

// -j N in each spelling; 0 (one per core) when it is not given; a count that
// is no whole number from 1 up is a usage error.
TEST(CliOptions, Jobs) {
    // A jobs value of -1 marks a refused case; 0 is the default when -j is absent, so 0 cannot
    // serve as the sentinel.
    const struct {
        QStringList args;
        int jobs;  // -1: refused
    } cases[] = {
        {{"a.odp"}, 0},
        {{"-j", "3", "a.odp"}, 3},
        {{"-j2", "a.odp"}, 2},
        {{"--jobs", "1", "a.odp"}, 1},
        {{"--jobs=4", "a.odp"}, 4},
        {{"-j", "0", "a.odp"}, -1},
        {{"-j", "-2", "a.odp"}, -1},
        {{"-j", "many", "a.odp"}, -1},
        {{"-j1.5", "a.odp"}, -1},
        {{"-j", "100000", "a.odp"}, -1},
        {{"a.odp", "-j"}, -1},
    };
    for (const auto& c : cases) {
        QString error;
        const auto options = ParseCliOptions(c.args, &error);
        ASSERT_EQ(options.has_value(), c.jobs >= 0) << c.args.join(' ').toStdString();
        if (options) {
            EXPECT_EQ(options->jobs, c.jobs) << c.args.join(' ').toStdString();
            EXPECT_EQ(options->files, QStringList{"a.odp"});
        } else {
            // The expected prefix follows the spelling used. For {"-j", "0", "a.odp"} no element
            // equals "--jobs", so the error must start with "-j".
            EXPECT_TRUE(error.startsWith(c.args.contains("--jobs") ? "--jobs" : "-j"))
                << error.toStdString();
        }
    }
}

// --bomb-ratio N in both spellings; 1000 when it is not given; anything but
// a whole number from 1 to a million is a usage error that names the option.
TEST(CliOptions, BombRatio) {
    // A ratio of -1 marks a refused case. The bounds 1 and 1000000 are accepted, while 0 and
    // 1000001 just outside them are refused.
    const struct {
        QStringList args;
        int64_t ratio;  // -1: refused
    } cases[] = {
        {{"a.odp"}, 1000},
        {{"--bomb-ratio", "20", "a.odp"}, 20},
        {{"--bomb-ratio=1", "a.odp"}, 1},
        {{"--bomb-ratio", "1000000", "a.odp"}, 1000000},
        {{"--bomb-ratio", "0", "a.odp"}, -1},
        {{"--bomb-ratio=-5", "a.odp"}, -1},
        {{"--bomb-ratio", "1000001", "a.odp"}, -1},
        {{"--bomb-ratio", "lots", "a.odp"}, -1},
        {{"a.odp", "--bomb-ratio"}, -1},
    };
    for (const auto& c : cases) {
        QString error;
        const auto options = ParseCliOptions(c.args, &error);
        ASSERT_EQ(options.has_value(), c.ratio >= 0) << c.args.join(' ').toStdString();
        if (options)
            EXPECT_EQ(options->mostOutputPerByte, c.ratio) << c.args.join(' ').toStdString();
        else
            EXPECT_TRUE(error.startsWith("--bomb-ratio")) << error.toStdString();
    }
}

// --report FILE in both spellings, "-" for stdout (not taken for a file to
// repair); a missing or empty name is a usage error.
TEST(CliOptions, Report) {
    // nullptr marks a refused case. The empty string is the default when --report is absent, so it
    // cannot mark refusal.
    const struct {
        QStringList args;
        const char* report;  // nullptr: refused
    } cases[] = {
        {{"a.odp"}, ""},
        {{"--report", "r.jsonl", "a.odp"}, "r.jsonl"},
        {{"--report=r.jsonl", "a.odp"}, "r.jsonl"},
        {{"--report", "-", "a.odp"}, "-"},
        {{"a.odp", "--report"}, nullptr},
        {{"--report=", "a.odp"}, nullptr},
        {{"--report", "", "a.odp"}, nullptr},
    };
    for (const auto& c : cases) {
        QString error;
        const auto options = ParseCliOptions(c.args, &error);
        ASSERT_EQ(options.has_value(), c.report != nullptr) << c.args.join(' ').toStdString();
        if (options) {
            EXPECT_EQ(options->report, c.report);
            // "-" is consumed as the report value, so the file list still holds only a.odp.
            EXPECT_EQ(options->files, QStringList{"a.odp"});
        } else {
            EXPECT_TRUE(error.startsWith("--report")) << error.toStdString();
        }
    }
}

TEST(CliOptions, QuietAndColour) {
    QString error;
    EXPECT_TRUE(ParseCliOptions({"-q", "a.odp"}, &error)->quiet);
    EXPECT_TRUE(ParseCliOptions({"--quiet", "a.odp"}, &error)->quiet);
    EXPECT_FALSE(ParseCliOptions({"a.odp"}, &error)->quiet);
    // The rows show that no terminal means no colour, a non-empty NO_COLOR or a TERM of dumb turns
    // colour off, and an empty TERM still allows it.
    struct {
        bool terminal;
        const char* noColor;
        const char* term;
        bool colour;
    } cases[] = {{true, "", "xterm", true},
                 {false, "", "xterm", false},
                 {true, "1", "xterm", false},
                 {true, "", "dumb", false},
                 {true, "", "", true}};
    for (const auto& c : cases)
        EXPECT_EQ(ColourWanted(c.terminal, c.noColor, c.term), c.colour)
            << c.terminal << " NO_COLOR=" << c.noColor << " TERM=" << c.term;
}

}  // namespace

// Every spelling the help (and so the manual page and the completion) lists
// is one the parser takes, with a value where the help gives one.
TEST(CliUsage, EveryOptionItListsIsAccepted) {
    // Each spelling the documentation lists must parse when given a value of its kind followed by
    // a file.
    for (const usage::OptionDoc& option : CliProgramDoc().options) {
        for (const std::string& spelling : usage::Spellings(option)) {
            QStringList args{QString::fromStdString(spelling)};
            if (!option.value.empty())
                args << (option.kind == usage::ValueKind::Number ? "2" : "x");
            args << "a.odp";
            QString error;
            EXPECT_TRUE(ParseCliOptions(args, &error).has_value())
                << spelling << ": " << error.toStdString();
        }
    }
}

// Each line must appear verbatim, including its two-space indent and column padding.
TEST(CliUsage, NamesEveryExitStatus) {
    const QString usage = CliUsage();
    for (const char* line : {"  0    every file was repaired and saved whole\n",
                             "  3    every file was saved, but something of some was lost",
                             "  1    a file was not repaired or not saved\n",
                             "  2    a usage error or an unusable destination\n",
                             "  130  after Ctrl+C, 143 after SIGTERM, 129 after SIGHUP\n"})
        EXPECT_TRUE(usage.contains(QLatin1String(line))) << line;
}
