#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/app/AppDialogs.h"
#include "ui/app/TitlebarDlgBmp.h"
#include "ui/app/TitlebarRules.h"

class CxSkinButton;
class LoggerSession;

// The title bar: the thirteen command buttons, the connection state flags and their enable rules,
// the three popup menus, drag and maximize of the main window. It talks to the logger through the
// session and asks the window that holds it, by signal, for what other windows do. Window thread only.
class CTitlebarDlg : public QWidget {
    Q_OBJECT
public:
    CTitlebarDlg(LoggerSession& session, AppDialogs& dialogs, QWidget* parent = nullptr);

    QSize SkinSize() const { return skin_.SkinSize(); }
    // Close_Position, Maximize_Position, Minimize_Position as configured (empty for other ids).
    QRect ConfiguredRect(int id) const;
    void PlaceButton(int id, const QRect& rect);
    // Right edge of the command buttons (not the window buttons) as the skin places them.
    int CommandButtonsRight() const { return commandsRight_; }
    CxSkinButton* Button(int id) const { return skin_.Button(id); }

    const TitleFlags& Flags() const { return flags_; }
    // Each setter applies the enable rules at once.
    void SetConnected(bool connected);
    void SetRealtimeIdle(bool idle);
    void SetDownloadIdle(bool idle);
    void UpdateButtonStates();
    // Shows DeviceStopRecord while the logger records, DeviceStartRecord otherwise.
    void SetRecordButtons(bool recording);

    // Carries out one title-bar button (1134-1146).
    void OnCommand(int id);
    // Reads the logger's state again (connect sequence): the panel and the record buttons show it.
    // A logger that does not answer is reported as a failed connect. True when read.
    bool Reconnect();
    // Drops one of the popup menus below its button; the choice comes back as menuCommand.
    void RunMenu(int buttonId, const std::vector<MenuItemSpec>& items);

signals:
    // A popup-menu command (1003-1013) for the main window to dispatch; 0 when dismissed.
    void menuCommand(int id);
    // The window menu's button: the holder runs the menu with its windows' visibility.
    void windowMenuRequested();
    // FileHandle: ask for a record file and show it.
    void openFileRequested();
    // StartRealRecord / StopRealRecord: the real-time window's polling. whenIdle runs once no poll is
    // in flight (without a receiver, at once).
    void realtimeStartRequested();
    void realtimeStopRequested(std::function<void()> whenIdle);
    // HisdataDownload, after the history parameters became the device's.
    void downloadRequested();
    // The logger's state was read again: the panel shows it.
    void loggerConnected();
    // Recording was stopped: the panel rewrites its work-status line.
    void workStatusChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void ShowPair(int shown, int hidden);
    void FileHandle();
    void StartRealRecord();
    void StopRealRecord();
    void HisdataDownload();
    void DeviceConnect();
    void DeviceStartRecord();
    void DeviceStopRecord();
    void OrderTabChain();

    LoggerSession& session_;
    AppDialogs& dialogs_;
    CTitlebarDlgBmp skin_;
    TitleFlags flags_;
    QRect closeRect_, minimizeRect_, maximizeRect_;
    int commandsRight_ = 0;
    // Counts starts and stops of the real-time acquisition, so a stop's late hand-over cannot end a
    // later start.
    unsigned realtimeSession_ = 0;
    bool dragging_ = false;
    bool systemMovePending_ = false;
    QPoint dragOffset_;
};
