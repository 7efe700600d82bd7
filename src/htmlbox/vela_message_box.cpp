/*
 * Shows a styled message box and returns the pressed button's id. RunVelaMessageBox settles the
 * owner and caption, returns a remembered answer without showing anything, else builds a
 * CVelaMessageBoxTemplate and runs it modally. The constructor loads the texts, wraps the message
 * with the icon, creates and measures the controls, sizes and centres the window, and starts the
 * countdown. Buttons, Escape and the close button end in OnCommand, the ticker drives OnTick once
 * a second, and painting composes a cached background with the three HTML drawers in one picture.
 */
#include "htmlbox/vela_message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QUrl>

#include "htmlbox/accessible_text.h"
#include "htmlbox/message_owner.h"
#include "htmlbox/open_failure.h"
#include "htmlbox/standard_icons.h"
#include "htmlbox/vela_box_logic.h"
#include "htmlbox/vela_box_paint.h"
#include "htmlbox/vela_image_handles.h"
#include "markup/markup_tokens.h"
#include "platform/window_frame.h"

namespace {

constexpr int kCellPadding = 5;
constexpr int kMarginX = 14;
constexpr int kMarginY = 14;
constexpr int kCheckLeft = 10;
constexpr int kCheckSize = 13;
constexpr int kButtonGap = 11;
constexpr int kButtonBottom = 11;
constexpr int kMinButtonWidth = 80;
constexpr int kMinButtonHeight = 23;
constexpr int kIconSize = kSystemIconSize;
constexpr int kTickMs = 1000;

class TimerTicker : public VelaTicker {
public:
    void Start(int periodMs, std::function<void()> tick) override {
        // Dropping earlier connections first keeps a second Start from firing two ticks per
        // period.
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(periodMs);
    }
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
};

// An empty factory means each box gets a QTimer-backed ticker.
std::function<std::unique_ptr<VelaTicker>()>& TickerFactory() {
    static std::function<std::unique_ptr<VelaTicker>()> factory;
    return factory;
}

std::unique_ptr<VelaTicker> MakeTicker() {
    if (TickerFactory()) return TickerFactory()();
    return std::make_unique<TimerTicker>();
}

}  // namespace

// The factory is read each time a box is built, so a change affects only later boxes.
void SetVelaTickerFactory(std::function<std::unique_ptr<VelaTicker>()> factory) {
    TickerFactory() = std::move(factory);
}

// ---------------------------------------------------------------------------
// The show sequence

int RunVelaMessageBox(const VelaMessageBoxParams& record) {
    VelaMessageBoxParams params = record;
    // Never without an owner: a box of its own could fall behind the window
    // that waits for it.
    params.owner = ResolveMessageOwner(params.owner);
    // The caption order is the record's text or string id, then the owner window's title cut to
    // 260 characters, then "Error".
    QString caption = LoadTextOrResource(params.caption, params);
    if (caption.isEmpty() && params.owner)
        caption = params.owner->window()->windowTitle().left(260);
    if (caption.isEmpty()) caption = QStringLiteral("Error");
    // The resolved text goes back into the record so the box sees the final caption.
    params.caption = caption;

    // A remembered non-zero answer is returned at once: no beep, no window.
    if (const int remembered = ReadRememberedAnswer(params)) return remembered;
    if (!(params.style & VMB_SILENT)) QApplication::beep();

    QPointer<CVelaMessageBoxTemplate> box = new CVelaMessageBoxTemplate(params);
    box->setWindowModality(Qt::ApplicationModal);
    // exec blocks in a nested event loop until OnCommand calls done.
    const int answer = box->exec();
    // The owner may have gone while the box was open, and the box with it.
    if (box) delete box.data();
    return answer;
}

// ---------------------------------------------------------------------------
// Construction

