/*
 * Turns an error number into words: this program's own replacement refusals get fixed sentences,
 * and every other value is passed to the C library's message.
 */
#include "errors.h"

#include <cstring>

#include "files.h"

namespace platform {

QString ErrorText(int error) {
    switch (error) {
        case kRefusedSymLink:
            return "it is a symbolic link, and nothing is written through one";
        case kRefusedHardLink:
            return "it is a hard link (the file has other names), and nothing is written through "
                   "one";
        case kRefusedNotOwned:
            return "it belongs to another user";
        case kRefusedNotFile:
            return "it is not a regular file";
        default:
            break;
    }
    // Zeroed, so the buffer reads as an empty string if nothing is written into it.
    char buffer[256] = {};
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    // Decoded from the local 8-bit encoding in which the C library writes its messages.
    return QString::fromLocal8Bit(text ? text : buffer);
}

}  // namespace platform
