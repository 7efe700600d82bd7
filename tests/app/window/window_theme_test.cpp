// The window stays readable whatever the desktop's theme and whichever look the
// settings choose: every text is compared with what is drawn under it.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStatusBar>
#include <QTextEdit>
#include <functional>

#include "app/about_dlg.h"
#include "app/app_settings.h"
#include "app/controls/file_list_model.h"
#include "app/controls/keld_list_ctrl.h"
#include "app/controls/keld_transparent_static.h"
#include "app/controls/link_label.h"
#include "app/controls/picture_box.h"
#include "app/controls/prompt_edit.h"
#include "app/main_frame.h"
#include "app/view/ravel_view.h"
#include "dark_desktop_palette.h"
#include "recovery/job_view.h"
#include "window_fixture.h"

namespace {

// Relative luminance of an sRGB colour: each channel is linearised (a straight line below 0.03928,
// a 2.4 power curve above it) and weighted toward green, so white gives 1.0 and black 0.0.
double Luminance(QRgb rgb) {
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between a pixel of `widget`'s text and the same pixel
// once `clear` has taken the text away, as drawn inside its window. A text
// that does not stand out from its background stays near 1.
double TextContrast(QWidget* widget, const std::function<void()>& clear) {
    // The widget is grabbed through its top-level window, so what is drawn under it (parent
    // backgrounds, stylesheets) is part of both pictures.
    QWidget* window = widget->window();
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // Pending paints are flushed before each grab; without it the picture can show the widget
    // before its text or its clearing was drawn.
    QApplication::processEvents();
    // Both pictures are taken in RGB32 so that pixel() returns comparable values whatever format
    // the grab produced.
    const QImage with = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    clear();
    QApplication::processEvents();
    const QImage without = window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    // Starting at 1 means that if `clear` changes no pixel, the result is 1 and the readability
    // check fails rather than passing by default.
    double best = 1.0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                best = std::max(best, Contrast(with.pixel(x, y), without.pixel(x, y)));
    return best;
}

// One theme combination: `name` becomes the test's name suffix, `darkDesktop` swaps in the dark
// palette, and `look` is handed as is to WriteApplicationLook.
struct ThemeCase {
    const char* name;
    bool darkDesktop;
    int look;
};

class WindowThemeTest : public WindowTest, public ::testing::WithParamInterface<ThemeCase> {
protected:
    // The fixture's own set-up runs first; the desktop palette and the look are then set before
    // any test creates its window, so the window is built under them.
    void SetUp() override {
        WindowTest::SetUp();
        m_saved = QApplication::palette();
        if (GetParam().darkDesktop) QApplication::setPalette(DarkDesktopPalette());
        WriteApplicationLook(GetParam().look);
    }
    // The saved palette is put back after the fixture is torn down, so that a dark case does not
    // carry over into the next test.
    void TearDown() override {
        WindowTest::TearDown();
        QApplication::setPalette(m_saved);
    }
    QPalette m_saved;
};

// The contrast ratio each text must reach against its own background.
constexpr double kReadable = 4.5;

TEST_P(WindowThemeTest, EveryTextOfTheWindowStandsOut) {
    CreateWindow();
    SelectFiles({"/talks/plan.odp"});
    // Enabled, as after a repair: a disabled control may be drawn faint.
    m_view->EnableSaveGroup(true);
    // The destination edit is given a path so that it has text to take away.
    m_view->DestinationEdit()->SetWindowText("/home/user/out");
    // A red and a green log line, so that both log colours are measured under each theme.
    m_view->AppendLog("A red line\r\n", kLogRed);
    m_view->AppendLog("A green line\r\n", kLogGreen);
    QApplication::processEvents();

    struct Text {
        const char* what;
        QWidget* widget;
        std::function<void()> clear;
    };
    // A copy of the view pointer, captured by each clearing lambda.
    CRavelView* v = m_view;
    // Each entry pairs a widget with a lambda that removes only its text (or its file rows, or its
    // picture), so the pixels that change are those of the text alone.
    const std::vector<Text> texts = {
        {"log pane", v->LogPane(), [v] { v->LogPane()->clear(); }},
        {"hint pane", v->HintPane(), [v] { v->HintPane()->clear(); }},
        {"destination label", v->DestinationLabel(), [v] { v->DestinationLabel()->clear(); }},
        {"preview label", v->PreviewLabel(), [v] { v->PreviewLabel()->clear(); }},
        {"extract media", v->ExtractMediaBox(), [v] { v->ExtractMediaBox()->setText(""); }},
        {"preview box", v->PictureBox(), [v] { v->PictureBox()->SetPicture("", PB_PICTURE); }},
        {"destination", v->DestinationEdit(), [v] { v->DestinationEdit()->SetWindowText(""); }},
        {"file row", v->FileList()->viewport(), [v] { v->FileModel()->Clear(); }},
        {"status pane", m_frame->statusBar(), [this] { m_frame->SetPaneText(""); }},
    };
    for (const Text& text : texts)
        EXPECT_GE(TextContrast(text.widget, text.clear), kReadable) << text.what;

    // The about dialog, parented to the frame, must be shown for its labels to be drawn when
    // grabbed.
    CAboutDlg about(m_frame.get());
    about.show();
    const std::vector<Text> aboutTexts = {
        {"about version", about.VersionLabel(), [&about] { about.VersionLabel()->setText(""); }},
        {"about company", about.CompanyLabel(), [&about] { about.CompanyLabel()->setText(""); }},
        {"about link", about.WebLink(), [&about] { about.WebLink()->setText(""); }},
    };
    for (const Text& text : aboutTexts)
        EXPECT_GE(TextContrast(text.widget, text.clear), kReadable) << text.what;
}

// Each case's `name` is used as its test name, so a failure names the desktop and look combination
// it occurred under.
INSTANTIATE_TEST_SUITE_P(Themes, WindowThemeTest,
                         ::testing::Values(ThemeCase{"LightDesktopBlueLook", false, 215},
                                           ThemeCase{"LightDesktopBlackLook", false, 216},
                                           ThemeCase{"DarkDesktopBlueLook", true, 215},
                                           ThemeCase{"DarkDesktopBlackLook", true, 216},
                                           ThemeCase{"DarkDesktopWindows2000Look", true, 210}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
