/*
 * Collects the Unix type and permission bits that central directory entries carry, keyed by each
 * member's name bytes. It also writes and reads that table as text lines. UnixModesOf builds the
 * table, EncodeKeptAttributes turns it into bytes, and DecodeKeptAttributes reads those bytes
 * back.
 */
#include "recovery/kept_attributes.h"

#include <QList>

#include "recovery/local_header_record.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/stored_name.h"

namespace {

constexpr uint8_t kMadeOnUnix = 3;
constexpr uint32_t kTypeMask = 0170000;
constexpr uint32_t kTypeFolder = 0040000;
constexpr uint32_t kTypeFile = 0100000;

}  // namespace

KeptAttributesByName UnixModesOf(const std::vector<CentralEntry>& central,
                                 const MemberRecords& records, bool complete) {
    KeptAttributesByName kept;
    // Maps header offsets to walked local headers, so an entry's name can come from the local
    // header it points at. It is filled only when the first usable entry appears.
    QHash<int64_t, const LocalHeaderRecord*> walkedAt;
    for (const CentralEntry& e : central) {
        // The high 16 bits of the external attributes hold the Unix mode. The high byte of
        // versionMadeBy names the host system.
        const uint32_t mode = e.externalAttributes >> 16;
        if ((e.versionMadeBy >> 8) != kMadeOnUnix || mode == 0) continue;
        if (walkedAt.isEmpty())
            for (const LocalHeaderRecord& r : records.headers) walkedAt.insert(r.headerOffset, &r);
        const MemberPath path = SplitMemberName(
            StoredNameOfEntry(e, walkedAt.value(e.headerOffset, nullptr), complete));
        if (path.levels.isEmpty()) continue;
        const uint32_t type = mode & kTypeMask;
        const bool folder = path.endsWithSeparator;
        // A type that disagrees with the name is dropped, such as a folder mode on a name without
        // a trailing "/". A type of 0 is accepted.
        if (type != 0 && type != (folder ? kTypeFolder : kTypeFile)) continue;
        QByteArray name;
        // The key is rebuilt from the split levels joined by "/", with "/" appended for a folder.
        // Names that cannot become bytes are skipped.
        if (!NameBytesOfStored(path.levels.join('/') + (folder ? "/" : ""), &name)) continue;
        kept.insert(name, {e.versionMadeBy, e.externalAttributes});
    }
    return kept;
}

QByteArray EncodeKeptAttributes(const KeptAttributesByName& kept) {
    // One line a member: the two numbers in hexadecimal, then the name
    // (which holds no line break: control characters never reach one).
    QByteArray bytes;
    // For example, madeBy 0x31E and attributes 0x81A40000 for "a.txt" give the line "31e 81a40000
    // a.txt".
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        bytes += QByteArray::number(it->versionMadeBy, 16) + ' ' +
                 QByteArray::number(it->externalAttributes, 16) + ' ' + it.key() + '\n';
    return bytes;
}

KeptAttributesByName DecodeKeptAttributes(const QByteArray& bytes) {
    KeptAttributesByName kept;
    for (const QByteArray& line : bytes.split('\n')) {
        const int first = line.indexOf(' ');
        const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        // Skips lines with fewer than two spaces or an empty name, including the empty piece after
        // the final line break. The name is everything after the second space, so it may hold
        // spaces.
        if (second < 0 || second + 1 >= line.size()) continue;
        bool madeByRead = false, attributesRead = false;
        const uint32_t madeBy = line.left(first).toUInt(&madeByRead, 16);
        const uint32_t attributes =
            line.mid(first + 1, second - first - 1).toUInt(&attributesRead, 16);
        // A madeBy value that does not fit 16 bits, or either number failing to parse, drops the
        // line.
        if (!madeByRead || !attributesRead || madeBy > 0xFFFF) continue;
        kept.insert(line.mid(second + 1), {uint16_t(madeBy), attributes});
    }
    return kept;
}
