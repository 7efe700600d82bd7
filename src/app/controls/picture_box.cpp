/*
 * Shows either a picture decoded from a file and drawn into the whole box, or a short message
 * chosen by a state number, over a button-coloured background. SetPicture records the state, drops
 * any old picture and loads a new one only when the path names an existing file, then repaints.
 * The state text, joined onto one line, is also the accessible description.
 */
#include "app/controls/picture_box.h"

#include <QPainter>

#include "app/controls/decoded_picture.h"
#include "platform/files.h"
#include "recovery/job_view.h"

namespace {
constexpr int kTextLeft = 10;
constexpr int kTextTop = 20;
}  // namespace

CPictureBox::CPictureBox(QWidget* parent) : QWidget(parent) {
    setAccessibleDescription(StateText(m_nState).simplified());
}

CPictureBox::~CPictureBox() = default;

void CPictureBox::SetPicture(const QString& path, int state) {
    m_nState = state;
    // A screen reader hears what the box says, on one line.
    setAccessibleDescription(StateText(state).simplified());
    m_pImage.reset();
    // An empty or missing path leaves no picture, so the state message is painted instead.
    if (!path.isEmpty() && platform::FileExists(path))
        m_pImage = std::make_unique<DecodedPicture>(path);
    update();
}

QString CPictureBox::StateText(int state) const {
    switch (state) {
        case PB_NO_FILES:
            return QStringLiteral("No .odp file(s) is available\n in the list");
        case PB_SELECT_TO_REPAIR:
            return QStringLiteral("Select .odp file(s)\n to repair");
        case PB_REPAIRING:
            return QStringLiteral("Please wait while .odp file(s)\n are repairing....");
        case PB_SELECT_TO_PREVIEW:
            return QStringLiteral("Select .odp file(s)\n to see preview");
        case PB_NO_IMAGE:
            return QStringLiteral("No image is present \n in the selected .odp file(s)");
        case PB_NOT_REPAIRED:
            return QStringLiteral("Selected .odp file(s)\n is not repaired....");
        default:
            // Unknown states give an empty text, and then only the background is painted.
            return QString();
    }
}

bool CPictureBox::HasPicture() const {
    return m_pImage && m_pImage->IsValid();
}

bool CPictureBox::HasUndecodablePicture() const {
    // True when a file was loaded but did not decode; paintEvent then draws neither the picture
    // nor a message.
    return m_pImage && !m_pImage->IsValid();
}

void CPictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (!m_pImage) {
        const QString text = StateText(m_nState);
        if (text.isEmpty()) return;
        p.setPen(palette().color(QPalette::WindowText));
        // Unwrapped: a line longer than the box simply runs out of it.
        p.drawText(QRect(kTextLeft, kTextTop, 0, 0),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        return;
    }
    if (!m_pImage->IsValid()) return;
    m_pImage->Draw(p, rect());
}
