#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// While it lives, catches what the program hands the desktop to open
// (QDesktopServices::openUrl) for the given schemes, instead of opening it.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList& schemes = {"file", "http", "https"});
    ~OpenedUrls() override;

    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url);

private:
    QStringList m_schemes;
};
