#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "platform/folders.h"
#include "recovery/entry_extraction.h"
#include "recovery/member_path.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/claim_search.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/salvage/salvage_run.h"
#include "recovery/stored_name.h"
#include "recovery/work_area.h"

namespace salvage_run {

namespace {

// A member read whole into memory before it goes in: at most this many bytes.
constexpr uint64_t kReadIntoMemory = 256 * 1024;

// What was written to `device` is all there (a file is flushed; memory is).
bool Flushed(QIODevice* device) {
    auto* file = qobject_cast<QFileDevice*>(device);
    return !file || file->flush();
}

}  // namespace

QSet<QByteArray> Runner::ListedNames() const {
    // The manifest lists every member but itself and the mimetype.
    QSet<QByteArray> names;
    QFile manifest(FullPath(kManifest));
    if (!manifest.open(QIODevice::ReadOnly) || manifest.size() > (int64_t(16) << 20)) return names;
    QXmlStreamReader xml(&manifest);
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        for (const QXmlStreamAttribute& a : xml.attributes())
            if (a.name() == QLatin1String("full-path")) names.insert(a.value().toUtf8());
    }
    return names;
}

bool Runner::Peek(int64_t at, unsigned char* bytes) {
    if (m_records) {
        // The scan kept the end of the package: the last claim is checked there.
        const WalkEnd& end = m_records->end;
        if (at >= end.tailOffset && at + 4 <= end.tailOffset + int64_t(end.tail.size())) {
            std::copy_n(end.tail.begin() + (at - end.tailOffset), 4, bytes);
            return true;
        }
    }
    return OpenPackage() && m_package.ReadAt(at, bytes, 4) == 4;
}

std::vector<WalkedClaim> Runner::DoubtfulClaims() {
    // A header after which the walk moved over no data claims nothing.
    const MemberRecords& records = m_records ? *m_records : m_walked;
    std::vector<WalkedClaim> doubtful;
    const auto peek = [this](int64_t at, unsigned char* bytes) { return Peek(at, bytes); };
    for (const LocalHeaderRecord& r : records.headers) {
        const WalkedClaim claim{&r, r.nextHeaderOffset >= 0 ? r.nextHeaderOffset : m_length};
        if (!ClaimHolds(claim, m_length, peek)) doubtful.push_back(claim);
    }
    return doubtful;
}

bool Runner::Disputed(const std::vector<WalkedMember>& walked,
                      const std::vector<CentralEntry>& central) const {
    const bool allWhole =
        std::all_of(walked.begin(), walked.end(), [](const WalkedMember& w) { return w.whole; });
    if (!allWhole || central.empty()) return !allWhole;
    QHash<int64_t, const CentralEntry*> byOffset;
    for (const CentralEntry& e : central) byOffset.insert(e.headerOffset, &e);
    for (const WalkedMember& w : walked) {
        const CentralEntry* e = byOffset.value(w.record->headerOffset, nullptr);
        if (!e || e->name != WalkedName(*w.record) || e->crc != w.crc ||
            e->uncompressedSize != w.size)
            return true;
    }
    // An empty file the extraction made that the directory names no member
    // of (an empty member's or a folder entry's header whose name took a
    // hit); the files with bytes are the walked members, checked above.
    if (m_records) {
        QSet<QByteArray> named;
        for (auto it = m_records->written.cbegin(); it != m_records->written.cend(); ++it) {
            if (it->length != 0) continue;
            if (named.isEmpty())
                for (const CentralEntry& e : central) named.insert(e.name);
            if (!named.contains(it.key().toLatin1())) return true;
        }
    }
    // A directory entry with data whose member the walk did not keep (a
    // folder's entry holds none).
    QSet<int64_t> kept;
    kept.reserve(qsizetype(walked.size()));
    for (const WalkedMember& w : walked) kept.insert(w.record->headerOffset);
    return std::any_of(central.begin(), central.end(), [&kept](const CentralEntry& e) {
        return !e.name.endsWith('/') && (e.compressedSize != 0 || e.uncompressedSize != 0) &&
               !kept.contains(e.headerOffset);
    });
}

bool Runner::Rename(Member& m, const QString& path) {
    QFile file(FullPath(m.path));
    if (!file.open(QIODevice::ReadOnly) || !Install(path, file)) return false;
    file.close();
    platform::DeleteFile(FullPath(m.path));
    for (QSet<QString>* paths : {&m_whole, &m_verified})
        if (paths->remove(m.path)) paths->insert(path);
    m.path = path;
    m.settled = true;
    return true;
}

