#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable QString and QStringList values in test failure messages. They sit
// beside the Qt types so that GoogleTest finds them by argument lookup.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{';
    for (int i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << '}';
}
