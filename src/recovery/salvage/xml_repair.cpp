#include "recovery/salvage/xml_repair.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <optional>

#include "platform/files.h"
#include "recovery/member_output.h"
#include "recovery/salvage/xml_mend.h"
#include "recovery/salvage/xml_prefix.h"
#include "recovery/salvage/xml_salvage.h"

namespace {

// Whole draw:page elements in a well-formed content document.
int SlidesIn(const QByteArray& content) {
    QTemporaryFile file(QDir::tempPath() + "/pelmark-mend-XXXXXX");
    if (!file.open() || file.write(content) != content.size() || !file.flush()) return 0;
    return std::max(0, CountSlides(file.fileName()));
}

// The old file goes before the new one takes its name: moving a file over
// another makes the file system write the new one out at once, a wait per
// member that thousands of small members add up to minutes.
bool Replace(const QString& path, const QByteArray& bytes) {
    MemberOutput out(path);
    if (!out.IsOpen() || !out.Write(bytes.constData(), bytes.size())) return false;
    platform::DeleteFile(path);
    return out.Commit();
}

}  // namespace

XmlRepair RepairXmlFile(const QString& path, bool content,
                        const std::function<bool()>& keepRunning) {
    XmlRepair repair;
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxSalvagedXmlBytes) return repair;
    const QByteArray bytes = in.readAll();
    in.close();

    const std::optional<MendedXml> mended = MendXml(bytes);
    // Only content.xml weighs a mend against cutting back (by whole slides).
    if (mended && !content) {
        if (!Replace(path, mended->bytes)) return repair;
        repair.kind = mended->lossless ? XmlRepair::Kind::Mended : XmlRepair::Kind::MendedWithLoss;
        return repair;
    }
    QTemporaryFile cut(QDir::tempPath() + "/pelmark-cut-XXXXXX");
    QBuffer source;
    source.setData(bytes);
    XmlSalvage salvage;
    if (cut.open() && source.open(QIODevice::ReadOnly))
        salvage = content ? SalvageContentXml(source, {}, cut, keepRunning)
                          : SalvageXmlMember(source, cut, keepRunning);

    const int mendedSlides = mended ? SlidesIn(mended->bytes) : 0;
    if (mended && (!salvage.written || mendedSlides >= salvage.slides)) {
        if (!Replace(path, mended->bytes)) return repair;
        repair.kind = mended->lossless ? XmlRepair::Kind::Mended : XmlRepair::Kind::MendedWithLoss;
        repair.slides = mendedSlides;
        return repair;
    }
    if (!salvage.written || !cut.seek(0)) return repair;
    if (!Replace(path, cut.readAll())) return repair;
    repair.kind = XmlRepair::Kind::CutBack;
    repair.slides = salvage.slides;
    return repair;
}
