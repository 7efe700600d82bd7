#include "recovery/entry_scanner.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/job_view.h"
#include "recovery/member_records.h"
#include "recovery/signature_finder.h"
#include "recovery/stored_name.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int kHeaderFieldBytes =
    zip::local::kSize - zip::kSignatureBytes;  // version .. extra length
// A Unicode path field with a name of one byte: id, size, version, CRC-32.
constexpr int kSmallestUnicodeField = zip::kExtraRecordHeader + 1 + 4 + 1;

// Reads up to `count` bytes at `offset`, never past `length`, into `buffer`,
// which the caller has zeroed: a field cut short by the end of the file keeps
// the bytes that were there and zero for the rest. Returns the bytes the file
// position moves by, which is what a sequential reader would have consumed.
int64_t ReadField(const platform::ReadOnlyFile& file, int64_t length, int64_t offset, void* buffer,
                  int64_t count) {
    const int64_t n = std::clamp<int64_t>(length - offset, 0, count);
    if (n > 0) file.ReadAt(offset, buffer, n);
    return n;
}

// A member written with zip64 sizes keeps the marker in its header and the
// real sizes in the zip64 extra field. Returns false when the extra field
// has no such record.
// Whether the four bytes at `p` are the signature of a local or central header.
bool StartsHeader(const unsigned char* p) {
    return zip::IsSignature(p, zip::RecordKind::LocalHeader) ||
           zip::IsSignature(p, zip::RecordKind::CentralHeader);
}

// The length of the name of a header that holds nothing (a folder entry, as
// its bytes show) when its name length took a hit, or -1 when it did not
// or nothing shows it. Too long, the name runs on into the next header: it
// ends at the "/" before that header's signature. Too short, the rest of
// the name, printable and ending in "/", lies between it and the next
// header's signature. (A "/" one bit off is not read back: an empty file
// may end in any of the bytes one bit off it.) `name` holds the `nameRead`
// bytes the length gave.
int64_t FolderNameLength(const platform::ReadOnlyFile& file, int64_t length, int64_t nameStart,
                         const unsigned char* name, int64_t nameRead,
                         std::vector<unsigned char>* rest) {
    for (int64_t i = 0; i + zip::kSignatureBytes < nameRead; ++i)
        if (name[i] == '/' && StartsHeader(name + i + 1)) return i + 1;
    if (nameRead == 0 || name[nameRead - 1] == '/') return -1;
    constexpr int64_t kMostRest = 255;
    rest->resize(size_t(kMostRest + zip::kSignatureBytes));
    const int64_t got =
        ReadField(file, length, nameStart + nameRead, rest->data(), int64_t(rest->size()));
    for (int64_t g = 0; g + zip::kSignatureBytes < got && g < kMostRest; ++g) {
        const unsigned char b = (*rest)[size_t(g)];
        if (b < 0x20 || b >= 0x7F) return -1;
        if (b == '/' && StartsHeader(rest->data() + g + 1)) {
            rest->resize(size_t(g + 1));
            return nameRead + g + 1;
        }
    }
    return -1;
}

bool ReadZip64Sizes(const platform::ReadOnlyFile& file, int64_t length, int64_t extraStart,
                    uint16_t extraLength, bool wantUncompressed, bool wantCompressed,
                    uint64_t* uncompressed, uint64_t* compressed) {
    std::vector<unsigned char> extra(extraLength);
    const int64_t got = ReadField(file, length, extraStart, extra.data(), extraLength);
    return zip::ReadZip64Sizes(extra.data(), size_t(got), wantUncompressed, wantCompressed,
                               uncompressed, compressed);
}

// The bytes of a stored name that count: up to the first zero byte (or,
// with `beyondZero`, all of them unless only zero bytes follow).
QByteArray NameBytesUsed(const unsigned char* bytes, int64_t count, bool beyondZero) {
    const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, 0, size_t(count)));
    int64_t used = end ? end - bytes : count;
    if (beyondZero && std::any_of(bytes + used, bytes + count, [](unsigned char b) { return b; }))
        used = count;
    return QByteArray(reinterpret_cast<const char*>(bytes), int(used));
}

struct DescriptorAt {
    int64_t offset = 0;
    zip::DescriptorFields fields;
};

