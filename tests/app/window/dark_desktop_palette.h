/*
 * Builds a fixed dark QPalette: window, buttons and alternate rows share one grey, base and
 * tooltips a darker one, all text is near-white, and highlight is blue with black highlighted
 * text. desktop_snapshot installs it through QApplication::setPalette when PELMARK_SNAPSHOT_DARK
 * is set.
 */
#pragma once

#include <QColor>
#include <QPalette>

// The palette a dark desktop theme hands to every program.
inline QPalette DarkDesktopPalette() {
    QPalette p;
    const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), light(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, light);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, light);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, light);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, light);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Mid, QColor(0x25, 0x25, 0x25));
    p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
    return p;
}
