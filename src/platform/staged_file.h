#pragma once

#include <QString>
#include <cstdint>

namespace platform {

// A new file that nobody sees under its name before Commit, so a file given
// up half way leaves nothing behind. Where the file system allows, it is
// written as an unnamed file in the folder of its final name and linked in
// at the end (nothing to clean up, even after a crash); elsewhere it is
// written under a short hidden name of its own in that folder and renamed.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens the file that will become `finalPath`. 0, or the errno value.
    int Create(const QString& finalPath);
    // As Create, for a file in a folder of this run's own that nobody else
    // reads while the run writes it (a working folder, reclaimed whole after
    // a crash): when nothing has the name yet, the file takes it at once and
    // Discard removes it again, which spares each of many small files the
    // unnamed file, its lock and the link at the end. A name that is taken
    // goes the staged way, so an existing file is still replaced only whole.
    int CreateInOwnFolder(const QString& finalPath);
    bool IsOpen() const { return m_fd >= 0; }
    // Writes all bytes unless the system refuses; returns the bytes written.
    int64_t Write(const void* data, int64_t count);
    // Gives the file its final name, replacing an entry of that name only
    // when CheckReplaceable lets it (never a folder, a link, or a file with
    // other names). 0, or the error number; the file is gone after a failure.
    int Commit();
    // Drops the file.
    void Discard();

private:
    int m_fd = -1;
    QByteArray m_finalPath;
    QByteArray m_tempPath;  // empty while the file has no name
    bool m_named = false;   // created under its final name (CreateInOwnFolder)
};

// Copies `from` to a new file `to`, which appears only whole and replaces an
// entry of that name only as WriteFile does. 0 or the error number.
int CopyFile(const QString& from, const QString& to);

// Whether unnamed files may be used where the file system offers them (the
// default). Turned off, every staged file takes the named way, as on a file
// system without unnamed files; tests use this to cover that way too.
void SetUnnamedFilesAllowed(bool allowed);

}  // namespace platform