// Adds the `count` bytes of `file` at `offset` to `crc`; false when they
// could not all be read.
bool AddToCrc(const platform::ReadOnlyFile& file, int64_t offset, int64_t count, uint32_t* crc) {
    std::vector<char> buffer(size_t(std::min<int64_t>(std::max<int64_t>(count, 1), 1 << 16)));
    for (int64_t done = 0; done < count;) {
        const int64_t n = file.ReadAt(offset + done, buffer.data(),
                                      std::min<int64_t>(int64_t(buffer.size()), count - done));
        if (n <= 0) return false;
        *crc = Crc32(*crc, buffer.data(), size_t(n));
        done += n;
    }
    return true;
}

// The data descriptor after a member's data that starts at `dataStart`: the
// first one before the next local header whose compressed size is the
// distance to it (and, with `stored`, whose uncompressed size is the same
// and whose CRC-32 is that of the bytes in between). The bytes are summed
// once, from the data's start on, however many descriptors' signatures lie
// among them. False when the search was stopped; `found` stays empty when
// there is none.
bool FindAgreeingDescriptor(const platform::ReadOnlyFile& file, int64_t length,
                            SignatureFinder& finder, int64_t dataStart, bool stored,
                            std::optional<DescriptorAt>* found) {
    uint32_t crc = 0;
    int64_t summedTo = dataStart;
    for (int64_t from = dataStart; from < length;) {
        int64_t at = 0;
        const SignatureFound search = finder.Next(from, true, &at);
        if (search == SignatureFound::Stopped) return false;
        if (search != SignatureFound::Descriptor) return true;
        unsigned char sizes[zip::descriptor::kBareSize] = {};
        ReadField(file, length, at + zip::kSignatureBytes, sizes, zip::descriptor::kBareSize);
        zip::Cursor fields(sizes, sizeof sizes);
        const zip::DescriptorFields d = zip::ReadDescriptorFields(fields);
        const int64_t distance = at - dataStart;
        bool agrees = int64_t(d.compressedSize) == distance;
        if (agrees && stored) {
            if (!AddToCrc(file, summedTo, at - summedTo, &crc)) return true;
            summedTo = at;
            agrees = d.uncompressedSize == d.compressedSize && crc == d.crc;
        }
        if (agrees) {
            *found = DescriptorAt{at, d};
            return true;
        }
        from = at + 1;
    }
    return true;
}

}  // namespace

