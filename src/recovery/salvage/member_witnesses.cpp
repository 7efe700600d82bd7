#include "recovery/salvage/member_witnesses.h"

#include <QHash>
#include <QString>
#include <algorithm>

#include "platform/files.h"
#include "recovery/entry_scanner.h"

namespace {

constexpr int64_t kLocalHeaderBytes = 30;
constexpr int kMaxNameBytes = 1023;
constexpr uint16_t kSizesFollow = 0x0008;

// A local header as it stands in the file, whatever its signature.
struct LocalFields {
    bool read = false;
    bool signature = false;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    int64_t nameLength = 0, extraLength = 0;
    QByteArray name;
};

LocalFields ReadLocal(const platform::ReadOnlyFile& file, int64_t at) {
    LocalFields f;
    unsigned char h[kLocalHeaderBytes];
    if (at < 0 || file.ReadAt(at, h, kLocalHeaderBytes) != kLocalHeaderBytes) return f;
    const auto le = [&h](int p, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | h[p + i];
        return v;
    };
    f.read = true;
    f.signature = h[0] == 'P' && h[1] == 'K' && h[2] == 3 && h[3] == 4;
    f.flags = uint16_t(le(6, 2));
    f.method = uint16_t(le(8, 2));
    f.crc = le(14, 4);
    f.compressedSize = le(18, 4);
    f.uncompressedSize = le(22, 4);
    f.nameLength = le(26, 2);
    f.extraLength = le(28, 2);
    f.name.resize(int(std::min<int64_t>(f.nameLength, kMaxNameBytes)));
    const int64_t got = file.ReadAt(at + kLocalHeaderBytes, f.name.data(), f.name.size());
    f.name.resize(int(std::max<int64_t>(got, 0)));
    return f;
}

Claim LocalClaim(const LocalFields& f) {
    Claim c;
    c.method = f.method;
    c.sizesKnown = f.compressedSize != 0 || f.uncompressedSize != 0 || !(f.flags & kSizesFollow);
    // A header written before its data holds 0 for a CRC-32 it did not know.
    c.crcKnown = f.crc != 0 || (!(f.flags & kSizesFollow) && f.uncompressedSize == 0);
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

// Where the data may start after a local header at `at`: by the name and
// extra lengths of either record, and by the local extra length one bit off.
std::vector<int64_t> DataOffsets(int64_t at, const LocalFields& local, const CentralEntry* central,
                                 int64_t walkedOffset) {
    std::vector<int64_t> offsets;
    if (walkedOffset >= 0) offsets.push_back(walkedOffset);
    const int64_t base = at + kLocalHeaderBytes;
    offsets.push_back(base + local.nameLength + local.extraLength);
    if (central) {
        offsets.push_back(base + central->name.size() + local.extraLength);
        offsets.push_back(base + central->name.size());
    }
    for (int bit = 0; bit < 16; ++bit) {
        const int64_t extra = local.extraLength ^ (int64_t(1) << bit);
        if (extra <= 0xFFFF) offsets.push_back(base + local.nameLength + extra);
    }
    return offsets;
}

bool IsUtf8(const QByteArray& name) {
    QString decoded = QString::fromUtf8(name);
    return decoded.toUtf8() == name && !decoded.contains(QChar::ReplacementCharacter);
}

int NameScore(const QByteArray& name, const QSet<QByteArray>& listedNames,
              const QSet<QByteArray>& otherMembers) {
    int score = 0;
    for (const char ch : name)
        if ((unsigned char)ch < 0x20 || ch == 0x7F || ch == '\\' || ch == ':') {
            score -= 8;
            break;
        }
    if (!IsUtf8(name)) score -= 4;
    if (listedNames.contains(name) || name == "mimetype" || name == "META-INF/manifest.xml")
        score += 2;
    if (otherMembers.contains(name)) score -= 1;
    return score;
}

QByteArray WalkedName(const LocalHeaderRecord& r) {
    QString name = r.entry.name;
    name.replace('\\', '/');
    return name.toLatin1();
}

}  // namespace

QByteArray ChooseName(const QByteArray& walkedName, const QByteArray& otherName,
                      const QSet<QByteArray>& listedNames, const QSet<QByteArray>& otherMembers) {
    if (otherName.isEmpty() || otherName == walkedName) return walkedName;
    if (walkedName.isEmpty()) return otherName;
    return NameScore(otherName, listedNames, otherMembers) >
                   NameScore(walkedName, listedNames, otherMembers)
               ? otherName
               : walkedName;
}

std::vector<SettledMember> HearWitnesses(const platform::ReadOnlyFile& file, int64_t length,
                                         const std::vector<WalkedMember>& walked,
                                         const std::vector<CentralEntry>& central,
                                         const QSet<QByteArray>& listedNames,
                                         const std::function<bool()>& keepRunning) {
    std::vector<SettledMember> settled;
    if (central.empty()) return settled;
    QHash<int64_t, const CentralEntry*> byOffset;
    QSet<QByteArray> centralNames;
    for (const CentralEntry& e : central) {
        byOffset.insert(e.headerOffset, &e);
        centralNames.insert(e.name);
    }
    QSet<int64_t> walkedOffsets;
    QSet<QByteArray> wholeNames;
    for (const WalkedMember& w : walked) {
        walkedOffsets.insert(w.record->headerOffset);
        if (w.whole) wholeNames.insert(WalkedName(*w.record));
    }

    // Every other member's name, by either witness: a name one of them holds
    // is no name a lie could not have made.
    const auto othersOf = [&](const QByteArray& a, const QByteArray& b) {
        QSet<QByteArray> others = centralNames;
        for (const WalkedMember& w : walked) others.insert(WalkedName(*w.record));
        others.remove(a);
        others.remove(b);
        return others;
    };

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
            const QByteArray name =
                ChooseName(walkedName, e->name, listedNames, othersOf(walkedName, e->name));
            if (name != walkedName) settled.push_back({name, r.headerOffset, std::nullopt, &r});
            continue;
        }
        if (!e && !r.kept && r.entry.compressedSize == 0 && r.entry.uncompressedSize == 0 &&
            r.method != 8)
            continue;  // a folder or an empty member: nothing to read
        const LocalFields local = ReadLocal(file, r.headerOffset);
        Witnesses witnesses;
        witnesses.end = length;
        witnesses.claims.push_back(LocalClaim(local));
        if (r.descriptorFound) {
            Claim d;
            d.method = 8;
            d.crc = r.descriptorCrc;
            d.crcKnown = true;
            d.compressedSize = r.entry.compressedSize;
            d.uncompressedSize = r.entry.uncompressedSize;
            d.sizesKnown = true;
            witnesses.claims.push_back(d);
        }
        if (e) witnesses.claims.push_back(CentralClaim(*e));
        witnesses.dataOffsets = DataOffsets(r.headerOffset, local, e, int64_t(r.entry.dataOffset));
        const std::optional<Reading> reading = FindReading(file, witnesses, keepRunning);
        // What the walk made of it stands unless the data bears out another account.
        if (!reading || (w.whole && reading->crc == w.crc && reading->size == w.size)) continue;
        const bool centralAgrees = e && reading->crc == e->crc;
        const QByteArray name = centralAgrees ? ChooseName(walkedName, e->name, listedNames,
                                                           othersOf(walkedName, e->name))
                                              : walkedName;
        settled.push_back({name, r.headerOffset, reading, &r});
    }

    // What the walk never met: swallowed by a size that lied, or behind a
    // header it could not read.
    for (const CentralEntry& e : central) {
        if (!keepRunning()) return settled;
        if (walkedOffsets.contains(e.headerOffset) || wholeNames.contains(e.name)) continue;
        if (e.name.endsWith('/') ||
            (e.compressedSize == 0 && e.uncompressedSize == 0 && e.method != 8))
            continue;
        const LocalFields local = ReadLocal(file, e.headerOffset);
        if (!local.read) continue;
        Witnesses witnesses;
        witnesses.end = length;
        witnesses.claims.push_back(CentralClaim(e));
        if (local.signature) witnesses.claims.push_back(LocalClaim(local));
        witnesses.dataOffsets = DataOffsets(e.headerOffset, local, &e, -1);
        std::optional<Reading> reading = FindReading(file, witnesses, keepRunning);
        if (!reading) continue;
        const QByteArray name =
            local.signature && reading->crc == local.crc
                ? ChooseName(e.name, local.name, listedNames, othersOf(e.name, local.name))
                : e.name;
        settled.push_back({name, e.headerOffset, reading, nullptr});
        wholeNames.insert(name);
    }
    return settled;
}
