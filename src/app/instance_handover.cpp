/*
 * Lets a newly started copy pass its file lists to the window already running for the same user,
 * over a local socket. The message is a magic number and two counted string lists, files and then
 * missing ones, in a fixed QDataStream version. The server answers with one byte once the whole
 * message has arrived, then emits filesReceived. HandFilesToRunningWindow does the sending side
 * within one overall deadline.
 */
#include "app/instance_handover.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "platform/folders.h"
#include "platform/single_instance.h"

namespace {

constexpr quint32 kMagic = 0x504c4d32;  // "PLM2": files, then the missing ones
constexpr char kTaken = 'A';
constexpr int kMaxFiles = 10000;  // a sane bound on what one start hands over

}  // namespace

QString HandoverSocketPath() {
    // Beside the lock: a socket in a folder others can write to could be
    // taken by another user first, who would then receive the files.
    return platform::PrivateRuntimeFile(QStringLiteral("%1.socket").arg(platform::CurrentUserId()));
}

InstanceHandoverServer::InstanceHandoverServer(QObject* parent)
    : QObject(parent), m_pServer(new QLocalServer(this)) {
    // Limits access to the socket to the user who created it.
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this,
            &InstanceHandoverServer::OnNewConnection);
}

InstanceHandoverServer::~InstanceHandoverServer() = default;

bool InstanceHandoverServer::Listen(const QString& path) {
    if (path.isEmpty()) return false;
    // Removes a socket left behind by a run that ended without closing it, which would otherwise
    // make listen fail.
    QLocalServer::removeServer(path);
    return m_pServer->listen(path);
}

void InstanceHandoverServer::OnNewConnection() {
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream in(socket);
            in.setVersion(QDataStream::Qt_6_0);
            // The transaction lets a half-arrived message be rolled back and read again from the
            // start on the next readyRead.
            in.startTransaction();
            quint32 magic = 0;
            in >> magic;
            // The magic is judged only once it has fully arrived; a short read carries on and
            // fails at the commit.
            if (in.status() == QDataStream::Ok && magic != kMagic) {
                socket->abort();  // not one of ours
                return;
            }
            QStringList lists[2];
            for (QStringList& list : lists) {
                qint32 count = 0;
                in >> count;
                if (in.status() != QDataStream::Ok) break;
                // A negative or oversized count closes the connection before any strings are read.
                if (count < 0 || count > kMaxFiles) {
                    socket->abort();
                    return;
                }
                for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
                    QString file;
                    in >> file;
                    list << file;
                }
            }
            if (!in.commitTransaction()) return;  // the rest is still on its way
            socket->write(&kTaken, 1);
            socket->flush();
            emit filesReceived(lists[0], lists[1]);
        });
    }
}

bool HandFilesToRunningWindow(const QString& path, const QStringList& files,
                              const QStringList& missing, int timeoutMs) {
    if (path.isEmpty()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The running window may be starting up and not listen yet.
    for (;;) {
        socket.connectToServer(path);
        // Each wait is at least 1 ms: remainingTime can be 0 or −1, and −1 would make the wait
        // call unbounded.
        if (socket.waitForConnected(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        if (deadline.hasExpired()) return false;
        // Tries again every 100 ms until the deadline passes.
        QThread::msleep(100);
    }
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << kMagic;
        for (const QStringList* list : {&files, &missing}) {
            out << static_cast<qint32>(list->size());
            for (const QString& file : *list) out << file;
        }
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(
            static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    // Succeeds only when the server's one-byte answer arrives and equals kTaken.
    return socket.read(&answer, 1) == 1 && answer == kTaken;
}
