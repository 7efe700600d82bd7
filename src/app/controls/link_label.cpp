/*
 * Turns a plain-text label into a link that reacts to the mouse and opens its target. Hover starts
 * on a mouse move and is ended by a timer that polls the cursor every 200 ms. Each change in hover
 * resets the font and then the colour through ApplyColour. A left click released inside hands the
 * target to the opener set with SetOpener, or else to QDesktopServices. A result above 32 marks
 * the link visited; any other beeps and shows a warning box. FitToText sizes the label around its
 * text and keeps the edge its alignment holds.
 */
#include "app/controls/link_label.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

namespace {

constexpr int kOpenSucceeded = 33;
// What the desktop's opener failing means most often here: nothing is set up
// to handle the kind of address.
constexpr int kNoAssociation = 31;

int OpenWithDesktop(const QString& target) {
    // openUrl reports only success or failure, so with the desktop opener every failure becomes
    // code 31 and shows the no-association text.
    return QDesktopServices::openUrl(QUrl(target)) ? kOpenSucceeded : kNoAssociation;
}

}  // namespace

CLinkLabel::CLinkLabel(QWidget* parent) : QLabel(parent) {
    Init();
}

CLinkLabel::CLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    Init();
}

CLinkLabel::~CLinkLabel() {
    if (m_pHoverTimer) m_pHoverTimer->stop();
}

void CLinkLabel::Init() {
    // Plain text, so a caption or target with angle brackets is shown as typed and not read as
    // markup.
    setTextFormat(Qt::PlainText);
    // Without tracking, moves arrive only while a button is held, and hover would never start.
    setMouseTracking(true);
    // Text and target stand in for each other: an empty target takes the caption, and an empty
    // caption shows the target.
    if (m_strTarget.isEmpty()) m_strTarget = text();
    if (text().isEmpty()) setText(m_strTarget);

    // Both fonts are built before FitToText runs, because it measures with the underlined one.
    m_fontPlain = font();
    m_fontPlain.setUnderline(false);
    m_fontUnderlined = m_fontPlain;
    m_fontUnderlined.setUnderline(true);

    m_pHoverTimer = new QTimer(this);
    m_pHoverTimer->setInterval(kHoverPeriodMs);
    connect(m_pHoverTimer, &QTimer::timeout, this, &CLinkLabel::OnTimer);

    FitToText();
    // The desktop's own hand, the pointer every browser shows over a link.
    setCursor(Qt::PointingHandCursor);
    // Mode -1 starts plain: force the font choice once.
    m_underlineMode = kUnderlineNever;
    SetUnderlineMode(kUnderlineHover);
    setToolTip(m_strTarget);
    ApplyColour();
}

void CLinkLabel::SetTarget(const QString& target) {
    m_strTarget = target;
    if (text().isEmpty()) setText(target);
    FitToText();
    setToolTip(target);
}

void CLinkLabel::SetUnderlineMode(int mode) {
    if (mode != m_underlineMode) {
        setFont(mode == kUnderlineAlways ? m_fontUnderlined : m_fontPlain);
        update();
    }
    m_underlineMode = mode;
}

void CLinkLabel::SetLinkFont(const QFont& font) {
    m_fontPlain = font;
    m_fontPlain.setUnderline(false);
    m_fontUnderlined = font;
    m_fontUnderlined.setUnderline(true);
    const bool underlined =
        m_underlineMode == kUnderlineAlways || (m_underlineMode == kUnderlineHover && m_bMouseOver);
    setFont(underlined ? m_fontUnderlined : m_fontPlain);
    FitToText();
}

void CLinkLabel::SetVisited(bool visited) {
    m_bVisited = visited;
    ApplyColour();
}

// Hover wins over visited, so a visited link still takes the hover colour under the mouse.
QColor CLinkLabel::TextColour() const {
    if (m_bMouseOver) return m_colorHover;
    return m_bVisited ? m_colorVisited : m_colorLink;
}

void CLinkLabel::ApplyColour() {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TextColour());
    setPalette(pal);
    update();
}

