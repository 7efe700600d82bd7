#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "recovery/member_path.h"
#include "recovery/salvage/central_entries.h"
#include "recovery/salvage/member_witnesses.h"
#include "recovery/salvage/salvage_run.h"

namespace salvage_run {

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

void Runner::HearWitnesses() {
    if (!Running()) return;
    // The end of an intact package is in the walk's hands: the file need
    // not even be opened unless a witness disagrees.
    std::optional<std::vector<CentralEntry>> inTail;
    if (m_records) inTail = CentralEntriesInTail(m_records->end, m_length);
    if (!inTail && !OpenPackage()) return;
    const std::vector<CentralEntry> central =
        inTail ? std::move(*inTail) : ReadCentralEntries(m_package, m_length);
    if (central.empty()) return;
    std::vector<WalkedMember> walked;
    walked.reserve(m_members.size());
    for (const Member& m : m_members)
        if (m.record)
            walked.push_back(
                {m.record, m.checked && m.recorded.crcKnown, m.recorded.size, m.recorded.crc});
    // Only the names that are in dispute need the manifest.
    QSet<QByteArray> listed;
    bool listedRead = false;
    const auto listedNames = [&]() -> const QSet<QByteArray>& {
        if (!listedRead) listed = ListedNames();
        listedRead = true;
        return listed;
    };
    bool disputed = false;
    {
        QHash<int64_t, const CentralEntry*> byOffset;
        for (const CentralEntry& e : central) byOffset.insert(e.headerOffset, &e);
        for (const WalkedMember& w : walked) {
            const CentralEntry* e = byOffset.value(w.record->headerOffset, nullptr);
            QString name = w.record->entry.name;
            name.replace('\\', '/');
            if (!w.whole || !e || e->name != name.toLatin1() || e->crc != w.crc ||
                e->uncompressedSize != w.size)
                disputed = true;
        }
        // A directory entry with data whose member the walk did not keep (a
        // folder's entry holds none).
        if (!disputed) {
            QSet<int64_t> kept;
            kept.reserve(qsizetype(walked.size()));
            for (const WalkedMember& w : walked) kept.insert(w.record->headerOffset);
            disputed = std::any_of(central.begin(), central.end(), [&kept](const CentralEntry& e) {
                return !e.name.endsWith('/') &&
                       (e.compressedSize != 0 || e.uncompressedSize != 0) &&
                       !kept.contains(e.headerOffset);
            });
        }
    }
    if (!disputed || !OpenPackage()) return;
    const std::vector<SettledMember> settled =
        ::HearWitnesses(m_package, m_length, walked, central, listedNames(), m_keepRunning);

    QSet<QString> settledPaths, oldPaths;
    for (const SettledMember& s : settled) {
        if (!Running()) return;
        QString stored = QString::fromLatin1(s.name);
        stored.replace('/', '\\');
        const QString path = MemberFilePath(stored);
        const QString oldPath = s.walked ? MemberFilePath(s.walked->entry.name) : QString();
        if (path.isEmpty()) {
            // A folder's entry whose name lied: the file made of it goes.
            if (!oldPath.isEmpty()) oldPaths.insert(oldPath);
            for (Member& m : m_members)
                if (!m.found && m.headerOffset == s.headerOffset) m.settled = true;
            continue;
        }
        bool installed = false;
        if (s.reading) {
            std::unique_ptr<QTemporaryFile> out = NewTempFile();
            QTemporaryFile* file = out.get();
            installed = file &&
                        WriteReading(
                            m_package, *s.reading,
                            [file](const char* d, int64_t n) { return file->write(d, n) == n; },
                            m_keepRunning) &&
                        file->flush() && Install(path, *file);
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
        else if (!s.walked)
            m_result.foundWithoutHeader << path;  // the walk never met its header
        else
            m_result.fromWitnesses << path;
        if (!oldPath.isEmpty() && oldPath != path) oldPaths.insert(oldPath);

        auto member = std::find_if(m_members.begin(), m_members.end(), [&s](const Member& m) {
            return !m.found && m.headerOffset == s.headerOffset;
        });
        if (member == m_members.end()) {
            Member m;
            m.path = path;
            m.headerOffset = s.headerOffset;
            m.dataOffset = m.end = s.reading ? s.reading->dataOffset : s.headerOffset;
            m_members.push_back(m);
            member = m_members.end() - 1;
        }
        member->settled = true;
        if (s.reading)
            member->coveredEnd = std::min(
                m_length,
                std::max(member->coveredEnd, s.reading->dataOffset + s.reading->dataBytes));
    }
    // A file that holds a member under a name that lost to another witness's
    // goes, unless another member is rightly there.
    for (const QString& old : oldPaths) {
        if (settledPaths.contains(old)) continue;
        const bool owned = std::any_of(m_members.begin(), m_members.end(), [&old](const Member& m) {
            return m.path == old && m.checked && !m.settled;
        });
        if (owned) continue;
        platform::DeleteFile(FullPath(old));
        m_whole.remove(old);
        m_verified.remove(old);
        m_folderChanged = true;
    }
}

}  // namespace salvage_run