bool WalkLocalHeaders(const platform::ReadOnlyFile& file, const std::function<bool()>& keepRunning,
                      const std::function<void(const LocalHeaderRecord&)>& onHeader,
                      size_t blockSize, WalkEnd* end, bool complete) {
    const int64_t length = file.Size();
    if (end) *end = WalkEnd{length, 0, {}};
    SignatureFinder finder(file, length, blockSize, keepRunning);
    // `position` is where a reader that moves byte by byte would stand: each
    // window is read starting three bytes before it, so the windows examined
    // are `position` - 3, `position` - 2, ... (from 0 at the very start).
    int64_t position = 0;
    while (position < length) {
        const int64_t from = position >= 3 ? position - 3 : position;
        int64_t header = 0;
        const SignatureFound found = finder.Next(from, false, &header);
        if (found == SignatureFound::Stopped) return false;
        if (found != SignatureFound::Header) {
            if (end) finder.TakeTail(from, end);
            break;
        }

        LocalHeaderRecord record;
        record.headerOffset = header;
        // A header cut by the end of the file reads as zeros from there on.
        unsigned char fields[kHeaderFieldBytes] = {};
        position = header + zip::kSignatureBytes;
        position += ReadField(file, length, position, fields, kHeaderFieldBytes);
        zip::Cursor cursor(fields, sizeof fields);
        const zip::LocalHeaderFields h = zip::ReadLocalHeaderFields(cursor);
        const uint16_t method = h.method;
        record.flags = h.flags;
        record.method = method;
        record.headerCrc = h.crc;
        uint32_t compressedSize = h.compressedSize;
        uint32_t uncompressedSize = h.uncompressedSize;
        const uint16_t nameLength = h.nameLength;
        const uint16_t extraLength = h.extraLength;

        // Only the first characters that fit the record are kept; the reader
        // still moves over the whole name.
        unsigned char nameBytes[kMaxStoredNameChars] = {};
        int64_t nameRead = ReadField(file, length, position, nameBytes,
                                     std::min<int64_t>(nameLength, kMaxStoredNameChars));
        int64_t extraStart = std::min<int64_t>(position + nameLength, length);
        // A folder entry whose name length took a hit would make a file of
        // a name cut short or run on: with the completion switch, its name
        // is as long as its bytes show.
        if (complete && h.compressedSize == 0 && h.uncompressedSize == 0 &&
            method == zip::kMethodStored && extraLength == 0 &&
            !(h.flags & zip::kFlagSizesFollow) &&
            nameRead == std::min<int64_t>({nameLength, kMaxStoredNameChars, length - position})) {
            std::vector<unsigned char> rest;
            const int64_t folderName =
                FolderNameLength(file, length, position, nameBytes, nameRead, &rest);
            if (folderName > 0 && folderName <= kMaxStoredNameChars) {
                if (folderName > nameRead)
                    std::copy(rest.begin(), rest.end(), nameBytes + nameRead);
                nameRead = folderName;
                extraStart = std::min<int64_t>(position + folderName, length);
            }
        }
        // A Unicode path field for the name the header holds names the
        // member (with the completion switch) or says which of its "\"
        // bytes are separators: the header's bytes are then some old code
        // page's.
        NameEvidence evidence{h.flags, std::nullopt};
        // Without the switch, the field can only tell about "\" bytes in a
        // name beyond ASCII; only then is the extra field read.
        const unsigned char* nameStart = nameBytes;
        const unsigned char* nameEnd = nameBytes + nameRead;
        const bool fieldCounts =
            complete || (std::find(nameStart, nameEnd, '\\') != nameEnd &&
                         std::any_of(nameStart, nameEnd, [](unsigned char b) { return b > 0x7F; }));
        if (fieldCounts && extraLength >= kSmallestUnicodeField && nameRead == nameLength &&
            nameLength > 0) {
            std::vector<unsigned char> extra(extraLength);
            const int64_t got = ReadField(file, length, extraStart, extra.data(), extraLength);
            evidence.unicode =
                UnicodePathOf(extra.data(), size_t(got),
                              QByteArray(reinterpret_cast<const char*>(nameBytes), int(nameRead)));
        }
        bool byUnicodeField = false;
        const QString name = StoredNameOfBytes(NameBytesUsed(nameBytes, nameRead, complete),
                                               evidence, complete, &byUnicodeField);
        if (byUnicodeField) {
            record.nameByUnicodeField = true;
            record.headerNameCrc = Crc32(0, nameBytes, size_t(nameRead));
        }

        // Without this, the marker would be taken for a 4 GiB member that
        // swallows the rest of the file and every member after it.
        uint64_t dataBytes = compressedSize;
        bool tooLarge = false;
        if (compressedSize == zip::kZip64Marker || uncompressedSize == zip::kZip64Marker) {
            uint64_t uncompressed64 = uncompressedSize, compressed64 = compressedSize;
            if (ReadZip64Sizes(
                    file, length, extraStart, extraLength, uncompressedSize == zip::kZip64Marker,
                    compressedSize == zip::kZip64Marker, &uncompressed64, &compressed64)) {
                dataBytes = compressed64;
                // A member of 4 GiB or more does not fit the record: it is
                // stepped over, so the members after it are still found.
                tooLarge = compressed64 > 0xFFFFFFFFull || uncompressed64 > 0xFFFFFFFFull;
                compressedSize = uint32_t(compressed64);
                uncompressedSize = uint32_t(uncompressed64);
            }
        }

        // A Deflate member written with a data descriptor has its sizes after
        // its data; another local header first means there is none.
        if (compressedSize == 0 && uncompressedSize == 0 && method == zip::kMethodDeflated) {
            int64_t descriptor = 0;
            const SignatureFound search = finder.Next(extraStart - 3, true, &descriptor);
            if (search == SignatureFound::Stopped) return false;
            if (search == SignatureFound::Descriptor) {
                unsigned char sizes[zip::descriptor::kBareSize] = {};
                ReadField(file, length, descriptor + zip::kSignatureBytes, sizes,
                          zip::descriptor::kBareSize);
                zip::Cursor fields(sizes, sizeof sizes);
                const zip::DescriptorFields d = zip::ReadDescriptorFields(fields);
                record.descriptorFound = true;
                record.descriptorOffset = descriptor;
                record.descriptorCrc = d.crc;
                compressedSize = d.compressedSize;
                uncompressedSize = d.uncompressedSize;
                dataBytes = compressedSize;
            }
        } else if (complete && compressedSize == 0 && uncompressedSize == 0 &&
                   (h.flags & zip::kFlagSizesFollow)) {
            // Any other member written with its sizes after its data (some
            // writers store every member so). Its data may hold anything,
            // a descriptor's signature too: the descriptor is the first one
            // whose sizes (and, for a stored member, CRC-32) agree with the
            // bytes between the data's start and it.
            const int64_t dataStart = std::min<int64_t>(extraStart + extraLength, length);
            std::optional<DescriptorAt> found;
            if (!FindAgreeingDescriptor(file, length, finder, dataStart,
                                        method == zip::kMethodStored, &found))
                return false;
            if (found) {
                record.descriptorFound = true;
                record.descriptorOffset = found->offset;
                record.descriptorCrc = found->fields.crc;
                compressedSize = found->fields.compressedSize;
                uncompressedSize = found->fields.uncompressedSize;
                dataBytes = compressedSize;
            }
        }

        EntryInfo& entry = record.entry;
        entry.compressedSize = compressedSize;
        entry.uncompressedSize = uncompressedSize;
        entry.name = name;
        entry.dataOffset = uint64_t(extraStart + extraLength);
        entry.method = method;
        entry.flags = h.flags;
        entry.crc = record.descriptorFound ? record.descriptorCrc : record.headerCrc;
        entry.versionNeeded = h.versionNeeded;
        entry.dosTime = h.time;
        entry.dosDate = h.date;
        entry.extraLength = extraLength;
        // Folder entries, empty members and Deflate members without sizes are
        // left out; with the completion switch, a folder entry or an empty
        // member is kept as what it is. One whose sizes were to follow its
        // data is empty only when its descriptor says so; a Deflate member
        // is never empty by its header alone.
        const bool empty = compressedSize == 0 && uncompressedSize == 0;
        const bool sizesFollow =
            method == zip::kMethodDeflated || (h.flags & zip::kFlagSizesFollow) != 0;
        const bool keptEmpty = complete && empty && (!sizesFollow || record.descriptorFound);
        record.kept = (!empty || keptEmpty) && !name.isEmpty() && !tooLarge;
        onHeader(record);

        // Skip the member's data so that headers inside stored data are not
        // taken for members; the move may pass the end of the file.
        if (dataBytes >= uint64_t(length)) break;
        position = int64_t(entry.dataOffset) + int64_t(dataBytes);
    }
    return true;
}

