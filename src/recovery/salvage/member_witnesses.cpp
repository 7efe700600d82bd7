#include "recovery/salvage/member_witnesses.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "recovery/entry_scanner.h"
#include "recovery/stored_name.h"
#include "recovery/zip_cursor.h"

namespace {

constexpr int64_t kLocalHeaderBytes = zip::local::kSize;
constexpr int kMaxNameBytes = 1023;
constexpr int kMaxExtraBytes = 0xFFFF;
// A local header is looked for this far either side of where its entry
// says, for a few entries only; the distances found serve every other one.
constexpr int64_t kShiftWindow = 1024;
constexpr int kShiftSearches = 16;
constexpr size_t kMovesTried = 4;

// A local header as it stands in the file, whatever its signature.
struct LocalFields {
    bool read = false;
    bool signature = false;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    int64_t nameLength = 0, extraLength = 0;
    QByteArray name;
};

// Where a member's data may start, and the name length that start implies.
struct DataStart {
    int64_t offset = 0;
    int64_t nameLength = 0;
};

// The first `count` bytes of the name of the local header at `at` (as many
// as the file holds).
QByteArray ReadName(const platform::ReadOnlyFile& file, int64_t at, int64_t count) {
    QByteArray name(int(std::clamp<int64_t>(count, 0, kMaxNameBytes)), '\0');
    const int64_t got = file.ReadAt(at + kLocalHeaderBytes, name.data(), name.size());
    name.resize(int(std::max<int64_t>(got, 0)));
    return name;
}

LocalFields ReadLocal(const platform::ReadOnlyFile& file, int64_t at) {
    LocalFields f;
    unsigned char h[kLocalHeaderBytes];
    // A header that starts before the file lost the bytes of its signature
    // that were there (the first bytes of a package cut off): its fields
    // are read as they follow.
    const int64_t lost = at < 0 ? -at : 0;
    if (lost > zip::kSignatureBytes) return f;
    const uint32_t signature = zip::Signature(zip::RecordKind::LocalHeader);
    for (int64_t i = 0; i < lost; ++i) h[i] = (signature >> (8 * i)) & 0xFF;
    if (file.ReadAt(at + lost, h + lost, kLocalHeaderBytes - lost) != kLocalHeaderBytes - lost)
        return f;
    zip::Cursor c(h, sizeof h);
    f.read = true;
    f.signature = c.Signature(zip::RecordKind::LocalHeader);
    const zip::LocalHeaderFields fields = zip::ReadLocalHeaderFields(c);
    f.flags = fields.flags;
    f.method = fields.method;
    f.crc = fields.crc;
    f.compressedSize = fields.compressedSize;
    f.uncompressedSize = fields.uncompressedSize;
    f.nameLength = fields.nameLength;
    f.extraLength = fields.extraLength;
    f.name = ReadName(file, at, f.nameLength);
    return f;
}

Claim LocalClaim(const LocalFields& f) {
    Claim c;
    c.method = f.method;
    const bool sizesFollow = (f.flags & zip::kFlagSizesFollow) != 0;
    c.sizesKnown = f.compressedSize != 0 || f.uncompressedSize != 0 || !sizesFollow;
    // A header written before its data holds 0 for a CRC-32 it did not know.
    c.crcKnown = f.crc != 0 || (!sizesFollow && f.uncompressedSize == 0);
    c.crc = f.crc;
    c.compressedSize = f.compressedSize;
    c.uncompressedSize = f.uncompressedSize;
    return c;
}

Claim CentralClaim(const CentralEntry& e) {
    Claim c;
    c.method = e.method;
    c.crc = e.crc;
    c.crcKnown = true;
    c.compressedSize = e.compressedSize;
    c.uncompressedSize = e.uncompressedSize;
    c.sizesKnown = true;
    return c;
}

// An extra field of `count` bytes at `at` that is made of whole records, or
// of whole records and zero bytes of padding. Read as far as it goes: the
// record headers, then the padding up to its first byte that is not zero
// (most lengths one bit off are told apart in a few bytes, not in as many
// as they claim).
bool IsExtraField(const platform::ReadOnlyFile& file, int64_t at, int64_t count) {
    if (count == 0) return true;
    unsigned char last = 0;
    if (file.ReadAt(at + count - 1, &last, 1) != 1) return false;  // the file holds it all
    int64_t p = 0;
    unsigned char h[zip::kExtraRecordHeader];
    while (p + int64_t(zip::kExtraRecordHeader) <= count) {
        if (file.ReadAt(at + p, h, sizeof h) != int64_t(sizeof h)) return false;
        zip::Cursor c(h, sizeof h);
        c.U16();
        const int64_t size = c.U16();
        if (p + int64_t(sizeof h) + size > count) break;
        p += int64_t(sizeof h) + size;
    }
    unsigned char padding[256];
    while (p < count) {
        const int64_t n = std::min<int64_t>(sizeof padding, count - p);
        if (file.ReadAt(at + p, padding, n) != n) return false;
        if (std::any_of(padding, padding + n, [](unsigned char b) { return b != 0; })) return false;
        p += n;
    }
    return true;
}

// Where the data may start after a local header at `at`: by the name and
// extra lengths of either record, by the local extra length one bit off
// (where the bytes it then covers make an extra field) and by the local
// name length one bit off. Each with the name length it implies.
std::vector<DataStart> DataStarts(const platform::ReadOnlyFile& file, int64_t at,
                                  const LocalFields& local, const CentralEntry* central,
                                  int64_t walkedOffset) {
    std::vector<DataStart> starts;
    const int64_t base = at + kLocalHeaderBytes;
    if (walkedOffset >= 0) starts.push_back({walkedOffset, local.nameLength});
    starts.push_back({base + local.nameLength + local.extraLength, local.nameLength});
    if (central) {
        const int64_t nameLength = central->name.size();
        starts.push_back({base + nameLength + local.extraLength, nameLength});
        starts.push_back({base + nameLength, nameLength});
    }
    for (int bit = 0; bit < 16; ++bit) {
        const int64_t extra = local.extraLength ^ (int64_t(1) << bit);
        if (extra <= kMaxExtraBytes && IsExtraField(file, base + local.nameLength, extra))
            starts.push_back({base + local.nameLength + extra, local.nameLength});
    }
    for (int bit = 0; bit < 16; ++bit) {
        const int64_t nameLength = local.nameLength ^ (int64_t(1) << bit);
        if (nameLength > 0 && nameLength <= kMaxNameBytes)
            starts.push_back({base + nameLength + local.extraLength, nameLength});
    }
    return starts;
}

// The name length the reading's data start implies, by the first start
// that gives it.
int64_t NameLengthOf(const std::vector<DataStart>& starts, const Reading& reading,
                     int64_t otherwise) {
    for (const DataStart& s : starts)
        if (s.offset == reading.dataOffset) return s.nameLength;
    return otherwise;
}

std::vector<int64_t> OffsetsOf(const std::vector<DataStart>& starts) {
    std::vector<int64_t> offsets;
    offsets.reserve(starts.size());
    for (const DataStart& s : starts) offsets.push_back(s.offset);
    return offsets;
}

bool IsUtf8(const QByteArray& name) {
    QString decoded = QString::fromUtf8(name);
    return decoded.toUtf8() == name && !decoded.contains(QChar::ReplacementCharacter);
}

int NameScore(const QByteArray& name, const QSet<QByteArray>& listedNames,
              const QSet<QByteArray>& otherMembers) {
    int score = 0;
    if (HoldsWhatNoNameMay(name)) score -= 8;
    if (!IsUtf8(name)) score -= 4;
    if (listedNames.contains(name) || name == "mimetype" || name == "META-INF/manifest.xml")
        score += 2;
    if (otherMembers.contains(name)) score -= 1;
    return score;
}

}  // namespace

