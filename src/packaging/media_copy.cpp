#include "packaging/media_copy.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/file_stat.h"
#include "platform/folders.h"
#include "platform/staged_file.h"
#include "recovery/member_name_text.h"
#include "recovery/picture_names.h"
#include "recovery/write_guard.h"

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
        const QString name = decodeNames ? DecodedMemberName(entry.name) : entry.name;
        const QString target = mediaFolder + '/' + name;
        QString refusal;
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
