#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <string>

#include "ui/app/AppDialogs.h"
#include "ui/app/MainLayout.h"

class CArchiveDlg;
class CHisdataDlg;
class CProcessDlg;
class CRealdataDlg;
class LoggerSession;
class CTitlebarDlg;
class CLeftbarDlg;
class CRightbarDlg;
class CBottombarDlg;
class CPropertyBarDlg;
class DeviceParameters;

// The program's one top-level window: captionless, rounded, maximized by its own toggle, with its
// eight children created once and only shown and hidden afterwards. It builds its children on the
// session and connects them to each other; none of them finds another by itself. Window thread only.
class CPelnixDlg : public QWidget {
    Q_OBJECT
public:
    explicit CPelnixDlg(LoggerSession& session, QWidget* parent = nullptr);
    ~CPelnixDlg() override;

    // Starts the start-up connection attempt (once, at the end of the initialisation).
    void StartAutoConnect();
    // Waits for the start-up connection attempt to end, dispatching events meanwhile.
    void WaitForAutoConnect();

    // One popup-menu command (1003-1013); 0 and unknown ids do nothing.
    void DispatchMenuCommand(int id);
    void RelayoutChildren();
    // Message 1147: the program's own maximize to the screen's work area and back.
    void ToggleMaximize();
    bool IsMaximized() const { return maximized_; }
    // The geometry RelayoutChildren applies for the current size.
    MainLayout CurrentLayout() const;

    CTitlebarDlg* TitleBar() const { return title_; }
    CLeftbarDlg* LeftBar() const { return left_; }
    CRightbarDlg* RightBar() const { return right_; }
    CBottombarDlg* BottomBar() const { return bottom_; }
    CPropertyBarDlg* PropertyBar() const { return panel_; }
    // The real-time, history and progress windows start hidden: they are made once the first frame
    // is on the screen, or at once when one of them is asked for before.
    CRealdataDlg* RealtimeWindow() const;
    CHisdataDlg* HistoryWindow() const;
    // The archive window, made the first time the menu opens it (nullptr before).
    CArchiveDlg* ArchiveWindow() const { return archive_; }
    CProcessDlg* ProgressWindow() const;
    // Ctrl+S: presses the history window's save button while it shows.
    void PressSave();

    // The popup dialogs the commands run; a test may replace an entry.
    AppDialogs dialogs;
    // How OpenRecordFile loads a file: the history window's check and load; true when loaded. A
    // test of the hand-over may replace it.
    std::function<bool(const QString& path)> loadRecordFile;

    // After a connect: tells the user once per logger when it enables channels this edition has no
    // slot for (their data are not shown).
    void NoticeConnectedLogger(const DeviceParameters& parameters);

    bool historyFileLoaded = false;
    bool propertyPanelVisible = false;

    // A record file named on the command line, dropped on the window or handed over by a later
    // start: loaded as FileHandle loads a chosen one. True when loaded.
    bool OpenRecordFile(const QString& path);
    // Shows the window in front of the others (a later start handed it a file).
    void BringToFront();

    // The window toggles of the window menu (1007, 1008, 1009).
    void TogglePropertyPanel();
    void ToggleRealtimeWindow();
    void ToggleHistoryWindow();

    // Which content window shows, and what the property panel shows with it, decided here only.
    // At most one of the real-time and history windows is visible.
    // The real-time window; leaving the history window, the panel turns from the data's properties
    // to the device's (labels only while not connected).
    void ShowRealtimeWindow();
    // The history window; leaving the real-time window with a record file loaded, the panel shows
    // the file's properties.
    void ShowHistoryWindow();
    // A record file was opened into the history window.
    void ShowRecordFile();
    // A download started: the history window, with the device's properties in the panel.
    void ShowDownload();

signals:
    // The shutdown sequence has run; the application ends its loop.
    void closed();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    MainLayoutInput LayoutInput() const;
    void ConnectChildren();
    void CreateContentWindows();
    void ConnectContentWindows();
    void OnAutoConnectAttempt(bool ok);
    void CalibrateTime();
    void ShowAbout();
    void ShowArchive();

    LoggerSession& session_;
    CTitlebarDlg* title_ = nullptr;
    CLeftbarDlg* left_ = nullptr;
    CRightbarDlg* right_ = nullptr;
    CBottombarDlg* bottom_ = nullptr;
    CPropertyBarDlg* panel_ = nullptr;
    CRealdataDlg* realtime_ = nullptr;
    CHisdataDlg* history_ = nullptr;
    CArchiveDlg* archive_ = nullptr;
    CProcessDlg* progress_ = nullptr;
    bool maximized_ = false;
    bool closing_ = false;
    bool contentScheduled_ = false;
    QRect savedGeometry_;
    std::string noticedLogger_;  // serial number of the logger last told about its extra channels
};
