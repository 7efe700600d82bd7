#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/files.h"

// What a media copy did, for the log.
struct MediaCopyResult {
    int copied = 0;
    int failed = 0;     // pictures that could not be copied
    QString lastError;  // why the last failed one failed
    // Pictures left out because the destination's disk would fall below its
    // reserve, each with why (they are not counted in `failed`).
    QStringList leftOutForRoom;
    // Set by the caller when the media folder's file system takes names that
    // differ only in case for one name: a picture whose name differs from an
    // earlier one's only in case is copied under a numbered name, "a (2).png".
    bool ignoresCase = false;
    QHash<QString, QString> takenNames;  // case-folded name: the name copied under
};

class WriteGuard;

// Copies every picture found anywhere below `folder` (extensions jpg, bmp,
// png, gif, emf and jpeg, in any case) directly into `mediaFolder` under its
// own name, replacing a file of that name; sub-folders are not reproduced.
// A picture is never written through a link, nor over any file of
// `keepIntact` (the files given to repair); with `room`, no picture that would
// take the media folder's disk below its reserve. With `decodeNames`, a
// picture whose name the working folder keeps as UTF-8 bytes is copied under
// the name they spell. Failures are counted in `result` when it is given.
// Returns 1 when the walk completed.
int CopyMediaFiles(const QString& folder, const QString& mediaFolder,
                   MediaCopyResult* result = nullptr,
                   const std::vector<platform::FileIdentity>* keepIntact = nullptr,
                   WriteGuard* room = nullptr, bool decodeNames = false);
