/*
 * Builds the frameless main window from its skinned bars and property panel, lays them out through
 * the layout functions on every resize and panel toggle, and routes title-bar commands to dialogs
 * and content windows. The real-time, history and progress windows are made lazily, after the
 * first paint or earlier when an accessor asks for them. Switching between real-time and history
 * views also switches what the property panel shows. Closing runs once: it hides the window, stops
 * workers, lets their last messages through, waits for the start-up connection attempt, then emits
 * closed.
 */
#include "ui/app/PelnixDlg.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QTimer>

#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/LoggerChannels.h"
#include "core/model/PropertyLines.h"
#include "core/model/Settings.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/AppEvents.h"
#include "ui/app/AppIcon.h"
#include "ui/app/AppMessage.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/DesktopSupport.h"
#include "ui/app/LeftbarDlg.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/RightbarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/CProcessDlg.h"
#include "ui/realtime/CRealdataDlg.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/PrintCommand.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ColorRef.h"
#include "ui/skin/ShowMessage.h"

namespace {
bool Shown(const QWidget* window) {
    return window && window->isVisible();
}
}  // namespace

CPelnixDlg::CPelnixDlg(LoggerSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), session_(session) {
    // paintEvent fills the whole rectangle, so Qt need not clear the background before it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A dialog's request for a download runs as the title bar's download command; title_ is read
    // only when the callback runs, so it exists by then.
    dialogs = MakeAppDialogs(session_, this, [this] { title_->OnCommand(kBtnHisdataDownload); });
    // Only a result of 1 counts as loaded; asking for the history window here creates the content
    // windows if they do not exist yet.
    loadRecordFile = [this](const QString& path) { return HistoryWindow()->OpenRecordFilePath(path) == 1; };
    const DeviceContext& context = session_.Context();
    title_ = new CTitlebarDlg(session_, dialogs, this);
    left_ = new CLeftbarDlg(context, this);
    right_ = new CRightbarDlg(context, this);
    bottom_ = new CBottombarDlg(session_, this);
    panel_ = new CPropertyBarDlg(session_, this);
    // Every connection there names a bar as sender, so all bars must exist before this call.
    ConnectChildren();

    // The flag, not the panel's visibility, drives the layout, so it is cleared before relaying
    // out and the content area widens.
    connect(panel_, &CPropertyBarDlg::closeRequested, this, [this] {
        panel_->hide();
        propertyPanelVisible = false;
        RelayoutChildren();
    });
    connect(panel_, &CPropertyBarDlg::recordStateShown, title_, &CTitlebarDlg::SetRecordButtons);

    title_->show();
    bottom_->show();
    left_->show();
    right_->show();
    panel_->show();

    // The natural height stacks the title, left and bottom skins: the left bar's skin height
    // stands for the middle strip.
    const int width = title_->SkinSize().width();
    const int height =
        title_->SkinSize().height() + left_->SkinSize().height() + bottom_->SkinSize().height();
    propertyPanelVisible = true;
    // The skin's size where the screen has room for it: a window larger than the work area would
    // put its close button out of reach.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // The minimum does not depend on the current size, so it can be taken before any geometry is
    // set; it is then capped to the work area.
    QSize minimum = MainMinimumSize(LayoutInput());
    if (!available.isEmpty()) minimum = minimum.boundedTo(available.size());
    setMinimumSize(minimum);
    setGeometry(FirstWindowGeometry(QSize(width, height), minimum, available));
    setWindowTitle(QString::fromUtf8(Tx(TextId::AppWindowTitle)));
    setWindowIcon(QIcon(AppPicture(32)));

    connect(&session_, &LoggerSession::autoConnectAttempted, this, &CPelnixDlg::OnAutoConnectAttempt);
    // A download the archive refused stays shown; the user learns it is not kept and can save it.
    connect(&session_, &LoggerSession::archiveFailed, this,
            [this](const QString& message) { ShowMessage(this, message); });
    // Places the children for the geometry just set, without waiting for a resize event.
    RelayoutChildren();
    setAcceptDrops(true);
    InstallMainShortcuts(*this);
    // The window holds the focus itself when it is activated: otherwise Qt hands it to the first
    // button of the title bar, where a stray Space would press it. Tab still enters the bar.
    setFocus(Qt::OtherFocusReason);
}

