#include "recovery/ledger/member_check.h"

#include <QFile>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "recovery/default_content.h"
#include "recovery/ledger/member_ledger.h"
#include "recovery/ledger/swallowed_headers.h"
#include "recovery/member_name_text.h"
#include "recovery/member_path.h"
#include "recovery/member_records.h"
#include "recovery/package_completion.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/salvage/partial_inflate.h"
#include "recovery/salvage/salvage_result.h"
#include "recovery/stored_name.h"
#include "recovery/zip_format.h"

namespace {

using Fate = MemberLedger::Fate;

const QString kContent = "content.xml";
const QString kReadUnchecked = "read with no CRC-32 recorded to check it";
const QString kManifest = "META-INF/manifest.xml";
const QString kNoMemberEvidence =
    "the central directory names every member in the bytes it claims, and not it";
const QString kManifestNs = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// A recovered manifest is a few kilobytes; a larger one is read this far.
constexpr qint64 kMaxManifestBytes = 16 << 20;

// What one witness recorded of a member's bytes.
struct Recorded {
    uint64_t size = 0;
    uint32_t crc = 0;
    const char* by = "";
};

// The stored name with "/" between levels, as the ledger keys it.
QString LedgerName(QString stored) {
    return stored.replace('\\', '/');
}

// The file below the folder a member's name leads to ("" when none can).
QString PathOfName(const QString& name, const QHash<QString, QString>& moved) {
    const QString path = MemberFilePath(QString(name).replace('/', '\\'));
    return moved.value(path, path);
}

bool IsBuiltInDocument(const QString& path) {
    static const QByteArray builtIn = DefaultContentDocument();
    QFile file(path);
    return file.size() == builtIn.size() && file.open(QIODevice::ReadOnly) &&
           file.readAll() == builtIn;
}

// The files a manifest lists, as far as it can be read, in stored form.
QStringList ManifestNames(const QString& path) {
    QFile file(path);
    QStringList names;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxManifestBytes) return names;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement &&
            reader.name() == QLatin1String("file-entry")) {
            const QString listed = reader.attributes().value(kManifestNs, "full-path").toString();
            if (!listed.isEmpty() && !listed.endsWith('/')) names << StoredMemberName(listed);
        }
    return names;
}

// Where the file ends inside a member when nothing is left after it to say
// what followed: the last member's data runs past the end, or the file ends
// in the middle of a local header. -1 when the last member ends whole (a
// file cut where its directory began lost no member), and `inside` names
// the member cut short, `insideHeader` where its header is.
int64_t CutShortAt(const platform::ReadOnlyFile& file, const MemberRecords& records,
                   QString* inside, int64_t* insideHeader) {
    const int64_t length = records.end.fileLength;
    if (length <= 0) return -1;
    int64_t lastEnd = 0;  // where the last member the walk met ends
    const LocalHeaderRecord* last = nullptr;
    for (const LocalHeaderRecord& r : records.headers)
        if (!last || r.headerOffset > last->headerOffset) last = &r;
    if (last) {
        const EntryInfo& entry = last->entry;
        if (last->descriptorFound)
            lastEnd = last->descriptorOffset + zip::descriptor::kSize;
        else if ((last->flags & zip::kFlagSizesFollow) && entry.compressedSize == 0 &&
                 last->nextHeaderOffset < 0)
            lastEnd = length + 1;  // its bytes were to end in a descriptor the file no longer has
        else
            lastEnd = int64_t(entry.dataOffset) + int64_t(entry.compressedSize);
        if (lastEnd > length) {
            // The file ends inside its data, or before any of it (inside
            // its name, which is then cut short too).
            *inside = int64_t(entry.dataOffset) < length ? LedgerName(entry.name) : QString();
            *insideHeader = last->headerOffset;
            return length;
        }
    }
    for (const ByteRange& range : records.emptyHeaders) lastEnd = std::max(lastEnd, range.end);
    // What follows the last member: a local header the file ends in (or
    // the first bytes of its signature) is a member cut short.
    const int64_t rest = std::min<int64_t>(length - lastEnd, zip::local::kSize);
    if (rest <= 0 || lastEnd < 0) return -1;
    unsigned char bytes[zip::local::kSize] = {};
    if (!file.IsOpen() || file.ReadAt(lastEnd, bytes, rest) != rest) return -1;
    static const unsigned char signature[zip::kSignatureBytes] = {'P', 'K', 3, 4};
    const int64_t compared = std::min<int64_t>(rest, zip::kSignatureBytes);
    if (std::memcmp(bytes, signature, size_t(compared)) != 0) return -1;
    if (rest == zip::local::kSize) {
        // Its name and extra field must be in the file too, or the file
        // ends inside them.
        const int64_t headerBytes =
            zip::local::kSize +
            (bytes[zip::local::kNameLength] | bytes[zip::local::kNameLength + 1] << 8) +
            (bytes[zip::local::kExtraLength] | bytes[zip::local::kExtraLength + 1] << 8);
        if (lastEnd + headerBytes <= length) return -1;  // a whole header the walk had no use for
    }
    inside->clear();
    return lastEnd;
}

