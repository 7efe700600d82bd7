#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

// What a local header that is no member of the package is told as.
inline constexpr char kNoMemberText[] =
    "no member of the package: its local header claims only other members' bytes";
// What a member left unchecked is told as.
inline constexpr char kGaveUpText[] = "gave up: too many readings";
// What salvage may write for one package, by default, in bytes per byte of
// it (a package under 64 KiB counts as 64 KiB), and what a package that
// would write more is told as.
inline constexpr int64_t kMostOutputPerByte = 1000;
inline QString BombText(int64_t mostOutputPerByte) {
    return QString("refused as a zip bomb: it would write more than %1 times its own size")
        .arg(mostOutputPerByte);
}

// What salvage did for one repaired package; the completion log line and
// the terminal's summary are built from it.
struct SalvageResult {
    enum class Slides {
        NotChecked,  // salvage did not run (the completion switch is off)
        Whole,       // content.xml was recovered whole
        Salvaged,    // content.xml was damaged; what could stand of it was kept
        Lost,        // no slide of it could be kept: the built-in document stands in
    };
    Slides slides = Slides::NotChecked;
    int slidesKept = 0;           // Whole and Salvaged
    int slidesFromLaterRuns = 0;  // of those, slides found past the damage

    QStringList toStreamEnd;  // members without sizes inflated to the end of their stream
    QStringList putRight;     // one flipped bit corrected, CRC-32 confirmed
    // Members read again by the record (local header, descriptor or central
    // directory entry) whose account their data bears out, where the walk
    // missed them, cut them short, swallowed them or named them wrongly.
    QStringList fromWitnesses;
    QStringList foundWithoutHeader;  // members whose local header was damaged or gone
    // Members whose local name took a hit, named as the manifest lists them
    // (with no central directory to tell).
    QStringList namedByManifest;
    // Members the walk moved over: inside the bytes another header claimed.
    QStringList foundInClaims;
    QStringList salvaged;  // damaged XML members cut back to a well-formed prefix
    // XML members written broken by their producer and mended: every element
    // and text kept (a bare "&" escaped, a prefix declared) ...
    QStringList mended;
    // ... or mended by the parser's recovery, which may have dropped some.
    QStringList mendedWithLoss;
    QStringList leftOut;  // XML members that were not well-formed and could not be salvaged
    // Pictures that failed their CRC-32 and are kept as found, since they still decode.
    QStringList damagedPictures;
    // Files the walk made of local headers that are no member (their claim is
    // only other members the central directory names): left out.
    QStringList notMembers;
    // Members the central directory names (with bytes) that are not in the
    // folder when salvage is done, under their name or from their header.
    QStringList lost;
    // The readings of the package read as much as a package of its size may
    // have read: the rest were skipped ("gave up: too many readings"), and
    // these members were left unchecked.
    bool readingsRanOut = false;
    QStringList gaveUp;
    // Salvage stopped writing: the package would have written more than a
    // multiple of its size (a zip bomb), or the disk would have run short.
    bool refusedAsBomb = false;
    int64_t mostOutputPerByte = kMostOutputPerByte;  // the multiple it was held to
    bool noRoom = false;
    // Files that had the name of a folder (or a folder the name of the file
    // salvage put there), each with the name of its own it was given.
    QList<QPair<QString, QString>> keptAs;

    // Salvage found members of its own (not only mended what was extracted).
    bool FoundMembers() const {
        return !toStreamEnd.isEmpty() || !putRight.isEmpty() || !fromWitnesses.isEmpty() ||
               !foundWithoutHeader.isEmpty() || !foundInClaims.isEmpty();
    }

    bool Changed() const {
        return !toStreamEnd.isEmpty() || !putRight.isEmpty() || !fromWitnesses.isEmpty() ||
               !foundWithoutHeader.isEmpty() || !foundInClaims.isEmpty() ||
               !namedByManifest.isEmpty() || !salvaged.isEmpty() || !mended.isEmpty() ||
               !mendedWithLoss.isEmpty() || !leftOut.isEmpty() || !damagedPictures.isEmpty() ||
               !notMembers.isEmpty() || !keptAs.isEmpty() || !lost.isEmpty() || readingsRanOut ||
               refusedAsBomb || noRoom || slides == Slides::Lost;
    }
};
