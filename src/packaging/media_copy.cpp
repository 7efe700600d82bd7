#include "packaging/media_copy.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_stat.h"
#include "platform/folders.h"
#include "platform/staged_file.h"
#include "recovery/member_name_text.h"
#include "recovery/picture_names.h"
#include "recovery/write_guard.h"

namespace {

// The name a picture is copied under: its own, unless the folder takes it for
// the name of an earlier picture that differs from it only in case.
QString TakeName(const QString& name, MediaCopyResult* result) {
    if (!result || !result->ignoresCase) return name;
    const int dot = name.lastIndexOf('.');
    QString chosen = name;
    for (int n = 2;; ++n) {
        const auto taken = result->takenNames.constFind(chosen.toCaseFolded());
        // The same name again replaces the file, as it does anywhere.
        if (taken == result->takenNames.cend() || *taken == chosen) break;
        const QString mark = QString(" (%1)").arg(n);
        chosen = dot > 0 ? name.left(dot) + mark + name.mid(dot) : name + mark;
    }
    result->takenNames.insert(chosen.toCaseFolded(), chosen);
    return chosen;
}

}  // namespace

int CopyMediaFiles(const QString& folder, const QString& mediaFolder, MediaCopyResult* result,
                   const std::vector<platform::FileIdentity>* keepIntact, WriteGuard* room,
                   bool decodeNames) {
    // A link in the destination could carry the pictures anywhere: neither a
    // linked media folder nor a linked picture in it is written through.
    if (platform::IsSymLink(mediaFolder)) return 1;
    const QString base = folder + '/';
    for (const platform::FolderEntry& entry : platform::ListFolder(base)) {
        const QString path = base + entry.name;
        if (entry.isFolder) {
            CopyMediaFiles(path, mediaFolder, result, keepIntact, room, decodeNames);
            continue;
        }
        if (!HasPictureExtension(entry.name)) continue;
        const QString name =
            TakeName(decodeNames ? DecodedMemberName(entry.name) : entry.name, result);
        const QString target = mediaFolder + '/' + name;
        QString refusal;
        // Looked at again before every picture: a folder swapped for a link,
        // or for another user's, while the pictures are copied takes no more.
        if (platform::IsSymLink(mediaFolder) || !platform::OwnedByCurrentUser(mediaFolder))
            refusal = mediaFolder + " was swapped for a link or another user's folder";
        if (keepIntact) {
            const std::optional<platform::FileIdentity> id = platform::IdentityOf(target);
            if (id && std::find(keepIntact->begin(), keepIntact->end(), *id) != keepIntact->end())
                refusal = target + " is one of the files being repaired";
        }
        // Asked before anything is written, so a picture that does not fit
        // leaves nothing, not even an empty file.
        if (refusal.isEmpty() && room) {
            platform::FileStat stat;
            const int64_t size = platform::StatFile(path, &stat) == 0 ? stat.size : 0;
            if (room->Check(size) == WriteVerdict::NoRoom) {
                if (result)
                    result->leftOutForRoom
                        << name + " left out: " + room->NoRoomText("the destination");
                continue;
            }
        }
        // A picture is a new file; what has its name is replaced only when it
        // is a plain file of the user's with no other name (no link of any kind).
        const int error = refusal.isEmpty() ? platform::CopyFile(path, target) : 0;
        if (error != 0) refusal = "cannot write " + target + ": " + platform::ErrorText(error);
        const bool copied = refusal.isEmpty();
        if (!result) continue;
        if (copied) {
            ++result->copied;
        } else {
            ++result->failed;
            result->lastError = refusal;
        }
    }
    return 1;
}