bool WalkEntries(const platform::ReadOnlyFile& file, const std::function<bool()>& keepRunning,
                 const std::function<void(const EntryInfo&)>& onEntry, size_t blockSize) {
    return WalkLocalHeaders(
        file, keepRunning,
        [&onEntry](const LocalHeaderRecord& record) {
            if (record.kept) onEntry(record.entry);
        },
        blockSize);
}

int ScanPackage(const QString& packagePath, JobParams* params, bool* cutShort,
                MemberRecords* records, int* readError) {
    JobView* view = params->view;
    platform::ReadOnlyFile file;
    if (cutShort) *cutShort = false;
    if (readError) *readError = 0;
    if (const int error = file.Open(packagePath); error != 0) {
        view->ShowFileError(packagePath, error);
        return 0;
    }
    view->AppendLog(packagePath + " file is open....\r\n", kLogBlack);

    const std::atomic<int>& running = params->mainWnd->RunningFlag();
    if (records) {
        records->Clear();
        records->headers.reserve(64);  // a presentation has a few dozen members
    }
    const bool walkedToEnd = WalkLocalHeaders(
        file, [&running] { return running.load(std::memory_order_relaxed) != 0; },
        [view, records](const LocalHeaderRecord& record) {
            if (records) records->AddHeader(record);
            if (record.kept) view->AppendEntry(record.entry);
        },
        kScanBlockSize, records ? &records->end : nullptr, params->completePackages);
    if (cutShort) *cutShort = !walkedToEnd;

    // Damaged media: the walk went on past what could not be read; the
    // user learns of it once, in the system's words.
    const platform::ReadOnlyFile::ReadFailure failure = file.FirstReadFailure();
    if (readError) *readError = failure.error;
    if (failure.error != 0)
        view->AppendLog(packagePath + " file could not be read from byte " +
                            QString::number(failure.offset) + ": " +
                            platform::ErrorText(failure.error) +
                            ". The file is damaged; what could not be read is skipped....\r\n",
                        kLogRed);

    view->AppendLog(packagePath + " file is extracted....\r\n", kLogBlack);
    file.Close();
    view->AppendLog(packagePath + " file is closed....\r\n", kLogBlack);
    return 1;
}