CVelaMessageBoxTemplate::CVelaMessageBoxTemplate(const VelaMessageBoxParams& params)
    : QDialog(params.owner),
      m_params(params),
      m_pHeaderDrawer(CreateVelaHtmlView()),
      m_pMessageDrawer(CreateVelaHtmlView()),
      m_pFooterDrawer(CreateVelaHtmlView()),
      m_pTicker(MakeTicker()) {
    setObjectName(QStringLiteral("VelaMessageBox"));
    // The box is deleted here through the QPointer rather than on close, so exec's result can
    // still be read.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Everything under the buttons is painted here; nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_strCaption = params.caption.text;
    // The font is set before measuring, since CreateControlsAndMeasure sizes everything with it.
    m_fontMessage = QApplication::font("QMessageBox");
    setFont(m_fontMessage);
    // Dark text on the painted ground, whatever the program's look.
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    // The icon must be loaded before the message is built, since the icon table is wrapped around
    // the message only when m_icon is not null.
    LoadIcon();

    // The countdown: the timeout wins over the disable time.
    if (params.disableTime > 0) m_nCounter = params.disableTime;
    // disableTime 5 with timeout 10 counts from 10.
    if (params.timeout > 0) m_nCounter = params.timeout;
    if (params.disableTime > 0 && params.countdownInTitle)
        m_strCountdownFormat = GetButtonCaption(m_params, kVelaCountdownTitleId);

    for (VelaHtmlView* drawer :
         {m_pHeaderDrawer.get(), m_pMessageDrawer.get(), m_pFooterDrawer.get()}) {
        // <string idres=...> in the texts reads the box's string module.
        drawer->SetStringLoader([this](int id) {
            // Ids of 0 or below give an empty text without asking the string module.
            return id > 0 ? LoadTextOrResource(VelaText::Id(static_cast<unsigned>(id)), m_params)
                          : QString();
        });
        drawer->SetRepaintTarget([this] {
            // Only the header and message strip and the open footer are redrawn; the buttons are
            // left alone.
            update(0, 0, width(), m_nHeaderHeight + m_nMessageHeight);
            if (m_bFooterShown) update(FooterRect());
        });
    }

    m_strMessage = LoadTextOrResource(params.messageText, params);
    if (params.style & MB_RIGHT)
        m_strMessage = QStringLiteral("<right>%1</right>").arg(m_strMessage);
    if (!m_icon.isNull()) {
        // The icon goes into the handle table so the message markup can name it; the destructor
        // removes it again.
        m_hIcon = CVelaImageHandles::Add(m_icon);
        // The icon sits in a left cell as wide as the icon, the message in the cell to its right;
        // the handle goes in as hex, e.g. 0x1000.
        m_strMessage = QStringLiteral(
                           "<table cellpadding=%1><tr><td width=%2><icon handle=0x%3></td><td>%4</"
                           "td></tr></table>")
                           .arg(kCellPadding)
                           .arg(kIconSize)
                           .arg(m_hIcon, 0, 16)
                           .arg(m_strMessage);
    }

    // Sets m_nWidth, m_nHeight, the button plan and the controls, which every step below relies
    // on.
    CreateControlsAndMeasure();

    // A screen reader reads the message: the box's description, and a text
    // element over the painted message (mouse input goes through it to the
    // links drawn under it).
    const QString plain = MarkupTextToPlain(m_strMessage, true).trimmed();
    setAccessibleName(m_strCaption);
    setAccessibleDescription(plain);
    m_pMessageText = new QWidget(this);
    m_pMessageText->setObjectName(QStringLiteral("messageText"));
    m_pMessageText->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Its kind first: naming it makes the interface screen readers get.
    ExposeAsStaticText(m_pMessageText);
    m_pMessageText->setAccessibleName(plain);

    setWindowTitle(m_strCaption);
    UpdateCountdownTitle();
    // The close button goes when there is no way out; while the buttons wait
    // out their disable time the window cannot be closed either.
    if (params.disableTime > 0 &&
        (params.countdownInTitle || (DefaultButton() && m_buttons[m_nDefaultIndex].id == IDCANCEL)))
        m_bCloseEnabled = false;
    // Without Escape the close button never shows, since reject would ignore it anyway.
    if (!m_bEscapeAllowed) m_bCloseEnabled = false;
    // The frame shows a title and, only while Close works, a close button;
    // a message box is never minimised or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint |
                   (m_bCloseEnabled ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
    if (params.style & MB_TOPMOST) setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The fixed size comes from the measurement; only ToggleFooter changes it later.
    setFixedSize(m_nWidth, m_nHeight);
    CenterOnOwner();
    PlaceControls();
    m_pMessageText->setGeometry(MessageRect());
    // Lowered beneath the buttons and check box so they stay on top of it.
    m_pMessageText->lower();
    // No ticker runs without a timeout or disable time.
    if (m_nCounter > 0) m_pTicker->Start(kTickMs, [this] { OnTick(); });
}

CVelaMessageBoxTemplate::~CVelaMessageBoxTemplate() {
    m_pTicker->Stop();
    if (m_hIcon) CVelaImageHandles::Remove(m_hIcon);
}

qreal CVelaMessageBoxTemplate::DeviceRatio() const {
    // The screen the box comes up on: its owner's, else the program's.
    if (m_params.owner) return m_params.owner->devicePixelRatioF();
    // Without an owner, the application's device pixel ratio is used.
    return qApp->devicePixelRatio();
}

void CVelaMessageBoxTemplate::LoadIcon() {
    // Any kind other than kVelaIconCustom goes to the standard icons, which give a null image for
    // unknown bits and so no icon table.
    const unsigned kind = m_params.style & kVelaIconMask;
    if (kind != kVelaIconCustom) {
        // The desktop's own icons for hand, question, exclamation and asterisk.
        m_icon = StandardMessageIcon(static_cast<int>(kind), DeviceRatio());
        return;
    }
    // A custom icon that does not load leaves the message without the icon table.
    if (m_params.iconResourceId == 0) return;
    // A custom icon module, when given, replaces the program's ":/icon/N.png" resource.
    const QPixmap custom =
        m_params.iconModule ? m_params.iconModule(m_params.iconResourceId)
                            : QPixmap(QStringLiteral(":/icon/%1.png").arg(m_params.iconResourceId));
    if (custom.isNull()) return;
    const qreal ratio = DeviceRatio();
    const int side = qRound(kIconSize * ratio);
    // KeepAspectRatio: a non-square icon fits inside side × side without being stretched.
    m_icon = custom.toImage()
                 .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32);
    m_icon.setDevicePixelRatio(ratio);
}

