#pragma once

#include <QString>

namespace platform {

// Returned by NameReservation::Reserve when another live run holds the name.
constexpr int kNameInUse = 0x10010;

// A final name in a folder others write to as well (a destination), held for
// this process until the object goes. The name is taken with an exclusive
// create of a locked empty file, so two runs never hand out the same name;
// a file that has the name already is taken over only when nobody holds its
// lock (a package of an earlier run), and it stays as it is until the new
// file replaces it. The finished file takes the lock over before it gets the
// name, so the name is never free while the run lasts.
class NameReservation {
public:
    NameReservation() = default;
    ~NameReservation();
    NameReservation(const NameReservation&) = delete;
    NameReservation& operator=(const NameReservation&) = delete;

    // 0 when the name is ours; kNameInUse when another run holds it; else
    // the error number or the refusal (CheckReplaceable) that stops it.
    int Reserve(const QString& path);
    // The finished file, under its temporary name, is about to be moved
    // over the name: it is locked now, so the name is held throughout.
    void HandOver(const QString& tempPath);
    // The move is done: the finished file holds the name.
    void Placed();
    // Nothing will be moved over the name: the empty file of ours goes.
    void GiveUp();

private:
    QByteArray m_path;
    int m_fd = -1;         // locked: the file under the name
    int m_next = -1;       // locked: the file about to take the name
    bool m_empty = false;  // the file under the name is our empty one
};

}  // namespace platform
