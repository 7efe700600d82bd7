#pragma once

#include <string>
#include <vector>

// What a program tells about its command line, written once: `--help` prints
// it, the manual page and the shell completion are made from it at build
// time, so none of them can say something the others do not.
namespace usage {

// What an option's value names, so a shell knows what to offer for it.
enum class ValueKind { None, Folder, File, Number };

struct OptionDoc {
    char shortName = 0;    // 'o' for -o; 0 when the option has no short spelling
    std::string longName;  // "output" for --output (without the dashes)
    std::string value;     // "DIR"; empty when the option takes no value
    ValueKind kind = ValueKind::None;
    bool inSynopsis = true;  // shown in the usage line ([-o DIR])
    bool endsRun = false;    // --help, --version: nothing else on the line matters
    std::string summary;     // a few words for a shell's completion menu
    std::string help;        // the whole explanation; the renderings wrap it
};

struct ExitStatusDoc {
    std::string code;     // "0", or "130" (several codes may share a line)
    std::string meaning;  // wrapped by the renderings
};

struct ProgramDoc {
    std::string name;                      // "pelmark-cli"
    std::string operands;                  // "FILE.odp..." after the options
    std::string oneLine;                   // what the program does, for NAME
    std::vector<std::string> description;  // paragraphs before the options
    std::vector<OptionDoc> options;
    std::vector<std::string> afterOptions;  // paragraphs after the options
    std::vector<ExitStatusDoc> exitStatuses;
    std::vector<std::string> afterExitStatus;  // paragraphs after the exit statuses
    // The file names a shell offers first for the operands ("odp", "pptx").
    std::vector<std::string> fileExtensions;
};

// The names of the packages Pelmark repairs, as a shell offers them for
// the operands: presentations, the other OpenDocument kinds, the Office ones.
std::vector<std::string> PackageExtensions();

// How an option reads in a usage line: "-o DIR", "--no-media".
std::string SynopsisSpelling(const OptionDoc& option);

// Every spelling of an option: "-o", "--output".
std::vector<std::string> Spellings(const OptionDoc& option);

// `text` broken into lines of at most `width` columns (a longer word stands
// alone), every line after the first indented by `indent` blanks. No final
// line break.
std::string Wrap(const std::string& text, int width, int indent = 0, int firstColumn = 0);

// The whole `--help` text, lines of at most 79 columns.
std::string TerminalHelp(const ProgramDoc& program);

}  // namespace usage