void CVelaMessageBoxTemplate::CreateControlsAndMeasure() {
    const QFontMetrics metrics(m_fontMessage);
    int w = 0;
    int h = 0;
    // w tracks the widest part, h adds up the part heights; the footer's height is not added,
    // since it joins only when opened.
    auto grow = [&w](int x) { w = std::max(w, x); };

    // Header.
    if (m_params.headerHeight != 0) {
        // The record's header height is a minimum: a header text 200 × 30 makes the header
        // max(headerHeight, 58) high and the box at least 228 wide.
        m_nHeaderHeight = static_cast<int>(m_params.headerHeight);
        m_strHeader = LoadTextOrResource(m_params.headerText, m_params);
        if (!m_strHeader.isEmpty()) {
            const QSize size = m_pHeaderDrawer->MeasureHtml(m_strHeader);
            grow(size.width() + 2 * kMarginX);
            m_nHeaderHeight = std::max(m_nHeaderHeight, size.height() + 2 * kMarginY);
        }
        m_strHeaderSeparator = LoadTextOrResource(m_params.headerArea.separatorText, m_params);
        if (m_params.headerArea.separatorStyle != 0)
            grow(metrics.horizontalAdvance(m_strHeaderSeparator) + 2 * kCellPadding);
        h += m_nHeaderHeight;
    }

    // Message.
    const QSize message = m_pMessageDrawer->MeasureHtml(m_strMessage);
    // A message 300 × 40 gives a message strip 68 high and a box at least 328 wide.
    m_nMessageHeight = message.height() + 2 * kMarginY;
    grow(message.width() + 2 * kMarginX);
    h += m_nMessageHeight;

    // Footer: measured now, shown only when asked for.
    m_strFooter = LoadTextOrResource(m_params.footerText, m_params);
    if (!m_strFooter.isEmpty()) {
        const QSize footer = m_pFooterDrawer->MeasureHtml(m_strFooter);
        m_nFooterHeight = footer.height() + 2 * kMarginY;
        grow(footer.width() + 2 * kMarginX);
    }
    m_strFooterSeparator = LoadTextOrResource(m_params.footerArea.separatorText, m_params);

    // Button area.
    m_nButtonAreaHeight = kButtonBottom;
    const VelaMessageBoxArea& area = m_params.buttonArea;
    // The button strip starts at 11 and gains 11 more with an effect or separator, and 24 more
    // with the check box, before the button height is added.
    if (area.effect >= 0 || area.separatorStyle != 0) m_nButtonAreaHeight += kButtonBottom;
    m_strButtonSeparator = LoadTextOrResource(area.separatorText, m_params);
    if (area.separatorStyle != 0)
        grow(metrics.horizontalAdvance(m_strButtonSeparator) + 2 * kCellPadding);

    // Check box.
    if (m_params.style & VMB_SHOW_CHECK) {
        m_nButtonAreaHeight += kButtonBottom + kCheckSize;
        QString label = LoadTextOrResource(m_params.checkText, m_params);
        if (label.isEmpty()) label = QStringLiteral("Do not show again");
        // The label is overridden by a caption map or string-table entry for kVelaCheckTextId when
        // either loads.
        label = GetButtonCaption(m_params, kVelaCheckTextId, label);
        // The 40 pixels leave room for the box and its gap to the left of the label.
        grow(metrics.horizontalAdvance(label) + 40);
        m_pCheck = new QCheckBox(this);
        m_pCheck->setObjectName(QStringLiteral("doNotShowAgain"));
        m_pCheck->setChecked(m_params.style & VMB_CHECK_INITIAL);
        m_pCheck->setFixedSize(kCheckSize + 4, kCheckSize + 4);
        m_pCheckLabel = new QLabel(label, this);
        m_pCheckLabel->setObjectName(QStringLiteral("doNotShowAgainLabel"));
        m_pCheckLabel->setFont(m_fontMessage);
        m_pCheckLabel->setAttribute(Qt::WA_TranslucentBackground);
        m_pCheckLabel->resize(metrics.horizontalAdvance(label),
                              std::max(kCheckSize, metrics.height()));
    }

    // Buttons.
    const QStringList custom =
        CustomButtonLines(LoadTextOrResource(m_params.customButtons, m_params));
    const VelaButtonPlan plan = PlanButtons(m_params, custom, !m_strFooter.isEmpty());
    m_bEscapeAllowed = plan.escapeAllowed;
    m_nDefaultIndex = plan.defaultIndex;
    m_strMore = GetButtonCaption(m_params, IDMORE);
    m_strLess = GetButtonCaption(m_params, IDLESS);

    const bool disabling = m_params.disableTime > 0;
    const bool inTitle = disabling && m_params.countdownInTitle;
    // counting is true when a number is shown on a button: a timeout, or a disable time that is
    // not shown in the title.
    const bool counting = m_params.timeout > 0 || (disabling && !inTitle);
    for (size_t k = 0; k < plan.ids.size(); ++k) {
        const int id = plan.ids[k];
        const bool isDefault = static_cast<int>(k) == m_nDefaultIndex;
        QString caption;
        QSize extent;
        if (id >= IDCUSTOM1 && id <= IDCUSTOM4) {
            caption = custom[id - IDCUSTOM1];
            extent = metrics.size(Qt::TextSingleLine, caption);
        } else if (id == IDMORE) {
            caption = m_strMore;
            // The More button is as wide as the wider of More and Less, so swapping its caption
            // needs no resize.
            extent = metrics.size(Qt::TextSingleLine, m_strMore)
                         .expandedTo(metrics.size(Qt::TextSingleLine, m_strLess));
        } else {
            caption = GetButtonCaption(m_params, static_cast<unsigned>(id));
            extent = metrics.size(Qt::TextSingleLine, caption);
        }
        const QSize scaled = ScaledButtonExtent(extent);
        // Every button takes the size of the largest caption.
        m_nButtonWidth = std::max(m_nButtonWidth, scaled.width());
        m_nButtonHeight = std::max(m_nButtonHeight, scaled.height());

        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->setFont(m_fontMessage);
        bool makeDefault = false;
        bool disabled = false;
        if (id == IDHELP) {
            // Help always works, even while the others wait.
            if (isDefault) {
                makeDefault = true;
                m_strDefaultCaption = caption;
                if (counting) caption = QStringLiteral("%1 = %2").arg(caption).arg(m_nCounter);
            }
        } else if (inTitle) {
            // With the count in the title, every button but Help stays disabled until the count
            // ends.
            disabled = true;
        } else if (isDefault) {
            m_strDefaultCaption = caption;
            // A disabled default is not made the dialog default until OnTick enables it; its
            // caption gets " = 5" while 5 seconds remain.
            makeDefault = !disabling;
            if (m_nCounter > 0) caption = QStringLiteral("%1 = %2").arg(caption).arg(m_nCounter);
            disabled = disabling;
        }
        button->setText(caption);
        button->setEnabled(!disabled);
        // As on the desktop, Enter presses the button that has the focus.
        button->setAutoDefault(true);
        button->setDefault(makeDefault);
        // The id is captured by value, so each button reports its own id after the plan has gone.
        connect(button, &QPushButton::clicked, this,
                [this, id] { OnCommand(static_cast<unsigned>(id)); });
        m_buttons.push_back({id, button});
    }
    // Focus goes to the default button even when it is disabled; showEvent repeats this.
    if (QPushButton* def = DefaultButton()) def->setFocus();

    m_nButtonWidth = std::max(m_nButtonWidth, kMinButtonWidth);
    m_nButtonHeight = std::max(m_nButtonHeight, kMinButtonHeight);
    const int n = static_cast<int>(m_buttons.size());
    // Two buttons at the minimum 80 need 2 × (11 + 80) + 11 = 193 pixels.
    grow(n * (kButtonGap + m_nButtonWidth) + kButtonGap);
    m_nButtonAreaHeight += m_nButtonHeight;
    h += m_nButtonAreaHeight;

    // The window system draws the frame and title around this client area.
    m_nWidth = w;
    m_nHeight = h;
}

