#include "app/view/folder_remover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>

#include "platform/folders.h"
#include "recovery/job_control.h"

namespace {

std::atomic<bool> g_held{false};
std::atomic<unsigned> g_serial{0};

}  // namespace

FolderRemover::FolderRemover(QObject* parent) : QObject(parent) {
    m_thread = std::thread([this] { Run(); });
}

FolderRemover::~FolderRemover() {
    g_held = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

QString FolderRemover::LeftoverPrefix() {
    return GetWorkingRoot() + QStringLiteral(".removing-");
}

void FolderRemover::SetHeldForTests(bool held) {
    g_held = held;
}

void FolderRemover::Remove(const QString& folder) {
    if (!platform::PathExists(folder)) return;
    // Next to the working root, under a name of this process's own, so a new
    // working root or row folder of the same name can be made at once.
    const QString renamed = LeftoverPrefix() + QString::number(QCoreApplication::applicationPid()) +
                            QLatin1Char('-') + QString::number(g_serial.fetch_add(1));
    if (platform::IsSymLink(folder) || !QDir().rename(folder, renamed)) {
        RemoveFolderTree(folder);
        return;
    }
    Queue(renamed);
}

void FolderRemover::RemoveLeftovers() {
    const QFileInfo prefix(LeftoverPrefix());
    const QString parent = prefix.absolutePath();
    for (const platform::FolderEntry& entry : platform::ListFolder(parent)) {
        const QString path = parent + QLatin1Char('/') + entry.name;
        // Only real folders of this user that carry the prefix.
        if (!entry.isFolder || !entry.name.startsWith(prefix.fileName())) continue;
        if (!platform::OwnedByCurrentUser(path)) continue;
        Queue(path);
    }
}

void FolderRemover::Queue(const QString& renamed) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        first = m_queue.empty() && !m_bWorking;
        m_queue.push_back(renamed);
    }
    m_wake.notify_all();
    if (first) emit busyChanged(true);
}

bool FolderRemover::IsBusy() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bWorking || !m_queue.empty();
}

void FolderRemover::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_bWorking && m_queue.empty(); });
}

void FolderRemover::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Held (by a test) the thread looks again now and then.
        m_wake.wait_for(lock, std::chrono::milliseconds(20),
                        [this] { return m_bQuit || (!m_queue.empty() && !g_held); });
        if (m_queue.empty()) {
            if (m_bQuit) return;
            continue;
        }
        if (g_held && !m_bQuit) continue;
        const QString folder = m_queue.front();
        m_queue.pop_front();
        m_bWorking = true;
        lock.unlock();
        RemoveFolderTree(folder);
        lock.lock();
        m_bWorking = false;
        if (m_queue.empty()) {
            m_idle.notify_all();
            // Told on the user-interface thread, where the window shows it.
            QMetaObject::invokeMethod(
                this, [this] { emit busyChanged(IsBusy()); }, Qt::QueuedConnection);
        }
    }
}
