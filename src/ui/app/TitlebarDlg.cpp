#include "ui/app/TitlebarDlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <string>

#include "core/device/LinkFailure.h"
#include "core/model/DeviceContext.h"
#include "core/model/PropertyLines.h"
#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/app/AppEvents.h"
#include "ui/app/AppMessage.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/menus/SkinnedMenu.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinValues.h"

namespace {
// The default skin's close button: the right end of the 1200-pixel title bar.
const QRect kBuiltInCloseRect(1154, 0, 46, 32);
}  // namespace

CTitlebarDlg::CTitlebarDlg(LoggerSession& session, AppDialogs& dialogs, QWidget* parent)
    : QWidget(parent), session_(session), dialogs_(dialogs) {
    connect(&session_, &LoggerSession::connectionChanged, this, &CTitlebarDlg::SetConnected);
    const DeviceContext& context = session_.Context();
    const QString folder = QString::fromStdString(context.skinFolder);
    const QString directory = QString::fromStdString(context.programDirectory);
    skin_.LoadSkin(this, QString::fromLatin1(SkinKey::kTitleBarFile), folder, directory);
    for (int id = kFirstTitleButton; id <= kLastTitleButton; ++id) {
        CxSkinButton* button = skin_.Button(id);
        if (!button) continue;
        connect(button, &CxSkinButton::Command, this, &CTitlebarDlg::OnCommand);
        // The commands are reachable with Tab and pressed with Space; Enter and Esc still end at
        // the bar. The window buttons never take the focus (F11 and Ctrl+Q stand for two of them): a
        // Space meant for something else must not close or shrink the program.
        button->setFocusPolicy(id >= kBtnFileHandle ? Qt::TabFocus : Qt::NoFocus);
        if (TitleButtonInitiallyHidden(id)) button->hide();
    }
    const QString file = SkinPath(directory, folder, QString::fromLatin1(SkinKey::kTitleBarFile));
    const QString section = QString::fromLatin1(SkinKey::kMainButtons);
    closeRect_ = ReadSkinRect(file, section, QString::fromLatin1(SkinKey::kClosePosition));
    minimizeRect_ = ReadSkinRect(file, section, QString::fromLatin1(SkinKey::kMinimizePosition));
    maximizeRect_ = ReadSkinRect(file, section, QString::fromLatin1(SkinKey::kMaximizePosition));
    if (closeRect_.isEmpty()) {
        // A skin without a close button would leave a window nobody can close: put a plain one
        // where the default skin has it.
        closeRect_ = kBuiltInCloseRect;
        if (CxSkinButton* close = skin_.Button(kBtnClose)) {
            close->setText(QStringLiteral("×"));
            close->setGeometry(closeRect_);
            close->show();
        }
    }
    const QPoint expand = ReadSkinPoint(file, QString::fromLatin1(SkinKey::kExpandPoint),
                                        QString::fromLatin1(SkinKey::kExpandPointPos));
    skin_.SetExpandPoint(expand);
    for (int id = kBtnFileHandle; id <= kLastTitleButton; ++id)
        if (CxSkinButton* button = skin_.Button(id); button && !button->geometry().isEmpty())
            commandsRight_ = std::max(commandsRight_, button->geometry().right() + 1);
    OrderTabChain();
    UpdateButtonStates();
}

void CTitlebarDlg::OrderTabChain() {
    // The buttons were made in id order; Tab follows them as they stand, left to right.
    std::vector<CxSkinButton*> buttons;
    for (int id = kBtnFileHandle; id <= kLastTitleButton; ++id)
        if (CxSkinButton* button = skin_.Button(id)) buttons.push_back(button);
    std::stable_sort(buttons.begin(), buttons.end(), [](const CxSkinButton* a, const CxSkinButton* b) {
        return a->geometry().left() < b->geometry().left();
    });
    for (size_t i = 1; i < buttons.size(); ++i) QWidget::setTabOrder(buttons[i - 1], buttons[i]);
}

