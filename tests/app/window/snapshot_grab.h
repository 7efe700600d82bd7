#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

// A picture of a window for the snapshot tools. With PELMARK_SNAPSHOT_SCREEN
// set (an X server with a window manager), the part of the screen the
// window's frame covers, so the title bar and its buttons are in it as the
// desktop drew them; otherwise the widget's own drawing.
inline QPixmap SnapshotOf(QWidget* widget, int settleMs = 60) {
    QApplication::processEvents();
    if (qEnvironmentVariableIsEmpty("PELMARK_SNAPSHOT_SCREEN")) return widget->grab();
    // Time for the window manager to place and frame the window, and for the
    // server to show what was painted.
    QEventLoop settle;
    QTimer::singleShot(settleMs, &settle, &QEventLoop::quit);
    settle.exec();
    QApplication::processEvents();
    QWidget* top = widget->window();
    const QRect frame = top->frameGeometry();
    return top->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}
