/*
 * Each window test runs against a private temporary folder, with the settings file kept under that
 * folder. Message boxes, the URL opener and the file and folder dialogs are replaced by hooks that
 * record what they were given and answer from fixture fields. SetUp installs the hooks and
 * TearDown removes them, in that order around every test. TearDown also waits for any running
 * worker, destroys the window and points the settings back at the process folder. Between the two,
 * tests build the window with CreateWindow, drive jobs through RunJob, which waits on the view's
 * jobFinished signal, and read the log pane back as text, colour and weight through LogLines.
 */
#include "window_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>

#include "app/main_frame.h"
#include "app/url_opener.h"
#include "app/view/ravel_view.h"
#include "htmlbox/message_call.h"
#include "recovery/job_control.h"
#include "support/package_builder.h"

namespace {
// A function-local static, so there is one folder per process, made on first use; it stays empty
// until SetProcessSettingsFolder stores a path.
QString& ProcessSettingsFolder() {
    static QString folder;
    return folder;
}
}  // namespace

void SetProcessSettingsFolder(const QString& folder) {
    ProcessSettingsFolder() = folder;
    // Records the folder for TearDown and also switches the settings to it at once.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void WindowTest::SetUp() {
    m_tmp = std::make_unique<PrivateTempDir>();
    ASSERT_TRUE(m_tmp->IsValid());
    // Settings written during the test land under the private folder and go when it is removed.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_tmp->Path("config"));
    // Every box is recorded with its text and style. A box whose style has 4 in its low four bits
    // is a question: it takes the next queued answer, or 7 once the queue is empty. Any other box
    // returns 1. For example, style 36 gives 36 & 0x0F = 4, so it is treated as a question.
    SetMessageAnswerHook([this](const QString& text, int style) {
        m_messages.push_back({text, style});
        if ((style & 0x0F) == 4) {  // Yes and No
            if (m_answers.empty()) return 7;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return 1;
    });
    // Each URL is only recorded and reported as opened.
    SetUrlOpenerForTests([this](const QUrl& url) {
        m_opened.push_back(url);
        return true;
    });
    InstallFileDialogAnswer();
    // The folder browser answers as if cancelled unless a test installs its own answer.
    CRavelView::SetFolderBrowserAnswer([]() -> std::optional<QString> { return std::nullopt; });
}

void WindowTest::InstallFileDialogAnswer() {
    // Each run is counted, so a test can tell whether the dialog was asked for; an empty
    // m_nextSelection answers as if cancelled.
    CRavelView::SetFileDialogAnswer([this]() -> std::optional<QStringList> {
        ++m_fileDialogRuns;
        if (m_nextSelection.isEmpty()) return std::nullopt;
        return m_nextSelection;
    });
}

void WindowTest::TearDown() {
    if (m_view && m_view->IsWorkerAlive()) {
        // Never leave a worker behind a destroyed window.
        QSignalSpy ended(m_view, &CRavelView::jobFinished);
        ended.wait(20000);
    }
    // The view belongs to the frame, so m_view is cleared on the next line rather than left
    // pointing at a destroyed widget.
    m_frame.reset();
    m_view = nullptr;
    SetMessageAnswerHook({});
    SetUrlOpenerForTests({});
    CRavelView::SetFileDialogAnswer({});
    CRavelView::SetFolderBrowserAnswer({});
    // Not into the folder about to go: a later write would make it again.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, ProcessSettingsFolder());
    // Removed last, after the settings no longer point into it.
    m_tmp.reset();
}

void WindowTest::CreateWindow(const QSize& viewSize) {
    // The old window is destroyed before the new one is built, so at most one frame exists at a
    // time.
    m_frame.reset();
    m_frame = std::make_unique<CMainFrame>();
    m_view = m_frame->GetView();
    ASSERT_NE(m_view, nullptr);
    m_frame->show();
    ResizeView(viewSize);
}

void WindowTest::ResizeView(const QSize& viewSize) {
    // The view is the frame's whole work area: grow the frame by the difference.
    for (int attempt = 0; attempt < 3 && m_view->size() != viewSize; ++attempt) {
        const QSize extra = m_frame->size() - m_view->size();
        m_frame->resize(viewSize + extra);
        QApplication::processEvents();
    }
    ASSERT_EQ(m_view->size(), viewSize);
}

void WindowTest::SelectFiles(const QStringList& paths) {
    // The selection is valid only for this call; it is cleared afterwards, so later dialog runs
    // answer as cancelled.
    m_nextSelection = paths;
    m_view->OnSelectFiles();
    m_nextSelection.clear();
}

bool WindowTest::RunJob(const std::function<void()>& start) {
    // The spy is made before start(), so a jobFinished emitted inside start() is still counted.
    // When no worker is alive after start(), the result is whether the signal has already come;
    // otherwise the call waits up to 20 seconds.
    QSignalSpy ended(m_view, &CRavelView::jobFinished);
    start();
    if (!m_view->IsWorkerAlive()) return ended.count() > 0;
    return ended.count() > 0 || ended.wait(20000);
}

QString WindowTest::WorkingRoot() const {
    return GetWorkingRoot();
}

QString WindowTest::WritePackage(const QString& relative,
                                 const std::vector<std::pair<QByteArray, QByteArray>>& members,
                                 int garbageBefore) {
    PackageBuilder builder;
    if (garbageBefore > 0) builder.Garbage(garbageBefore);
    for (const auto& [name, content] : members) builder.Stored(name, content);
    builder.CentralDirectory();
    const QString path = m_tmp->Path(relative);
    // EXPECT rather than ASSERT, so the path is still returned and the test goes on after a failed
    // write.
    EXPECT_TRUE(builder.WriteTo(path)) << path.toStdString();
    return path;
}

std::vector<ShownLogLine> WindowTest::LogLines() const {
    std::vector<ShownLogLine> lines;
    QTextDocument* document = m_view->LogPane()->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Each line starts out bold and is ANDed with every fragment's weight; its colour comes
        // from the first fragment only.
        ShownLogLine line{block.text(), QColor(), true};
        bool first = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            const QTextCharFormat format = fragment.charFormat();
            if (first) line.color = format.foreground().color();
            first = false;
            // A fragment without its own weight uses the weight of the document's default font.
            const int weight = format.hasProperty(QTextFormat::FontWeight)
                                   ? format.fontWeight()
                                   : document->defaultFont().weight();
            line.bold = line.bold && weight >= QFont::Bold;
        }
        if (first) {
            // An empty line has no text of its own; its break carries the format.
            line.color = block.charFormat().foreground().color();
            line.bold = document->defaultFont().bold();
        }
        lines.push_back(line);
    }
    // The text ends with a line break: the empty block after it is no line.
    if (!lines.empty() && lines.back().text.isEmpty()) lines.pop_back();
    return lines;
}

bool WindowTest::ActionEnabled(int id) const {
    return m_frame->Action(id)->isEnabled();
}

QByteArray PngOf(const QColor& color, int size) {
    // RGB32 has no alpha, so the PNG is an opaque square of one colour encoded in memory.
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor CentreColor(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    // The middle pixel of the grabbed image; for a 16x16 widget that is pixel (8, 8).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
