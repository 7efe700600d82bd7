/*
 * Builds the text that reports one package's salvage: the completion log line, the line for lost
 * slides and the terminal's summary. CompletedLogLine turns each name on the SalvageResult's lists
 * into a phrase, in a fixed order, then adds what the ledger's losses show that no list named, the
 * limits and refusals met, the files given names of their own, and the completion step's phrases.
 * Sets built once from some of the lists let it skip names already told another way.
 */
#include "recovery/salvage/salvage_report.h"

#include <QSet>

#include "recovery/member_name_text.h"
#include "recovery/name_clash.h"

namespace {

// A list as a set, looked up once per name: the lists of a hostile package
// hold tens of thousands of names.
QSet<QString> SetOf(const QStringList& names) {
    return QSet<QString>(names.cbegin(), names.cend());
}

// Singular for one, so a count of 1 reads "1 slide kept" and 41 reads "41 slides kept".
QString SlidesKept(int count) {
    return count == 1 ? QString("1 slide kept") : QString("%1 slides kept").arg(count);
}

}  // namespace

QString CompletedLogLine(const QString& packagePath, const SalvageResult& salvage,
                         const CompletionResult& completion, const MemberLedger& ledger) {
    QStringList done;
    // These sets are only for lookups that keep a name from being told twice.
    const QSet<QString> salvaged = SetOf(salvage.salvaged);
    const QSet<QString> foundWithoutHeader = SetOf(salvage.foundWithoutHeader);
    const QSet<QString> leftOut = SetOf(salvage.leftOut);
    const QSet<QString> lostPictures = SetOf(completion.lostPictures);
    const QSet<QString> lost = SetOf(salvage.lost);
    const QSet<QString> gaveUp = SetOf(salvage.gaveUp);
    for (const QString& name : salvage.putRight) done << name + " put right (one flipped bit)";
    for (const QString& name : salvage.fromWitnesses)
        done << name + " read by the record its data bears out";
    for (const QString& name : salvage.namedByManifest)
        done << name + " named as the manifest lists it";
    for (const QString& name : salvage.foundInClaims)
        done << name + " found inside the bytes another member claimed";
    for (const QString& name : salvage.toStreamEnd)
        done << name + " inflated to the end of its stream";
    // A name both found without its header and salvaged is told once, by the salvaged line, e.g.
    // "styles.xml found without its header and salvaged".
    for (const QString& name : salvage.foundWithoutHeader)
        if (!salvaged.contains(name)) done << name + " found without its header";
    for (const QString& name : salvage.salvaged)
        done << name + (foundWithoutHeader.contains(name) ? " found without its header and salvaged"
                                                          : " salvaged");
    for (const QString& name : salvage.mended) done << name + " mended";
    for (const QString& name : salvage.damagedPictures) done << name + " damaged (kept as found)";
    for (const QString& name : salvage.mendedWithLoss)
        done << name + " mended (some of it may be lost)";
    const bool slidesKnown = salvage.slides == SalvageResult::Slides::Whole ||
                             salvage.slides == SalvageResult::Slides::Salvaged;
    // The slide count is told only when something changed and a count exists: NotChecked and Lost
    // carry none.
    if (salvage.Changed() && slidesKnown) {
        QString kept = SlidesKept(salvage.slidesKept);
        if (salvage.slidesFromLaterRuns > 0)
            kept += QString(" (%1 found past the damage)").arg(salvage.slidesFromLaterRuns);
        done << kept;
    }
    for (const QString& name : salvage.leftOut) done << name + " left out (not well-formed)";
    for (const QString& name : salvage.notMembers)
        done << name + " left out (" + kNoMemberText + ")";
    // Names told above as left out, or among the completion step's lost pictures, are not told
    // again as unrecoverable.
    for (const QString& name : salvage.lost)
        if (!leftOut.contains(name) && !lostPictures.contains(name))
            done << name + " could not be recovered";
    // What the check against the witnesses found that no step named.
    for (const MemberLedger::Row* row : ledger.Losses()) {
        // Rows without evidence are skipped here: the steps' own lists have already told their
        // fate.
        if (row->evidence.isEmpty()) continue;  // a step's own fate, named above
        const QString name = DecodedMemberName(row->name);
        if (gaveUp.contains(name)) continue;  // told as given up below
        if (row->fate == MemberLedger::Fate::KeptDamaged)
            done << name + " damaged (kept as found)";
        else if (row->fate == MemberLedger::Fate::Lost && !lost.contains(row->name))
            done << name + " could not be recovered";
    }
    // The ledger's byte offset where reading stopped leads its own text, e.g. "cut short at byte
    // 5120, " then that text.
    if (ledger.CutShort())
        done << QString("cut short at byte %1, ").arg(ledger.CutShortAt()) + ledger.CutShortText();
    for (const QString& name : salvage.gaveUp) done << name + " unchecked (" + kGaveUpText + ")";
    // The bare gave-up text stands alone only when no member was named as given up, so it is not
    // told twice.
    if (salvage.readingsRanOut && salvage.gaveUp.isEmpty()) done << kGaveUpText;
    if (salvage.refusedAsBomb) done << BombText(salvage.mostOutputPerByte);
    if (salvage.noRoom) done << "members left out: no room on the working folder's disk";
    for (const auto& [name, own] : salvage.keptAs) done << KeptUnderOwnNameText(name, own);
    done << CompletionDone(completion);
    // With nothing to tell, the line is empty and no log line is written.
    if (done.isEmpty()) return {};
    return packagePath + " file is completed: " + done.join(", ") + "....\r\n";
}

QString SlidesLostLogLine(const QString& packagePath) {
    return packagePath + " slides could not be recovered: a one-slide document stands in....\r\n";
}

// Maps the slide state to one phrase; NotChecked falls through to "slides not checked".
QString SlidesSummary(const SalvageResult& salvage) {
    switch (salvage.slides) {
        case SalvageResult::Slides::Whole:
            return QString("slides kept: %1").arg(salvage.slidesKept);
        case SalvageResult::Slides::Salvaged:
            return QString("slides kept: %1 (content.xml was damaged; later slides may be lost)")
                .arg(salvage.slidesKept);
        case SalvageResult::Slides::Lost:
            return "slides lost";
        case SalvageResult::Slides::NotChecked:
            break;
    }
    return "slides not checked";
}
