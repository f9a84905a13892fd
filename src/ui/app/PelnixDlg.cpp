#include "ui/app/PelnixDlg.h"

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

#include "ui/app/AboutDlg.h"
#include "ui/app/AppEvents.h"
#include "ui/app/AppHooks.h"
#include "ui/app/AppIcon.h"
#include "ui/app/AppMessage.h"
#include "ui/app/AutoConnector.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/DesktopSupport.h"
#include "ui/app/LeftbarDlg.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/RightbarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/LoggerChannels.h"
#include "core/model/PropertyLines.h"
#include "core/model/Settings.h"
#include "core/model/Texts.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ColorRef.h"

CPelnixDlg* g_pMainDlg = nullptr;

namespace {
// Stand-in for a window of an area that is not built yet; the hooks replace it.
QWidget* MakePlaceholder(QWidget* parent, const char* name) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QWidget* CreateChild(const std::function<QWidget*(QWidget*)>& factory, QWidget* parent, const char* name) {
    QWidget* widget = factory ? factory(parent) : nullptr;
    return widget ? widget : MakePlaceholder(parent, name);
}
}  // namespace

CPelnixDlg::CPelnixDlg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    g_pMainDlg = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    const AppHooks& hooks = GetAppHooks();
    title_ = new CTitlebarDlg(this);
    left_ = new CLeftbarDlg(this);
    right_ = new CRightbarDlg(this);
    bottom_ = new CBottombarDlg(this);
    panel_ = new CPropertyBarDlg(this);
    realtime_ = CreateChild(hooks.createRealtimeWindow, this, "CRealdataDlg");
    history_ = CreateChild(hooks.createHistoryWindow, this, "CHisdataDlg");
    progress_ = CreateChild(hooks.createProgressWindow, this, "CProcessDlg");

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
    realtime_->hide();
    history_->hide();
    progress_->hide();

    const int width = title_->SkinSize().width();
    const int height =
        title_->SkinSize().height() + left_->SkinSize().height() + bottom_->SkinSize().height();
    propertyPanelVisible = true;
    // The skin's size where the screen has room for it: a window larger than the work area would
    // put its close button out of reach.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    QSize minimum = MainMinimumSize(LayoutInput());
    if (!available.isEmpty()) minimum = minimum.boundedTo(available.size());
    setMinimumSize(minimum);
    setGeometry(FirstWindowGeometry(QSize(width, height), minimum, available));
    setWindowTitle(QString::fromUtf8(Tx(TextId::AppWindowTitle)));
    setWindowIcon(QIcon(AppPicture(32)));

    autoConnector_ = new CAutoConnector(this);
    connect(autoConnector_, &CAutoConnector::attempted, this, &CPelnixDlg::OnAutoConnectAttempt);
    RelayoutChildren();
    setAcceptDrops(true);
    InstallMainShortcuts(*this);
    // The window holds the focus itself when it is activated: otherwise Qt hands it to the first
    // button of the title bar, where a stray Space would press it. Tab still enters the bar.
    setFocus(Qt::OtherFocusReason);
}

CPelnixDlg::~CPelnixDlg() {
    autoConnector_->Join();
    // Children go in the reverse order of their creation.
    QWidget* children[] = {progress_, history_, realtime_, panel_, bottom_, right_, left_, title_};
    for (QWidget*& child : children) delete child;
    if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CPelnixDlg::StartAutoConnect() {
    autoConnector_->Start();
}

void CPelnixDlg::WaitForAutoConnect() {
    autoConnector_->WaitDispatching();
}

void CPelnixDlg::OnAutoConnectAttempt(bool ok, const DeviceParameters& parameters) {
    if (ok) {
        GetDeviceContext().deviceParameters = parameters;
        title_->SetConnected(true);
        panel_->ShowProperties(kPanelDevice);
        NoticeConnectedLogger(parameters);
    } else {
        title_->SetConnected(false);
    }
}

void CPelnixDlg::NoticeConnectedLogger(const DeviceParameters& parameters) {
    const std::string notice = LoggerBeyondEditionNotice(parameters.ChannelMask());
    if (notice.empty()) return;
    const std::string serial = parameters.SerialNumber();
    if (serial == noticedLogger_) return;
    noticedLogger_ = serial;
    ShowAppMessage(notice.c_str());
}

MainLayoutInput CPelnixDlg::LayoutInput() const {
    MainLayoutInput in;
    in.width = width();
    in.height = height();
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
    if (!left_ || !right_) return;
    const MainLayout layout = CurrentLayout();
    bottom_->setGeometry(layout.bottom);
    right_->setGeometry(layout.right);
    title_->setGeometry(layout.title);
    left_->setGeometry(layout.left);
    panel_->setGeometry(layout.panel);
    realtime_->setGeometry(layout.content);
    history_->setGeometry(layout.content);
    title_->PlaceButton(kBtnClose, layout.closeButton);
    title_->PlaceButton(kBtnMaximize, layout.maximizeButton);
    title_->PlaceButton(kBtnMinimize, layout.minimizeButton);
    bottom_->PlaceClock(layout.clockText);
    title_->update();
    bottom_->update();
    realtime_->update();
    history_->update();
}

void CPelnixDlg::ToggleMaximize() {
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
    path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 4, 5);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void CPelnixDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorFromRef(GetDeviceContext().mainBkColor));
}

