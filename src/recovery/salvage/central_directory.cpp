/*
 * Decides whether a stretch of bytes is exactly one central directory: file headers back to back,
 * an optional zip64 end record and locator, then an end record whose comment ends the stretch and
 * whose counts match what was walked. The file overload rejects stretches of the wrong length or
 * not starting with "PK" before reading them whole, then hands the bytes to the buffer overload.
 * That overload walks them with a zip::Cursor and, when they pass, walks the headers a second time
 * to collect names and sizes.
 */
#include "recovery/salvage/central_directory.h"

#include <QByteArray>

#include "platform/files.h"
#include "recovery/zip_cursor.h"

bool IsWholeCentralDirectory(const platform::ReadOnlyFile& file, int64_t begin, int64_t end,
                             std::vector<DirectoryEntry>* entries) {
    const int64_t length = end - begin;
    // The end record alone is the shortest possible directory; the upper bound also keeps
    // `int(length)` below within range.
    if (length < zip::end_record::kSize || length > kMaxCentralDirectoryBytes) return false;
    // Bytes that start with no record are not read in whole.
    unsigned char start[zip::kSignatureBytes];
    if (file.ReadAt(begin, start, zip::kSignatureBytes) != zip::kSignatureBytes ||
        start[0] != zip::kSignatureP || start[1] != zip::kSignatureK)
        return false;
    QByteArray bytes(int(length), '\0');
    if (file.ReadAt(begin, bytes.data(), length) != length) return false;
    return IsWholeCentralDirectory(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   length, entries);
}

bool IsWholeCentralDirectory(const unsigned char* p, int64_t length,
                             std::vector<DirectoryEntry>* entries) {
    if (length < zip::end_record::kSize || length > kMaxCentralDirectoryBytes) return false;
    zip::Cursor c(p, size_t(length));

    uint64_t headers = 0;
    // Headers are counted until the first position that is not one; the count is checked against
    // the end record later.
    while (c.Has(zip::central::kSize) &&
           zip::IsSignature(p + c.Position(), zip::RecordKind::CentralHeader)) {
        const size_t at = c.Position();
        c.Skip(zip::central::kSize + c.At(at + zip::central::kNameLength, 2) +
               c.At(at + zip::central::kExtraLength, 2) +
               c.At(at + zip::central::kCommentLength, 2));
        // A name, extra or comment length that runs past the bytes leaves the cursor failed, which
        // rejects the stretch.
        if (!c.Ok()) return false;
        ++headers;
    }
    // The cursor starts at 0, so its position is the byte length of the headers.
    const uint64_t directoryBytes = c.Position();
    bool zip64 = false;
    uint64_t zip64Headers = 0, zip64Bytes = 0;
    if (c.Has(zip::zip64_end::kFixedSize) &&
        zip::IsSignature(p + c.Position(), zip::RecordKind::Zip64EndRecord)) {
        const size_t at = c.Position();
        zip64 = true;
        zip64Headers = c.At(at + zip::zip64_end::kEntries, 8);
        zip64Bytes = c.At(at + zip::zip64_end::kDirectorySize, 8);
        const uint64_t size = c.At(at + zip::zip64_end::kRecordSize, 8);
        // A record size longer than the whole stretch is rejected before it is skipped.
        if (size > uint64_t(length)) return false;
        c.Skip(zip::zip64_end::kLeadingBytes + size);
        if (!c.Has(zip::zip64_end::kLocatorSize) ||
            !zip::IsSignature(p + c.Position(), zip::RecordKind::Zip64EndLocator))
            return false;
        c.Skip(zip::zip64_end::kLocatorSize);
    }
    if (!c.Has(zip::end_record::kSize) ||
        !zip::IsSignature(p + c.Position(), zip::RecordKind::EndRecord))
        return false;
    const size_t at = c.Position();
    // For example, length 100 with the end record at 78, kSize 22 and a comment of 0 matches; any
    // trailing byte fails.
    if (at + zip::end_record::kSize + c.At(at + zip::end_record::kCommentLength, 2) !=
        uint64_t(length))
        return false;
    uint64_t count = c.At(at + zip::end_record::kEntries, 2);
    uint64_t size = c.At(at + zip::end_record::kDirectorySize, 4);
    // The 16-bit count and 32-bit size give way to the zip64 values only when they hold the marker
    // and a zip64 record was found.
    if (zip64 && count == zip::kZip64Count) count = zip64Headers;
    if (zip64 && size == zip::kZip64Marker) size = zip64Bytes;
    if (count != headers || size != directoryBytes) return false;
    if (entries) {
        // Bounded to the headers' bytes, so the second walk never reads the end records.
        zip::Cursor h(p, size_t(directoryBytes));
        while (h.Has(zip::central::kSize)) {
            const size_t start = h.Position();
            h.Skip(zip::central::kUncompressedSize);
            // A zip64 size (the marker) is no empty member either.
            const uint32_t uncompressed = h.U32();
            const uint16_t nameLength = h.U16();
            const uint16_t extraLength = h.U16();
            const uint16_t commentLength = h.U16();
            h.Seek(start + zip::central::kSize);
            const unsigned char* name = h.Bytes(nameLength);
            h.Skip(size_t(extraLength) + commentLength);
            if (!h.Ok()) break;
            entries->push_back(
                {QByteArray(reinterpret_cast<const char*>(name), int(nameLength)), uncompressed});
        }
    }
    return true;
}