CPelnixDlg::~CPelnixDlg() {
    // Nothing of the start-up attempt may arrive for a window that is gone.
    session_.WaitForAutoConnect();
    // Children go in the reverse order of their creation.
    QWidget* children[] = {progress_, history_, realtime_, panel_, bottom_, right_, left_, title_};
    // Content windows never made are null, and deleting null does nothing; a deleted child leaves
    // its parent's child list, so the parent does not delete it again.
    for (QWidget* child : children) delete child;
}

void CPelnixDlg::ConnectChildren() {
    // Title bar: what other windows do for its commands.
    connect(title_, &CTitlebarDlg::menuCommand, this, &CPelnixDlg::DispatchMenuCommand);
    // The menu gets the current visibility of panel and content windows; a content window not yet
    // made counts as hidden through Shown.
    connect(title_, &CTitlebarDlg::windowMenuRequested, this, [this] {
        title_->RunMenu(kBtnDeviceReset,
                        WindowMenuItems(panel_->isVisible(), Shown(realtime_), Shown(history_)));
    });
    connect(title_, &CTitlebarDlg::openFileRequested, this, [this] {
        // The record file is shown only when the history window reports 1 for the open.
        if (HistoryWindow()->OpenRecordFile() == 1) ShowRecordFile();
    });
    connect(title_, &CTitlebarDlg::realtimeStartRequested, this, [this] {
        ShowRealtimeWindow();
        RealtimeWindow()->StartRealtime();
    });
    connect(title_, &CTitlebarDlg::realtimeStopRequested, this,
            [this](std::function<void()> whenIdle) { RealtimeWindow()->StopRealtime(std::move(whenIdle)); });
    connect(title_, &CTitlebarDlg::downloadRequested, this, [this] {
        // The history window now holds a download, not a file: ShowHistoryWindow reads this flag
        // when deciding whether the panel switches to history properties.
        historyFileLoaded = false;
        HistoryWindow()->StartDownload();
        ShowDownload();
    });
    connect(title_, &CTitlebarDlg::loggerConnected, this, [this] {
        panel_->ShowProperties(kPanelDevice);
        NoticeConnectedLogger(session_.Context().deviceParameters);
    });
    connect(title_, &CTitlebarDlg::workStatusChanged, this, [this] {
        // sendEvent delivers the update to the panel at once, before this slot returns; the
        // real-time poll below works the same way.
        CPropertyUpdateEvent update(0, 1);
        QCoreApplication::sendEvent(panel_, &update);
    });
}

void CPelnixDlg::CreateContentWindows() {
    // The three windows are made together, so history_ alone tells whether they exist; a second
    // call does nothing.
    if (history_) return;
    // Created after the bars, as before: they stack above them and come after them in the focus chain.
    realtime_ = new CRealdataDlg(session_, this);
    history_ = new CHisdataDlg(session_, this);
    progress_ = new CProcessDlg(this);
    // The download reports to the main window's progress dialog.
    history_->SetProgressDialog(progress_);
    realtime_->hide();
    history_->hide();
    progress_->hide();
    // RelayoutChildren skips the content windows while history_ is null, so it runs again here to
    // give them the content rectangle.
    ConnectContentWindows();
    RelayoutChildren();
}

CRealdataDlg* CPelnixDlg::RealtimeWindow() const {
    // The accessors are const for callers but make the content windows on first use.
    const_cast<CPelnixDlg*>(this)->CreateContentWindows();
    return realtime_;
}

CHisdataDlg* CPelnixDlg::HistoryWindow() const {
    const_cast<CPelnixDlg*>(this)->CreateContentWindows();
    return history_;
}

CProcessDlg* CPelnixDlg::ProgressWindow() const {
    const_cast<CPelnixDlg*>(this)->CreateContentWindows();
    return progress_;
}