void CPelnixDlg::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    hide();
    CPelnixApp::SetRunning(false);
    if (GetAppHooks().stopDownloadWorker) GetAppHooks().stopDownloadWorker();
    // A short grace period in which the workers' last messages are still delivered.
    QEventLoop grace;
    QTimer::singleShot(100, &grace, &QEventLoop::quit);
    grace.exec();
    autoConnector_->WaitDispatching();
    event->accept();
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
    if (realtime_->isVisible())
        realtime_->hide();
    else
        ShowRealtimeWindow();
}

void CPelnixDlg::ToggleHistoryWindow() {
    if (history_->isVisible())
        history_->hide();
    else
        ShowHistoryWindow();
}

void CPelnixDlg::ShowRealtimeWindow() {
    if (!realtime_->isVisible()) {
        if (history_->isVisible()) {
            if (panel_->Mode() == kPanelHistory)
                panel_->ShowProperties(title_->Flags().connected ? kPanelDevice : kPanelLabels);
            history_->hide();
        }
        realtime_->show();
    }
    realtime_->setFocus(Qt::OtherFocusReason);
}

void CPelnixDlg::ShowHistoryWindow() {
    if (history_->isVisible()) return;
    if (realtime_->isVisible()) {
        if (historyFileLoaded && panel_->Mode() != kPanelHistory) panel_->ShowProperties(kPanelHistory);
        realtime_->hide();
    }
    history_->show();
}

void CPelnixDlg::ShowRecordFile() {
    historyFileLoaded = true;
    ShowHistoryWindow();
}

void CPelnixDlg::ShowDownload() {
    ShowHistoryWindow();
    if (panel_->Mode() != kPanelDevice) panel_->ShowProperties(kPanelDevice);
}

void CPelnixDlg::CalibrateTime() {
    const AppHooks& hooks = GetAppHooks();
    if (!hooks.runTimeCheck || !hooks.runTimeCheck()) return;
    ShowAppMessage(Tx(StartRecord() == 0 ? TextId::AppTimeCheckOk : TextId::AppTimeCheckFailed));
    // The clock was set whatever the restart did: the panel shows what the logger now reports.
    title_->Reconnect();
}

void CPelnixDlg::ShowAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CPelnixDlg::DispatchMenuCommand(int id) {
    const AppHooks& hooks = GetAppHooks();
    // These dialogs change the port or talk to the logger: the start-up attempt must be over first.
    if (id == kCmdCommunicationConfig || id == kCmdSystemConfig) WaitForAutoConnect();
    switch (id) {
        case kCmdCommunicationConfig:
            if (hooks.runSerialConfig && hooks.runSerialConfig()) {
                SaveSetting(kSaveComPort);
                bottom_->UpdatePortText();
            }
            break;
        case kCmdSystemConfig:
            // A new temperature type restarted the recording and converted the channels' units.
            if (hooks.runSystemConfig && hooks.runSystemConfig()) title_->Reconnect();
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
            if (hooks.runDeviceInfo) hooks.runDeviceInfo();
            break;
        case kCmdAboutSystem:
            ShowAbout();
            break;
        case SaveHistoryCommand::kSaveText:
            if (IsChineseEdition() && history_ && hooks.saveText) hooks.saveText();
            break;
        case SaveHistoryCommand::kSavePicture:
            if (IsChineseEdition() && history_ && hooks.savePicture) hooks.savePicture();
            break;
        default:
            break;
    }
}

bool CPelnixDlg::OpenRecordFile(const QString& path) {
    const AppHooks& hooks = GetAppHooks();
    if (!hooks.loadRecordFile || hooks.loadRecordFile(path) != 1) return false;
    ShowRecordFile();
    return true;
}

void CPelnixDlg::BringToFront() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

namespace {
// The first local file of a drag, or empty.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return QString();
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return QString();
}
}  // namespace

void CPelnixDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CPelnixDlg::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    // Loading may show a message box: not from inside the drag's own event.
    QTimer::singleShot(0, this, [this, path] { OpenRecordFile(path); });
}
