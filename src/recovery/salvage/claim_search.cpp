#include "recovery/salvage/claim_search.h"

#include <QHash>
#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "recovery/crc32.h"
#include "recovery/local_header_record.h"
#include "recovery/salvage/block_reader.h"
#include "recovery/zip_cursor.h"

namespace {

// A descriptor without its signature, and with it.
constexpr int64_t kBareDescriptorBytes = zip::descriptor::kBareSize;
constexpr int64_t kDescriptorBytes = zip::descriptor::kSize;
// No writer of the format needs a higher version to read what it wrote.
constexpr uint16_t kMaxVersionNeeded = 63;
// From a local header's signature to its data: no writer's name and extra
// field take more (the extra field of a zip64 member with its timestamps
// and Unicode path takes a few hundred bytes).
constexpr int64_t kLongestNameAndExtra = zip::local::kSize + 1023 + 4096;

// A local header whose fixed fields could be a writer's: a signature met
// inside other data (a picture, a stored package) seldom is, and is not read.
bool MayBeHeader(const platform::ReadOnlyFile& file, int64_t at) {
    unsigned char h[zip::local::kSize];
    if (file.ReadAt(at, h, zip::local::kSize) != zip::local::kSize) return false;
    zip::Cursor c(h, sizeof h);
    c.Skip(zip::kSignatureBytes);
    const zip::LocalHeaderFields f = zip::ReadLocalHeaderFields(c);
    return c.Ok() && f.versionNeeded <= kMaxVersionNeeded && !(f.flags & zip::kFlagEncrypted) &&
           (f.method == zip::kMethodStored || f.method == zip::kMethodDeflated);
}

int64_t EndOf(const Reading& r) {
    return r.dataOffset + r.dataBytes;
}

// A stored member whose sizes both lied, read up to the next good header
// (or the descriptor before it): its CRC-32 alone decides, since that length
// is no witness's.
std::optional<Reading> StoredUpTo(const platform::ReadOnlyFile& file, const LocalHeaderRecord& r,
                                  int64_t dataOffset, int64_t nextGood,
                                  const std::function<bool()>& keepRunning) {
    std::vector<uint32_t> crcs;
    if (r.headerCrc != 0) crcs.push_back(r.headerCrc);
    if (r.descriptorFound) crcs.push_back(r.descriptorCrc);
    if (r.method != zip::kMethodStored || crcs.empty()) return std::nullopt;
    for (const int64_t tail : {int64_t(0), kBareDescriptorBytes, kDescriptorBytes}) {
        const int64_t count = nextGood - tail - dataOffset;
        if (count <= 0 || !keepRunning()) continue;
        uint32_t crc = 0;
        const int64_t copied = CopyAsFarAsItGoes(
            file, dataOffset, count, [](const char*, int64_t) { return true; }, &crc);
        if (copied == count && std::find(crcs.begin(), crcs.end(), crc) != crcs.end())
            return Reading{dataOffset, zip::kMethodStored, count, uint64_t(count), crc, -1};
    }
    return std::nullopt;
}

}  // namespace

int64_t ClaimEnd(const LocalHeaderRecord& record) {
    return int64_t(record.entry.dataOffset) + int64_t(record.entry.compressedSize);
}

bool ClaimHolds(const WalkedClaim& claim, int64_t length,
                const std::function<bool(int64_t, unsigned char*)>& peek) {
    const LocalHeaderRecord& r = *claim.record;
    // A name and extra field that run past the end of the file, or further
    // than any writer's, are lengths that lied (a few bytes lost inside the
    // header shift them): the walk moved over the members after it.
    const int64_t dataOffset = int64_t(r.entry.dataOffset);
    if (dataOffset > length || dataOffset - r.headerOffset > kLongestNameAndExtra) return false;
    const int64_t end = ClaimEnd(r);
    if (end <= dataOffset || end == length) return true;  // nothing moved over
    if (end > length) return false;
    const int64_t gap = claim.next - end;
    if (gap == 0) return true;
    // A descriptor between the data and the next header.
    if (claim.next < length && (gap == kBareDescriptorBytes || gap == kDescriptorBytes))
        return true;
    if (r.descriptorFound && r.descriptorOffset == end) return true;
    unsigned char bytes[zip::kSignatureBytes];
    if (!peek(end, bytes)) return true;  // nothing to read it by
    return zip::StartsRecordAfterData(bytes);
}