void CVelaMessageBoxTemplate::CenterOnOwner() {
    QRect around;
    if (const QWidget* owner = m_params.owner) {
        // The owner's own rectangle on the screen: a window with its frame,
        // a pane inside a window where it stands (the Save message is owned
        // by the view, and comes up over the middle of it).
        around = owner->isWindow() ? owner->frameGeometry()
                                   : QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Without an owner the box centres on the primary screen's available area.
        around = screen->availableGeometry();
    }
    move(around.left() + (around.width() - m_nWidth) / 2,
         around.top() + (around.height() - m_nHeight) / 2);
}

int CVelaMessageBoxTemplate::ClientBottom() const {
    // The buttons keep their place when the footer opens under them.
    return height() - (m_bFooterShown ? m_nFooterHeight : 0);
}

void CVelaMessageBoxTemplate::PlaceControls() {
    const int n = static_cast<int>(m_buttons.size());
    // The row width counts a gap between buttons but none at the ends.
    const int total = n * (m_nButtonWidth + kButtonGap) - kButtonGap;
    const bool checkBelow = m_pCheck && (m_params.style & VMB_CHECK_BELOW);
    // Measured from ClientBottom, so the row does not move when the footer opens.
    int bottomLine = ClientBottom() - kButtonBottom;
    // With VMB_CHECK_BELOW the check row takes the bottom line and the buttons move up by 11 + 13.
    if (checkBelow) bottomLine -= kButtonBottom + kCheckSize;
    const int top = bottomLine - m_nButtonHeight;
    int x;
    // 0 puts the row at the left, 1 at the right, any other value in the middle.
    if (m_params.buttonAlignment == 0)
        x = kButtonGap;
    else if (m_params.buttonAlignment == 1)
        x = width() - kButtonGap - total;
    else
        x = (width() - total) / 2;
    // Each button is drawn 10 pixels in from its slot and 10 narrower and 6 lower than the
    // measured size, and the step to the next slot is shortened by those 10 pixels.
    for (const ButtonEntry& b : m_buttons) {
        b.button->setGeometry(x + 10, top, m_nButtonWidth - 10, m_nButtonHeight - 6);
        x += m_nButtonWidth + kButtonGap - 10;
    }
    if (m_pCheck) {
        // With the check row above the buttons, a 200-high box with 23-high buttons puts the row
        // bottom at 200 - 11 - 11 - 23 = 155 and the box top at 142.
        int rowBottom = ClientBottom() - kButtonBottom;
        if (!checkBelow) rowBottom -= kButtonBottom + m_nButtonHeight;
        const int boxTop = rowBottom - kCheckSize;
        m_pCheck->move(kCheckLeft - 2, boxTop - 2);
        // The label is centred vertically on the 13-pixel box.
        const int labelTop = boxTop + (kCheckSize - m_pCheckLabel->height()) / 2;
        m_pCheckLabel->move(kCheckLeft + kCheckSize + 6, labelTop);
    }
}

