// pelmark-usage-files: fills a template of a manual page or a shell
// completion script with what a program tells about its command line, so
// that the installed pages and scripts say what `--help` says.
//
//   pelmark-usage-files PROGRAM TEMPLATE OUTPUT [FIELD=VALUE...]
//
// Fields in the template are written @NAME@: those of the program's usage,
// and those given on the command line (VERSION, DATE, DOC_DIR). A field the
// tool does not know stops it.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "cli/cli_usage.h"
#include "usage/manual_page.h"
#include "usage/shell_completion.h"
#include "usage/template_fields.h"
#ifdef PELMARK_WINDOW_USAGE
#include "app/window_usage.h"
#endif

namespace {

// Matches the name exactly and returns null for any other. The window program is a candidate only
// when built with PELMARK_WINDOW_USAGE; otherwise its name is refused like an unknown one.
const usage::ProgramDoc* ProgramNamed(const std::string& name) {
    if (name == CliProgramDoc().name) return &CliProgramDoc();
#ifdef PELMARK_WINDOW_USAGE
    if (name == WindowProgramDoc().name) return &WindowProgramDoc();
#endif
    return nullptr;
}

// Puts the separator between items, never before the first, and the prefix before every item.
// {"a","b"} with " " and "." gives ".a .b", and an empty list gives "".
std::string Joined(const std::vector<std::string>& items, const std::string& separator,
                   const std::string& prefix = "") {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : separator) + prefix + item;
    return out;
}

// Only the fields the program's own description supplies; those given on the command line are
// merged in by main afterwards.
std::map<std::string, std::string> Fields(const usage::ProgramDoc& program) {
    using usage::ValueKind;
    // Each '-' becomes '_', so a name "x-y" gives FUNCTION "x_y".
    std::string function = program.name;
    for (char& c : function)
        if (c == '-') c = '_';
    std::string upper = program.name;
    // The cast to unsigned char keeps a byte above 127 from reaching toupper as a negative value,
    // which is undefined.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {
        {"NAME", program.name},
        {"NAME_UPPER", upper},
        {"FUNCTION", function},
        {"ROFF_NAME", usage::RoffText(program.name, usage::ProgramDoc{})},
        {"ROFF_ONE_LINE", usage::RoffText(program.oneLine, program)},
        {"ROFF_SYNOPSIS", usage::RoffSynopsis(program)},
        {"ROFF_DESCRIPTION", usage::RoffDescription(program)},
        {"ROFF_OPTIONS", usage::RoffOptions(program)},
        {"ROFF_EXIT_STATUS", usage::RoffExitStatus(program)},
        {"BASH_OPTIONS", usage::BashOptionWords(program)},
        {"BASH_FOLDER_OPTIONS", usage::BashCasePattern(program, ValueKind::Folder)},
        {"BASH_FILE_OPTIONS", usage::BashCasePattern(program, ValueKind::File)},
        {"BASH_NUMBER_OPTIONS", usage::BashCasePattern(program, ValueKind::Number)},
        {"BASH_ENDING_OPTIONS", usage::BashEndingPattern(program)},
        {"BASH_EXTENSIONS", Joined(program.fileExtensions, "|")},
        {"ZSH_SPECS", usage::ZshArgumentSpecs(program)},
        {"ZSH_EXTENSIONS", Joined(program.fileExtensions, "|")},
        {"FISH_OPTIONS", usage::FishOptionCommands(program)},
        {"FISH_SUFFIXES", Joined(program.fileExtensions, " ", ".")},
    };
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 means the command line was misused; 1 means a file could not be read or written, or
    // the template could not be filled.
    if (argc < 4) {
        std::cerr << "usage: pelmark-usage-files PROGRAM TEMPLATE OUTPUT [FIELD=VALUE...]\n";
        return 2;
    }
    const usage::ProgramDoc* program = ProgramNamed(argv[1]);
    if (!program) {
        std::cerr << "pelmark-usage-files: no program named " << argv[1] << '\n';
        return 2;
    }
    // The template is read in binary mode so its line endings pass through unchanged to OUTPUT,
    // which is also written in binary.
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::cerr << "pelmark-usage-files: cannot read " << argv[2] << '\n';
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::map<std::string, std::string> fields = Fields(*program);
    // Given fields are applied after the program's, so FIELD=VALUE overrides a program field of
    // the same name, and a repeated FIELD keeps its last value.
    for (int i = 4; i < argc; ++i) {
        const std::string given = argv[i];
        // Splits at the first '=', so the value may itself hold '=': "DATE=a=b" sets DATE to
        // "a=b".
        const size_t equals = given.find('=');
        if (equals == std::string::npos) {
            std::cerr << "pelmark-usage-files: not FIELD=VALUE: " << given << '\n';
            return 2;
        }
        fields[given.substr(0, equals)] = given.substr(equals + 1);
    }
    std::string filled;
    const std::string usage_template = text.str();
    std::string missing;
    // On failure, missing names a field the template uses that the map lacks. OUTPUT is opened
    // only after this check, so an existing OUTPUT is left untouched.
    if (!usage::FillTemplate(usage_template, fields, &filled, &missing)) {
        std::cerr << "pelmark-usage-files: " << argv[2] << ": no field @" << missing << "@\n";
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << filled;
    out.close();
    // Checked after close so that an error while flushing is caught as well as a failure to open.
    if (!out) {
        std::cerr << "pelmark-usage-files: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