void CLinkLabel::FitToText() {
    if (!m_bFitToText) return;
    const QSize measured = QFontMetrics(m_fontUnderlined).size(Qt::TextSingleLine, text());
    // Frame and margins come on top of the text, as the window does around its client area.
    const QRect inner = contentsRect();
    // Example: text 80 wide in a label 90 wide whose contentsRect is 86 gives w = 80 + 4 = 84.
    const int w = measured.width() + (width() - inner.width());
    const int h = measured.height() + (height() - inner.height());
    QRect place = geometry();
    const Qt::Alignment align = alignment();
    int top = place.top();
    if (align & Qt::AlignVCenter) top = place.top() + (place.height() - h) / 2;
    int left = place.left();
    // With the label at left 10, width 90 and w = 84, centring gives left 13. Right alignment
    // gives 99 + 1 − 84 = 16, so the right edge stays at 99. Otherwise the left edge stays put.
    if (align & Qt::AlignHCenter)
        left = place.left() + (place.width() - w) / 2;
    else if (align & Qt::AlignRight)
        left = place.right() + 1 - w;
    setGeometry(left, top, w, h);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* event) {
    // Only the first move after hover ends changes the state and starts the timer; later moves
    // just pass through.
    if (!m_bMouseOver) {
        m_bMouseOver = true;
        if (m_underlineMode == kUnderlineHover) setFont(m_fontUnderlined);
        ApplyColour();
        m_pHoverTimer->start();
    }
    QLabel::mouseMoveEvent(event);
}

void CLinkLabel::OnTimer() {
    const QPoint at = mapFromGlobal(QCursor::pos());
    // The timer keeps running while the cursor stays inside, so leaving is noticed within one 200
    // ms period.
    if (!rect().contains(at)) {
        m_bMouseOver = false;
        m_pHoverTimer->stop();
        if (m_underlineMode != kUnderlineAlways) setFont(m_fontPlain);
        ApplyColour();
    }
    // The parent draws the ground under the link; let it redraw that too.
    if (parentWidget()) parentWidget()->update(geometry().adjusted(0, 0, 0, 10));
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Pressing inside and releasing outside does not open the link.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        OnClicked();
}

void CLinkLabel::OnClicked() {
    emit clicked();
    // Hover is cleared before opening, so the colour applied next is the link or visited one.
    m_bMouseOver = false;
    const int result = OpenTarget(m_strTarget);
    // Results above 32 count as success; the rest are error codes for OpenErrorText.
    if (result > 32) {
        SetVisited(true);
        return;
    }
    ApplyColour();
    QApplication::beep();
    ShowOpenError(result);
}

int CLinkLabel::OpenTarget(const QString& target) {
    return m_opener ? m_opener(target) : OpenWithDesktop(target);
}

QString CLinkLabel::OpenErrorText(int code) {
    switch (code) {
        case 0:
            return QStringLiteral("The operating system is out\nof memory or resources.");
        case 2:
            return QStringLiteral("The specified file was not found.");
        case 3:
            return QStringLiteral("The specified path was not found.");
        case 5:
            return QStringLiteral("The operating system denied\naccess to the specified file.");
        case 8:
            return QStringLiteral("There was not enough memory to complete the operation.");
        case 11:
            return QStringLiteral(
                "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).");
        case 26:
            return QStringLiteral("A sharing violation occurred. ");
        case 27:
            return QStringLiteral("The filename association is\nincomplete or invalid.");
        case 28:
            return QStringLiteral(
                "The DDE transaction could not\nbe completed because the request timed out.");
        case 29:
            return QStringLiteral("The DDE transaction failed.");
        case 30:
            return QStringLiteral(
                "The DDE transaction could not\nbe completed because other DDE "
                "transactions\nwere being processed.");
        case 31:
            return QStringLiteral(
                "There is no application associated\nwith the given filename extension.");
        case 32:
            return QStringLiteral("The specified dynamic-link library was not found.");
        default:
            // A code outside the table, such as 7, gives "Unknown Error (7) occurred."
            return QStringLiteral("Unknown Error (%1) occurred.").arg(code);
    }
}

void CLinkLabel::ShowOpenError(int code) {
    // The toolkit's own warning box, not the program's message box, owned by
    // the dialog that holds the link so that it comes up over it.
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Unable to open hyperlink:\n\n") + OpenErrorText(code),
                    QMessageBox::Ok, window());
    // The plain format shows the messages' embedded newlines as line breaks.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