void CPelnixDlg::ConnectContentWindows() {
    // Real-time window: message 2027 (0, 0), the panel rewrites its record-count and remaining-time lines.
    realtime_->onPolled = [this] {
        CPropertyUpdateEvent update(0, 0);
        QCoreApplication::sendEvent(panel_, &update);
    };

    // History window.
    history_->appRunning = &CPelnixApp::Running;
    connect(history_, &CHisdataDlg::downloadIdle, this, [this] { title_->SetDownloadIdle(true); });
    connect(history_, &CHisdataDlg::showHistoryProperties, this,
            [this] { panel_->ShowProperties(kPanelHistory); });
    connect(history_, &CHisdataDlg::saveRequested, this, [this](QAbstractButton* button) {
        // A command of 0 means the save button needs no further menu command.
        const int command = SaveHistoryCommand::OnSaveButton(button, session_);
        if (command != 0) DispatchMenuCommand(command);
    });
    connect(history_, &CHisdataDlg::printRequested, this,
            [this] { PrintCommand::Run(history_, session_, history_->Chart()->View()); });
    // The save button is found by its object name, the number of kButtonSave; its tooltip gains
    // the save shortcut in the platform's notation. Without the button nothing changes.
    if (auto* save = history_->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonSave)))
        save->setToolTip(
            TipWithShortcut(save->toolTip(), QKeySequence(kSaveKeys).toString(QKeySequence::NativeText)));
}

void CPelnixDlg::StartAutoConnect() {
    session_.StartAutoConnect();
}

void CPelnixDlg::WaitForAutoConnect() {
    session_.WaitForAutoConnect();
}

void CPelnixDlg::OnAutoConnectAttempt(bool ok) {
    // A failed start-up attempt changes nothing on screen.
    if (!ok) return;
    panel_->ShowProperties(kPanelDevice);
    NoticeConnectedLogger(session_.Context().deviceParameters);
}

void CPelnixDlg::PressSave() {
    // The save shortcut does nothing unless the history window is shown and its save button
    // exists, is enabled and is visible.
    if (!Shown(history_)) return;
    auto* save = history_->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonSave));
    if (save && save->isEnabled() && save->isVisible()) save->click();
}

void CPelnixDlg::NoticeConnectedLogger(const DeviceParameters& parameters) {
    const std::string notice = LoggerBeyondEditionNotice(parameters.ChannelMask());
    // A logger within the edition returns here before its serial is recorded, so after logger A,
    // an in-edition logger B, then A again, A gets no second notice.
    if (notice.empty()) return;
    const std::string serial = parameters.SerialNumber();
    // Shown once per logger serial: reconnecting the same logger does not repeat the notice.
    if (serial == noticedLogger_) return;
    noticedLogger_ = serial;
    ShowAppMessage(this, notice.c_str());
}

MainLayoutInput CPelnixDlg::LayoutInput() const {
    MainLayoutInput in;
    in.width = width();
    in.height = height();
    // The flag rather than panel_->isVisible(): before the window is shown every child reports
    // hidden, yet the layout must reserve the panel's room.
    in.panelVisible = propertyPanelVisible;
    in.titleSize = title_->SkinSize();
    in.leftSize = left_->SkinSize();
    in.rightSize = right_->SkinSize();
    in.bottomSize = bottom_->SkinSize();
    in.panelWidth = panel_->PanelWidth();
    in.closeButton = title_->ConfiguredRect(kBtnClose);
    in.maximizeButton = title_->ConfiguredRect(kBtnMaximize);
    in.minimizeButton = title_->ConfiguredRect(kBtnMinimize);
    in.clockText = bottom_->ClockPosition();
    in.commandButtonsRight = title_->CommandButtonsRight();
    return in;
}

MainLayout CPelnixDlg::CurrentLayout() const {
    return ComputeMainLayout(LayoutInput());
}

void CPelnixDlg::RelayoutChildren() {
    // Resize events can come before the bars exist; then there is nothing to place.
    if (!left_ || !right_) return;
    const MainLayout layout = CurrentLayout();
    bottom_->setGeometry(layout.bottom);
    right_->setGeometry(layout.right);
    title_->setGeometry(layout.title);
    left_->setGeometry(layout.left);
    panel_->setGeometry(layout.panel);
    if (history_) {
        realtime_->setGeometry(layout.content);
        history_->setGeometry(layout.content);
    }
    title_->PlaceButton(kBtnClose, layout.closeButton);
    title_->PlaceButton(kBtnMaximize, layout.maximizeButton);
    title_->PlaceButton(kBtnMinimize, layout.minimizeButton);
    bottom_->PlaceClock(layout.clockText);
    title_->update();
    bottom_->update();
    if (history_) {
        realtime_->update();
        history_->update();
    }
}