bool HoldsWhatNoNameMay(const QByteArray& name) {
    // Characters no file name may hold where office programs run: a
    // producer never writes them, while bytes of other records or documents
    // over a name often hold them (`<?xml`).
    static const QByteArray kNeverInNames = "\\:<>\"|?*";
    return std::any_of(name.cbegin(), name.cend(), [](char ch) {
        return (unsigned char)ch < 0x20 || ch == 0x7F || kNeverInNames.contains(ch);
    });
}

bool OneBitOff(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    int bits = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto x = uint8_t(a[i] ^ b[i]);
        if (x == 0) continue;
        if ((x & (x - 1)) != 0 || ++bits > 1) return false;
    }
    return bits == 1;
}

QByteArray WalkedName(const LocalHeaderRecord& r) {
    QByteArray name;
    if (!NameBytesOfStored(r.entry.name, &name))
        name = QString(r.entry.name).replace('\\', '/').toLatin1();
    return name;
}

QByteArray ChooseName(const QByteArray& localName, const QByteArray& centralName,
                      const QSet<QByteArray>& listedNames, const QSet<QByteArray>& otherMembers) {
    if (centralName.isEmpty() || centralName == localName) return localName;
    if (localName.isEmpty()) return centralName;
    return NameScore(localName, listedNames, otherMembers) >
                   NameScore(centralName, listedNames, otherMembers)
               ? localName
               : centralName;
}

