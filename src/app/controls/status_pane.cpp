/*
 * Shows one line of status text, cut with an ellipsis to the pane's width. The whole line becomes
 * the tooltip only when it is cut. Every text passes through OneLine first, and the tooltip is
 * checked again on each text change and resize.
 */
#include "app/controls/status_pane.h"

#include <QPainter>
#include <QStyle>

#include "htmlbox/accessible_text.h"

QString OneLine(const QString& text) {
    QString line = text;
    // CRLF goes first so the pair becomes one space, not two; then each remaining break, tab or
    // separator becomes a space, so "a\r\nb\tc" gives "a b c".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

CStatusPane::CStatusPane(const QString& text, QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Read by a screen reader as the text it shows.
    ExposeAsStaticText(this);
    setText(text);
}

void CStatusPane::setText(const QString& text) {
    const QString line = OneLine(text);
    // The comparison is on the joined line, so texts that differ only in their breaks cause no
    // repaint.
    if (line == m_strText) return;
    m_strText = line;
    setAccessibleName(m_strText);
    UpdateTip();
    update();
}

QString CStatusPane::ShownText() const {
    return fontMetrics().elidedText(m_strText, Qt::ElideRight, contentsRect().width());
}

QSize CStatusPane::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    const QMargins m = contentsMargins();
    return QSize(metrics.horizontalAdvance(m_strText) + m.left() + m.right(),
                 metrics.height() + m.top() + m.bottom());
}

QSize CStatusPane::minimumSizeHint() const {
    // Width 0 lets a layout shrink the pane below its text, which is then elided.
    return QSize(0, sizeHint().height());
}

void CStatusPane::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownText());
}

void CStatusPane::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    UpdateTip();
}

void CStatusPane::UpdateTip() {
    // The whole text is one hover away when the pane cuts it short.
    setToolTip(ShownText() == m_strText ? QString() : m_strText);
}
