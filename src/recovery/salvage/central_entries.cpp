#include "recovery/salvage/central_entries.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/entry_scanner.h"
#include "recovery/local_header_record.h"
#include "recovery/salvage/central_directory.h"
#include "recovery/stored_name.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kHeaderBytes = zip::central::kSize;
constexpr int64_t kEndBytes = zip::end_record::kSize;
constexpr int64_t kLocatorBytes = zip::zip64_end::kLocatorSize;
constexpr int64_t kZip64EndBytes = zip::zip64_end::kFixedSize;
// An end record lies within its largest comment of the end of the file.
constexpr int64_t kEndSearch = kEndBytes + 0xFFFF;
// In the zip64 locator, the offset of the zip64 end record; in that record,
// the directory's offset (its size is zip::zip64_end::kDirectorySize).
constexpr int kLocatorRecordOffset = 8;
constexpr int kZip64DirectoryOffset = 48;
using zip::kZip64ExtraId;
using zip::kZip64Marker;

// The zip64 extra field gives, in this order, each of the uncompressed size,
// the compressed size and the header offset whose 32-bit field holds the marker.
void ReadZip64Extra(const unsigned char* extra, int64_t count, CentralEntry* e, bool wantSize,
                    bool wantCompressed, bool wantOffset) {
    zip::Cursor c(extra, size_t(count));
    while (c.Has(zip::kExtraRecordHeader)) {
        const uint16_t id = c.U16();
        const uint16_t size = c.U16();
        if (id != kZip64ExtraId) {
            c.Skip(size);
            continue;
        }
        // The fields its size and the bytes in hand both hold.
        zip::Cursor fields(extra + c.Position(), std::min<size_t>(size, c.Remaining()));
        const auto take = [&fields](uint64_t* field) {
            if (fields.Has(8)) *field = fields.U64();
        };
        uint64_t offset = uint64_t(e->headerOffset);
        if (wantSize) take(&e->uncompressedSize);
        if (wantCompressed) take(&e->compressedSize);
        if (wantOffset) take(&offset);
        e->headerOffset = int64_t(std::min<uint64_t>(offset, INT64_MAX));
        return;
    }
}

// The file header at `p`, of which `count` bytes are in hand; its length in
// `*size`. False when it does not fit or points outside the file.
bool ReadHeader(const unsigned char* p, int64_t count, int64_t length, CentralEntry* e,
                int64_t* size) {
    zip::Cursor c(p, size_t(std::max<int64_t>(count, 0)));
    if (!c.Has(kHeaderBytes) || !c.Signature(zip::RecordKind::CentralHeader)) return false;
    c.Skip(zip::central::kVersionMadeBy - zip::kSignatureBytes);
    e->versionMadeBy = c.U16();
    c.Skip(zip::central::kFlags - zip::central::kVersionNeeded);
    e->flags = c.U16();
    e->method = c.U16();
    c.Skip(zip::central::kCrc - zip::central::kTime);
    e->crc = c.U32();
    e->compressedSize = c.U32();
    e->uncompressedSize = c.U32();
    const int64_t nameLength = c.U16();
    const int64_t extraLength = c.U16();
    const int64_t commentLength = c.U16();
    c.Seek(zip::central::kExternalAttributes);
    e->externalAttributes = c.U32();
    e->headerOffset = int64_t(c.U32());
    *size = kHeaderBytes + nameLength + extraLength + commentLength;
    const unsigned char* name = c.Bytes(size_t(nameLength));
    const unsigned char* extra = c.Bytes(size_t(extraLength));
    if (nameLength == 0 || !c.Ok()) return false;
    e->name = QByteArray(reinterpret_cast<const char*>(name), int(nameLength));
    const bool wantSize = e->uncompressedSize == kZip64Marker;
    const bool wantCompressed = e->compressedSize == kZip64Marker;
    const bool wantOffset = uint64_t(e->headerOffset) == kZip64Marker;
    if (wantSize || wantCompressed || wantOffset)
        ReadZip64Extra(extra, extraLength, e, wantSize, wantCompressed, wantOffset);
    if (const std::optional<QByteArray> unicode =
            UnicodePathOf(extra, size_t(extraLength), e->name))
        e->unicodeName = *unicode;
    return e->headerOffset < length;
}

// The longest a file header can be: its fixed part, a name, an extra field
// and a comment of 64 KiB each.
constexpr int64_t kLongestHeader = kHeaderBytes + 3 * 0xFFFF;

// Bytes of the directory in hand: all of them at once.
struct BytesInHand {
    const unsigned char* bytes;
    int64_t count;
    // Makes the bytes from `at` on (as far as a header goes) reachable.
    bool Hold(int64_t) { return true; }
    const unsigned char* At(int64_t at) const { return bytes + at; }
    int64_t End() const { return count; }  // of what is reachable
};

