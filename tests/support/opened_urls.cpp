/*
 * Registers itself for each scheme so that desktop opens call its Open slot by name, which records
 * the URL; the destructor unregisters each scheme.
 */
#include "support/opened_urls.h"

#include <QDesktopServices>

OpenedUrls::OpenedUrls(const QStringList& schemes) : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
}

OpenedUrls::~OpenedUrls() {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
}

void OpenedUrls::Open(const QUrl& url) {
    urls.push_back(url);
}
