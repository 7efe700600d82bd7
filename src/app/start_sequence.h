#pragma once

#include <QStringList>
#include <functional>

class CMainFrame;
class QWidget;

// Runs `then` once `window` is on the screen where the desktop put it: shown,
// exposed, and its place unchanged for a moment (a window manager maximises
// a window after mapping it). A second at most is waited for.
void WhenWindowShown(QWidget* window, std::function<void()> then);

// What a start asks of the window once it is shown.
struct StartRequest {
    QStringList files;         // listed as if chosen in the file dialog
    QStringList missing;       // named in one message, centred on the window
    bool selectDialog = true;  // the Select files dialog, after the message
};

// The start-up steps after the window is shown, in this order: the files
// given are listed (`listed` is told), the message naming the files that
// were not found, and then the Select files dialog when no file was given.
// The message never comes up beside the dialog, nor where the window was
// before the desktop placed it.
void RunStartSequence(CMainFrame* frame, const StartRequest& request,
                      std::function<void()> listed = {});
