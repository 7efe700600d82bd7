/*
 * Builds the description of the window program's command line: its name, operands, text, the two
 * information options, exit statuses and file extensions. It is built once and kept.
 */
#include "app/window_usage.h"

using usage::ValueKind;

const usage::ProgramDoc& WindowProgramDoc() {
    // A function-local static, so the lambda runs on the first call only, and its initialization
    // is thread-safe. Every call returns a reference to the same object.
    static const usage::ProgramDoc doc = [] {
        usage::ProgramDoc d;
        d.name = "pelmark";
        d.operands = "[FILE...]";
        d.oneLine = "repair damaged OpenDocument presentations in a window";
        d.description = {
            "Repair damaged OpenDocument presentations (.odp) in a window.",
            "With FILEs the window starts with them in its list instead of opening the file "
            "dialog. When Pelmark is already running, the FILEs are handed to the running "
            "window.",
        };
        d.options = {
            {'h', "help", "", ValueKind::None, false, true, "show the help",
             "show this help and exit"},
            {'v', "version", "", ValueKind::None, false, true, "show the version",
             "show the version and exit"},
        };
        d.afterOptions = {
            "pelmark-cli repairs packages from a terminal without a window.",
        };
        d.exitStatuses = {
            {"0", "the window was closed, or the FILEs were handed to the running window"},
            {"2", "an unknown option"},
            {"3",
             "Pelmark already runs for this user, and there were no FILEs to hand to it or "
             "it could not take them"},
        };
        // Uses the same package extension list as the terminal program's description.
        d.fileExtensions = usage::PackageExtensions();
        return d;
    }();
    return doc;
}