void Runner::NameByManifest() {
    // A whole member whose name the manifest does not list, one bit off a
    // name it lists that no member holds, takes that name: the data checked
    // out, only the name's bytes took the hit. The manifest itself first.
    const auto walkedName = [](const Member& m) { return WalkedName(*m.record); };
    const auto whole = [this](const Member& m) {
        return m.record && m.checked && !m.settled && m_whole.contains(m.path);
    };
    QSet<QByteArray> walkedNames;
    for (const Member& m : m_members)
        if (m.record) walkedNames.insert(WalkedName(*m.record));
    const auto held = [this, &walkedNames](const QByteArray& name) {
        return walkedNames.contains(name) || m_whole.contains(PathOf(StoredNameOfBytes(name)));
    };
    const QByteArray manifest = kManifest.toLatin1();
    if (!held(manifest))
        for (Member& m : m_members)
            if (whole(m) && OneBitOff(walkedName(m), manifest) && Rename(m, kManifest)) {
                m_result.namedByManifest << kManifest;
                break;
            }
    QSet<QByteArray> names = ListedNames();
    names.insert("mimetype");
    // A name one bit off another is as long as it.
    QSet<qsizetype> lengths;
    for (const QByteArray& listed : names) lengths.insert(listed.size());
    for (Member& m : m_members) {
        if (!Running()) return;
        if (!whole(m)) continue;
        const QByteArray name = walkedName(m);
        if (!lengths.contains(name.size()) || names.contains(name)) continue;
        // Each name one bit off this one, looked up (not each listed name
        // compared): a package may hold tens of thousands of members.
        QByteArray taken;
        int fits = 0;
        for (qsizetype i = 0; i < name.size() && fits < 2; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray other = name;
                other[i] = char(other[i] ^ (1 << bit));
                if (names.contains(other) && !held(other)) {
                    taken = other;
                    ++fits;
                }
            }
        if (fits != 1) continue;  // none, or two names fit and neither is taken
        const QString path = PathOf(StoredNameOfBytes(taken));
        if (!path.isEmpty() && !m_whole.contains(path) && Rename(m, path))
            m_result.namedByManifest << path;
    }
}

void Runner::NameAsTheWalk(std::vector<CentralEntry>* central) const {
    QHash<int64_t, const LocalHeaderRecord*> walkedAt;
    for (const Member& m : m_members)
        if (m.record) walkedAt.insert(m.record->headerOffset, m.record);
    for (CentralEntry& e : *central) {
        const LocalHeaderRecord* walked = walkedAt.value(e.headerOffset, nullptr);
        // ASCII bytes with no Unicode path field on either side are named
        // by themselves: nothing to do, for most directories every entry.
        if (e.unicodeName.isEmpty() && !(walked && walked->nameByUnicodeField) &&
            std::none_of(e.name.cbegin(), e.name.cend(), [](char c) { return c & 0x80; }))
            continue;
        QByteArray name;
        if (NameBytesOfStored(StoredNameOfEntry(e, walked, true), &name)) e.name = name;
    }
}

void Runner::HearWitnesses() {
    if (!Running()) return;
    // The end of an intact package is in the walk's hands: the file need
    // not even be opened unless a witness disagrees.
    std::optional<std::vector<CentralEntry>> inTail;
    if (m_records) inTail = CentralEntriesInTail(m_records->end, m_length);
    if (!inTail && !OpenPackage()) return;
    std::vector<CentralEntry> central =
        inTail ? std::move(*inTail) : ReadCentralEntries(m_package, m_length);
    // Aligned by the name bytes the package holds, then named as the walk names.
    AlignCentral(&central);
    NameAsTheWalk(&central);
    for (const CentralEntry& e : central)
        if (!e.name.isEmpty() && !e.name.endsWith('/') && e.uncompressedSize > 0)
            m_directoryFiles.emplace_back(e.name, e.headerOffset);  // the name's bytes shared
    Settle(central);
    LeaveOutHeadersOfNoMember();
    // With no directory, the manifest is the other witness of names.
    if (central.empty() && Running()) NameByManifest();
}

void Runner::LeaveOutHeadersOfNoMember() {
    if (!m_records || m_records->noMember.isEmpty()) return;
    // A path a member also leads to stays.
    QSet<QString> members;
    for (const Member& m : m_members)
        if (!m.record || !m_records->noMember.contains(m.headerOffset)) members.insert(m.path);
    for (Member& m : m_members) {
        if (!m.record || !m_records->noMember.contains(m.headerOffset) ||
            members.contains(m.path) || m_whole.contains(m.path))
            continue;
        m.settled = true;  // nothing is tried on it
        if (m_result.notMembers.contains(m.path)) continue;
        // What the walk made of it is the bytes of other members.
        if (platform::FileExists(FullPath(m.path))) {
            platform::DeleteFile(FullPath(m.path));
            m_folderChanged = true;
        }
        m_result.notMembers << m.path;
    }
}

