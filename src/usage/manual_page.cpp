/*
 * Turns the plain text of a ProgramDoc into roff for the man macros. RoffText escapes one piece of
 * text and italicises the program's option values. The section builders wrap such pieces in .PP
 * and .TP requests and bold or italic font changes. Text that is itself a value, or the operands,
 * goes through RoffText with an empty ProgramDoc, so nothing inside an italic run is italicised
 * again.
 */
#include "usage/manual_page.h"

#include <cctype>
#include <set>

namespace usage {

namespace {

bool IsWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The value names (DIR, N) that RoffText sets in italics; options without a value add nothing, and
// duplicates collapse.
std::set<std::string> ValueNames(const ProgramDoc& program) {
    std::set<std::string> names;
    for (const OptionDoc& option : program.options)
        if (!option.value.empty()) names.insert(option.value);
    return names;
}

// Each font change ends with \fR, back to roman, so a bold or italic run never leaks into the text
// after it.
std::string Bold(const std::string& roff) {
    return "\\fB" + roff + "\\fR";
}

std::string Italic(const std::string& roff) {
    return "\\fI" + roff + "\\fR";
}

// An option as it stands in a synopsis or a tag: bold spelling, italic value.
std::string RoffOption(const std::string& spelling, const std::string& value,
                       const ProgramDoc& program) {
    std::string out = Bold(RoffText(spelling, program));
    if (!value.empty()) out += " " + Italic(RoffText(value, ProgramDoc{}));
    return out;
}

std::string Paragraphs(const std::vector<std::string>& paragraphs, const ProgramDoc& program) {
    std::string out;
    for (const std::string& paragraph : paragraphs)
        out += ".PP\n" + RoffText(paragraph, program) + "\n";
    return out;
}

}  // namespace

std::string RoffText(const std::string& text, const ProgramDoc& program) {
    const std::set<std::string> values = ValueNames(program);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A word starts at a word character whose predecessor is not one, and the whole run is
        // taken at once, so a value name inside a longer word (DIRS) is not matched; "-o DIR" with
        // DIR a value becomes \-o \fIDIR\fR.
        if (IsWordCharacter(c) && (i == 0 || !IsWordCharacter(text[i - 1]))) {
            size_t end = i;
            while (end < text.size() && IsWordCharacter(text[end])) ++end;
            const std::string word = text.substr(i, end - i);
            out += values.count(word) ? Italic(word) : word;
            i = end;
            continue;
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c == '\n') {
            // A line break would end the roff text line, so it becomes a blank and the text stays
            // one input line.
            out += ' ';
        } else {
            out += c;
        }
        ++i;
    }
    // A line that starts with a dot or a quote would be read as a request.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

std::string RoffSynopsis(const ProgramDoc& program) {
    std::string out = Bold(RoffText(program.name, program)) + "\n";
    for (const OptionDoc& option : program.options) {
        if (!option.inSynopsis) continue;
        // The synopsis prefers the short spelling, like the usage line of TerminalHelp.
        const std::string spelling =
            option.shortName ? std::string("-") + option.shortName : "--" + option.longName;
        out += "[" + RoffOption(spelling, option.value, program) + "]\n";
    }
    out += Italic(RoffText(program.operands, ProgramDoc{})) + "\n";
    std::string ending;
    for (const OptionDoc& option : program.options) {
        if (!option.endsRun) continue;
        if (!ending.empty()) ending += " | ";
        ending += RoffOption("--" + option.longName, option.value, program);
    }
    // The ending forms go on a second synopsis line after .br, again led by the program name; with
    // none, the synopsis has one form.
    if (!ending.empty())
        out += ".br\n" + Bold(RoffText(program.name, program)) + "\n" + ending + "\n";
    return out;
}

std::string RoffDescription(const ProgramDoc& program) {
    return Paragraphs(program.description, program) + Paragraphs(program.afterOptions, program);
}

std::string RoffOptions(const ProgramDoc& program) {
    std::string out;
    for (const OptionDoc& option : program.options) {
        out += ".TP\n";
        const std::vector<std::string> spellings = Spellings(option);
        for (size_t i = 0; i < spellings.size(); ++i) {
            if (i > 0) out += ", ";
            // The value follows the last spelling only: -o, --output DIR.
            out += RoffOption(spellings[i], i + 1 == spellings.size() ? option.value : "", program);
        }
        out += "\n" + RoffText(option.help, program) + "\n";
    }
    return out;
}

std::string RoffExitStatus(const ProgramDoc& program) {
    std::string out;
    for (const ExitStatusDoc& status : program.exitStatuses)
        out += ".TP\n" + Bold(RoffText(status.code, program)) + "\n" +
               RoffText(status.meaning, program) + "\n";
    return out + Paragraphs(program.afterExitStatus, program);
}

}  // namespace usage