// Bytes [begin, end) of the file, a block at a time: a directory may run to
// tens of megabytes, and its entries take room enough.
struct BytesOfFile {
    static constexpr int64_t kBlock = int64_t(1) << 20;
    static_assert(kBlock > kLongestHeader, "a header fits a block");
    const platform::ReadOnlyFile& file;
    int64_t end;
    std::vector<unsigned char> block = {};
    int64_t blockStart = 0, blockEnd = 0;  // file offsets of what `block` holds

    bool Hold(int64_t at) {
        if (at + kLongestHeader <= blockEnd || blockEnd >= end) return true;
        block.resize(size_t(std::min(kBlock, end - at)));
        const int64_t got = file.ReadAt(at, block.data(), int64_t(block.size()));
        block.resize(size_t(std::max<int64_t>(got, 0)));
        blockStart = at;
        blockEnd = at + int64_t(block.size());
        return got > 0;
    }
    const unsigned char* At(int64_t at) const { return block.data() + (at - blockStart); }
    int64_t End() const { return blockEnd; }
};

// Every file header in [from, end): read back to back, and where one does
// not read, from the next signature on.
template <typename Bytes>
std::vector<CentralEntry> HeadersOf(Bytes& bytes, int64_t from, int64_t end, int64_t length) {
    std::vector<CentralEntry> entries;
    // Room for as many entries as the bytes could hold: pages never written
    // take no memory, and the entries are never copied over.
    entries.reserve(size_t(std::max<int64_t>(end - from, 0) / (kHeaderBytes + 1)));
    int64_t at = from;
    while (at + kHeaderBytes <= end) {
        if (!bytes.Hold(at) || at + kHeaderBytes > bytes.End()) break;  // the file ended early
        const unsigned char* here = bytes.At(at);
        CentralEntry e;
        int64_t size = 0;
        if (ReadHeader(here, bytes.End() - at, length, &e, &size)) {
            entries.push_back(std::move(e));
            at += size;
            continue;
        }
        const auto* next = static_cast<const unsigned char*>(
            memmem(here + 1, size_t(bytes.End() - at - 1), "PK\x01\x02", 4));
        if (next) {
            at += next - here;
        } else if (bytes.End() < end) {
            // None starts before the last three bytes in hand; one may
            // straddle their end. The search goes on from there.
            at = std::max(at + 1, bytes.End() - 4);
        } else {
            break;
        }
    }
    return entries;
}

// The same for `count` bytes in hand, from `from` on.
std::vector<CentralEntry> HeadersIn(const unsigned char* bytes, int64_t count, int64_t from,
                                    int64_t length) {
    BytesInHand inHand{bytes, count};
    return HeadersOf(inHand, from, count, length);
}

// Where the directory lies by the end record among `bytes`: [*begin, *end)
// in file offsets, and where that end record is (`recordAt`, when given).
// False when no end record is there.
bool LocateDirectory(const unsigned char* bytes, int64_t count, int64_t offset, int64_t length,
                     const platform::ReadOnlyFile* file, int64_t* begin, int64_t* end,
                     int64_t* recordAt = nullptr) {
    for (int64_t i = count - kEndBytes; i >= 0; --i) {
        if (!zip::IsSignature(bytes + i, zip::RecordKind::EndRecord)) continue;
        const int64_t record = offset + i;
        zip::Cursor endRecord(bytes + i, size_t(count - i));
        uint64_t size = endRecord.At(zip::end_record::kDirectorySize, 4);
        uint64_t start = endRecord.At(zip::end_record::kDirectoryOffset, 4);
        int64_t directoryEnd = record;
        if (i >= kLocatorBytes &&
            zip::IsSignature(bytes + i - kLocatorBytes, zip::RecordKind::Zip64EndLocator)) {
            // A zip64 end record before the locator holds the real size and offset.
            const uint64_t at64 = zip::Cursor(bytes + i - kLocatorBytes, size_t(kLocatorBytes))
                                      .At(kLocatorRecordOffset, 8);
            unsigned char z[kZip64EndBytes];
            if (at64 < uint64_t(length) && file &&
                file->ReadAt(int64_t(at64), z, kZip64EndBytes) == kZip64EndBytes &&
                zip::IsSignature(z, zip::RecordKind::Zip64EndRecord)) {
                zip::Cursor zip64End(z, sizeof z);
                if (size == kZip64Marker) size = zip64End.At(zip::zip64_end::kDirectorySize, 8);
                if (start == kZip64Marker) start = zip64End.At(kZip64DirectoryOffset, 8);
                directoryEnd = int64_t(at64);
            }
        }
        // One of the two may lie: the start is where a file header is.
        const auto headerAt = [&](uint64_t at) {
            if (at >= uint64_t(directoryEnd)) return false;
            unsigned char sig[4];
            if (int64_t(at) >= offset)
                return int64_t(at) + 4 <= offset + count &&
                       zip::IsSignature(bytes + (at - offset), zip::RecordKind::CentralHeader);
            return file && file->ReadAt(int64_t(at), sig, 4) == 4 &&
                   zip::IsSignature(sig, zip::RecordKind::CentralHeader);
        };
        if (headerAt(start)) {
            *begin = int64_t(start);
        } else if (size <= uint64_t(directoryEnd) && headerAt(uint64_t(directoryEnd) - size)) {
            *begin = directoryEnd - int64_t(size);
        } else {
            continue;
        }
        *end = directoryEnd;
        if (recordAt) *recordAt = record;
        return true;
    }
    return false;
}

}  // namespace