std::vector<WalkedMember> Runner::Walked() const {
    std::vector<WalkedMember> walked;
    walked.reserve(m_members.size());
    for (const Member& m : m_members)
        if (m.record)
            walked.push_back(
                {m.record, m.checked && m.recorded.crcKnown, m.recorded.size, m.recorded.crc});
    return walked;
}

void Runner::AlignCentral(std::vector<CentralEntry>* central) {
    // An intact package's entries all point at headers the walk met: the
    // file is read only for those that do not.
    QSet<int64_t> met;
    for (const Member& m : m_members)
        if (m.record) met.insert(m.headerOffset);
    const bool allMet =
        std::all_of(central->begin(), central->end(), [&met](const CentralEntry& e) {
            return met.contains(e.headerOffset) || e.name.endsWith('/');
        });
    if (allMet || !OpenPackage()) return;
    AlignCentralOffsets(m_package, m_length, Walked(), central, m_keepRunning);
}

void Runner::Settle(const std::vector<CentralEntry>& central) {
    const std::vector<WalkedMember> walked = Walked();
    const std::vector<WalkedClaim> doubtful = DoubtfulClaims();
    if ((doubtful.empty() && !Disputed(walked, central)) || !Running() || !OpenPackage()) return;
    // Only the names that are in dispute need the manifest.
    const QSet<QByteArray> listed = central.empty() ? QSet<QByteArray>() : ListedNames();
    std::vector<SettledMember> settled =
        ::HearWitnesses(m_package, m_length, walked, central, listed, m_keepRunning);
    if (!doubtful.empty()) {
        std::vector<SettledMember> inClaims =
            SearchClaims(m_package, m_length, doubtful, walked, settled, m_keepRunning);
        settled.insert(settled.end(), inClaims.begin(), inClaims.end());
    }

    // The members the walk met, and those settled here, by where their
    // header is: looked up once per settled member, never searched.
    QHash<int64_t, Member*> byHeader;
    byHeader.reserve(qsizetype(m_members.size()));
    for (Member& m : m_members)
        if (!m.found && !byHeader.contains(m.headerOffset)) byHeader.insert(m.headerOffset, &m);
    QSet<QString> settledPaths, oldPaths;
    QHash<QString, QString> keptFolders;  // a file that goes, and the folder entry's name
    // A walked file that only its own member holds and only one settled
    // member takes, under a name no settled member has, would be copied and
    // then removed: it is moved instead (a name dispute over every member
    // of a package of many small ones is otherwise a copy of each).
    QHash<QString, int> holders, takers;
    QSet<QString> settledNames, movedAway;
    for (const Member& m : m_members) ++holders[m.path];
    // Each settled member's path, and the path of the file it was in.
    std::vector<std::pair<QString, QString>> paths;
    paths.reserve(settled.size());
    for (const SettledMember& s : settled) {
        QString path = PathOf(StoredNameOfBytes(s.name));
        QString oldPath = s.walked                  ? PathOf(s.walked->entry.name)
                          : !s.headerName.isEmpty() ? PathOf(StoredNameOfBytes(s.headerName))
                                                    : QString();
        settledNames.insert(path);
        if (s.walked && !s.reading) ++takers[oldPath];
        paths.emplace_back(std::move(path), std::move(oldPath));
    }
    const auto movable = [&](const SettledMember& s, const QString& path, const QString& from) {
        const Member* own = byHeader.value(s.headerOffset, nullptr);
        return from != path && !path.startsWith(from + '/') && own && own->path == from &&
               holders.value(from) == 1 && takers.value(from) == 1 && !settledNames.contains(from);
    };
    for (size_t i = 0; i < settled.size(); ++i) {
        if (!Running()) return;
        const SettledMember& s = settled[i];
        const QString& path = paths[i].first;
        const QString& oldPath = paths[i].second;
        if (path.isEmpty()) {
            // A folder's entry whose name lied: the file made of it goes,
            // with the folders its name made below the entry's own.
            if (!oldPath.isEmpty()) {
                oldPaths.insert(oldPath);
                if (s.name.endsWith('/')) keptFolders.insert(oldPath, QString::fromLatin1(s.name));
            }
            // The folder the directory names is made, as its header would have.
            if (!s.headerName.isEmpty() && s.name.endsWith('/')) {
                QString folder = StoredNameOfBytes(s.name);
                CreateEntryFolders(m_folder, folder, nullptr);
                m_folderChanged = true;
            }
            if (Member* m = byHeader.value(s.headerOffset, nullptr)) m->settled = true;
            continue;
        }
        bool installed = false;
        if (s.reading) {
            // A small member is read into memory, a larger one into a file
            // of the working root, before it goes in under its name (a
            // package of many small swallowed members would otherwise make
            // a file more for each).
            std::unique_ptr<QIODevice> out;
            if (s.reading->size <= kReadIntoMemory) {
                auto buffer = std::make_unique<QBuffer>();
                if (buffer->open(QIODevice::ReadWrite)) out = std::move(buffer);
            } else {
                out = NewTempFile();
            }
            QIODevice* file = out.get();
            installed = file &&
                        WriteReading(
                            m_package, *s.reading,
                            [this, file](const char* d, int64_t n) {
                                return Room(n) && file->write(d, n) == n;
                            },
                            m_keepRunning) &&
                        Flushed(file) && Install(path, *file);
        } else if (movable(s, path, oldPath)) {
            installed = InstallByMove(path, oldPath);
            if (installed) movedAway.insert(oldPath);
        } else {
            QFile walkedFile(FullPath(oldPath));
            installed = walkedFile.open(QIODevice::ReadOnly) && Install(path, walkedFile);
        }
        if (!installed) continue;
        settledPaths.insert(path);
        m_whole.insert(path);
        m_verified.insert(path);
        if (s.reading && s.reading->flippedBit >= 0)
            m_result.putRight << path;
        else if (s.inClaim)
            m_result.foundInClaims << path;  // the walk moved over it
        else if (!s.walked)
            m_result.foundWithoutHeader << path;  // the walk never met its header
        else
            m_result.fromWitnesses << path;
        if (!oldPath.isEmpty() && oldPath != path) oldPaths.insert(oldPath);

        Member* member = byHeader.value(s.headerOffset, nullptr);
        if (!member) {
            Member m;
            m.path = path;
            m.headerOffset = s.headerOffset;
            m.dataOffset = m.end = s.reading ? s.reading->dataOffset : s.headerOffset;
            m_members.push_back(m);  // a deque: the members indexed do not move
            member = &m_members.back();
            byHeader.insert(s.headerOffset, member);
        }
        member->settled = true;
        // Its data ends where the reading says, whatever its header claimed.
        if (s.reading)
            member->coveredEnd = std::min(m_length, s.reading->dataOffset + s.reading->dataBytes);
    }
    // A file that holds a member under a name that lost to another witness's
    // goes, unless another member is rightly there.
    QSet<QString> owned;
    if (!oldPaths.isEmpty())
        for (const Member& m : m_members)
            if (m.checked && !m.settled) owned.insert(m.path);
    for (const QString& old : oldPaths) {
        if (settledPaths.contains(old) || owned.contains(old)) continue;
        if (!movedAway.contains(old)) platform::DeleteFile(FullPath(old));
        // The folders the lying name made, left empty, go too; the entry's
        // own stay.
        if (const auto entry = keptFolders.constFind(old); entry != keptFolders.cend())
            for (qsizetype cut = old.lastIndexOf('/'); cut > 0; cut = old.lastIndexOf('/', cut - 1))
                if (entry->startsWith(old.left(cut) + '/') ||
                    !platform::RemoveFolder(FullPath(old.left(cut))))
                    break;
        m_whole.remove(old);
        m_verified.remove(old);
        m_folderChanged = true;
    }
}