// An OpenDocument package starts with its mimetype: a first member that is
// stored and holds an OpenDocument media type is the package's mimetype,
// whatever name its header now spells. Under another name the package has
// none: that is told.
void NoteHitMimetypeName(const QString& folder, const MemberRecords& records,
                         const QHash<QString, QString>& moved, MemberLedger* ledger) {
    const QString mimetype = "mimetype";
    if (records.headers.empty() || ledger->Find(mimetype) ||
        platform::FileExists(folder + '/' + mimetype))
        return;
    const LocalHeaderRecord& first = records.headers.front();
    const QString name = LedgerName(first.entry.name);
    const QString path = PathOfName(name, moved);
    if (first.headerOffset != 0 || first.method != 0 || path.isEmpty() || name == mimetype) return;
    QFile file(folder + '/' + path);
    if (file.size() > 128 || !file.open(QIODevice::ReadOnly) ||
        !file.readAll().startsWith("application/vnd.oasis.opendocument."))
        return;
    ledger->Name(mimetype, MemberLedger::kLocalHeader);
    ledger->Settle(mimetype, Fate::Lost,
                   "saved as " + DecodedMemberName(name) + ", its local header's name took a hit",
                   "the package's first member holds its media type");
}

bool IsLossFate(Fate fate) {
    return fate == Fate::CutBack || fate == Fate::KeptDamaged || fate == Fate::StoodIn ||
           fate == Fate::LeftOut || fate == Fate::Lost;
}

}  // namespace

void RecordSalvage(const SalvageResult& salvage, MemberLedger* ledger) {
    const auto each = [ledger](const QStringList& paths, Fate fate, const QString& how) {
        for (const QString& path : paths) ledger->Settle(path, fate, how);
    };
    each(salvage.toStreamEnd, Fate::Mended, "inflated to the end of its stream");
    each(salvage.foundWithoutHeader, Fate::Mended, "found without its header");
    each(salvage.foundInClaims, Fate::Mended, "found inside the bytes another member claimed");
    each(salvage.fromWitnesses, Fate::Mended, "read by the record its data bears out");
    each(salvage.putRight, Fate::Mended, "put right (one flipped bit)");
    each(salvage.namedByManifest, Fate::Renamed, "named as the manifest lists it");
    for (const QString& path : salvage.foundWithoutHeader)
        ledger->Name(path, MemberLedger::kFoundInBytes);
    each(salvage.salvaged, Fate::CutBack, "damaged, cut back to its last whole element");
    each(salvage.mended, Fate::Mended, "mended");
    for (const QString& path : salvage.mendedWithLoss)
        ledger->Settle(path, Fate::Mended, "mended, some of it may be lost").partial = true;
    each(salvage.leftOut, Fate::LeftOut, "not well-formed, left out");
    each(salvage.damagedPictures, Fate::KeptDamaged, "damaged, kept as it came");
    for (const QString& path : salvage.notMembers)
        ledger->Settle(path, Fate::NotAMember, QString(kNoMemberText) + ", left out",
                       kNoMemberEvidence);
    each(salvage.lost, Fate::Lost, "could not be recovered");
    each(salvage.gaveUp, Fate::Lost, kGaveUpText);
    for (const auto& [name, own] : salvage.keptAs)
        ledger->Settle(name, Fate::Renamed, "kept as " + own + " (a folder has its name)");
    if (salvage.slides == SalvageResult::Slides::Lost)
        ledger->Settle(kContent, Fate::StoodIn,
                       "no slide could be kept, a one-slide document stands in");
    else if (salvage.slides == SalvageResult::Slides::Salvaged)
        ledger->Settle(kContent, Fate::CutBack,
                       QString("damaged, cut back to %1 whole slides").arg(salvage.slidesKept));
}

