/*
 * Parses the terminal program's arguments into CliOptions. Each value is checked as it is read,
 * and the first usage error returns nothing with a message. A value may follow its option as the
 * next argument ("-j 4"), be attached to it ("-j4"), or come after "=" in the long form
 * ("--jobs=4"). After "--", and for "-" or anything not starting with '-', arguments are files.
 * CliUsage and ColourWanted serve the same program's startup.
 */
#include "cli/cli_options.h"

#include "cli/cli_usage.h"

namespace {

// The most files a run works on at once.
constexpr int kMostJobs = 256;
// The most bytes salvage may be let write per byte of a package.
constexpr qlonglong kMostBombRatio = 1000000;

// The N of -j N: a whole number from 1 up.
bool ParseJobs(const QString& flag, const QString& text, int* jobs, QString* error) {
    // toInt fails on text that is not a number or does not fit in an int. The message repeats the
    // flag as typed, so "-j 0" gives "-j needs a number of files from 1 to 256, not '0'".
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > kMostJobs) {
        *error = flag + " needs a number of files from 1 to " + QString::number(kMostJobs) +
                 ", not '" + text + "'";
        return false;
    }
    *jobs = n;
    return true;
}

// The N of --bomb-ratio N: a whole number from 1 up.
bool ParseBombRatio(const QString& text, int64_t* ratio, QString* error) {
    // Same checks as ParseJobs on a 64-bit number, with 1000000 as the upper bound.
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 1 || n > kMostBombRatio) {
        *error = "--bomb-ratio needs a number of bytes per byte from 1 to " +
                 QString::number(kMostBombRatio) + ", not '" + text + "'";
        return false;
    }
    *ratio = n;
    return true;
}

}  // namespace

std::optional<CliOptions> ParseCliOptions(const QStringList& args, QString* error) {
    CliOptions options;
    bool onlyFiles = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // onlyFiles is tested first, so after "--" even "-q" is taken as a file.
        if (onlyFiles || !arg.startsWith('-') || arg == "-") {
            options.files << arg;
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a folder";
                return std::nullopt;
            }
            options.destination = args[++i];
        } else if (arg.startsWith("--output=")) {
            options.destination = arg.mid(9);
        } else if (arg.startsWith("-o") && arg.size() > 2) {
            options.destination = arg.mid(2);
        } else if (arg == "-j" || arg == "--jobs") {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a number of files";
                return std::nullopt;
            }
            if (!ParseJobs(arg, args[++i], &options.jobs, error)) return std::nullopt;
        } else if (arg.startsWith("--jobs=")) {
            if (!ParseJobs("--jobs", arg.mid(7), &options.jobs, error)) return std::nullopt;
        } else if (arg.startsWith("-j") && arg.size() > 2) {
            if (!ParseJobs("-j", arg.mid(2), &options.jobs, error)) return std::nullopt;
        } else if (arg == "--report") {
            // An empty next argument is refused here, and an empty value is refused in the "="
            // form below.
            if (i + 1 >= args.size() || args[i + 1].isEmpty()) {
                *error = arg + " needs a file (- for the standard output)";
                return std::nullopt;
            }
            options.report = args[++i];
        } else if (arg.startsWith("--report=")) {
            options.report = arg.mid(9);
            if (options.report.isEmpty()) {
                *error = "--report needs a file (- for the standard output)";
                return std::nullopt;
            }
        } else if (arg == "--bomb-ratio") {
            if (i + 1 >= args.size()) {
                *error = "--bomb-ratio needs a number";
                return std::nullopt;
            }
            if (!ParseBombRatio(args[++i], &options.mostOutputPerByte, error)) return std::nullopt;
        } else if (arg.startsWith("--bomb-ratio=")) {
            if (!ParseBombRatio(arg.mid(13), &options.mostOutputPerByte, error)) return std::nullopt;
        } else if (arg == "--no-media") {
            options.extractMedia = false;
        } else if (arg == "--keep-work") {
            options.keepWork = true;
        } else if (arg == "--no-complete") {
            options.completePackages = false;
        } else if (arg == "-q" || arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "-h" || arg == "--help") {
            options.showHelp = true;
        } else if (arg == "-V" || arg == "--version") {
            options.showVersion = true;
        } else {
            *error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    // Help and version return before the file check, so "--help" alone succeeds. Every other
    // argument was still parsed first, so "--help -x" is an error.
    if (options.showHelp || options.showVersion) return options;
    if (options.files.isEmpty()) {
        *error = "no presentation given";
        return std::nullopt;
    }
    // An empty destination when an exact "-o" is among the arguments means "-o" was given an empty
    // value, as in -o "".
    if (options.destination.isEmpty() && args.contains("-o")) {
        *error = "-o needs a folder";
        return std::nullopt;
    }
    return options;
}

// Any non-empty NO_COLOR value turns colour off, and TERM is compared with "dumb" exactly.
bool ColourWanted(bool stdoutIsTerminal, const QByteArray& noColor, const QByteArray& term) {
    return stdoutIsTerminal && noColor.isEmpty() && term != "dumb";
}

QString CliUsage() {
    return QString::fromStdString(usage::TerminalHelp(CliProgramDoc()));
}