void CPelnixDlg::ToggleMaximize() {
    // The window is frameless, so maximising is done by hand: the geometry before maximising is
    // kept and restored on the next toggle; without any screen the geometry becomes an empty
    // rectangle.
    if (!maximized_) {
        savedGeometry_ = geometry();
        maximized_ = true;
        QScreen* screen = this->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        setGeometry(screen ? screen->availableGeometry() : QRect());
    } else {
        maximized_ = false;
        setGeometry(savedGeometry_);
    }
    // The size may not change (a window already as large as the work area): lay out anyway.
    RelayoutChildren();
}

bool CPelnixDlg::event(QEvent* event) {
    if (event->type() == kMaximizeToggleEvent) {
        ToggleMaximize();
        return true;
    }
    return QWidget::event(event);
}

void CPelnixDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RelayoutChildren();
    QPainterPath path;
    // The rounded mask depends on the size, so it is rebuilt on every resize, from a rectangle one
    // pixel larger than the widget.
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 4, 5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CPelnixDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(session_.Context().mainBkColor));
    // The hidden windows are made once the first frame is out: the window shows sooner.
    if (!history_ && !contentScheduled_) {
        contentScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            if (!closing_) CreateContentWindows();
        });
    }
}

void CPelnixDlg::closeEvent(QCloseEvent* event) {
    // A close event arriving while the shutdown below still runs (its grace loop delivers events)
    // is accepted at once, so the shutdown steps run only once.
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    // Hidden first so the window disappears while the shutdown waits.
    hide();
    // From here CPelnixApp::Running reads false, including for worker threads.
    CPelnixApp::SetRunning(false);
    if (history_) history_->StopWorker();
    // A short grace period in which the workers' last messages are still delivered.
    QEventLoop grace;
    QTimer::singleShot(100, &grace, &QEventLoop::quit);
    grace.exec();
    session_.WaitForAutoConnect();
    event->accept();
    // closed reaches quit through a queued connection, so the application leaves its loop only
    // after this handler returns.
    emit closed();
}

void CPelnixDlg::TogglePropertyPanel() {
    if (panel_->isVisible()) {
        panel_->hide();
        propertyPanelVisible = false;
    } else {
        panel_->show();
        propertyPanelVisible = true;
    }
    RelayoutChildren();
}

void CPelnixDlg::ToggleRealtimeWindow() {
    if (Shown(realtime_))
        realtime_->hide();
    else
        ShowRealtimeWindow();
}

void CPelnixDlg::ToggleHistoryWindow() {
    if (Shown(history_))
        history_->hide();
    else
        ShowHistoryWindow();
}

void CPelnixDlg::ShowRealtimeWindow() {
    CreateContentWindows();
    if (!realtime_->isVisible()) {
        // Leaving the history window: history properties no longer apply, so the panel shows
        // device properties when the title bar reports a connection, else labels.
        if (history_->isVisible()) {
            if (panel_->Mode() == kPanelHistory)
                panel_->ShowProperties(title_->Flags().connected ? kPanelDevice : kPanelLabels);
            history_->hide();
        }
        realtime_->show();
    }
    // Focus goes to the real-time window even when it was already shown.
    realtime_->setFocus(Qt::OtherFocusReason);
}

void CPelnixDlg::ShowHistoryWindow() {
    CreateContentWindows();
    if (history_->isVisible()) return;
    if (realtime_->isVisible()) {
        // Coming back from real time, the panel shows history properties only when a record file,
        // not a download, is in the history window.
        if (historyFileLoaded && panel_->Mode() != kPanelHistory) panel_->ShowProperties(kPanelHistory);
        realtime_->hide();
    }
    history_->show();
}

void CPelnixDlg::ShowRecordFile() {
    // Set before showing, so the panel switch in ShowHistoryWindow sees the file.
    historyFileLoaded = true;
    ShowHistoryWindow();
}

