/*
 * Builds, once, the description of the terminal program's command line, which CliUsage turns into
 * help text through usage::TerminalHelp. It holds the naming rules for saved packages and media
 * folders, every option with a short and a long text, the exit statuses, and the notes on output
 * and interruption. ParseCliOptions does not read this table; it matches option names by hand, so
 * an option added here must also be added there.
 */
#include "cli/cli_usage.h"

using usage::ValueKind;

const usage::ProgramDoc& CliProgramDoc() {
    // A function-local static: the lambda runs on the first call only, and every caller shares the
    // result.
    static const usage::ProgramDoc doc = [] {
        usage::ProgramDoc d;
        d.name = "pelmark-cli";
        d.operands = "FILE.odp...";
        d.oneLine = "repair damaged OpenDocument presentations from a terminal";
        d.description = {
            "Repairs damaged OpenDocument presentations. Every member that can be found in "
            "each FILE is recovered, and each repaired presentation is saved as "
            "DIR/TORVEX_<name>.odp. The damaged files are only read, never changed, and never "
            "written over. A package of another kind (an OpenDocument text or spreadsheet, a "
            "PowerPoint, Word or Excel file) is repaired as what it is and saved under its own "
            "extension, TORVEX_<name>.pptx for example.",
            "A package of the same name from an earlier run in DIR is replaced. Files of the "
            "same name from different folders in one run are saved side by side: "
            "TORVEX_<name>.odp, TORVEX_<name> (2).odp, ... (media: <name>.odp "
            "(2)_MediaContent).",
        };
        // Each entry gives a short letter (0 for none), a long name, a value name, a value kind,
        // two flags, a short text and a long text. In this table the second flag is true only for
        // help and version.
        d.options = {
            {'o', "output", "DIR", ValueKind::Folder, true, false,
             "folder for the repaired presentations",
             "save the repaired presentations in DIR (default: the current folder)"},
            {'j', "jobs", "N", ValueKind::Number, true, false, "files repaired at once",
             "repair and save N files at once (default: one per core); the log is the same as "
             "with -j 1, file by file in the order given"},
            {0, "no-media", "", ValueKind::None, true, false, "do not copy the pictures",
             "do not copy the pictures into DIR/<name>_MediaContent"},
            {0, "keep-work", "", ValueKind::None, true, false, "keep the working folder",
             "keep the working folder with the recovered members and print where it is"},
            {0, "no-complete", "", ValueKind::None, true, false,
             "save only what was recovered, as found",
             "do not salvage damaged members, rebuild a lost manifest or stand in for lost "
             "pictures, and write the package's members in folder order"},
            {0, "bomb-ratio", "N", ValueKind::Number, false, false,
             "bytes salvage may write per byte of a file",
             "refuse as a zip bomb a file whose salvage would write more than N times its size "
             "(a file under 64 KiB counts as 64 KiB; default: 1000)"},
            {'q', "quiet", "", ValueKind::None, true, false, "print only errors and the summary",
             "print only errors and the summary"},
            {0, "report", "FILE", ValueKind::File, true, false,
             "write a JSON Lines report (- for stdout)",
             "write one JSON object per FILE.odp to FILE (JSON Lines, in the order given): "
             "input, package, media_folder, outcome, slides_kept, lost, exit_status. With - it "
             "goes to stdout, and the log and the summary to stderr"},
            {'h', "help", "", ValueKind::None, false, true, "show the help", "show this help"},
            {'V', "version", "", ValueKind::None, false, true, "show the version",
             "show the version"},
        };
        d.afterOptions = {
            "The log goes to stdout, coloured on a terminal unless NO_COLOR is set or TERM is "
            "dumb; errors and the closing message go to stderr. After the log, one line per "
            "file tells what came of it: what came back of its slides and what was lost "
            "(\"slides kept: 41; pictures: 1 stood in, 1 damaged; members left out: 1\", "
            "\"slides lost\" when a one-slide document stands in), or \"not repaired\", or "
            "\"not saved: REASON\".",
        };
        // Pairs of code and text, listed in this order rather than by number. The "130" entry also
        // names 143 and 129 in its text.
        d.exitStatuses = {
            {"0", "every file was repaired and saved whole"},
            {"3",
             "every file was saved, but something of some was lost: slides, pictures (stood "
             "in, kept damaged, not copied), or members (lost, cut back to what could be read, "
             "or left out)"},
            {"1", "a file was not repaired or not saved"},
            {"2", "a usage error or an unusable destination"},
            {"130", "after Ctrl+C, 143 after SIGTERM, 129 after SIGHUP"},
        };
        // A paragraph printed after the exit statuses; it describes what Ctrl+C and a second
        // Ctrl+C do to a run.
        d.afterExitStatus = {
            "Ctrl+C stops after the current file (with -j, the current files), as the Stop "
            "button does: no new file is started, the files repaired before it are saved, a "
            "file whose scan or extraction was cut short is not. A second Ctrl+C abandons the "
            "run at once, leaving no temporary file behind.",
        };
        // Uses the same package extension list as the window program's description.
        d.fileExtensions = usage::PackageExtensions();
        return d;
    }();
    return doc;
}
