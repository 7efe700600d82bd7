#pragma once

#include <QString>
#include <optional>

namespace platform {

// Files and folders the user keeps (packages, media folders): created with the
// permissions the user's umask gives ordinary new files and folders.

// Whether a temporary file is to be removed when the program is abandoned
// half way (a second Ctrl+C): files in the destination are, since nothing
// else would ever remove them; files in a working folder go with the folder.
enum class OnAbandon { Keep, Remove };

// Creates an empty file in `folder` (which ends with "/") under a short name of
// its own, ".pelmark-" and six characters, never reusing a name that exists. The
// name is short whatever the final name will be, so a final name close to the
// file system's limit still fits. The caller writes it and then moves it over
// the final name with ReplaceFile, or drops it with DiscardTempFile. On failure
// returns nothing and sets `*error` to the errno value.
std::optional<QString> CreateTempFileIn(const QString& folder, int* error,
                                        OnAbandon onAbandon = OnAbandon::Keep);

// Moves `from` over `to` in one step, replacing a file of that name when
// CheckReplaceable lets it. 0 or the error number.
int ReplaceFile(const QString& from, const QString& to);

// Deletes a file made by CreateTempFileIn.
void DiscardTempFile(const QString& path);

// A file made by CreateTempFileIn with OnAbandon::Remove is locked while this
// process has it. Hands its open, locked descriptor to the caller (who then
// keeps the file locked), or -1 when there is none.
int TakeTempLock(const QString& path);

// Removes what runs that were killed half way left in `folder`: temporary
// files (".pelmark-" and six letters or digits) and empty files whose name
// starts with `packagePrefix` (a name held for a package never written),
// where they are plain files of this user's with one name that no live run
// holds locked. Returns how many went.
int ReclaimLeftovers(const QString& folder, const QString& packagePrefix);

// Deletes every file made with OnAbandon::Remove that is still there. Meant
// for the last moments of a program that is being abandoned.
void DeleteAbandonedTempFiles();

// Whether the file system of `folder` takes names that differ only in case
// for the same name (FAT, exFAT, a case-folding ext4 folder): a file made
// there is looked for under its name with the case of its letters swapped.
bool FolderIgnoresCase(const QString& folder);

// Creates one folder level. 0, or errno (EEXIST when the name is taken).
int CreateOutputFolder(const QString& path);

// Whether a new file can be made in `folder`: 0, or the errno value that
// stops it. Tries for real with a temporary file that is gone at once, since
// permissions alone do not tell (a read-only mount, /sys, a full quota).
int CheckCanCreateFilesIn(const QString& folder);

}  // namespace platform
