#pragma once

#include <functional>

#include "ui/skin/PopDlgFrame.h"

class LoggerSession;

class QLabel;
class QTimer;

// Clock calibration: shows the PC's local time every second (1005); "校准" (1031) sets the
// logger's clock to it, once the user confirmed that the restart that follows erases the logger's
// records (declined: nothing is sent, the dialog stays open); records the archive lacks are first
// offered for download (ArchiveBeforeErase). OK when the logger accepted the time; a
// failure shows its message and keeps the dialog open. GUI thread only (the exchange blocks it).
class CTimeCheckDlg : public CPopDlgFrame {
    Q_OBJECT
public:
    explicit CTimeCheckDlg(LoggerSession& session, QWidget* parent = nullptr);
    QString ShownTime() const;
    void OnCalibrate();
    // Starts the history download when the user has the logger's records archived first.
    std::function<void()> startDownload;

private:
    LoggerSession& session_;
    void ShowNow();

    QLabel* time_;
    QTimer* timer_;
};
