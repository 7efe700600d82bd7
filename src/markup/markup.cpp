/*
 * Converts between plain text and the message mini-markup. Escaping turns markup characters and C0
 * controls into references; the reverse direction walks the tokens, decodes text runs and turns br
 * and t tags into characters.
 */
#include "markup/markup.h"

#include "markup/control_characters.h"
#include "markup/markup_tokens.h"

QString EscapeMarkupText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // NUL and the C1 range pass through unchanged; a tab becomes "&#9;", which DecodeEntities
    // turns back into a tab.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '\'':
                out += QStringLiteral("&#39;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            default:
                // A line feed would break the line and a tab jump to a stop,
                // and a carriage return would be removed: as references they
                // stay in an address and show as written.
                if ((u < 0x20 && u != 0) || u == 0x7F)
                    out += QStringLiteral("&#%1;").arg(static_cast<int>(u));
                else
                    out += c;
        }
    }
    return out;
}

Markup Markup::FromPlain(const QString& text) {
    Markup markup;
    markup.m_text = EscapeMarkupText(text);
    return markup;
}

Markup Markup::Arg(const QString& plain) const {
    Markup markup;
    markup.m_text = m_text.arg(EscapeMarkupText(plain));
    return markup;
}

QString MarkupToPlainText(const Markup& markup) {
    return MarkupTextToPlain(markup.Text());
}

QString MarkupTextToPlain(const QString& markupText, bool printable) {
    QString text = markupText;
    // Carriage returns are dropped before tokenizing, so a CR LF pair yields one line feed.
    text.remove('\r');
    QString out;
    int pos = 0;
    MarkupToken token;
    while (NextMarkupToken(text, pos, token)) {
        // In printable mode a decoded tab or line feed from the text is spelt as an escape, while
        // those that br and t tags produce stay real.
        if (!token.isTag) {
            out += printable ? EscapeControlCharacters(DecodeEntities(token.text))
                             : DecodeEntities(token.text);
            continue;
        }
        const MarkupTag tag = SplitTag(token.text);
        // Only the name is compared, so a closing "</br>" also adds a line feed; "<br=3>" gives
        // three, through ReadRepeatCount.
        if (tag.name == QLatin1String("br"))
            out += QString(ReadRepeatCount(tag.attributeText), '\n');
        else if (tag.name == QLatin1String("t"))
            out += QString(ReadRepeatCount(tag.attributeText), '\t');
    }
    return out;
}