void RecordLeftOut(const QStringList& leftOut, const QString& why, MemberLedger* ledger) {
    for (const QString& entry : leftOut) {
        const int colon = entry.indexOf(": ");
        const QString name = colon >= 0 ? entry.left(colon) : entry;
        ledger->Settle(LedgerName(name), Fate::LeftOut,
                       colon >= 0 && why.isEmpty() ? entry.mid(colon + 2) : why);
    }
}

void RecordCompletion(const CompletionResult& completion, MemberLedger* ledger) {
    for (const QString& picture : completion.lostPictures) {
        ledger->Name(StoredMemberName(picture), MemberLedger::kReference);
        ledger->Settle(StoredMemberName(picture), Fate::StoodIn,
                       "lost, a stand-in takes its place");
    }
    for (const auto& [name, own] : completion.keptAs)
        ledger->Settle(name, Fate::Renamed, "kept as " + own + " (a folder has its name)");
    // Written again when it did not come back: a stand-in for the one a
    // witness named (a package that never had one lost nothing).
    if (completion.mimetypeWritten && ledger->Find("mimetype"))
        ledger->Settle("mimetype", Fate::StoodIn, "lost, written again from the manifest");
    if (!completion.manifestRebuilt && !completion.manifestAligned) return;
    const MemberLedger::Row* manifest = ledger->Find(kManifest);
    // Other members lost: the manifest rewritten no longer lists them, so it
    // did not come back as it was either.
    const bool othersLost = ledger->LosesAnything();
    if (manifest && manifest->Kept()) {
        // One that came back whole and was only brought in line with the
        // members (a producer's slip) lost nothing of its own.
        ledger
            ->Settle(kManifest, Fate::Mended,
                     othersLost ? "rewritten to list only the members that came back"
                     : completion.manifestRebuilt ? "rebuilt from the members there are"
                                                  : "brought in line with the members there are",
                     manifest->evidence)
            .partial = othersLost;
    } else if (completion.manifestRebuilt && (manifest || ledger->CutShort())) {
        // Rebuilt in place of a lost or damaged one; with no witness left to
        // name it, the one a package cut short had after the cut is lost
        // too (a package that never had one lost nothing).
        ledger->Settle(kManifest, Fate::StoodIn, "lost, rebuilt from the members there are");
    }
}

