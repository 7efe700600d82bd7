#include "recovery/salvage/salvage_runner.h"

#include "platform/folders.h"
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
    return true;
}

QString Runner::PathOf(const QString& name) const {
    const QString path = MemberFilePath(name);
    return m_records ? m_records->keptAs.value(path, path) : path;
}

bool Runner::Install(const QString& wanted, QIODevice& bytes) {
    // A member left out for want of room stays out: the disk's reserve holds.
    if (m_records && m_records->leftOut.contains(wanted)) return false;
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
    if (platform::PathExists(output) && !platform::FileExists(output)) return false;
    MemberOutput file(output);
    if (!file.IsOpen() || !bytes.seek(0)) return false;
    while (!bytes.atEnd()) {
        const QByteArray block = bytes.read(256 * 1024);
        if (block.isEmpty() || !file.Write(block.constData(), block.size())) return false;
    }
    if (!file.Commit()) return false;
    m_installed.insert(output.mid(m_folder.size() + 1));
    m_folderChanged = true;
    return true;
}

SalvageResult Runner::Run(const QString& packagePath) {
    m_packagePath = packagePath;
    // With what the scan recorded, the package is opened only when a check
    // needs bytes the scan did not keep.
    if (m_records && m_records->end.fileLength >= 0) m_length = m_records->end.fileLength;
    if (m_length >= 0 || OpenPackage()) {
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
    return m_result;
}

}  // namespace salvage_run

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const SalvageSteps& steps) {
    return SalvagePackage(packagePath, workingFolder, keepRunning, nullptr, steps);
}

SalvageResult SalvagePackage(const QString& packagePath, const QString& workingFolder,
                             const std::function<bool()>& keepRunning, const MemberRecords* records,
                             const SalvageSteps& steps) {
    QString folder = workingFolder;
    while (folder.endsWith('/')) folder.chop(1);
    salvage_run::Runner runner(folder, keepRunning, steps, records);
    return runner.Run(packagePath);
}