void CVelaMessageBoxTemplate::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Before the frame is mapped, and again after its buttons change.
    platform::OfferFrameFunctions(windowHandle(), m_bCloseEnabled);
    // Raising, activating and focusing happen only on the first show.
    if (m_bShownOnce) return;
    m_bShownOnce = true;
    // In front of its owner, with the keys on the default button.
    raise();
    activateWindow();
    if (QPushButton* def = DefaultButton()) {
        def->setFocus();
    }
}

// ---------------------------------------------------------------------------
// Buttons, countdown, footer

std::vector<int> CVelaMessageBoxTemplate::ButtonIds() const {
    std::vector<int> ids;
    for (const ButtonEntry& b : m_buttons) ids.push_back(b.id);
    return ids;
}

QPushButton* CVelaMessageBoxTemplate::Button(int id) const {
    for (const ButtonEntry& b : m_buttons)
        if (b.id == id) return b.button;
    return nullptr;
}

QPushButton* CVelaMessageBoxTemplate::DefaultButton() const {
    if (m_nDefaultIndex < 0 || m_nDefaultIndex >= static_cast<int>(m_buttons.size()))
        return nullptr;
    return m_buttons[static_cast<size_t>(m_nDefaultIndex)].button;
}

void CVelaMessageBoxTemplate::reject() {
    // Escape and the close button; neither acts while the close item is greyed.
    if (!m_bCloseEnabled) return;
    // So Escape and the close button answer IDCANCEL even in a box with no Cancel button, such as
    // a set of 10 and up.
    OnCommand(IDCANCEL);
}