void CPelnixDlg::ShowDownload() {
    ShowHistoryWindow();
    // A download always shows the device properties, whatever the panel showed before.
    if (panel_->Mode() != kPanelDevice) panel_->ShowProperties(kPanelDevice);
}

void CPelnixDlg::CalibrateTime() {
    // Nothing happens when the time-check dialog is missing or reports false; a StartRecording
    // result of 0 gives the success message.
    if (!dialogs.runTimeCheck || !dialogs.runTimeCheck()) return;
    ShowAppMessage(this,
                   Tx(session_.StartRecording() == 0 ? TextId::AppTimeCheckOk : TextId::AppTimeCheckFailed));
    // The clock was set whatever the restart did: the panel shows what the logger now reports.
    title_->Reconnect();
}

void CPelnixDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CPelnixDlg::DispatchMenuCommand(int id) {
    const AppDialogs& run = dialogs;
    // These dialogs change the port or talk to the logger: the start-up attempt must be over first.
    if (id == kCmdCommunicationConfig || id == kCmdSystemConfig) WaitForAutoConnect();
    switch (id) {
        case kCmdCommunicationConfig:
            if (run.runSerialConfig && run.runSerialConfig()) {
                // The port is saved and the bottom bar's port text refreshed only when the dialog
                // reports true.
                SaveSetting(session_.Context(), kSaveComPort);
                bottom_->UpdatePortText();
            }
            break;
        case kCmdSystemConfig:
            // A new temperature type restarted the recording and converted the channels' units.
            if (run.runSystemConfig && run.runSystemConfig()) title_->Reconnect();
            break;
        case kCmdCalibrateTime:
            CalibrateTime();
            break;
        case kCmdPropertyBar:
            TogglePropertyPanel();
            break;
        case kCmdRealtimeBar:
            ToggleRealtimeWindow();
            break;
        case kCmdHistoryBar:
            ToggleHistoryWindow();
            break;
        case kCmdDeviceInfo:
            if (run.runDeviceInfo) run.runDeviceInfo();
            break;
        case kCmdAboutSystem:
            ShowAbout();
            break;
        case kCmdArchive:
            ShowArchive();
            break;
        case SaveHistoryCommand::kSaveText:
            // Text and PDF export run only in the Chinese edition; elsewhere these commands do
            // nothing.
            if (IsChineseEdition()) SaveHistoryCommand::RunTextExport(HistoryWindow(), session_);
            break;
        case SaveHistoryCommand::kSavePicture:
            if (IsChineseEdition()) {
                CHisdataDlg* history = HistoryWindow();
                WritePdfReport(history, session_, history->Chart()->View());
            }
            break;
        default:
            break;
    }
}

void CPelnixDlg::ShowArchive() {
    // The content windows come before the archive window among the children, as they always have.
    CreateContentWindows();
    // Made once and reloaded on later calls; a file picked in the archive goes through
    // OpenRecordFile, so it loads and shows like any other.
    if (!archive_) {
        archive_ = new CArchiveDlg(session_, this);
        archive_->openRecordFile = [this](const QString& path) { return OpenRecordFile(path); };
    } else {
        archive_->Reload();
    }
    archive_->show();
    archive_->raise();
    archive_->activateWindow();
}

bool CPelnixDlg::OpenRecordFile(const QString& path) {
    // False without a loader or when loading fails; the history window is shown only after a
    // successful load.
    if (!loadRecordFile || !loadRecordFile(path)) return false;
    ShowRecordFile();
    return true;
}

void CPelnixDlg::BringToFront() {
    // A minimised window is restored first; show() covers a hidden window, then raise and activate
    // bring it above others and give it the keyboard.
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

namespace {
// The first local file of a drag, or empty.
QString DroppedFile(const QMimeData* data) {
    // Non-local URLs are skipped; only the first local file of the drag counts.
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}
}  // namespace

void CPelnixDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Without a local file the drag is not accepted, so no drop is offered.
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CPelnixDlg::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Loading may show a message box: not from inside the drag's own event.
    QTimer::singleShot(0, this, [this, path] { OpenRecordFile(path); });
}
