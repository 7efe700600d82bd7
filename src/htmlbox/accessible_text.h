#pragma once

#include <QAccessible>

class QWidget;

// Makes `widget`, which paints a text of its own (the message box's HTML, a
// status pane), read by assistive technologies as a static text element:
// its text is the widget's accessible name, offered through the text
// interface as well, so a screen reader reads it like a label's.
void ExposeAsStaticText(QWidget* widget);

// Makes a widget that paints itself read as `role` (a progress bar): its
// accessible name and description are what a screen reader says.
void ExposeAs(QWidget* widget, QAccessible::Role role);