void CVelaMessageBoxTemplate::OnCommand(unsigned command) {
    // Only the low 16 bits are the id, so the high flag OnTick sets on a timeout never reaches the
    // answer.
    const int id = static_cast<int>(command & 0xFFFF);
    switch (id) {
        // Id 0 does nothing.
        case 0:
            return;
        case IDCANCEL:
            // Cancel closes only when the plan allows Escape.
            if (!m_bEscapeAllowed) return;
            break;
        // Help, Report and More or Less act without closing the box.
        case IDHELP:
            OnHelp();
            return;
        case IDREPORT:
            OnReport();
            return;
        case IDLESS:
        case IDMORE:
            ToggleFooter();
            return;
        default:
            break;
    }
    // The countdown stops before closing, so no tick arrives after done.
    m_pTicker->Stop();
    int result = id;
    if (m_pCheck && m_pCheck->isChecked()) {
        // When the check box is ticked, the answer gains the style's VMB_CHECK_INITIAL bits, and
        // that combined value is what is stored and returned.
        result |= static_cast<int>(m_params.style & VMB_CHECK_INITIAL);
        // A store that cannot be written only costs the memory, not the answer.
        if (!m_params.memoryPrefix.isEmpty()) WriteRememberedAnswer(m_params, result);
    }
    done(result);
}

void CVelaMessageBoxTemplate::UpdateCountdownTitle() {
    if (m_strCountdownFormat.isEmpty()) return;
    // At 0 the plain caption comes back.
    setWindowTitle(m_nCounter > 0 ? FormatCaption(m_strCountdownFormat, m_strCaption, m_nCounter)
                                  : m_strCaption);
}

