/*
 * Gives the JobView base its default error and saved-package handling, and BasicJobView its rows
 * and canned answers.
 */
#include "recovery/basic_job_view.h"

#include "platform/errors.h"

// Shows the errno value's text as information; the path is not used.
void JobView::ShowFileError(const QString&, int error) {
    ShowMessage(Markup::FromPlain(platform::ErrorText(error)), kMsgInfo);
}

void JobView::PackageSaved(int, const QString&) {}

BasicJobView::BasicJobView(const QStringList& packages, const QString& destination,
                           bool extractMedia)
    : m_destination(destination), m_extractMedia(extractMedia) {
    for (const QString& path : packages) m_rows.push_back({path, 0});
}

int BasicJobView::ShowMessage(const Markup&, int style, bool) {
    return style == kMsgQuestion ? kAnswerNo : kAnswerOk;
}

void BasicJobView::PackageSaved(int row, const QString& packagePath) {
    m_saved.push_back({row, packagePath});
}
