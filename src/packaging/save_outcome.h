#pragma once

#include <QString>
#include <QStringList>

// What became of one row of a Save run. The log lines are written from it
// and, with the row's RowOutcome, the terminal program's summary, its exit
// status and the window's closing message are built from it.
struct SaveOutcome {
    enum class Result {
        NotRepaired,  // the row was not repaired: nothing to save
        Stopped,      // a stop came before the row was reached
        Failed,       // the package could not be written (`failure` says why)
        Saved,
    };
    enum class Media {
        NotAsked,    // Extract Media was not ticked (or the package was not written)
        NoPictures,  // the working folder held no picture
        Copied,      // every picture was copied
        Partly,      // some pictures could not be copied
        Failed,      // the media folder could not be made, or no picture could be copied
    };

    int row = -1;
    QString packagePath;  // where the package was (or was to be) written
    Result result = Result::NotRepaired;
    QString failure;
    // Members the packer left out, with why ("name: reason").
    QStringList leftOut;
    // Pictures that went into the package as a stand-in for one that was lost.
    QStringList picturesStoodIn;
    Media media = Media::NotAsked;
    int picturesCopied = 0;
    int picturesNotCopied = 0;
    // Where the pictures went (Copied or Partly); empty when no folder holds any.
    QString mediaFolder;

    bool Saved() const { return result == Result::Saved; }
};
