#pragma once

#include <QString>
#include <cstddef>

// A text in the message mini-markup. It is made only from markup written in
// the program (a string literal) or by escaping plain text, so a path or a
// name can never be read as tags or entities by whoever shows the message.
class Markup {
public:
    Markup() = default;
    // Markup written in the program. Only character arrays bind here: a
    // QString built at run time has to go through FromPlain.
    template <std::size_t N>
    Markup(const char (&literal)[N])  // NOLINT: implicit on purpose
        : m_text(QString::fromUtf8(literal, static_cast<qsizetype>(N - 1))) {}

    // Plain text that shows exactly as written: "&", "<", ">", quotes and
    // control characters (tab, line feed, ...) become references.
    static Markup FromPlain(const QString& text);

    // Replaces the lowest-numbered %1..%99 with `plain`, escaped.
    Markup Arg(const QString& plain) const;

    Markup& operator+=(const Markup& other) {
        m_text += other.m_text;
        return *this;
    }
    friend Markup operator+(Markup left, const Markup& right) {
        left += right;
        return left;
    }

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    friend bool operator==(const Markup& a, const Markup& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const Markup& a, const Markup& b) { return !(a == b); }

private:
    QString m_text;
};

// Markup for a piece of plain text, as a string: the escaped form that
// Markup::FromPlain holds.
QString EscapeMarkupText(const QString& text);

// The markup as a terminal shows it: a line break (<br>, a line feed) starts
// a new line, a tab tag is a tab, a link shows its text, other tags are
// dropped and entities decoded.
QString MarkupToPlainText(const Markup& markup);
