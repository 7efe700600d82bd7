#include "recovery/salvage/salvage_runner.h"

#include "platform/folders.h"
#include "platform/output_files.h"
#include "recovery/entry_extraction.h"
#include "recovery/member_output.h"
#include "recovery/name_clash.h"
#include "recovery/salvage/salvage_run.h"

namespace salvage_run {

std::unique_ptr<QTemporaryFile> NewTempFile() {
    auto file = std::make_unique<QTemporaryFile>(GetWorkingRoot() + "/pelmark-salvage-XXXXXX");
    if (!file->open()) return nullptr;
    return file;
}

bool Runner::OpenPackage() {
    if (m_package.IsOpen()) return true;
    if (m_openFailed || m_package.Open(m_packagePath) != 0) {
        m_openFailed = true;
        return false;
    }
    if (m_length < 0) m_length = m_package.Size();
    // Every reading of the package together reads at most this much: a
    // file made to send the readings back over its bytes again and again
    // costs what a file some times its size would, and the members left
    // unread are told as given up.
    m_package.LimitReads(ReadBudget(m_length));
    return true;
}

QString Runner::PathOf(const QString& name) const {
    const QString path = MemberFilePath(name);
    return m_records ? m_records->keptAs.value(path, path) : path;
}

QString Runner::WayFor(const QString& wanted) {
    // A member left out for want of room stays out: the disk's reserve holds.
    if (m_records && m_records->leftOut.contains(wanted)) return QString();
    // A file with the name of a folder the member goes in moves aside, and a
    // folder with the member's name leaves it a name of its own: a folder
    // cannot hold a file and a folder of one name.
    QHash<QString, QString> moved;
    QString output = ClearWayFor(m_folder, QString(wanted), &moved);
    for (auto it = moved.cbegin(); it != moved.cend(); ++it) {
        m_result.keptAs.append({it.key(), it.value()});
        m_folderChanged = true;
        if (it.value() == output) continue;  // the member's own file, not written yet
        for (QSet<QString>* paths : {&m_whole, &m_verified, &m_written, &m_installed})
            if (paths->remove(it.key())) paths->insert(it.value());
        for (Member& m : m_members)
            if (m.path == it.key()) m.path = it.value();
    }
    CreateEntryFolders(m_folder, output, nullptr);
    if (platform::PathExists(output) && !platform::FileExists(output)) return QString();
    return output;
}

bool Runner::InstallByMove(const QString& wanted, const QString& from) {
    const QString output = WayFor(wanted);
    if (output.isEmpty() || platform::ReplaceFile(FullPath(from), output) != 0) return false;
    m_installed.insert(output.mid(m_folder.size() + 1));
    m_folderChanged = true;
    return true;
}

bool Runner::Install(const QString& wanted, QIODevice& bytes) {
    const QString output = WayFor(wanted);
    if (output.isEmpty()) return false;
    MemberOutput file(output, &m_room);
    if (!file.IsOpen() || !bytes.seek(0)) return false;
    while (!bytes.atEnd()) {
        const QByteArray block = bytes.read(256 * 1024);
        if (block.isEmpty() || !file.Write(block.constData(), block.size())) {
            NoteRefusal(file.Refusal());
            return false;
        }
    }
    if (!file.Commit()) return false;
    m_installed.insert(output.mid(m_folder.size() + 1));
    m_folderChanged = true;
    return true;
}

bool Runner::Room(int64_t count) {
    const WriteVerdict verdict = m_room.Check(count);
    NoteRefusal(verdict);
    return verdict == WriteVerdict::Go;
}

void Runner::NoteRefusal(WriteVerdict verdict) {
    if (verdict == WriteVerdict::Bomb) {
        m_result.refusedAsBomb = true;
        m_result.mostOutputPerByte = m_mostOutputPerByte;
    }
    if (verdict == WriteVerdict::NoRoom) m_result.noRoom = true;
}

SalvageResult Runner::Run(const QString& packagePath) {
    m_packagePath = packagePath;
    // With what the scan recorded, the package is opened only when a check
    // needs bytes the scan did not keep.
    if (m_records && m_records->end.fileLength >= 0) m_length = m_records->end.fileLength;
    if (m_length >= 0 || OpenPackage()) {
        m_room.LimitTotal(WriteLimit(m_length, m_mostOutputPerByte));
        Survey();
        CheckExtracted();
        HearWitnesses();
        for (const Member& m : m_members)
            if (!m.recorded.sizeKnown || !m_whole.contains(m.path)) TryMember(m);
        FindOrphans();
        // One salvage per path: the attempt that decoded most.
        std::stable_sort(m_attempts.begin(), m_attempts.end(),
                         [](const Attempt& a, const Attempt& b) {
                             return a.outcome.produced > b.outcome.produced;
                         });
        for (Attempt& a : m_attempts) SalvageXml(a);
        m_package.Close();
    }
    SweepXml();
    SettleContent();
    if (Running()) NoteLost();
    if (m_package.ReadsRanOut()) NoteGaveUp();
    return m_result;
}

void Runner::NoteGaveUp() {
    m_result.readingsRanOut = true;
    // The members that came out of the salvage neither whole nor with a fate
    // of their own went unchecked once the readings had used up the budget.
    QSet<QString> fated(m_whole);
    for (const QStringList* list :
         {&m_result.salvaged, &m_result.leftOut, &m_result.mended, &m_result.mendedWithLoss,
          &m_result.damagedPictures, &m_result.notMembers})
        for (const QString& path : *list) fated.insert(path);
    for (const QString& path : m_written) fated.insert(path);
    QSet<QString> noted;
    for (const QString& path : m_result.gaveUp) noted.insert(path);
    for (const Member& m : m_members) {
        if (m.path.isEmpty() || fated.contains(m.path) || noted.contains(m.path)) continue;
        noted.insert(m.path);
        m_result.gaveUp << m.path;
    }
}

}  // namespace salvage_run

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const SalvageSteps& steps) {
    return SalvagePackage(packagePath, workingFolder, keepRunning, nullptr, steps);
}

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const MemberRecords* records,
                             const SalvageSteps& steps, int64_t mostOutputPerByte) {
    QString folder = workingFolder;
    while (folder.endsWith('/')) folder.chop(1);
    salvage_run::Runner runner(folder, keepRunning, steps, records, mostOutputPerByte);
    return runner.Run(packagePath);
}