void AlignCentralOffsets(const platform::ReadOnlyFile& file, int64_t length,
                         const std::vector<WalkedMember>& walked,
                         std::vector<CentralEntry>* central,
                         const std::function<bool()>& keepRunning) {
    QSet<int64_t> walkedOffsets;
    QHash<QByteArray, int64_t> walkedAt;
    for (const WalkedMember& w : walked) {
        walkedOffsets.insert(w.record->headerOffset);
        walkedAt.insert(WalkedName(*w.record), w.record->headerOffset);
    }
    const auto signatureAt = [&file](int64_t at) {
        unsigned char bytes[zip::kSignatureBytes];
        return at >= 0 && file.ReadAt(at, bytes, zip::kSignatureBytes) == zip::kSignatureBytes &&
               zip::IsSignature(bytes, zip::RecordKind::LocalHeader);
    };
    const auto nameAt = [&file](int64_t at, const QByteArray& name) {
        return at > -kLocalHeaderBytes && ReadName(file, at, name.size()) == name;
    };
    // A header with the entry's name this close to where the entry says.
    const auto moveOf = [&](const CentralEntry& e, int64_t* move) {
        const int64_t from = std::max<int64_t>(e.headerOffset - kShiftWindow, 0);
        const int64_t to = std::min(e.headerOffset + kShiftWindow, length);
        if (to <= from) return false;
        QByteArray bytes(int(to - from) + kLocalHeaderBytes + e.name.size(), '\0');
        const int64_t got = file.ReadAt(from, bytes.data(), bytes.size());
        if (got <= 0) return false;
        bytes.resize(int(got));
        const QByteArray named = e.name;
        for (int at = bytes.indexOf("PK\x03\x04"); at >= 0;
             at = bytes.indexOf("PK\x03\x04", at + 1))
            if (bytes.mid(at + kLocalHeaderBytes, named.size()) == named) {
                *move = from + at - e.headerOffset;
                return true;
            }
        return false;
    };

    std::vector<CentralEntry*> off;
    for (CentralEntry& e : *central)
        if (!walkedOffsets.contains(e.headerOffset) && !e.name.endsWith('/') &&
            !signatureAt(e.headerOffset))
            off.push_back(&e);
    if (off.empty()) return;
    // How far members moved, the likeliest first: by the members the walk
    // met under an entry's name, then by a few headers looked for nearby.
    QHash<int64_t, int> seen;
    for (const CentralEntry& e : *central) {
        const auto w = walkedAt.constFind(e.name);
        if (w != walkedAt.cend() && *w != e.headerOffset) ++seen[*w - e.headerOffset];
    }
    int searched = 0;
    for (const CentralEntry* e : off) {
        if (!keepRunning() || searched++ >= kShiftSearches) break;
        int64_t move = 0;
        if (moveOf(*e, &move) && move != 0) ++seen[move];
    }
    std::vector<std::pair<int, int64_t>> moves;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) moves.push_back({it.value(), it.key()});
    std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : std::abs(a.second) < std::abs(b.second);
    });
    if (moves.size() > kMovesTried) moves.resize(kMovesTried);
    for (CentralEntry* e : off) {
        if (!keepRunning()) return;
        for (const auto& [count, move] : moves) {
            const int64_t at = e->headerOffset + move;
            if (at >= length || at < -zip::kSignatureBytes) continue;
            if (at < 0 || signatureAt(at) || nameAt(at, e->name)) {
                e->headerOffset = at;
                break;
            }
        }
    }
}

