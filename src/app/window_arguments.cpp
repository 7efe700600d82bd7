/*
 * Turns the window program's command line into actions. HandleInformationOptions works on the raw
 * argv before anything else runs: it prints the help or version text and returns 0 so the run can
 * end, or returns -1 so it goes on. ParseWindowArguments then takes the argument list and sorts
 * each argument into existing files, missing paths or one error for an unknown option.
 */
#include "app/window_arguments.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

#include "app/window_usage.h"
#include "platform/files.h"

QString WindowUsageText() {
    return QString::fromStdString(usage::TerminalHelp(WindowProgramDoc()));
}

QString WindowVersionText() {
    return QStringLiteral("pelmark 1.0\n");
}

// Scans left to right and stops at "--", so a "--help" after it counts as an operand. The first
// help or version flag met wins. Unknown options are passed over here and left to
// ParseWindowArguments.
int HandleInformationOptions(int argc, char** argv, std::FILE* out) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(WindowUsageText().toLocal8Bit().constData(), out);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::fputs(WindowVersionText().toLocal8Bit().constData(), out);
            return 0;
        }
    }
    return -1;
}

WindowArguments ParseWindowArguments(const QStringList& args) {
    WindowArguments parsed;
    bool options = true;
    for (const QString& arg : args) {
        if (options && arg == QLatin1String("--")) {
            options = false;
            continue;
        }
        // A lone "-" counts as a path, not an option. The first unknown option ends parsing, and
        // the files gathered before it stay in the result.
        if (options && arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) {
            parsed.error = QStringLiteral("unknown option %1").arg(arg);
            return parsed;
        }
        // A file manager may pass a file:// address for %F on some desktops.
        QString path = arg;
        if (path.startsWith(QLatin1String("file://"))) path = QUrl(path).toLocalFile();
        const QString absolute = QFileInfo(path).absoluteFilePath();
        // Missing paths are kept as typed, not made absolute, so "a.odp" is reported as "a.odp".
        if (!platform::FileExists(absolute)) {
            parsed.missing << arg;
            continue;
        }
        parsed.files << absolute;
    }
    return parsed;
}