QRect CTitlebarDlg::ConfiguredRect(int id) const {
    switch (id) {
        case kBtnClose:
            return closeRect_;
        case kBtnMinimize:
            return minimizeRect_;
        case kBtnMaximize:
            return maximizeRect_;
        default:
            return QRect();
    }
}

void CTitlebarDlg::PlaceButton(int id, const QRect& rect) {
    CxSkinButton* button = skin_.Button(id);
    // A button the skin leaves invisible keeps its empty rectangle.
    if (button && !button->geometry().isEmpty()) button->setGeometry(rect);
}

void CTitlebarDlg::SetConnected(bool connected) {
    flags_.connected = connected;
    UpdateButtonStates();
}

void CTitlebarDlg::SetRealtimeIdle(bool idle) {
    flags_.realtimeIdle = idle;
    UpdateButtonStates();
}

void CTitlebarDlg::SetDownloadIdle(bool idle) {
    flags_.downloadIdle = idle;
    UpdateButtonStates();
}

void CTitlebarDlg::UpdateButtonStates() {
    for (int id = kFirstTitleButton; id <= kLastTitleButton; ++id)
        if (CxSkinButton* button = skin_.Button(id)) button->setEnabled(TitleButtonEnabled(id, flags_));
}

void CTitlebarDlg::ShowPair(int shown, int hidden) {
    if (CxSkinButton* button = skin_.Button(hidden)) button->hide();
    if (CxSkinButton* button = skin_.Button(shown)) button->show();
}

void CTitlebarDlg::SetRecordButtons(bool recording) {
    if (recording)
        ShowPair(kBtnDeviceStopRecord, kBtnDeviceStartRecord);
    else
        ShowPair(kBtnDeviceStartRecord, kBtnDeviceStopRecord);
}

void CTitlebarDlg::RunMenu(int buttonId, const std::vector<MenuItemSpec>& items) {
    SkinnedMenu menu(this);
    for (const MenuItemSpec& item : items)
        menu.AddItem(item.id, QString::fromUtf8(Tx(item.text)), item.enabled, item.checked);
    CxSkinButton* button = skin_.Button(buttonId);
    const QPoint at =
        button ? button->mapToGlobal(QPoint(0, button->height())) : mapToGlobal(QPoint(0, height()));
    const int id = menu.Exec(at);
    emit menuCommand(id);
}

void CTitlebarDlg::OnCommand(int id) {
    QWidget* main = window();
    switch (id) {
        case kBtnClose:
            main->close();
            break;
        case kBtnMinimize:
            main->showMinimized();
            break;
        case kBtnMaximize:
            QCoreApplication::postEvent(main, new QEvent(kMaximizeToggleEvent));
            break;
        case kBtnFileHandle:
            FileHandle();
            break;
        case kBtnStartRealRecord:
            StartRealRecord();
            break;
        case kBtnStopRealRecord:
            StopRealRecord();
            break;
        case kBtnHisdataDownload:
            HisdataDownload();
            break;
        case kBtnDeviceConnect:
            DeviceConnect();
            break;
        case kBtnDeviceReset:
            emit windowMenuRequested();
            break;
        case kBtnDeviceStartRecord:
            DeviceStartRecord();
            break;
        case kBtnDeviceStopRecord:
            DeviceStopRecord();
            break;
        case kBtnParameterConfig:
            RunMenu(id, ConfigMenuItems(flags_));
            break;
        case kBtnSystemInfo:
            RunMenu(id, InfoMenuItems());
            break;
        default:
            break;
    }
}

void CTitlebarDlg::FileHandle() {
    emit openFileRequested();
}

void CTitlebarDlg::StartRealRecord() {
    ++realtimeSession_;
    // The main window also hands the focus to the live values: the pressed button is about to go and
    // its neighbours to be disabled, and Qt would otherwise pick whichever title-bar button is next.
    emit realtimeStartRequested();
    ShowPair(kBtnStopRealRecord, kBtnStartRealRecord);
    SetRealtimeIdle(false);
}

