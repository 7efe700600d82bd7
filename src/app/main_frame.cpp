/*
 * Builds the main window: a File and Help menu, a toolbar strip, a status bar with pane 0 and
 * three lock-key indicators, and a logo label laid over the right end of the toolbar row, then
 * passes every command to the central CRavelView. AddAction creates each action once and files it
 * by id in m_actions. Action(id) looks it up, so CreateMenus must run before CreateToolbar,
 * SetView and UpdateCommandStates, which all reach actions through it. The view reports changes by
 * signals that re-enable commands and set pane 0's text. Closing goes through OnClose, which
 * refuses while work runs and otherwise asks before removing the view's working root.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>

#include "app/about_dlg.h"
#include "app/app_links.h"
#include "app/app_looks.h"
#include "app/app_settings.h"
#include "app/art_pixmaps.h"
#include "app/controls/status_pane.h"
#include "app/splash_window.h"
#include "app/url_opener.h"
#include "app/view/ravel_view.h"
#include "app/view/view_texts.h"
#include "app/wait_cursor.h"
#include "art_resources.h"
#include "htmlbox/message_call.h"
#include "htmlbox/message_owner.h"
#include "htmlbox/open_failure.h"
#include "platform/files.h"
#include "platform/lock_keys.h"

namespace {

const QString kCaption = QStringLiteral("Pelmark");
const QString& kIdleText = kIdleStatusText;
const QString kLogoText = QStringLiteral("Pelmark");
// This platform's stand-in for the compiled help file: an HTML document that
// the build copies next to the programs.
const QString kHelpFileName = QStringLiteral("Pelmark.html");

// Pixel sizes: pane 0 is never narrower than 500, and the logo gets a 250-wide slot at the right
// of the toolbar row.
constexpr int kPane0Width = 500;
constexpr int kLogoWidth = 250;
constexpr int kLogoTop = 28;
constexpr int kLogoBottom = 78;
constexpr int kLogoRightGap = 5;
constexpr int kLogoLeftGap = 5;  // from the last toolbar button, in a narrow window

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainFrame"));
    // The saved look is read first and then applied (and written back unchanged) by
    // OnApplicationLook below.
    m_nAppLook = ReadApplicationLook();
    setWindowTitle(QStringLiteral("Pelmark - v1.0"));
    setWindowIcon(LoadArtIcon(QStringLiteral(":/icon/128.png")));
    setMinimumSize(650, 450);
    // The bars are permanent: no context menu offers to hide them.
    setContextMenuPolicy(Qt::NoContextMenu);

    // The splash stays over the window while it is built and goes by itself.
    ShowStartSplash(this);
    OnApplicationLook(m_nAppLook);
    CreateMenus();
    CreateToolbar();
    CreateStatusBar();

    auto* view = new CRavelView(this, this);
    setCentralWidget(view);
    // SetView reads the Complete packages action's check, so it must follow CreateMenus; the view
    // then starts with the stored switch.
    SetView(view);
    // Created after the toolbar and the view, and raised, so the logo lies on top of both.
    CreateLogo();

    // Every message box without an owner of its own is owned by this window.
    SetMainMessageOwner(this);

    // Sets the first enabled states from the new view; until then every action is enabled.
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // Clears the shared owner only while it is still this window, so an owner set by someone else
    // afterwards is left alone.
    if (MainMessageOwner() == this) SetMainMessageOwner(nullptr);
}

// ---------------------------------------------------------------------------
// Bars

QAction* CMainFrame::AddAction(int id, const QString& text, const QString& prompt,
                               const QString& tooltip) {
    auto* action = new QAction(text, this);
    action->setStatusTip(prompt);
    if (!tooltip.isEmpty()) action->setToolTip(tooltip);
    action->setData(id);
    // A second action with the same id would replace the stored pointer; the earlier one stays
    // alive as a child of the window.
    m_actions[id] = action;
    return action;
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The menu shows the keys that are bound, because they are the actions'
    // own: Ctrl+N and Ctrl+O select files, Ctrl+S saves. A disabled command
    // ignores its keys, as its menu item does.
    QAction* select = AddAction(ID_FILE_SELECT_FILES, QStringLiteral("&Select File(s)"),
                                QStringLiteral("Select corrupt .odp file(s)to repair"),
                                QStringLiteral("Select file(s)"));
    // Two keys for one action; both obey its enabled state.
    select->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_O)});
    file->addAction(select);
    file->addSeparator();
    file->addAction(AddAction(ID_FILE_REMOVE_FILES, QStringLiteral("&Remove File(s)"),
                              QStringLiteral("Remove .odp file(s) from the list"),
                              QStringLiteral("Remove file(s)")));
    file->addAction(AddAction(ID_FILE_REPAIR_FILES, QStringLiteral("&Repair File(s)"),
                              QStringLiteral("Repair corrupt .odp file(s)"),
                              QStringLiteral("Repair file(s)")));
    file->addSeparator();
    file->addAction(
        AddAction(ID_FILE_BROWSE_FOLDER, QStringLiteral("Browse folder"),
                  QStringLiteral("Browse destination path to save the repaired .odp file(s)"),
                  QStringLiteral("Browse folder")));
    QAction* save =
        AddAction(ID_FILE_SAVE_FILES, QStringLiteral("Save file(s)"),
                  QStringLiteral("Save repaired .odp file(s)"), QStringLiteral("Save file(s)"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addAction(save);
    QAction* complete = AddAction(
        ID_FILE_COMPLETE_PACKAGES, QStringLiteral("Complete repaired packages"),
        QStringLiteral("Rebuild a lost manifest and stand in for lost pictures after repairing"),
        QString());
    complete->setCheckable(true);
    complete->setChecked(ReadCompletePackages());
    file->addAction(complete);
    file->addSeparator();
    // Ctrl+Q closes the window as Exit does, with the same question.
    QAction* exit = AddAction(ID_APP_EXIT, QStringLiteral("E&xit"),
                              QStringLiteral("Quit the application; prompts to save documents"),
                              QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    file->addAction(exit);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(AddAction(ID_HELP_ABOUT_APP, QStringLiteral("&About Pelmark"),
                              QStringLiteral("About Pelmark"), QStringLiteral("About")));
    help->addSeparator();
    QAction* helpFile = AddAction(ID_HELP_SOFTWARE_HELP, QStringLiteral("Software Help"),
                                  QStringLiteral("Help for Pelmark"), QStringLiteral("Help"));
    helpFile->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(helpFile);
    help->addAction(AddAction(ID_HELP_VISIT_WEBPAGE, QStringLiteral("Visit Software WebPage"),
                              QStringLiteral("Visit Software WebPage"), QString()));

    connect(Action(ID_FILE_SELECT_FILES), &QAction::triggered, this,
            &CMainFrame::OnFileSelectFiles);
    connect(Action(ID_FILE_REMOVE_FILES), &QAction::triggered, this,
            &CMainFrame::OnFileRemoveFiles);
    connect(Action(ID_FILE_REPAIR_FILES), &QAction::triggered, this,
            &CMainFrame::OnFileRepairFiles);
    connect(Action(ID_FILE_BROWSE_FOLDER), &QAction::triggered, this,
            &CMainFrame::OnFileBrowseFolder);
    connect(Action(ID_FILE_SAVE_FILES), &QAction::triggered, this, &CMainFrame::OnFileSaveFiles);
    connect(complete, &QAction::toggled, this, [this](bool on) {
        WriteCompletePackages(on);
        if (m_pView) m_pView->SetCompletePackages(on);
    });
    // Exit only calls close(), so it reaches closeEvent and OnClose with the same checks and
    // question as the window's close button.
    connect(Action(ID_APP_EXIT), &QAction::triggered, this, &QWidget::close);
    connect(Action(ID_HELP_ABOUT_APP), &QAction::triggered, this, &CMainFrame::OnAppAbout);
    connect(Action(ID_HELP_SOFTWARE_HELP), &QAction::triggered, this,
            &CMainFrame::OnHelpSoftwareHelp);
    connect(Action(ID_HELP_VISIT_WEBPAGE), &QAction::triggered, this, &CMainFrame::OnVisitWebPage);
}

void CMainFrame::CreateToolbar() {
    QToolBar* toolbar = addToolBar(QStringLiteral("Standard"));
    m_pToolbar = toolbar;
    // Its buttons move when it is laid out again; the logo keeps clear of them.
    toolbar->installEventFilter(this);
    toolbar->setObjectName(QStringLiteral("standardToolbar"));
    toolbar->setIconSize(QSize(48, 48));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // With its toggle action disabled and no context menu, the toolbar cannot be hidden.
    toolbar->toggleViewAction()->setEnabled(false);
    // Select, Remove, Repair, Browse, Save, Help, About: the order of the strip.
    const int ids[] = {ID_FILE_SELECT_FILES,  ID_FILE_REMOVE_FILES, ID_FILE_REPAIR_FILES,
                       ID_FILE_BROWSE_FOLDER, ID_FILE_SAVE_FILES,   ID_HELP_SOFTWARE_HELP,
                       ID_HELP_ABOUT_APP};
    // The 7 matches the ids array. Icons are picked by position: 338-0 for Select through 338-6
    // for About. A picture that fails to load leaves that action without an icon.
    for (int i = 0; i < 7; ++i) {
        QAction* action = Action(ids[i]);
        const QIcon image = LoadArtIcon(QStringLiteral(":/toolbar/338-%1.png").arg(i));
        if (!image.isNull()) action->setIcon(image);
        toolbar->addAction(action);
    }
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    m_wndPane0 = new CStatusPane(kIdleText, bar);
    m_wndPane0->setObjectName(QStringLiteral("statusPane0"));
    m_wndPane0->setMinimumWidth(kPane0Width);
    // Stretch 1 lets pane 0 take all the spare width; the indicators stay at their minimum on the
    // right.
    bar->addWidget(m_wndPane0, 1);
    auto indicator = [bar](const char* name) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QLatin1String(name));
        pane->setAlignment(Qt::AlignCenter);
        // Sized for the widest text, "SCRL", plus 12, so a pane does not change width when its
        // text appears.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 12);
        bar->addPermanentWidget(pane);
        return pane;
    };
    m_wndCapsPane = indicator("capsLockPane");
    m_wndNumPane = indicator("numLockPane");
    m_wndScrollPane = indicator("scrollLockPane");
    UpdateLockIndicators();
    // Lock keys send no event here, so the state is polled every 500 ms.
    m_pLockTimer = new QTimer(this);
    connect(m_pLockTimer, &QTimer::timeout, this, &CMainFrame::UpdateLockIndicators);
    m_pLockTimer->start(500);
}

void CMainFrame::UpdateLockIndicators() {
    // An indicator shows its name while its key is on and stays blank otherwise.
    const platform::LockKeyStates keys = platform::ReadLockKeyStates();
    m_wndCapsPane->setText(keys.capsLock ? QStringLiteral("CAP") : QString());
    m_wndNumPane->setText(keys.numLock ? QStringLiteral("NUM") : QString());
    m_wndScrollPane->setText(keys.scrollLock ? QStringLiteral("SCRL") : QString());
}

void CMainFrame::CreateLogo() {
    m_wndLogo = new QLabel(this);
    m_wndLogo->setObjectName(QStringLiteral("logo"));
    m_wndLogo->setAccessibleName(kLogoText);
    m_wndLogo->setAlignment(Qt::AlignCenter);
    m_wndLogo->setAttribute(Qt::WA_TranslucentBackground);
    m_pixLogo = LoadArtPixmap(QStringLiteral(":/bitmap/330.png"));
    if (!m_pixLogo.isNull()) m_wndLogo->setPixmap(m_pixLogo);
    const QPixmap hand(QStringLiteral(":/cursor/354.png"));
    if (!hand.isNull()) m_wndLogo->setCursor(QCursor(hand, kLinkCursorHotX, kLinkCursorHotY));
    // Mouse tracking delivers MouseMove without a pressed button, which eventFilter needs to show
    // the logo text in pane 0.
    m_wndLogo->setMouseTracking(true);
    m_wndLogo->installEventFilter(this);
    m_wndLogo->raise();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    PlaceLogo();
}

void CMainFrame::PlaceLogo() {
    if (!m_wndLogo) return;
    // At the right end of the toolbar row, 5 pixels from the edge; in a narrow
    // window it starts after the last toolbar button instead of covering it,
    // and its picture shrinks to what is left.
    const int w = width();
    // Example: at width 1200, left is 950 and the logo is 1195 - 950 = 245 wide. At width 700 with
    // the last button ending at x 520, left becomes 525 and the width 170.
    int left = w - kLogoWidth;
    if (m_pToolbar && !m_pToolbar->actions().isEmpty()) {
        if (QWidget* last = m_pToolbar->widgetForAction(m_pToolbar->actions().last())) {
            if (last->isVisible()) {
                // The button's right edge is mapped into window coordinates, because the toolbar
                // need not start at x 0.
                const int end = last->mapTo(this, QPoint(last->width(), 0)).x();
                left = std::max(left, end + kLogoLeftGap);
            }
        }
    }
    const int right = w - kLogoRightGap;
    // When the last button ends within 5 pixels of the window edge, left passes right and the
    // width is clamped to 0.
    m_wndLogo->setGeometry(left, kLogoTop, std::max(0, right - left), kLogoBottom - kLogoTop);
    if (!m_pixLogo.isNull()) {
        const QSize room = m_wndLogo->size();
        const QSize natural = m_pixLogo.deviceIndependentSize().toSize();
        // A zero-size label still gets the full picture; there is nothing to scale to.
        if (natural.width() <= room.width() || room.isEmpty()) {
            m_wndLogo->setPixmap(m_pixLogo);
        } else {
            // The picture is scaled in device pixels and given its ratio back, so it stays sharp:
            // a 170x50 room at ratio 2 gives 340x100 device pixels.
            const qreal ratio = m_pixLogo.devicePixelRatio();
            QPixmap smaller =
                m_pixLogo.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            smaller.setDevicePixelRatio(ratio);
            m_wndLogo->setPixmap(smaller);
        }
    }
    // Raised again in case the toolbar or view was raised since.
    m_wndLogo->raise();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pToolbar &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        QTimer::singleShot(0, this, &CMainFrame::PlaceLogo);
    if (watched == m_wndLogo) {
        if (event->type() == QEvent::MouseMove) {
            SetPaneText(kLogoText);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                m_wndLogo->rect().contains(mouse->position().toPoint())) {
                OnLogoClicked();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // Menu prompts go to pane 0; when a prompt ends the idle text returns.
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        // An empty tip ends a prompt.
        SetPaneText(tip.isEmpty() ? kIdleText : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::SetPaneText(const QString& text) {
    if (m_wndPane0) m_wndPane0->setText(text);
}

QString CMainFrame::PaneText() const {
    return m_wndPane0 ? m_wndPane0->text() : QString();
}

QAction* CMainFrame::Action(int id) const {
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

// ---------------------------------------------------------------------------
// Looks and states

void CMainFrame::OnApplicationLook(int id) {
    // The wait cursor stays up until the look has been applied and saved.
    WaitCursor wait;
    m_nAppLook = id;
    ApplyLook(this, LookFor(id));
    WriteApplicationLook(m_nAppLook);
}

bool CMainFrame::IsCompletePackagesChecked() const {
    const QAction* complete = Action(ID_FILE_COMPLETE_PACKAGES);
    // Before the menus exist, the stored setting answers instead.
    return complete ? complete->isChecked() : ReadCompletePackages();
}

void CMainFrame::SetView(CRavelView* view) {
    m_pView = view;
    view->SetCompletePackages(IsCompletePackagesChecked());
    connect(view, &CRavelView::controlStatesChanged, this, &CMainFrame::UpdateCommandStates);
    connect(view, &CRavelView::statusTextChanged, this, &CMainFrame::SetPaneText);
    connect(view, &CRavelView::closeRequested, this, &QWidget::close);
}

void CMainFrame::UpdateCommandStates() {
    const bool select = m_pView && m_pView->IsSelectEnabled();
    const bool repair = m_pView && m_pView->IsRepairEnabled();
    const bool save = m_pView && m_pView->IsSaveEnabled();
    auto enable = [this](int id, bool on) {
        if (QAction* action = Action(id)) action->setEnabled(on);
    };
    enable(ID_FILE_SELECT_FILES, select);
    // Remove follows the same state as Repair.
    enable(ID_FILE_REMOVE_FILES, repair);
    enable(ID_FILE_REPAIR_FILES, repair);
    enable(ID_FILE_BROWSE_FOLDER, save);
    enable(ID_FILE_SAVE_FILES, save);
    // The switch is read when a Repair run starts; while a job runs it stays
    // as that job found it, like the commands that could start another one.
    enable(ID_FILE_COMPLETE_PACKAGES, select);
}

// ---------------------------------------------------------------------------
// Commands

void CMainFrame::OnFileSelectFiles() {
    // The view's own state is checked again, not only the action's enabled flag.
    if (m_pView && m_pView->IsSelectEnabled()) m_pView->OnSelectFiles();
}

void CMainFrame::OnFileRemoveFiles() {
    if (m_pView) m_pView->OnRemoveFiles();
}

void CMainFrame::OnFileRepairFiles() {
    if (m_pView) m_pView->OnRepairFiles();
}

void CMainFrame::OnFileBrowseFolder() {
    if (m_pView) m_pView->OnBrowseFolder();
}

void CMainFrame::OnFileSaveFiles() {
    if (m_pView && m_pView->IsSaveEnabled()) m_pView->OnSaveFiles();
}

void CMainFrame::OnAppAbout() {
    CAboutDlg about(this);
    about.exec();
}

QString CMainFrame::HelpFilePath() const {
    // A set help folder overrides both searched places.
    if (!m_strHelpFolder.isEmpty()) return m_strHelpFolder + QLatin1Char('/') + kHelpFileName;
    // Beside the program in a build folder; an installed program finds it in
    // the documentation folder of the same installation.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString beside = programFolder + QLatin1Char('/') + kHelpFileName;
    if (platform::FileExists(beside)) return beside;
    // cleanPath folds any "." or ".." parts that the build-time macro brings.
    const QString installed =
        QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(PELMARK_DOC_FROM_BIN) +
                        QLatin1Char('/') + kHelpFileName);
    // When neither file exists, the path beside the program is returned, and OnHelpSoftwareHelp
    // then reports it as not found.
    return platform::FileExists(installed) ? installed : beside;
}

void CMainFrame::OnHelpSoftwareHelp() {
    const QString help = HelpFilePath();
    if (!platform::FileExists(help)) {
        ShowHtmlMessage(nullptr, "Pelmark help file not found, please re-install the software. ",
                        kCaption, 64);
        return;
    }
    if (!OpenUrl(QUrl::fromLocalFile(help))) ReportOpenFailure(help);
}

void CMainFrame::OnVisitWebPage() {
    bool opened;
    {
        // Scoped, so the normal cursor is back before any failure message.
        WaitCursor wait;
        opened = OpenUrl(QUrl(kProductWebPage));
    }
    if (!opened) ReportOpenFailure(kProductWebPage);
}

void CMainFrame::OnLogoClicked() {
    if (!OpenUrl(QUrl(kMakerWebSite))) ReportOpenFailure(kMakerWebSite);
}

// ---------------------------------------------------------------------------
// Closing

bool CMainFrame::OnClose() {
    // A minimized window is brought back before its messages appear.
    if (isMinimized()) showMaximized();
    // A worker that has cleared the flag may still be finishing with the view
    // (the Save job's last message); the window waits for it as well.
    if (IsProcessRunning() || (m_pView && m_pView->IsWorkerAlive())) {
        ShowHtmlMessage(nullptr, "Please stop the running process before closing the application.",
                        kCaption, 64);
        return false;
    }
    // Anything other than 6 keeps the window open. Under PELMARK_TEST_REPORT the answer hook
    // returns 6 for style 36 (36 & 0x0F is 4), so a scripted run exits.
    if (ShowHtmlMessage(nullptr, "Do you really want to exit?", kCaption, 36) != 6) return false;
    // Runs only after the user has agreed to exit.
    if (m_pView) m_pView->RemoveWorkingRoot();
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window and the application running.
    if (OnClose())
        event->accept();
    else
        event->ignore();
}
