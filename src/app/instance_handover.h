#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// A second start with files hands them to the window already running, over a
// local socket of the user's own (in the private folder of the lock, reachable
// by that user only). Another user's window is never reached: their start is
// refused as before. Empty when no private folder can be had: nothing is then
// handed over, and a second start is refused.
QString HandoverSocketPath();

// The running window's end: listens once it holds the single-instance lock,
// so any socket left by a killed run is stale and replaced.
class InstanceHandoverServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceHandoverServer(QObject* parent = nullptr);
    ~InstanceHandoverServer() override;

    bool Listen(const QString& path);

signals:
    // `missing`: what the second start was given but could not find, for the
    // window to say so.
    void filesReceived(const QStringList& files, const QStringList& missing);

private:
    void OnNewConnection();

    QLocalServer* m_pServer;
};

// The second start's end: true when the running window took the files (and
// the names of those that are not there).
bool HandFilesToRunningWindow(const QString& path, const QStringList& files,
                              const QStringList& missing, int timeoutMs);
