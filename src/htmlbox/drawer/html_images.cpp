// Pictures in the flow: <icon>, <bmp> and a frame of an <ilst> strip.

#include <algorithm>

#include "htmlbox/drawer/html_layout.h"
#include "htmlbox/drawer/style_values.h"

namespace {

// The standard icon size of the desktop.
constexpr int kSystemIconSize = 32;
// A picture is never stretched beyond this on either side.
constexpr int kMaxPictureSide = 4096;

// The values of one picture tag with their defaults. A width and height of "100%" give the natural
// size, and the mask colour is used only when a mask attribute set masked.
struct PictureAttributes {
    int index = 0;
    int idres = 0;
    int iddll = 0;
    quint32 handle = 0;
    QString file;
    QString srcdll;
    bool masked = false;
    COLORREF mask = VelaRGB(255, 0, 255);
    int style = 0;
    int hotStyle = 0;
    int cx = 0;
    int cy = 0;
    QString width = QStringLiteral("100%");
    QString height = QStringLiteral("100%");
    int speed = 0;
};

// 'g', 'd' and 'l' add their effect flags. 's' adds a gradient or plain shadow only when the draw
// manager's shadow has an offset, and other letters are ignored. For example, "gs" with a (0, 0)
// offset gives kImageGrey alone.
int StyleLetters(const QString& letters, const VelaShadowOptions& shadow) {
    int style = 0;
    for (const QChar c : letters) {
        switch (c.unicode()) {
            case 'g':
                style |= kImageGrey;
                break;
            case 'd':
                style |= kImageDarken;
                break;
            case 'l':
                style |= kImageLighten;
                break;
            case 's':
                if (shadow.offsetX != 0 || shadow.offsetY != 0)
                    style |= shadow.gradient ? kImageGradientShadow : kImageShadow;
                break;
            default:
                break;
        }
    }
    return style;
}

// A size attribute: pixels, or a percentage of the natural size.
int Dimension(const QString& text, int natural, const VelaValueContext& ctx) {
    // Results below 0 become 0, which makes Picture draw nothing, and results above 4096 are cut
    // to 4096.
    return std::clamp(ReadSize(text, natural, false, ctx), 0, kMaxPictureSide);
}

}  // namespace

QImage LoadBackgroundImage(const QString& value, CVelaHost& host) {
    // A value of five characters or fewer, such as "file:", names nothing.
    if (value.size() <= 5) return QImage();
    const int colon = value.indexOf(':');
    if (colon < 0) return QImage();
    const QString key = value.left(colon);
    QString argument = value.mid(colon + 1).trimmed();
    // One pair of matching quotes is removed: file:'a.png' gives a.png. Mixed quotes such as
    // "a.png' are kept as they are.
    if (argument.size() >= 2 && (argument.startsWith('"') || argument.startsWith('\'')) &&
        argument.endsWith(argument[0])) {
        argument = argument.mid(1, argument.size() - 2);
    }
    // The idres argument is read as an unsigned number and asked of the host as a bitmap resource.
    if (key == "idres")
        return host.ResourcePicture(VelaResourceKind::Bitmap, int(ReadUnsigned(argument)));
    if (key == "file") return host.FilePicture(argument);
    // Pictures of a resource library ("iddll") have no library to come from.
    return QImage();
}

