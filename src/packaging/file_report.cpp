/*
 * Turns a file's repair outcome and save outcome into the terminal program's verdicts: whether it
 * was saved, whether it lost anything, a one-line summary, and the run's exit result. FileLedger
 * merges the save's left-out members and stood-in pictures into a copy of the repair's ledger, and
 * both FileLostSomething and FileSummary read that merged ledger. ResultOfRun walks the files in
 * order and calls FileSaved before FileLostSomething.
 */
#include "packaging/file_report.h"

#include <QStringList>
#include <algorithm>
#include <functional>

#include "recovery/ledger/member_check.h"
#include "recovery/member_name_text.h"
#include "recovery/salvage/picture_check.h"
#include "recovery/salvage/salvage_report.h"

namespace {

using Fate = MemberLedger::Fate;

bool IsPicture(const MemberLedger::Row& row) {
    return IsPictureName(row.name);
}

// An empty `which` counts every row of that fate; otherwise a row must also pass the filter.
int CountOf(const MemberLedger& ledger, Fate fate,
            const std::function<bool(const MemberLedger::Row&)>& which = {}) {
    int count = 0;
    for (const MemberLedger::Row& row : ledger.Rows())
        if (row.fate == fate && (!which || which(row))) ++count;
    return count;
}

// Only a stop or a failure has a reason of its own; NotRepaired and Saved fall through to the bare
// "not saved".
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

MemberLedger FileLedger(const RowOutcome& repair, const SaveOutcome& save) {
    MemberLedger ledger = repair.ledger;
    // The packer's own left-outs keep the reason it gave.
    RecordLeftOut(save.leftOut, QString(), &ledger);
    for (const QString& picture : save.picturesStoodIn)
        if (const MemberLedger::Row* row = ledger.Find(StoredMemberName(picture));
            !row || row->fate != Fate::StoodIn)
            ledger.Settle(StoredMemberName(picture), Fate::StoodIn,
                          "lost, a stand-in takes its place");
    return ledger;
}

// Any one of these is enough, and the ledger check covers lost, stood-in, cut-back, left-out and
// damaged members as LosesAnything judges them.
bool FileLostSomething(const RowOutcome& repair, const SaveOutcome& save) {
    const SalvageResult& salvage = repair.salvage;
    return repair.readError != 0 || salvage.readingsRanOut || salvage.refusedAsBomb ||
           salvage.noRoom || salvage.slides == SalvageResult::Slides::Salvaged ||
           salvage.slides == SalvageResult::Slides::Lost ||
           FileLedger(repair, save).LosesAnything() || save.picturesNotCopied > 0 ||
           save.media == SaveOutcome::Media::Failed;
}

QString FileSummary(const RowOutcome& repair, const SaveOutcome* save) {
    if (!repair.Repaired())
        return repair.result == RowOutcome::Result::CutShort
                   ? QString("not repaired: a stop cut its repair short")
                   : QString("not repaired");
    // A null `save` means no Save run reached the file, so no reason can be given.
    if (!save || !save->Saved()) return save ? NotSavedReason(*save) : QString("not saved");

    const MemberLedger ledger = FileLedger(repair, *save);
    const auto picture = [](const MemberLedger::Row& row) { return IsPicture(row); };
    const auto notPicture = [](const MemberLedger::Row& row) { return !IsPicture(row); };
    // content.xml and the manifest are left out of the member counts; the manifest is reported on
    // its own below.
    const auto member = [](const MemberLedger::Row& row) {
        return row.name != "content.xml" && row.name != "META-INF/manifest.xml";
    };
    QStringList parts;
    // A plain zip has no slides: what came of it is about its members only.
    parts << (repair.kind.plainZip ? QString("a plain zip") : SlidesSummary(repair.salvage));
    if (repair.readError != 0) parts << "damaged: parts of the file could not be read";
    // Stood-in rows are counted whatever their kind, except the two files the `member` filter
    // excludes, and they are reported under "pictures".
    const int stoodIn = CountOf(ledger, Fate::StoodIn, member);
    const int damaged = CountOf(ledger, Fate::KeptDamaged, picture);
    if (stoodIn > 0 || damaged > 0) {
        QStringList pictures;
        if (stoodIn > 0) pictures << QString("%1 stood in").arg(stoodIn);
        if (damaged > 0) pictures << QString("%1 damaged").arg(damaged);
        parts << "pictures: " + pictures.join(", ");
    }
    if (const MemberLedger::Row* manifest = ledger.Find("META-INF/manifest.xml"); manifest) {
        if (manifest->fate == Fate::StoodIn) parts << "manifest rebuilt";
        // Rewritten without the members that did not come back.
        if (manifest->fate == Fate::Mended && manifest->partial) parts << "manifest rewritten";
    }
    if (const int lost = ledger.Count(Fate::Lost)) parts << QString("members lost: %1").arg(lost);
    if (ledger.CutShort())
        parts << QString("cut short at byte %1: any member after it is lost")
                     .arg(ledger.CutShortAt());
    if (const int cutBack = CountOf(ledger, Fate::CutBack, member))
        parts << QString("members cut back: %1").arg(cutBack);
    if (const int kept = CountOf(ledger, Fate::KeptDamaged, notPicture))
        parts << QString("members damaged: %1").arg(kept);
    // Mended members count here only when the mend was partial, so a wholly mended member adds
    // nothing to the summary.
    if (const int partly = CountOf(ledger, Fate::Mended, [&member](const MemberLedger::Row& row) {
            return row.partial && member(row);
        }))
        parts << QString("members mended with loss: %1").arg(partly);
    if (const int leftOut = ledger.Count(Fate::LeftOut))
        parts << QString("members left out: %1").arg(leftOut);
    if (repair.salvage.readingsRanOut) parts << kGaveUpText;
    if (repair.salvage.refusedAsBomb) parts << BombText(repair.salvage.mostOutputPerByte);
    // Copy failures take precedence: with one picture not copied and Media::Failed, the text is
    // "pictures not copied to the media folder: 1", not "media folder not made".
    if (save->media == SaveOutcome::Media::Failed && save->picturesNotCopied == 0)
        parts << "media folder not made";
    else if (save->picturesNotCopied > 0)
        parts
            << QString("pictures not copied to the media folder: %1").arg(save->picturesNotCopied);
    return parts.join("; ");
}

// An empty `repairs` gives AllWhole. With `saves` empty, every file has a null save, so any
// repaired file makes the result SomeNotSaved.
RunResult ResultOfRun(const std::vector<RowOutcome>& repairs,
                      const std::vector<SaveOutcome>& saves) {
    bool lost = false;
    for (size_t i = 0; i < repairs.size(); ++i) {
        const SaveOutcome* save = i < saves.size() ? &saves[i] : nullptr;
        // The first file that was not saved decides the result, and no later file is looked at.
        if (!FileSaved(repairs[i], save)) return RunResult::SomeNotSaved;
        // `*save` is safe here because FileSaved returned true only when `save` is non-null.
        lost = lost || FileLostSomething(repairs[i], *save);
    }
    return lost ? RunResult::AllSavedLoss : RunResult::AllWhole;
}