void Runner::NoteLost() {
    QSet<QString> noted;
    QMultiHash<int64_t, const Member*> byHeader;
    // The files the folder holds, listed once: a directory of a million
    // entries is not a million questions to the file system.
    QSet<QString> files;
    if (!m_directoryFiles.empty()) {
        byHeader.reserve(qsizetype(m_members.size()));
        for (const Member& m : m_members)
            if (!m.path.isEmpty()) byHeader.insert(m.headerOffset, &m);
        for (const QString& file : FilesBelow(m_folder)) files.insert(file);
    }
    for (const auto& [name, headerOffset] : m_directoryFiles) {
        const QString path = PathOf(StoredNameOfBytes(name));
        if (path.isEmpty() || noted.contains(path)) continue;
        if (files.contains(path)) continue;
        if (m_records && m_records->asFound.contains(path)) continue;
        // Named otherwise in the folder: the walk (or another witness) took
        // the member from its header under the name the header gives.
        bool fromHeader = false;
        for (auto it = byHeader.constFind(headerOffset);
             !fromHeader && it != byHeader.cend() && it.key() == headerOffset; ++it)
            fromHeader = files.contains((*it)->path);
        if (fromHeader) continue;
        noted.insert(path);
        (m_package.ReadsRanOut() ? m_result.gaveUp : m_result.lost) << path;
    }
}

}  // namespace salvage_run
