/*
 * Renders the option list of a ProgramDoc as the fragments three shells' completion scripts need:
 * blank-separated words and case patterns for bash, quoted _arguments specs for zsh, and complete
 * commands for fish. Every spelling comes from Spellings, so short and long forms appear together,
 * and each text placed inside single quotes goes through SingleQuoted.
 */
#include "usage/shell_completion.h"

namespace usage {

namespace {

// A pattern no argument matches: a case label must not be empty.
const char* const kNoOption = "--@never@";

// `wanted` is a plain function pointer, so the selecting lambdas below capture nothing and get the
// kind as an argument. The spellings of the selected options are joined with |, e.g.
// -o|--output|-j|--jobs, and an empty result becomes kNoOption.
std::string CasePattern(const ProgramDoc& program, bool (*wanted)(const OptionDoc&, ValueKind),
                        ValueKind kind) {
    std::string pattern;
    for (const OptionDoc& option : program.options) {
        if (!wanted(option, kind)) continue;
        for (const std::string& spelling : Spellings(option)) {
            if (!pattern.empty()) pattern += '|';
            pattern += spelling;
        }
    }
    return pattern.empty() ? kNoOption : pattern;
}

// Inside a single-quoted shell word: a quote closes, is escaped, reopens.
std::string SingleQuoted(const std::string& text) {
    std::string out = "'";
    // It's becomes 'It'\''s': each quote ends the quoted word, adds an escaped quote and opens a
    // new quoted word.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A description inside zsh's [...]: brackets and colons are special there.
std::string ZshDescription(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// What zsh offers for a value of `kind`: "message:action".
std::string ZshValueAction(const OptionDoc& option) {
    switch (option.kind) {
        case ValueKind::Folder:
            return ":" + option.value + ":_files -/";
        case ValueKind::File:
            return ":" + option.value + ":_files";
        case ValueKind::Number:
            // A number has a message but an empty action, so zsh shows the value name and offers
            // no candidates.
            return ":" + option.value + ":";
        // Kind None adds nothing after the description.
        case ValueKind::None:
            break;
    }
    return "";
}

}  // namespace

std::string BashOptionWords(const ProgramDoc& program) {
    std::string words;
    for (const OptionDoc& option : program.options)
        for (const std::string& spelling : Spellings(option)) {
            if (!words.empty()) words += ' ';
            words += spelling;
        }
    return words;
}

std::string BashCasePattern(const ProgramDoc& program, ValueKind kind) {
    return CasePattern(
        program,
        [](const OptionDoc& option, ValueKind k) {
            return !option.value.empty() && option.kind == k;
        },
        kind);
}

std::string BashEndingPattern(const ProgramDoc& program) {
    return CasePattern(
        program, [](const OptionDoc& option, ValueKind) { return option.endsRun; },
        ValueKind::None);
}

std::string ZshArgumentSpecs(const ProgramDoc& program) {
    std::string out;
    for (const OptionDoc& option : program.options) {
        const std::vector<std::string> spellings = Spellings(option);
        // An option given once; --help and --version leave nothing to complete after them.
        std::string exclusion = "(";
        if (option.endsRun) {
            // In an _arguments exclusion list, - stands for every option and * for the remaining
            // arguments.
            exclusion += "- *";
        } else {
            // Otherwise the option excludes its own spellings, so neither -o nor --output is
            // offered once one of them is on the line.
            for (size_t i = 0; i < spellings.size(); ++i)
                exclusion += (i ? " " : "") + spellings[i];
        }
        exclusion += ")";
        const std::string description = "[" + ZshDescription(option.summary) + "]";
        const std::string action = ZshValueAction(option);
        for (const std::string& spelling : spellings) {
            // -o DIR or -oDIR; --output DIR or --output=DIR.
            std::string form = spelling;
            // The size test tells a short spelling (-o) from a long one (--output).
            if (!option.value.empty()) form += spelling.size() == 2 ? "+" : "=";
            // Each spec is one quoted shell word, e.g. '(-o --output)-o+[Output folder]:DIR:_files
            // -/', and ends in a backslash-newline so all specs continue one command.
            out += "    " + SingleQuoted(exclusion + form + description + action) + " \\\n";
        }
    }
    return out;
}

std::string FishOptionCommands(const ProgramDoc& program) {
    std::string out;
    for (const OptionDoc& option : program.options) {
        std::string line = "complete -c " + program.name;
        if (option.shortName) line += std::string(" -s ") + option.shortName;
        line += " -l " + option.longName;
        switch (option.kind) {
            case ValueKind::Folder:
                // -x wants a value and offers no files of its own; the directories come from the
                // command given with -a.
                line += " -x -a '(__fish_complete_directories (commandline -ct))'";
                break;
            case ValueKind::File:
                // -r requires a value, and -F still offers files for it.
                line += " -r -F";
                break;
            case ValueKind::Number:
                line += " -x";
                break;
            case ValueKind::None:
                break;
        }
        line += " -d " + SingleQuoted(option.summary);
        out += line + "\n";
    }
    return out;
}

}  // namespace usage