void CTitlebarDlg::StopRealRecord() {
    ShowPair(kBtnStartRealRecord, kBtnStopRealRecord);
    // The device buttons come back only when the poll in flight has ended: two transactions never
    // overlap. A start in between keeps the acquisition running.
    auto idle = [this, session = ++realtimeSession_] {
        if (session == realtimeSession_) SetRealtimeIdle(true);
    };
    if (isSignalConnected(QMetaMethod::fromSignal(&CTitlebarDlg::realtimeStopRequested)))
        emit realtimeStopRequested(idle);
    else
        idle();
}

void CTitlebarDlg::HisdataDownload() {
    // Without a history window there is nothing to download into.
    if (!isSignalConnected(QMetaMethod::fromSignal(&CTitlebarDlg::downloadRequested))) return;
    SetDownloadIdle(false);
    DeviceContext& context = session_.Context();
    context.historyParameters = context.deviceParameters;
    emit downloadRequested();
}

bool CTitlebarDlg::Reconnect() {
    // The connected flag follows the session's connectionChanged.
    if (session_.ReadLoggerState()) {
        emit loggerConnected();
        return true;
    }
    // The fixed text first; the cause the device link kept goes on a second line.
    std::string message = Tx(TextId::ConnectFailed);
    const std::string cause = LinkFailureLine(LastLinkFailure());
    if (!cause.empty()) message += "\n" + cause;
    ShowAppMessage(window(), message.c_str());
    return false;
}

void CTitlebarDlg::DeviceConnect() {
    // The start-up attempt may still be talking to the port: one transaction at a time.
    session_.WaitForAutoConnect();
    Reconnect();
}

void CTitlebarDlg::DeviceStartRecord() {
    // The wizard's write restarts the recording: records the archive lacks are offered first.
    if (!ArchiveBeforeErase(window(), session_, [this] { HisdataDownload(); })) return;
    if (!dialogs_.runPrompt || !dialogs_.runPrompt()) return;
    const WizardEnd end = dialogs_.runDeviceConfig ? dialogs_.runDeviceConfig() : WizardEnd::Cancelled;
    if (end == WizardEnd::CancelledAfterWrite) Reconnect();  // the steps written before stay written
    if (end != WizardEnd::Written) return;
    if (session_.StartRecording() != 0) ShowAppMessage(window(), Tx(TextId::AppStartRecordFailed));
    SetRecordButtons(true);
    Reconnect();
}

void CTitlebarDlg::DeviceStopRecord() {
    if (!AskYesNo(window(), QString::fromUtf8(Tx(TextId::AppStopRecordQuestion)))) return;
    if (session_.StopRecording() != 0) {
        ShowAppMessage(window(), Tx(TextId::StopRecordFailed));
        return;
    }
    SetRecordButtons(false);
    emit workStatusChanged();
    ShowAppMessage(window(), Tx(TextId::StopRecordOk));
    // The stop cause and the counts changed too: the panel shows what the logger now reports.
    Reconnect();
}

void CTitlebarDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    skin_.PaintBackground(painter, size());
}

void CTitlebarDlg::keyPressEvent(QKeyEvent* event) {
    // Neither key may close or trigger anything from the title bar.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CTitlebarDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    // The window system's move is asked for on the first movement, not here: once it owns the
    // pointer the bar sees neither the release nor the second press of a double click.
    systemMovePending_ = true;
    dragOffset_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void CTitlebarDlg::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
    QWidget* main = window();
    if (systemMovePending_) {
        systemMovePending_ = false;
        // The window system moves the window when it can (Wayland allows nothing else).
        if (main->windowHandle() && main->windowHandle()->startSystemMove()) {
            dragging_ = false;
            return;
        }
    }
    main->move(event->globalPosition().toPoint() - dragOffset_);
}

void CTitlebarDlg::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    systemMovePending_ = false;
    QWidget::mouseReleaseEvent(event);
}

void CTitlebarDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        QCoreApplication::postEvent(window(), new QEvent(kMaximizeToggleEvent));
}