// Kind 1 is an icon and 2 is a frame of a strip; any other kind is loaded as a bitmap, and only
// kind 0 is drawn as one. The measuring pass only moves the pen, and the drawing pass paints at
// the pen.
void CVelaHtmlLayout::Picture(int kind, const MarkupAttributes& attributes) {
    const VelaValueContext ctx = ValueContext();
    const VelaShadowOptions& shadow = m_set.drawManager.Shadow();
    PictureAttributes a;
    // A later attribute overwrites an earlier one of the same name, and names not listed are
    // ignored.
    for (const auto& [name, value] : attributes) {
        if (name == "index") {
            a.index = ReadSize(value, 0, false, ctx);
        } else if (name == "idres") {
            a.idres = ReadSize(value, 0, false, ctx);
        } else if (name == "iddll") {
            a.iddll = ReadSize(value, 0, false, ctx);
        } else if (name == "handle") {
            a.handle = ReadUnsigned(value);
        } else if (name == "file") {
            a.file = value;
        } else if (name == "srcdll") {
            a.srcdll = value;
        } else if (name == "mask") {
            a.masked = true;
            a.mask = ReadColour(value, a.mask, ctx);
        } else if (name == "style") {
            // style sets hotStyle too, so a hotstyle written after style wins, while one written
            // before it is overwritten.
            a.style = a.hotStyle = StyleLetters(value, shadow);
        } else if (name == "hotstyle") {
            a.hotStyle = StyleLetters(value, shadow);
        } else if (name == "cx") {
            a.cx = ReadSize(value, 0, false, ctx);
        } else if (name == "cy") {
            a.cy = ReadSize(value, 0, false, ctx);
        } else if (name == "width") {
            a.width = value;
        } else if (name == "height") {
            a.height = value;
        } else if (name == "speed") {
            a.speed = ReadSize(value, 0, false, ctx);
        }
    }
    // The picture and the size it is drawn at.
    QImage picture;
    int w = 0, h = 0;
    int frame = -1;
    if (kind == 1) {
        // Icon sizes are taken against the 32-pixel desktop icon, so "50%" is half of 32 rather
        // than half the loaded picture.
        const int wantW = Dimension(a.width, kSystemIconSize, ctx);
        const int wantH = Dimension(a.height, kSystemIconSize, ctx);
        // When several sources are given, idres comes first, then file, then handle.
        if (a.idres != 0) {
            picture = m_set.host.ResourcePicture(VelaResourceKind::Icon, a.idres);
        } else if (!a.file.isEmpty()) {
            picture = m_set.host.FilePicture(a.file);
        } else if (a.handle != 0) {
            picture = m_set.host.HandlePicture(a.handle);
        }
        // Loaded icons come at the wanted size; a given one is used as it is.
        if (!picture.isNull() && a.handle == 0 && wantW > 0 && wantH > 0 &&
            picture.size() != QSize(wantW, wantH)) {
            picture = picture.scaled(wantW, wantH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // A picture made for a scaled screen takes its size in logical pixels.
        const QSizeF logical = picture.deviceIndependentSize();
        // A null icon has size 0 by 0, which ends the call at the check after this branch.
        w = qRound(logical.width());
        h = qRound(logical.height());
    } else {
        if (a.idres != 0) {
            picture = m_set.host.ResourcePicture(VelaResourceKind::Bitmap, a.idres);
        } else if (!a.file.isEmpty()) {
            picture = m_set.host.FilePicture(a.file);
        } else if (a.handle != 0) {
            picture = m_set.host.HandlePicture(a.handle);
        }
        // A bitmap or strip that fails to load takes no room and leaves the pen where it was.
        if (picture.isNull()) return;
        int naturalW = picture.width(), naturalH = picture.height();
        if (kind == 2) {
            int cx = a.cx, cy = a.cy;
            // The cell size: with neither cx nor cy given, the cells are squares of the shorter
            // side, and a missing side copies the other. A 96 by 32 strip with neither set gets 32
            // by 32 cells and 3 frames.
            if (cx <= 0 && cy <= 0) cx = cy = std::min(naturalW, naturalH);
            if (cx <= 0) cx = cy;
            if (cy <= 0) cy = cx;
            // Only whole cells count. A cell larger than the strip gives 0 frames, so nothing is
            // drawn.
            const int frames = (naturalW / cx) * (naturalH / cy);
            frame = a.index;
            // Each animated strip takes the next counter value. Measuring records its start frame,
            // frame count and speed; drawing reads the current frame stored at the same counter.
            // Both passes must therefore meet the animated strips in the same order.
            if (a.speed != 0) {
                ++m_nAnimationCounter;
                if (m_bMeasuring) {
                    m_out.animations.push_back({a.index, frames, a.speed, 0});
                } else if (m_nAnimationCounter < int(m_measured->animations.size())) {
                    frame = m_measured->animations[size_t(m_nAnimationCounter)].frame;
                }
            }
            // An index outside the strip's frames draws nothing and takes no room.
            if (frame < 0 || frame >= frames) return;
            a.cx = cx;
            a.cy = cy;
            // One cell becomes the natural size, so width and height percentages scale a single
            // frame.
            naturalW = cx;
            naturalH = cy;
        }
        w = Dimension(a.width, naturalW, ctx);
        h = Dimension(a.height, naturalH, ctx);
    }
    if (picture.isNull() || w <= 0 || h <= 0) return;

    // Room for a shadow is kept when either the normal or the hover style casts one, so hovering
    // over a link never changes the layout.
    const bool shadowed = (a.style | a.hotStyle) & (kImageShadow | kImageGradientShadow);
    const int boxW = w + (shadowed ? shadow.offsetX : 0);
    const int boxH = h + (shadowed ? shadow.offsetY : 0);
    // A picture that would pass the wrap width starts a new line; measuring marks the broken line
    // as justified, as text wrapping does.
    if (NeedsWrapBefore(boxW)) {
        if (m_bMeasuring) m_line.justify = true;
        EndLine(1);
    }
    m_bLineHasContent = true;
    // Measuring only grows the line height and moves the pen; placement and drawing wait for the
    // drawing pass.
    if (m_bMeasuring) {
        PlaceObjectHeight(boxH);
        m_x += boxW;
        return;
    }
    const int top = ObjectTop(boxH);
    // The picture is hovered when it lies inside a link and this link's index is the settings'
    // hoveredLink.
    const bool hovered = m_style.linkKind != 0 && m_nLinkCounter == m_set.hoveredLink;
    const int style = hovered ? a.hotStyle : a.style;
    CVelaDrawManager& dm = m_set.drawManager;
    if (kind == 1) {
        dm.DrawIconWithEffects(m_dc, m_x, top, w, h, picture, style, true);
    } else if (kind == 0) {
        dm.DrawBitmapWithEffects(m_dc, m_x, top, w, h, picture, a.masked, a.mask, style, true);
    } else {
        dm.DrawStripFrame(m_dc, m_x, top, w, h, picture, frame, a.cx, a.cy, a.masked, a.mask, style,
                          true);
    }
    // The link area covers the whole box, shadow included.
    AddLinkArea(QRect(m_x, top, boxW, boxH));
    m_x += boxW;
}