void CVelaMessageBoxTemplate::OnTick() {
    QPushButton* def = DefaultButton();
    const bool disabling = m_params.disableTime > 0;
    const bool inTitle = disabling && m_params.countdownInTitle;
    // The counter stops at 0 even if a tick arrives after it has run out.
    if (m_nCounter > 0) --m_nCounter;
    if (m_nCounter > 0) {
        if (inTitle)
            UpdateCountdownTitle();
        else if (def)
            def->setText(QStringLiteral("%1 = %2").arg(m_strDefaultCaption).arg(m_nCounter));
        return;
    }
    m_pTicker->Stop();
    if (disabling) {
        // Close appears only if the plan allows Escape and the close button is still off.
        if (m_bEscapeAllowed && !m_bCloseEnabled) {
            m_bCloseEnabled = true;
            // Changing the frame's buttons takes the window down; bring it back.
            const bool shown = isVisible();
            // setWindowFlag hides a visible window, hence the show after it.
            setWindowFlag(Qt::WindowCloseButtonHint, true);
            if (shown) show();
        }
        if (inTitle) {
            UpdateCountdownTitle();
            // The count in the title kept the buttons disabled; the default is enabled below with
            // the rest.
            for (const ButtonEntry& b : m_buttons)
                if (b.button != def) b.button->setEnabled(true);
        } else if (def) {
            def->setText(m_strDefaultCaption);
        }
        if (def) {
            def->setEnabled(true);
            def->setDefault(true);
            def->setFocus();
        }
    } else if (m_params.timeout > 0 && def) {
        def->setText(m_strDefaultCaption);
        OnCommand(static_cast<unsigned>(m_buttons[static_cast<size_t>(m_nDefaultIndex)].id) |
                  0x80000000u);
    }
}

void CVelaMessageBoxTemplate::OnHelp() {
    // The help file is named after the program: its extension (if any) becomes ".hlp".
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString name = program.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // "/opt/app/pelmark" gives "/opt/app/pelmark.hlp", "tool.bin" gives "tool.hlp"; a name like
    // ".rc" has its dot at 0 and becomes ".rc.hlp".
    const QString help = program.absolutePath() + QLatin1Char('/') +
                         (dot > 0 ? name.left(dot) : name) + QStringLiteral(".hlp");
    QUrl url = QUrl::fromLocalFile(help);
    // A non-zero help context goes in as the URL fragment, e.g. "#42".
    if (m_params.helpContext != 0) url.setFragment(QString::number(m_params.helpContext));
    // The dialog stays open; the user hears why no help came.
    if (!OpenVelaHelp(url.toString())) ReportOpenFailure(help);
}

void CVelaMessageBoxTemplate::OnReport() {
    if (m_params.reportMessage == 0 || !m_params.owner) return;
    // The report message number is used as an event type and sent synchronously to the owner; the
    // box stays open.
    QEvent report(static_cast<QEvent::Type>(m_params.reportMessage));
    QCoreApplication::sendEvent(m_params.owner, &report);
}

void CVelaMessageBoxTemplate::ToggleFooter() {
    m_bFooterShown = !m_bFooterShown;
    // The window grows or shrinks by exactly the footer height.
    const int h = height() + (m_bFooterShown ? m_nFooterHeight : -m_nFooterHeight);
    setFixedSize(width(), h);
    if (QPushButton* more = Button(IDMORE)) more->setText(m_bFooterShown ? m_strLess : m_strMore);
    // Re-placing is needed because the new height moves the bottom that PlaceControls measures
    // from.
    PlaceControls();
    update();
}

// ---------------------------------------------------------------------------
// Painting and the mouse

QRect CVelaMessageBoxTemplate::HeaderRect() const {
    return QRect(0, 0, width(), m_nHeaderHeight);
}

QRect CVelaMessageBoxTemplate::MessageRect() const {
    return QRect(kMarginX, m_nHeaderHeight + kMarginY, width() - 2 * kMarginX,
                 m_nMessageHeight - 2 * kMarginY);
}

QRect CVelaMessageBoxTemplate::FooterRect() const {
    // Pinned to the bottom of the window, so it lies outside the window whenever the footer is
    // closed.
    return QRect(0, height() - m_nFooterHeight, width(), m_nFooterHeight);
}

