/*
 * Lays out the --help text from a ProgramDoc: a wrapped usage line, the description, an aligned
 * option table, the exit statuses and the trailing paragraphs. All wrapping runs through
 * WrapItems, which places whole items and counts columns by UTF-8 characters, so Wrap and the
 * usage line break the same way.
 */
#include "usage/usage_doc.h"

#include <algorithm>
#include <sstream>

namespace usage {

namespace {

constexpr int kTerminalWidth = 79;
// The explanations start at most this far in; a longer option label puts
// its explanation on the next line.
constexpr int kMostOptionColumn = 24;
constexpr int kExitCodeColumn = 7;

// Columns a UTF-8 string takes: one per character.
int Columns(const std::string& text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted: "é" is two bytes
    // and one column.
    int columns = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++columns;
    return columns;
}

// Splits on any whitespace, so runs of blanks and line breaks in a paragraph collapse to one blank
// once it is wrapped.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// `items` joined by blanks into lines of at most `width` columns.
std::string WrapItems(const std::vector<std::string>& items, int width, int indent,
                      int firstColumn) {
    std::string out;
    int column = firstColumn;
    bool lineEmpty = true;
    for (const std::string& item : items) {
        const int size = Columns(item);
        // An item moves to a new line only when the line already holds one, so a first item wider
        // than `width` stands alone rather than being split.
        if (!lineEmpty && column + 1 + size > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += item;
        column += size;
        lineEmpty = false;
    }
    return out;
}

// "  -o, --output DIR", or without a short name "      --output DIR": the four blanks keep the
// long spellings under one another.
std::string OptionLabel(const OptionDoc& option) {
    std::string label = "  ";
    label += option.shortName ? std::string("-") + option.shortName + ", " : "    ";
    label += "--" + option.longName;
    if (!option.value.empty()) label += " " + option.value;
    return label;
}

void AppendParagraphs(const std::vector<std::string>& paragraphs, std::string* out) {
    for (const std::string& paragraph : paragraphs)
        *out += "\n" + Wrap(paragraph, kTerminalWidth) + "\n";
}

}  // namespace

std::vector<std::string> PackageExtensions() {
    return {"odp", "otp", "odt", "ott", "odm", "ods",  "ots",  "odg",
            "otg", "odc", "odf", "odi", "odb", "pptx", "docx", "xlsx"};
}

std::string SynopsisSpelling(const OptionDoc& option) {
    std::string spelling =
        option.shortName ? std::string("-") + option.shortName : "--" + option.longName;
    if (!option.value.empty()) spelling += " " + option.value;
    return spelling;
}

std::vector<std::string> Spellings(const OptionDoc& option) {
    std::vector<std::string> spellings;
    if (option.shortName) spellings.push_back(std::string("-") + option.shortName);
    spellings.push_back("--" + option.longName);
    return spellings;
}

std::string Wrap(const std::string& text, int width, int indent, int firstColumn) {
    return WrapItems(Words(text), width, indent, firstColumn);
}

std::string TerminalHelp(const ProgramDoc& program) {
    const std::string lead = "Usage: " + program.name + " ";
    std::vector<std::string> synopsis;
    for (const OptionDoc& option : program.options)
        if (option.inSynopsis) synopsis.push_back("[" + SynopsisSpelling(option) + "]");
    synopsis.push_back(program.operands);
    // The usage line starts after "Usage: name ", and its continuation lines are indented to that
    // same column.
    std::string out = lead + WrapItems(synopsis, kTerminalWidth, Columns(lead), Columns(lead));
    out += "\n";
    AppendParagraphs(program.description, &out);

    if (!program.options.empty()) {
        // The column the explanations start at suits the labels that fit
        // before it; a longer label has its explanation on the next line.
        int column = 0;
        for (const OptionDoc& option : program.options) {
            // "  -o, --output DIR" is 18 columns, so it wants 20; a 23-column label wants 25,
            // exceeds 24 and does not widen the column.
            const int wanted = Columns(OptionLabel(option)) + 2;
            if (wanted <= kMostOptionColumn) column = std::max(column, wanted);
        }
        // When every label is too long, the column is kMostOptionColumn and each explanation
        // starts on the line after its label.
        if (column == 0) column = kMostOptionColumn;
        out += "\n";
        for (const OptionDoc& option : program.options) {
            const std::string label = OptionLabel(option);
            out += label;
            if (Columns(label) + 2 > column) {
                out += "\n";
                out.append(column, ' ');
            } else {
                out.append(column - Columns(label), ' ');
            }
            out += Wrap(option.help, kTerminalWidth, column, column) + "\n";
        }
    }
    AppendParagraphs(program.afterOptions, &out);

    if (!program.exitStatuses.empty()) {
        out += "\nExit status:\n";
        for (const ExitStatusDoc& status : program.exitStatuses) {
            std::string code = "  " + status.code;
            // "  130" is 5 columns and gets 2 blanks to reach 7; a code of 4 or more characters
            // gets one blank, and its first line then starts further right than its wrapped lines.
            code.append(std::max(1, kExitCodeColumn - Columns(code)), ' ');
            out +=
                code + Wrap(status.meaning, kTerminalWidth, kExitCodeColumn, Columns(code)) + "\n";
        }
    }
    AppendParagraphs(program.afterExitStatus, &out);
    return out;
}

}  // namespace usage
