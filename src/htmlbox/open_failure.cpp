/*
 * Builds and delivers the message shown when the desktop could not open an address. LocalPathOf
 * sorts an address into a local path or a web or mail address, and OpenFailureText picks the
 * reason from that sort and from whether the path exists. ReportOpenFailure hands the raw address
 * to the reporter set through SetOpenFailureReporter, or else prints the plain-text form of the
 * message to stderr.
 */
#include "htmlbox/open_failure.h"

#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace {

// The local file or folder an address names, or an empty text for a web or
// mail address. A one-letter "scheme" is a drive letter.
QString LocalPathOf(const QString& address) {
    // Strict parsing: an address Qt rejects, or one with no scheme, falls through and is taken as
    // a path as written.
    const QUrl url(address, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url.isLocalFile() ? url.toLocalFile() : QString();
    return address;
}

// A function-local static, so the reporter exists on first use whatever the order of static
// initialisation.
std::function<void(const QString&)>& Reporter() {
    static std::function<void(const QString&)> reporter;
    return reporter;
}

}  // namespace

Markup OpenFailureText(const QString& address) {
    const QString local = LocalPathOf(address);
    Markup why;
    // An existing local path means the opener refused it; a path that does not exist gets the
    // not-found reason instead.
    if (!local.isEmpty() && !QFileInfo::exists(local))
        why = "The specified path was not found.";
    else if (!local.isEmpty())
        why =
            "No program on this desktop is set to open it (the desktop's opener, xdg-open, "
            "refused it or is not installed).";
    else if (address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        why = "No mail program on this desktop is set to open mail addresses.";
    else
        why = "No web browser on this desktop is set to open web addresses.";
    const QString shown = local.isEmpty() ? address : local;
    return Markup("Unable to open %1:<br><br>").Arg(shown) + why;
}

void ReportOpenFailure(const QString& address) {
    // The reporter gets the raw address, not the built text, so it can call OpenFailureText itself
    // or show something else.
    if (Reporter()) {
        Reporter()(address);
        return;
    }
    std::fprintf(stderr, "pelmark: %s\n",
                 MarkupToPlainText(OpenFailureText(address)).toLocal8Bit().constData());
}

void SetOpenFailureReporter(std::function<void(const QString&)> reporter) {
    Reporter() = std::move(reporter);
}