void CheckAgainstWitnesses(const QString& packagePath, const QString& folder,
                           const MemberRecords& records, const std::vector<CentralEntry>& central,
                           const QHash<QString, QString>& moved, bool complete,
                           MemberLedger* ledger) {
    QHash<QString, std::vector<Recorded>> recorded;
    QHash<int64_t, QString> directoryAt;  // the name the directory gives each local header
    // Where each name's local header is said to be, as it comes; indexed by
    // name only when some member is missing.
    std::vector<std::pair<QString, int64_t>> headerNames;
    // An entry names the member at its header as the walk does, when the
    // walk read the same name bytes there (a Unicode path field in one of
    // the two only is no other name).
    QHash<int64_t, const LocalHeaderRecord*> walkedAt;
    if (!central.empty())
        for (const LocalHeaderRecord& r : records.headers) walkedAt.insert(r.headerOffset, &r);
    for (const CentralEntry& entry : central) {
        const QString name = LedgerName(
            StoredNameOfEntry(entry, walkedAt.value(entry.headerOffset, nullptr), complete));
        if (PathOfName(name, moved).isEmpty()) continue;  // a folder's entry
        ledger->Name(name, MemberLedger::kCentralDirectory);
        recorded[name].push_back({entry.uncompressedSize, entry.crc, "the central directory"});
        directoryAt.insert(entry.headerOffset, name);
        headerNames.emplace_back(name, entry.headerOffset);
    }
    for (const LocalHeaderRecord& r : records.headers) {
        const QString name = LedgerName(r.entry.name);
        if (PathOfName(name, moved).isEmpty()) continue;
        // The directory names the member of this header otherwise: its
        // name took a hit, and the member is the directory's.
        const auto other = directoryAt.constFind(r.headerOffset);
        if (other != directoryAt.cend() && *other != name) {
            // Which of the two names took the hit is for the bytes and
            // the manifest to say: the header's name is kept apart.
            headerNames.emplace_back(name, r.headerOffset);
            continue;
        }
        // Named so by the directory too, it is listed there already.
        if (other == directoryAt.cend()) headerNames.emplace_back(name, r.headerOffset);
        ledger->Name(
            name, MemberLedger::kLocalHeader | (r.descriptorFound ? MemberLedger::kDescriptor : 0));
        const uint32_t crc = r.descriptorFound ? r.descriptorCrc : r.headerCrc;
        // A CRC of 0 over data means none was written; nor was one in a
        // header whose sizes and CRC-32 were to follow in a descriptor the
        // walk did not find (its zeros are no record of an empty member).
        const bool toFollow = (r.flags & zip::kFlagSizesFollow) && !r.descriptorFound;
        if (r.kept && !toFollow && (crc != 0 || r.entry.uncompressedSize == 0))
            recorded[name].push_back(
                {r.entry.uncompressedSize, crc,
                 r.descriptorFound ? "the data descriptor" : "the local header"});
    }
    // With no directory, a member whose size took a hit claims the members
    // after it and the walk never meets them: the headers inside the
    // bytes of a member that did not come out as its header records still
    // name them.
    // With no directory, the package itself is read again: once opened.
    platform::ReadOnlyFile package;
    if (central.empty()) package.Open(packagePath);
    int64_t lastSwallowed = -1;
    if (central.empty()) {
        std::vector<ByteRange> claims;
        for (const LocalHeaderRecord& r : records.headers) {
            const uint32_t crc = r.descriptorFound ? r.descriptorCrc : r.headerCrc;
            if (!r.kept || r.entry.compressedSize == 0) continue;
            const bool crcRecorded = (r.descriptorFound || !(r.flags & zip::kFlagSizesFollow)) &&
                                     (crc != 0 || r.entry.uncompressedSize == 0);
            const auto written =
                records.written.constFind(PathOfName(LedgerName(r.entry.name), moved));
            if (crcRecorded && written != records.written.cend() &&
                written->length == r.entry.uncompressedSize && written->crc == crc)
                continue;
            claims.push_back({int64_t(r.entry.dataOffset),
                              int64_t(r.entry.dataOffset) + int64_t(r.entry.compressedSize)});
        }
        for (const SwallowedHeader& h : HeadersInsideClaims(package, std::move(claims))) {
            lastSwallowed = std::max(lastSwallowed, h.headerOffset);
            if (PathOfName(h.name, moved).isEmpty()) continue;
            ledger->Name(h.name, MemberLedger::kLocalHeader);
            headerNames.emplace_back(h.name, h.headerOffset);
            if (!(h.flags & zip::kFlagSizesFollow) && (h.crc != 0 || h.uncompressedSize == 0))
                recorded[h.name].push_back({h.uncompressedSize, h.crc, "its local header"});
        }
    }

    // A header that is no member: the walk's file of it, saved as it is
    // without completion, holds other members' bytes (with completion,
    // salvage left it out and said so). A name another header the walk
    // kept also gives stays a member's.
    if (!complete && !records.noMember.isEmpty()) {
        QHash<QString, bool> onlyNoMember;
        for (const LocalHeaderRecord& r : records.headers) {
            const QString name = LedgerName(r.entry.name);
            const bool none = records.noMember.contains(r.headerOffset);
            onlyNoMember[name] = onlyNoMember.value(name, true) && none;
        }
        for (auto it = onlyNoMember.cbegin(); it != onlyNoMember.cend(); ++it)
            if (it.value() && ledger->Find(it.key()) &&
                !(ledger->Find(it.key())->witnesses & MemberLedger::kCentralDirectory))
                ledger->Settle(it.key(), Fate::NotAMember, kNoMemberText, kNoMemberEvidence);
    }

    // The manifest names members too, but a directory that can be read is
    // the package's own index: a name only the manifest gives is then the
    // producer's slip, not a member (other programs re-zip packages so).
    QStringList listed;
    for (const QString& name : ManifestNames(folder + '/' + kManifest)) listed << name;
    for (const QString& name : listed)
        if (!PathOfName(name, moved).isEmpty() && (central.empty() || ledger->Find(name)))
            ledger->Name(name, MemberLedger::kManifest);

    // The length and CRC-32 of every file a row leads to, read once.
    struct Sum {
        bool exists = false;
        int64_t length = 0;
        uint32_t crc = 0;
    };
    QHash<QString, Sum> sums;
    const auto sumOf = [&](const QString& path) {
        auto it = sums.find(path);
        if (it == sums.end()) {
            Sum sum;
            // Read once, whole: a path that leads to no file (or to a
            // folder) is not opened at all, so nothing asks first.
            sum.exists = FileLengthAndCrc(folder + '/' + path, &sum.length, &sum.crc);
            it = sums.insert(path, sum);
        }
        return *it;
    };

    std::vector<const MemberLedger::Row*> missing;
    for (const MemberLedger::Row& row : ledger->Rows()) {
        const QString path = PathOfName(row.name, moved);
        if (path.isEmpty()) continue;
        const Fate fate = row.fate;
        if (fate == Fate::NotAMember) continue;
        if (fate == Fate::Renamed && row.how.startsWith("kept as ")) continue;
        // Kept as found beside the folder, unread: there is no file here to check.
        if (fate == Fate::KeptAsFound ||
            (fate == Fate::KeptDamaged && row.how.startsWith("kept as found")))
            continue;
        const Sum sum = sumOf(path);
        const auto recordedOf = recorded.constFind(row.name);
        const std::vector<Recorded>& checks =
            recordedOf != recorded.cend() ? *recordedOf : std::vector<Recorded>();
        if (!sum.exists) {
            if (fate == Fate::LeftOut || fate == Fate::StoodIn || fate == Fate::Lost) continue;
            missing.push_back(&row);
            continue;
        }
        const Recorded* match = nullptr;
        for (const Recorded& check : checks)
            if (check.size == uint64_t(sum.length) && check.crc == sum.crc) match = &check;
        if (match) {
            const QString evidence = QString("its length and CRC-32 match ") + match->by;
            if ((fate == Fate::Mended || fate == Fate::Renamed) && !row.partial)
                ledger->Settle(row.name, fate, row.how, evidence);
            else
                ledger->Whole(row.name, evidence);
            continue;
        }
        if (checks.empty()) {
            // Nothing recorded to check it against: it stands as a step left it.
            if (fate == Fate::Open && row.name == kContent &&
                IsBuiltInDocument(folder + '/' + path))
                ledger->Settle(row.name, Fate::StoodIn, "a one-slide document stands in",
                               "the built-in document is in its place");
            else if (fate == Fate::Open)
                ledger->Settle(row.name, Fate::Mended, kReadUnchecked,
                               "no witness recorded its CRC-32");
            continue;
        }
        // The bytes are not what any witness recorded.
        // Salvage reads a member it found, put right or read by another
        // record only when its bytes check out against that record (a
        // descriptor, say, that the check does not hear): it stands.
        const bool accounted = IsLossFate(fate) || row.partial ||
                               (fate == Fate::Mended &&
                                row.how != QLatin1String("inflated to the end of its stream") &&
                                row.how != kReadUnchecked);
        if (accounted) continue;
        if (row.name == kContent && IsBuiltInDocument(folder + '/' + path))
            ledger->Settle(row.name, Fate::StoodIn, "a one-slide document stands in",
                           "the built-in document is in its place");
        else
            ledger->Settle(row.name, Fate::KeptDamaged, "damaged, kept as it came",
                           QString("its length and CRC-32 match no witness (%1)")
                               .arg(QString::fromLatin1(checks.front().by)));
    }

    // A member with no file of its own may be in the package under another
    // name its bytes check out for (its local header's name took a hit and
    // a witness put it right): then it is not lost, only renamed.
    // The indexes (and where each name's headers are) are built only when
    // some member is missing: a package of a million members would hold a
    // list for each of them.
    // The second holds, for each local header, the names it is given that
    // something else backs (the manifest, or a name every package has: a
    // header's name one bit off is otherwise the hit one), by the length
    // and CRC-32 of the file each leads to. A directory whose entries all
    // point at one header makes that header's names as many as its entries.
    using Bytes = QPair<int64_t, uint32_t>;
    QHash<Bytes, QString> byBytes;
    QHash<int64_t, QHash<Bytes, QStringList>> backedAt;
    QHash<QString, QList<int64_t>> headersOf;
    const QSet<QString> listedSet(listed.cbegin(), listed.cend());
    if (!missing.empty()) {
        for (const MemberLedger::Row& row : ledger->Rows()) {
            const QString path = PathOfName(row.name, moved);
            if (path.isEmpty() || !row.Kept()) continue;
            const Sum sum = sumOf(path);
            if (sum.exists) byBytes.insert({sum.length, sum.crc}, row.name);
        }
        for (const auto& [name, at] : headerNames) {
            if (!listedSet.contains(name) && name != QLatin1String("mimetype") && name != kManifest)
                continue;
            // The other name may be no row of its own: the header's, when
            // the directory named the member otherwise.
            const MemberLedger::Row* other = ledger->Find(name);
            if (other && !other->Kept()) continue;
            const Sum sum = sumOf(PathOfName(name, moved));
            if (sum.exists) backedAt[at][{sum.length, sum.crc}] << name;
        }
        // Of where a missing name's headers are, only the headers with a
        // name something else backs matter.
        for (const auto& [name, at] : headerNames)
            if (backedAt.contains(at)) headersOf[name] << at;
    }
    QStringList renamed, lost;
    for (const MemberLedger::Row* row : missing) {
        bool found = false;
        // Only a name no other witness backs: two members can hold the same bytes.
        const uint8_t others =
            MemberLedger::kCentralDirectory | MemberLedger::kManifest | MemberLedger::kReference;
        for (int64_t at :
             listedSet.contains(row->name) ? QList<int64_t>() : headersOf.value(row->name)) {
            const auto backed = backedAt.constFind(at);
            if (found || backed == backedAt.cend()) continue;
            for (const Recorded& check : recorded.value(row->name)) {
                const auto names = backed->constFind({int64_t(check.size), check.crc});
                if (found || names == backed->cend()) continue;
                for (const QString& name : *names)
                    if (!found && name != row->name) {
                        // One member under two names at one header: its bytes
                        // came back under the other, which no manifest contradicts.
                        renamed << row->name << name;
                        found = true;
                    }
            }
        }
        // Nor does a name no producer writes, which the directory alone
        // gives: it took the hit, and the member came back under its local
        // header's name.
        const bool hitName =
            !(row->witnesses & (MemberLedger::kManifest | MemberLedger::kReference)) &&
            HoldsWhatNoNameMay(row->name.toLatin1());
        if (!found && (!(row->witnesses & others) || hitName))
            for (const Recorded& check : recorded.value(row->name)) {
                const auto other = byBytes.constFind({int64_t(check.size), check.crc});
                if (other != byBytes.cend() && *other != row->name) {
                    renamed << row->name << *other;
                    found = true;
                    break;
                }
            }
        if (!found) lost << row->name;
    }
    for (qsizetype i = 0; i + 1 < renamed.size(); i += 2)
        ledger->Settle(renamed[i], Fate::Renamed, "kept as " + DecodedMemberName(renamed[i + 1]),
                       "its bytes check out under that name");
    for (const QString& name : lost) {
        const MemberLedger::Row* row = ledger->Find(name);
        const QString why =
            (row->witnesses & (MemberLedger::kCentralDirectory | MemberLedger::kLocalHeader))
                ? "could not be recovered"
                : "listed by the manifest, not found";
        ledger->Settle(name, Fate::Lost, why, "no file holds it");
    }
    NoteHitMimetypeName(folder, records, moved, ledger);
    // With no directory left, a file that ends inside a member says that
    // what followed it is gone, names and all. A member that came back
    // whole was not cut, whatever its header claims (a size one bit off).
    QString inside;
    int64_t insideHeader = -1;
    if (const int64_t at =
            central.empty() ? CutShortAt(package, records, &inside, &insideHeader) : -1;
        at >= 0) {
        const MemberLedger::Row* row = inside.isEmpty() ? nullptr : ledger->Find(inside);
        // Headers inside the bytes it claims: its size took a hit, and the
        // members after it are named above; the file was not cut there.
        const bool claimsOthers = !inside.isEmpty() && lastSwallowed > insideHeader;
        // Its CRC-32 was to follow its bytes, in a descriptor the file no
        // longer holds: what was read of it is all there is.
        if (row && row->fate == Fate::Mended && row->how == kReadUnchecked)
            row = claimsOthers ? &ledger->Settle(inside, Fate::KeptDamaged,
                                                 "damaged: its header claims the members after it",
                                                 "local headers lie inside the bytes it claims")
                               : &ledger->Settle(inside, Fate::KeptDamaged,
                                                 "cut short by the end of the file",
                                                 "the file ends inside its bytes");
        if (!claimsOthers && (inside.isEmpty() || (row && row->Loses())))
            ledger->SetCutShort(at, inside);
    }
    ledger->SetChecked();
}
