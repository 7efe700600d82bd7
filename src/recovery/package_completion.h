#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What completing one repaired working folder changed.
struct CompletionResult {
    bool manifestRebuilt = false;
    // No mimetype came back: one was written, with the manifest's media type
    // for the package (a presentation's when it names none), so the package
    // starts with it as readers look for it.
    bool mimetypeWritten = false;
    // A well-formed manifest that missed members or named missing ones was brought in line.
    bool manifestAligned = false;
    QStringList lostPictures;  // member names that got a stand-in picture
    // Files that had the name of a folder a stand-in needs, each with the
    // name of its own it was given.
    QList<QPair<QString, QString>> keptAs;
    bool Changed() const {
        return manifestRebuilt || mimetypeWritten || manifestAligned || !lostPictures.isEmpty() ||
               !keptAs.isEmpty();
    }
};

// The stand-in picture: a small grey card that says the picture was lost.
QByteArray PlaceholderPicture();

class WorkArea;

// Makes a repaired working folder open in office programs: writes a manifest
// when the recovered one is missing or not well-formed, a mimetype when none
// came back, and gives every picture
// that content.xml or styles.xml refers to but that is missing or empty a
// stand-in, kept in the area's placeholder folder (the package writer adds
// its files after the working folder's own). A well-formed recovered
// manifest is left as it is.
CompletionResult CompletePackage(const WorkArea& area);

// What completion changed, in the log line's words ("manifest rebuilt", ...).
QStringList CompletionDone(const CompletionResult& result);

// The log line for the file, or an empty text when nothing was changed.
QString CompletionLogLine(const QString& packagePath, const CompletionResult& result);
