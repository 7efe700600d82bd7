#include "recovery/salvage/no_member_headers.h"

#include <QHash>
#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "recovery/member_records.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/claim_search.h"
#include "recovery/salvage/member_readings.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/zip_cursor.h"
#include "recovery/zip_format.h"

namespace {

// The members of a whole directory, each read at most once.
class NamedMembers {
public:
    NamedMembers(const platform::ReadOnlyFile& file, int64_t length,
                 const std::vector<CentralEntry>& central, const std::function<bool()>& keepRunning)
        : m_file(file), m_keepRunning(keepRunning), m_budget(2 * length) {
        m_entries.reserve(qsizetype(central.size()));
        for (const CentralEntry& e : central) m_entries.insert(e.headerOffset, &e);
    }

    // Where the member the directory names at `at` ends (its header, data
    // and descriptor), when it is whole there; nothing when no entry names
    // a member at `at` or its bytes are not what the entry recorded.
    std::optional<int64_t> WholeMemberAt(int64_t at) {
        const auto known = m_ends.constFind(at);
        if (known != m_ends.cend())
            return *known >= 0 ? std::optional<int64_t>(*known) : std::nullopt;
        const int64_t end = Read(at);
        if (end == kOutOfReads) return std::nullopt;  // not read: not known
        m_ends.insert(at, end);
        return end >= 0 ? std::optional<int64_t>(end) : std::nullopt;
    }

private:
    static constexpr int64_t kNotWhole = -1;
    static constexpr int64_t kOutOfReads = -2;

    int64_t Read(int64_t at) {
        const CentralEntry* e = m_entries.value(at, nullptr);
        if (!e || (e->flags & zip::kFlagEncrypted) ||
            (e->method != zip::kMethodStored && e->method != zip::kMethodDeflated))
            return kNotWhole;
        // Its header's fixed fields and name, in one read.
        QByteArray header(zip::local::kSize + e->name.size(), '\0');
        if (m_file.ReadAt(at, header.data(), header.size()) != header.size()) return kNotWhole;
        zip::Cursor c(reinterpret_cast<const unsigned char*>(header.constData()),
                      size_t(header.size()));
        if (!c.Signature(zip::RecordKind::LocalHeader)) return kNotWhole;
        const zip::LocalHeaderFields f = zip::ReadLocalHeaderFields(c);
        // The header says what the entry says of its name and method.
        if (f.method != e->method || f.nameLength != e->name.size() ||
            header.mid(zip::local::kSize) != e->name)
            return kNotWhole;
        if (e->compressedSize > uint64_t(m_budget)) return kOutOfReads;
        m_budget -= int64_t(e->compressedSize);
        Reading reading;
        reading.dataOffset = at + zip::local::kSize + f.nameLength + f.extraLength;
        reading.method = e->method;
        reading.dataBytes = int64_t(e->compressedSize);
        reading.size = e->uncompressedSize;
        reading.crc = e->crc;
        if (!WriteReading(
                m_file, reading, [](const char*, int64_t) { return true; }, m_keepRunning))
            return m_keepRunning() ? kNotWhole : kOutOfReads;
        int64_t end = reading.dataOffset + reading.dataBytes;
        if ((f.flags | e->flags) & zip::kFlagSizesFollow) {
            // Its descriptor, with or without its signature.
            unsigned char d[zip::descriptor::kSize] = {};
            const int64_t got = m_file.ReadAt(end, d, sizeof d);
            const auto crcAt = [&d](int i) { return uint32_t(zip::Cursor::Le(d + i, 4)); };
            if (got == zip::descriptor::kSize && zip::IsSignature(d, zip::RecordKind::Descriptor) &&
                crcAt(zip::descriptor::kCrc) == e->crc)
                end += zip::descriptor::kSize;
            else if (got >= zip::descriptor::kBareSize && crcAt(0) == e->crc)
                end += zip::descriptor::kBareSize;
            else
                return kNotWhole;
        }
        return end;
    }

    const platform::ReadOnlyFile& m_file;
    const std::function<bool()>& m_keepRunning;
    int64_t m_budget;  // bytes of data the members may still read
    QHash<int64_t, const CentralEntry*> m_entries;
    QHash<int64_t, int64_t> m_ends;  // where each member read ends, kNotWhole when not whole
};

}  // namespace

QSet<int64_t> HeadersOfNoMember(const QString& packagePath, const MemberRecords& records,
                                const std::vector<CentralEntry>& central,
                                const std::function<bool()>& keepRunning) {
    QSet<int64_t> found;
    if (central.empty()) return found;
    // The headers the directory does not name at their place, whose data
    // starts where it names a member; for an intact package, none.
    QSet<int64_t> namedAt;
    QSet<QByteArray> names;
    namedAt.reserve(qsizetype(central.size()));
    for (const CentralEntry& e : central) namedAt.insert(e.headerOffset);
    std::vector<const LocalHeaderRecord*> unnamed;
    for (const LocalHeaderRecord& r : records.headers)
        if (!namedAt.contains(r.headerOffset) && r.entry.compressedSize > 0 &&
            namedAt.contains(int64_t(r.entry.dataOffset)))
            unnamed.push_back(&r);
    if (unnamed.empty()) return found;
    names.reserve(qsizetype(central.size()));
    for (const CentralEntry& e : central) names.insert(e.name);

    platform::ReadOnlyFile file;
    if (file.Open(packagePath) != 0) return found;
    const int64_t length = file.Size();
    const std::optional<ByteRange> directory = WholeCentralDirectory(file, length);
    if (!directory) return found;
    NamedMembers members(file, length, central, keepRunning);
    for (const LocalHeaderRecord* r : unnamed) {
        if (!keepRunning()) break;
        if (names.contains(WalkedName(*r))) continue;
        const int64_t claimEnd = ClaimEnd(*r);
        // Its claim may run on into the directory, not past its records.
        if (claimEnd > directory->end) continue;
        int64_t at = int64_t(r->entry.dataOffset);
        bool others = at < directory->begin;
        while (others && at < claimEnd && at != directory->begin) {
            const std::optional<int64_t> end = members.WholeMemberAt(at);
            others = end && *end <= directory->begin;
            if (others) at = *end;
        }
        if (others) found.insert(r->headerOffset);
    }
    return found;
}