std::vector<SettledMember> SearchClaims(const platform::ReadOnlyFile& file, int64_t length,
                                        const std::vector<WalkedClaim>& doubtful,
                                        const std::vector<WalkedMember>& walked,
                                        const std::vector<SettledMember>& settled,
                                        const std::function<bool()>& keepRunning) {
    QHash<const LocalHeaderRecord*, const WalkedMember*> byRecord;
    QSet<QByteArray> taken;
    for (const WalkedMember& w : walked) {
        byRecord.insert(w.record, &w);
        if (w.whole) taken.insert(WalkedName(*w.record));
    }
    QHash<int64_t, const SettledMember*> settledAt;
    for (const SettledMember& s : settled) {
        settledAt.insert(s.headerOffset, &s);
        taken.insert(s.name);
    }

    std::vector<SettledMember> found;
    // The claims are searched in file order, each through one block at a
    // time: no byte of a claim is read twice for its signatures.
    BlockReader signatures(file, length);
    for (const WalkedClaim& claim : doubtful) {
        if (!keepRunning()) return found;
        const LocalHeaderRecord& r = *claim.record;
        const WalkedMember* w = byRecord.value(&r, nullptr);
        const int64_t dataOffset = std::min<int64_t>(int64_t(r.entry.dataOffset), length);
        // Where the lying member's data really ends, when a reading says.
        int64_t dataEnd = -1;
        bool read = false;
        if (const SettledMember* s = settledAt.value(r.headerOffset, nullptr); s && s->reading) {
            dataEnd = EndOf(*s->reading);
            read = true;
        } else if (w && w->whole && r.method == zip::kMethodStored) {
            continue;  // its data checked out as long as it claimed
        } else if (std::optional<SettledMember> own =
                       ReadByLocalHeader(file, r.headerOffset, claim.next, keepRunning)) {
            dataEnd = EndOf(*own->reading);
            // A whole member needs only its end, unless its data starts
            // elsewhere and so its name is another length; one that is not
            // whole is read anew.
            read = w && w->whole && own->reading->crc == w->crc && own->reading->size == w->size;
            const bool renamed =
                own->reading->dataOffset != dataOffset && own->name != WalkedName(r);
            if ((!read || renamed) && w) {
                own->walked = &r;
                found.push_back(*own);
                taken.insert(own->name);
                read = true;
            }
        }

        // Every header inside the claim whose data checks out.
        const int64_t claimEnd = std::min(ClaimEnd(r), length);
        int64_t at = dataEnd >= 0 ? dataEnd : r.headerOffset + zip::kSignatureBytes;
        int64_t firstHeader = -1, firstGood = -1;
        signatures.Limit(claimEnd + zip::kSignatureBytes - 1);
        while (at < claimEnd) {
            if (!keepRunning()) return found;
            const int64_t q = signatures.FindHeader(at);
            if (q < 0 || q >= claimEnd) break;
            if (firstHeader < 0 && q >= dataOffset) firstHeader = q;
            const SettledMember* known = settledAt.value(q, nullptr);
            std::optional<SettledMember> member;
            if ((!known || !known->reading) && MayBeHeader(file, q))
                member = ReadByLocalHeader(file, q, claim.next, keepRunning);
            if (!member && !(known && known->reading)) {
                at = q + 1;
                continue;
            }
            if (firstGood < 0) firstGood = q;
            at = std::max(q + 1, EndOf(member ? *member->reading : *known->reading));
            if (!member || member->name.isEmpty() || member->name.endsWith('/') ||
                taken.contains(member->name))
                continue;
            member->inClaim = true;
            taken.insert(member->name);
            found.push_back(*member);
        }

        // The lying member itself, up to the next header (a folder's counts
        // too) or the first good one.
        for (const int64_t next : {firstHeader, firstGood}) {
            if (read || !w || next <= dataOffset) continue;
            if (std::optional<Reading> reading =
                    StoredUpTo(file, r, dataOffset, next, keepRunning)) {
                found.push_back({WalkedName(r), r.headerOffset, reading, &r, false});
                read = true;
            }
        }
    }
    return found;
}