void CVelaMessageBoxTemplate::PaintBackground() {
    // Tall enough for the footer from the start, so opening it draws nothing new.
    const int w = width();
    // ClientBottom plus the footer is the full open height whether or not the footer is shown, so
    // toggling it needs no new background.
    const int h = ClientBottom() + m_nFooterHeight;
    // In device pixels, so a scaled screen gets its own sharp picture.
    const qreal ratio = devicePixelRatioF();
    m_bmpBackground = QImage(QSize(w, h) * ratio, QImage::Format_RGB32);
    m_bmpBackground.setDevicePixelRatio(ratio);
    QPainter p(&m_bmpBackground);
    const QRect all(0, 0, w, h);
    // When the main area draws nothing, the palette's button colour fills the box instead.
    if (!DrawAreaBackground(p, all, m_params.mainArea))
        p.fillRect(all, QApplication::palette().color(QPalette::Button));
    if (m_nHeaderHeight > 0) {
        const QRect header(0, 0, w, m_nHeaderHeight);
        DrawAreaBackground(p, header, m_params.headerArea);
        // The header separator gets a zero-height rectangle on the line just under the header.
        DrawAreaSeparator(p, QRect(0, header.bottom() + 1, w, 0), m_params.headerArea,
                          m_strHeaderSeparator, m_fontMessage);
    }
    const QRect buttons(0, m_nHeaderHeight + m_nMessageHeight, w, m_nButtonAreaHeight);
    DrawAreaBackground(p, buttons, m_params.buttonArea);
    DrawAreaSeparator(p, buttons, m_params.buttonArea, m_strButtonSeparator, m_fontMessage);
    if (m_nFooterHeight > 0) {
        // The footer takes everything below the button strip down to the bottom of the picture.
        const QRect footer(0, buttons.bottom() + 1, w, h - buttons.bottom() - 1);
        DrawAreaBackground(p, footer, m_params.footerArea);
        DrawAreaSeparator(p, footer, m_params.footerArea, m_strFooterSeparator, m_fontMessage);
    }
}

void CVelaMessageBoxTemplate::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The background is rebuilt only on the first paint or when the device ratio or width changes;
    // toggling the footer reuses it.
    if (m_bmpBackground.isNull() || m_bmpBackground.devicePixelRatio() != ratio ||
        m_bmpBackground.deviceIndependentSize().width() != width())
        PaintBackground();
    // Everything goes to a picture of the client size first, then to the
    // screen; the picture has the screen's device pixels, so text and icon
    // are drawn at the scale, not stretched to it.
    QImage frame(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    {
        QPainter p(&frame);
        p.drawImage(0, 0, m_bmpBackground);
        if (m_nHeaderHeight > 0 && !m_strHeader.isEmpty())
            m_pHeaderDrawer->DrawHtml(p, QRect(kMarginX, kMarginY, width() - 2 * kMarginX,
                                               m_nHeaderHeight - 2 * kMarginY));
        m_pMessageDrawer->DrawHtml(p, MessageRect());
        if (m_bFooterShown)
            m_pFooterDrawer->DrawHtml(p, QRect(kMarginX, height() - m_nFooterHeight + kMarginY,
                                               width() - 2 * kMarginX, m_nFooterHeight - kMarginY));
    }
    QPainter screen(this);
    screen.drawImage(0, 0, frame);
}

void CVelaMessageBoxTemplate::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    bool pointing = false;
    // Header, then message, then footer: the first drawer that reports a link decides the hand
    // cursor.
    if (m_nHeaderHeight > 0) pointing = m_pHeaderDrawer->UpdateHoverCursor(at);
    if (!pointing && m_nMessageHeight > 0) pointing = m_pMessageDrawer->UpdateHoverCursor(at);
    if (!pointing && m_bFooterShown) pointing = m_pFooterDrawer->UpdateHoverCursor(at);
    if (pointing)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QDialog::mouseMoveEvent(event);
}

void CVelaMessageBoxTemplate::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        // Every drawer that is shown gets the left click; a closed footer gets none.
        if (m_nHeaderHeight > 0) m_pHeaderDrawer->ClickAt(at);
        if (m_nMessageHeight > 0) m_pMessageDrawer->ClickAt(at);
        if (m_bFooterShown) m_pFooterDrawer->ClickAt(at);
    }
    QDialog::mousePressEvent(event);
}