std::vector<CentralEntry> CentralEntriesIn(const unsigned char* bytes, int64_t count,
                                           int64_t offset, int64_t length) {
    int64_t begin = 0, end = 0;
    if (LocateDirectory(bytes, count, offset, length, nullptr, &begin, &end))
        return HeadersIn(bytes, end - offset, begin - offset, length);
    return HeadersIn(bytes, count, 0, length);
}

std::optional<std::vector<CentralEntry>> CentralEntriesInTail(const WalkEnd& walkEnd,
                                                              int64_t length) {
    if (walkEnd.tail.empty() || walkEnd.tailOffset + int64_t(walkEnd.tail.size()) != length)
        return std::nullopt;
    int64_t begin = 0, end = 0;
    const unsigned char* tail = walkEnd.tail.data();
    const auto count = int64_t(walkEnd.tail.size());
    if (!LocateDirectory(tail, count, walkEnd.tailOffset, length, nullptr, &begin, &end))
        return std::nullopt;
    return HeadersIn(tail, end - walkEnd.tailOffset, begin - walkEnd.tailOffset, length);
}

std::vector<CentralEntry> ReadCentralEntries(const platform::ReadOnlyFile& file, int64_t length) {
    const int64_t searched = std::min(length, kEndSearch);
    std::vector<unsigned char> last(static_cast<size_t>(searched));
    const int64_t offset = length - searched;
    if (searched <= 0 || file.ReadAt(offset, last.data(), searched) != searched) return {};
    int64_t begin = 0, end = 0;
    if (!LocateDirectory(last.data(), searched, offset, length, &file, &begin, &end))
        return HeadersIn(last.data(), searched, 0, length);
    if (begin >= offset) return HeadersIn(last.data(), end - offset, begin - offset, length);
    if (end - begin > kMaxCentralDirectoryBytes) return HeadersIn(last.data(), searched, 0, length);
    BytesOfFile ofFile{file, end};
    return HeadersOf(ofFile, begin, end, length);
}

std::optional<ByteRange> WholeCentralDirectory(const platform::ReadOnlyFile& file, int64_t length) {
    const int64_t searched = std::min(length, kEndSearch);
    std::vector<unsigned char> last(static_cast<size_t>(std::max<int64_t>(searched, 0)));
    const int64_t offset = length - searched;
    int64_t begin = 0, end = 0, record = 0;
    if (searched <= 0 || file.ReadAt(offset, last.data(), searched) != searched ||
        !LocateDirectory(last.data(), searched, offset, length, &file, &begin, &end, &record))
        return std::nullopt;
    const unsigned char* at = last.data() + (record - offset);
    const int64_t recordEnd =
        record + kEndBytes +
        (at[zip::end_record::kCommentLength] | at[zip::end_record::kCommentLength + 1] << 8);
    if (recordEnd > length || !IsWholeCentralDirectory(file, begin, recordEnd)) return std::nullopt;
    return ByteRange{begin, recordEnd};
}

std::vector<CentralEntry> CentralEntriesOfPackage(const QString& packagePath, const WalkEnd& end) {
    if (end.fileLength >= 0)
        if (std::optional<std::vector<CentralEntry>> entries =
                CentralEntriesInTail(end, end.fileLength))
            return *entries;
    platform::ReadOnlyFile file;
    if (file.Open(packagePath) != 0) return {};
    return ReadCentralEntries(file, file.Size());
}

QString StoredNameOfEntry(const CentralEntry& entry, const LocalHeaderRecord* walkedAt,
                          bool complete) {
    const NameEvidence bytesOnly{entry.flags, std::nullopt};
    // The same bytes at the same header: the walk's name, whichever of the
    // two Unicode path fields (the header's or the entry's) there is.
    if (walkedAt && walkedAt->nameByUnicodeField &&
        walkedAt->headerNameCrc == Crc32(0, entry.name.constData(), size_t(entry.name.size())))
        return walkedAt->entry.name;
    QString name = StoredNameOfBytes(entry.name, bytesOnly, complete);
    if ((walkedAt && !walkedAt->nameByUnicodeField && name == walkedAt->entry.name) ||
        entry.unicodeName.isEmpty())
        return name;
    NameEvidence evidence = bytesOnly;
    evidence.unicode = entry.unicodeName;
    return StoredNameOfBytes(entry.name, evidence, complete);
}
