#include "packaging/file_report.h"

#include <QStringList>
#include <algorithm>

#include "recovery/salvage/salvage_report.h"

namespace {

int MembersLeftOut(const RowOutcome& repair, const SaveOutcome& save) {
    return int(repair.leftOut.size() + repair.salvage.leftOut.size() + save.leftOut.size());
}

// Members the central directory names that did not come back, apart from
// those counted otherwise: left out (for want of room, or not well-formed),
// or pictures a stand-in took the place of.
int MembersLost(const RowOutcome& repair) {
    int lost = 0;
    for (const QString& name : repair.salvage.lost) {
        const bool leftOut = std::any_of(
            repair.leftOut.begin(), repair.leftOut.end(),
            [&name](const QString& out) { return out == name || out.startsWith(name + ": "); });
        if (!leftOut && !repair.salvage.leftOut.contains(name) &&
            !repair.completion.lostPictures.contains(name))
            ++lost;
    }
    return lost;
}

// Members other than content.xml (whose slides are counted) cut back to
// the part of them that could be read.
int MembersCutBack(const RowOutcome& repair) {
    return int(std::count_if(repair.salvage.salvaged.begin(), repair.salvage.salvaged.end(),
                             [](const QString& name) { return name != "content.xml"; }));
}

QString NotSavedReason(const SaveOutcome& save) {
    switch (save.result) {
        case SaveOutcome::Result::Stopped:
            return "not saved: the run was stopped";
        case SaveOutcome::Result::Failed:
            return "not saved: " + save.failure;
        case SaveOutcome::Result::NotRepaired:
        case SaveOutcome::Result::Saved:
            break;
    }
    return "not saved";
}

}  // namespace

bool FileSaved(const RowOutcome& repair, const SaveOutcome* save) {
    return repair.Repaired() && save && save->Saved();
}

bool FileLostSomething(const RowOutcome& repair, const SaveOutcome& save) {
    const SalvageResult& salvage = repair.salvage;
    return repair.readError != 0 || salvage.slides == SalvageResult::Slides::Salvaged ||
           salvage.slides == SalvageResult::Slides::Lost || MembersLeftOut(repair, save) > 0 ||
           MembersLost(repair) > 0 || MembersCutBack(repair) > 0 ||
           !salvage.mendedWithLoss.isEmpty() || !salvage.damagedPictures.isEmpty() ||
           !save.picturesStoodIn.isEmpty() || save.picturesNotCopied > 0 ||
           save.media == SaveOutcome::Media::Failed;
}

QString FileSummary(const RowOutcome& repair, const SaveOutcome* save) {
    if (!repair.Repaired())
        return repair.result == RowOutcome::Result::CutShort
                   ? QString("not repaired: a stop cut its repair short")
                   : QString("not repaired");
    if (!save || !save->Saved()) return save ? NotSavedReason(*save) : QString("not saved");

    QStringList parts;
    parts << SlidesSummary(repair.salvage);
    if (repair.readError != 0) parts << "damaged: parts of the file could not be read";
    const qsizetype stoodIn = save->picturesStoodIn.size();
    const qsizetype damaged = repair.salvage.damagedPictures.size();
    if (stoodIn > 0 || damaged > 0) {
        QStringList pictures;
        if (stoodIn > 0) pictures << QString("%1 stood in").arg(stoodIn);
        if (damaged > 0) pictures << QString("%1 damaged").arg(damaged);
        parts << "pictures: " + pictures.join(", ");
    }
    if (const int lost = MembersLost(repair)) parts << QString("members lost: %1").arg(lost);
    if (const int cutBack = MembersCutBack(repair))
        parts << QString("members cut back: %1").arg(cutBack);
    if (const int leftOut = MembersLeftOut(repair, *save)) {
        parts << QString("members left out: %1").arg(leftOut);
    }
    if (save->media == SaveOutcome::Media::Failed && save->picturesNotCopied == 0)
        parts << "media folder not made";
    else if (save->picturesNotCopied > 0)
        parts
            << QString("pictures not copied to the media folder: %1").arg(save->picturesNotCopied);
    return parts.join("; ");
}

RunResult ResultOfRun(const std::vector<RowOutcome>& repairs,
                      const std::vector<SaveOutcome>& saves) {
    bool lost = false;
    for (size_t i = 0; i < repairs.size(); ++i) {
        const SaveOutcome* save = i < saves.size() ? &saves[i] : nullptr;
        if (!FileSaved(repairs[i], save)) return RunResult::SomeNotSaved;
        lost = lost || FileLostSomething(repairs[i], *save);
    }
    return lost ? RunResult::AllSavedLoss : RunResult::AllWhole;
}