std::vector<SettledMember> HearWitnesses(const platform::ReadOnlyFile& file, int64_t length,
                                         const std::vector<WalkedMember>& walked,
                                         const std::vector<CentralEntry>& central,
                                         const QSet<QByteArray>& listedNames,
                                         const std::function<bool()>& keepRunning) {
    std::vector<SettledMember> settled;
    QHash<int64_t, const CentralEntry*> byOffset;
    for (const CentralEntry& e : central) byOffset.insert(e.headerOffset, &e);
    QSet<int64_t> walkedOffsets;
    QSet<QByteArray> wholeNames;
    for (const WalkedMember& w : walked) {
        walkedOffsets.insert(w.record->headerOffset);
        if (w.whole) wholeNames.insert(WalkedName(*w.record));
    }

    // The two names in dispute are the only ones a choice asks about, and
    // neither counts as another member's (the set of other names once made
    // here for every dispute, at a cost that grew with the directory, left
    // both out).
    const QSet<QByteArray> noOthers;

    for (const WalkedMember& w : walked) {
        if (!keepRunning()) return settled;
        const LocalHeaderRecord& r = *w.record;
        const CentralEntry* e = byOffset.value(r.headerOffset, nullptr);
        const QByteArray walkedName = WalkedName(r);
        // Its data is what the walk recorded and the directory agrees: only
        // the name can still be in dispute.
        const bool agreed = !e || (e->crc == w.crc && e->uncompressedSize == w.size);
        if (w.whole && agreed) {
            if (!e || e->name == walkedName) continue;
            const QByteArray name = ChooseName(walkedName, e->name, listedNames, noOthers);
            if (name != walkedName) settled.push_back({name, r.headerOffset, std::nullopt, &r});
            continue;
        }
        if (!e && !r.kept && r.entry.compressedSize == 0 && r.entry.uncompressedSize == 0 &&
            r.method != zip::kMethodDeflated)
            continue;  // a folder or an empty member: nothing to read
        const LocalFields local = ReadLocal(file, r.headerOffset);
        Witnesses witnesses;
        witnesses.end = length;
        witnesses.claims.push_back(LocalClaim(local));
        if (r.descriptorFound) {
            Claim d;
            d.method = zip::kMethodDeflated;
            d.crc = r.descriptorCrc;
            d.crcKnown = true;
            d.compressedSize = r.entry.compressedSize;
            d.uncompressedSize = r.entry.uncompressedSize;
            d.sizesKnown = true;
            witnesses.claims.push_back(d);
        }
        if (e) witnesses.claims.push_back(CentralClaim(*e));
        const std::vector<DataStart> starts =
            DataStarts(file, r.headerOffset, local, e, int64_t(r.entry.dataOffset));
        witnesses.dataOffsets = OffsetsOf(starts);
        const std::optional<Reading> reading = FindReading(file, witnesses, keepRunning);
        if (!reading) continue;
        // What the walk made of it stands unless the data bears out another
        // account: the walk's own reading is the walk's to install.
        const bool walksOwn = reading->dataOffset == int64_t(r.entry.dataOffset) &&
                              reading->method == r.method && reading->flippedBit < 0 &&
                              reading->dataBytes == int64_t(r.entry.compressedSize);
        if (reading->crc == w.crc && reading->size == w.size && (w.whole || walksOwn)) continue;
        // A name length that lied: the name is as long as the data's start says.
        const int64_t nameLength = NameLengthOf(starts, *reading, local.nameLength);
        const QByteArray ownName = nameLength == local.nameLength
                                       ? walkedName
                                       : ReadName(file, r.headerOffset, nameLength);
        const bool centralAgrees = e && reading->crc == e->crc;
        const QByteArray name =
            centralAgrees ? ChooseName(ownName, e->name, listedNames, noOthers) : ownName;
        settled.push_back({name, r.headerOffset, reading, &r});
    }

    // What the walk never met: swallowed by a size that lied, or behind a
    // header it could not read.
    for (const CentralEntry& e : central) {
        if (!keepRunning()) return settled;
        if (walkedOffsets.contains(e.headerOffset) || wholeNames.contains(e.name)) continue;
        if (e.name.endsWith('/') || (e.compressedSize == 0 && e.uncompressedSize == 0 &&
                                     e.method != zip::kMethodDeflated)) {
            // Nothing to read; but a header there that spells another name
            // (its name length took a hit, the name running on into the
            // headers after it) made a file of that name, which takes the
            // directory's name, or goes when that is a folder's.
            const LocalFields local = ReadLocal(file, e.headerOffset);
            if (local.read && local.signature && local.compressedSize == 0 &&
                local.uncompressedSize == 0 && !local.name.isEmpty() && local.name != e.name) {
                const QByteArray name = ChooseName(local.name, e.name, listedNames, noOthers);
                if (name != local.name)
                    settled.push_back(
                        {name, e.headerOffset, std::nullopt, nullptr, false, local.name});
            }
            continue;
        }
        const LocalFields local = ReadLocal(file, e.headerOffset);
        if (!local.read) continue;
        Witnesses witnesses;
        witnesses.end = length;
        witnesses.claims.push_back(CentralClaim(e));
        if (local.signature) witnesses.claims.push_back(LocalClaim(local));
        const std::vector<DataStart> starts = DataStarts(file, e.headerOffset, local, &e, -1);
        witnesses.dataOffsets = OffsetsOf(starts);
        std::optional<Reading> reading = FindReading(file, witnesses, keepRunning);
        if (!reading) continue;
        const int64_t nameLength = NameLengthOf(starts, *reading, local.nameLength);
        const QByteArray localName = nameLength == local.nameLength
                                         ? local.name
                                         : ReadName(file, e.headerOffset, nameLength);
        // Data that bears out the local header, and not the entry's length
        // nor its CRC-32, is the header's member: the entry's offset points
        // at another member's header, and its own is for the other
        // witnesses to find (under its name, which this one must not take).
        const bool localAgrees = local.signature && reading->crc == local.crc;
        const bool entryOther = reading->crc != e.crc && reading->size != e.uncompressedSize;
        const QByteArray name = !localAgrees ? e.name
                                : entryOther ? localName
                                             : ChooseName(localName, e.name, listedNames, noOthers);
        settled.push_back({name, e.headerOffset, reading, nullptr});
        wholeNames.insert(name);
    }
    return settled;
}

std::optional<SettledMember> ReadByLocalHeader(const platform::ReadOnlyFile& file, int64_t at,
                                               int64_t end,
                                               const std::function<bool()>& keepRunning) {
    const LocalFields local = ReadLocal(file, at);
    if (!local.read || !local.signature) return std::nullopt;
    Witnesses witnesses;
    witnesses.end = end;
    witnesses.claims.push_back(LocalClaim(local));
    const std::vector<DataStart> starts = DataStarts(file, at, local, nullptr, -1);
    witnesses.dataOffsets = OffsetsOf(starts);
    const std::optional<Reading> reading = FindReading(file, witnesses, keepRunning);
    if (!reading) return std::nullopt;
    const int64_t nameLength = NameLengthOf(starts, *reading, local.nameLength);
    const QByteArray name =
        nameLength == local.nameLength ? local.name : ReadName(file, at, nameLength);
    return SettledMember{name, at, reading, nullptr, false};
}
