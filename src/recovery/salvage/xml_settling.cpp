#include <QFileInfo>
#include <algorithm>

#include "platform/folders.h"
#include "recovery/default_content.h"
#include "recovery/package_kind.h"
#include "recovery/salvage/salvage_run.h"
#include "recovery/salvage/xml_prefix.h"
#include "recovery/salvage/xml_repair.h"

namespace salvage_run {

namespace {

const QByteArray& BuiltInDocument() {
    static const QByteArray builtIn = DefaultContentDocument();
    return builtIn;
}

bool IsBuiltInDocument(const QString& path) {
    const QByteArray& builtIn = BuiltInDocument();
    platform::ReadOnlyFile file;
    if (file.Open(path) != 0 || file.Size() != builtIn.size()) return false;
    QByteArray bytes(builtIn.size(), '\0');
    return file.ReadAt(0, bytes.data(), bytes.size()) == bytes.size() && bytes == builtIn;
}

}  // namespace

void Runner::SalvageXml(Attempt& attempt) {
    const Member& m = *attempt.member;
    if (m_whole.contains(m.path) || m_written.contains(m.path) || !Running()) return;
    // A broken manifest is rebuilt from the files there are: a cut one
    // would leave the later members out of it.
    if (m.path.compare(kManifest, Qt::CaseInsensitive) == 0) return;
    const bool deflated = !(m.copied || m.method == 0);

    const DamagedStream damaged = DamagedOf(m, attempt);

    // Past the damage (a stream that ended with the wrong length or CRC-32
    // may have decoded straight through a zeroed stretch).
    LaterRuns later;
    const bool content = m.path == kContent;
    if (content && deflated && m_steps.resync)
        later = m_steps.resync(m_package, damaged, m_keepRunning);
    if (!Running()) return;
    if (later.prefixEnd >= 0 && later.prefixEnd < attempt.decoded->size())
        attempt.decoded->resize(later.prefixEnd);
    const QList<QByteArray>& laterRuns = later.runs;

    std::unique_ptr<QTemporaryFile> salvaged = NewTempFile();
    if (!salvaged || !attempt.decoded->seek(0)) return;
    const XmlSalvage done =
        content ? SalvageContentXml(*attempt.decoded, laterRuns, *salvaged, m_keepRunning)
                : SalvageXmlMember(*attempt.decoded, *salvaged, m_keepRunning);
    if (!done.written || !Install(m.path, *salvaged)) return;
    m_written.insert(m.path);
    if (m.found && !m_result.foundWithoutHeader.contains(m.path))
        m_result.foundWithoutHeader << m.path;
    if (!m.recorded.sizeKnown && !m.found) m_result.toStreamEnd.removeAll(m.path);
    m_result.salvaged << m.path;
    if (content) {
        m_contentSalvaged = true;
        m_contentSalvage = done;
    }
}

void Runner::SweepXml() {
    // Every .xml file in the folder is parsed, whether its CRC-32 confirmed
    // it or not: a producer can write a member broken and sum it right.
    // What salvage wrote is well-formed already. A broken one is mended or
    // cut back, whichever keeps more; what neither can save goes.
    QStringList files;
    std::function<void(const QString&)> walk = [&](const QString& prefix) {
        for (const platform::FolderEntry& e : platform::ListFolder(FullPath(prefix))) {
            const QString name = prefix + e.name;
            if (e.isFolder)
                walk(name + '/');
            else if (IsXmlName(name) && platform::FileExists(FullPath(name)))
                files << name;
        }
    };
    walk(QString());
    for (const QString& name : files) {
        if (m_written.contains(name)) continue;
        // A plain zip's member that its CRC-32 confirms is the member.
        if (m_records && m_records->plainZip && m_verified.contains(name)) continue;
        // A member recorded empty is kept so (LibreOffice writes its
        // accelerator settings that way, and opens them so).
        // So is one the scan kept as empty (its header records no bytes).
        const bool keptEmpty = m_records && m_records->written.contains(name) &&
                               m_records->written.value(name).length == 0;
        if ((m_verified.contains(name) || keptEmpty) && QFileInfo(FullPath(name)).size() == 0)
            continue;
        if (IsWellFormedXmlFile(FullPath(name))) continue;
        // A broken manifest is rebuilt from the files there are.
        const bool manifest = name.compare(kManifest, Qt::CaseInsensitive) == 0;
        XmlRepair repair =
            manifest ? XmlRepair() : RepairXmlFile(FullPath(name), name == kContent, m_keepRunning);
        // A presentation's content mended or cut back to no slide at all is
        // none: the built-in document stands in for it.
        if (name == kContent && repair.slides == 0 && repair.kind != XmlRepair::Kind::None &&
            IsPresentation())
            repair.kind = XmlRepair::Kind::None;
        if (repair.kind != XmlRepair::Kind::None) {
            m_folderChanged = true;
            m_written.insert(name);
            m_installed.insert(name);  // the extraction's count of its slides no longer holds
            if (repair.kind == XmlRepair::Kind::Mended) {
                m_result.mended << name;
                continue;
            }
            m_whole.remove(name);
            if (repair.kind == XmlRepair::Kind::MendedWithLoss)
                m_result.mendedWithLoss << name;
            else
                m_result.salvaged << name;
            if (name == kContent) {
                m_contentSalvaged = true;
                m_contentSalvage = XmlSalvage();
                m_contentSalvage.written = true;
                m_contentSalvage.slides = repair.slides;
            }
            continue;
        }
        platform::DeleteFile(FullPath(name));
        m_folderChanged = true;
        // Gone from the folder: what the extraction recorded of it no
        // longer holds (a content.xml taken out gets the built-in document).
        m_whole.remove(name);
        m_verified.remove(name);
        if (name != kContent && !manifest) m_result.leftOut << name;
    }
}

bool Runner::HoldsOwnContent() const {
    if (m_records && m_verified.contains(kContent)) {
        // The file the extraction wrote and its CRC-32 confirmed is still
        // there, and it can be the built-in document only if it is as long.
        const auto written = m_records->written.constFind(kContent);
        if (written != m_records->written.cend() &&
            written->length != uint64_t(BuiltInDocument().size()))
            return true;
    }
    const QString path = FullPath(kContent);
    return platform::FileExists(path) && !IsBuiltInDocument(path);
}

int Runner::RecordedSlides() const {
    // Counted as the extraction wrote content.xml, good while the file is
    // still the one it wrote (the built-in document taking its place makes
    // the extraction forget it).
    if (!m_records || m_installed.contains(kContent)) return -1;
    const auto written = m_records->written.constFind(kContent);
    return written != m_records->written.cend() ? written->slides : -1;
}

bool Runner::IsPresentation() const {
    // A plain zip is none, whatever its members are.
    if (m_records && m_records->plainZip) return false;
    return m_records && m_records->presentation && !m_folderChanged
               ? *m_records->presentation
               : DetectPackageKind(m_folder).presentation;
}

void Runner::SettleContent() {
    // A text, a spreadsheet or an Office Open XML package has no slides to
    // count, and never gets the presentation's built-in document.
    if (!IsPresentation()) return;
    const QString path = FullPath(kContent);
    if (m_contentSalvaged) {
        m_result.slides = SalvageResult::Slides::Salvaged;
        m_result.slidesKept = m_contentSalvage.slides;
        m_result.slidesFromLaterRuns = m_contentSalvage.slidesFromLaterRuns;
        return;
    }
    if (HoldsOwnContent()) {
        // Recovered whole, or (after a stop) well-formed but not confirmed.
        m_result.slides = m_whole.contains(kContent) ? SalvageResult::Slides::Whole
                                                     : SalvageResult::Slides::Salvaged;
        const int counted = RecordedSlides();
        m_result.slidesKept = counted >= 0 ? counted : std::max(0, CountSlides(path));
        return;
    }
    // Nothing of the package's own slides: the built-in document stands in.
    EnsureContentDocument(m_folder);
    m_result.slides = SalvageResult::Slides::Lost;
    m_result.slidesKept = 0;
}

}  // namespace salvage_run
