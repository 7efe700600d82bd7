#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Removes working folders without making the window wait: a folder is first
// renamed out of the way, next to the working root (one rename, however many
// files it holds), so its name is free at once; a thread of its own then
// deletes the renamed tree. A folder that cannot be renamed is removed on the
// spot. The window shows the busy state while `busyChanged(true)` holds.
class FolderRemover : public QObject {
    Q_OBJECT
public:
    explicit FolderRemover(QObject* parent = nullptr);
    // Waits until everything handed over is deleted: the program does not end
    // with its folders half removed.
    ~FolderRemover() override;

    // Takes `folder` (a working folder or the working root itself) away.
    void Remove(const QString& folder);
    // Hands over what an earlier run left renamed but not deleted.
    void RemoveLeftovers();

    bool IsBusy() const;
    // Blocks the calling thread until nothing is left to delete (tests, exit).
    void WaitUntilIdle();
    // The folder renamed trees go to, with its name prefix ("ImpTmp-1000.removing-").
    static QString LeftoverPrefix();

    // Tests hold the deleting thread back to see the busy state.
    static void SetHeldForTests(bool held);

signals:
    void busyChanged(bool busy);

private:
    void Run();
    void Queue(const QString& renamed);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<QString> m_queue;
    bool m_bWorking = false;
    bool m_bQuit = false;
    std::thread m_thread;
};
