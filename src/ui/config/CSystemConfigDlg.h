#pragma once

#include <functional>

#include "ui/skin/PopDlgFrame.h"

class LoggerSession;

class QComboBox;
class QTimeEdit;

// System configuration: the online (real-time) interval (picker 1039) and the logger's temperature
// type (1046). "确　定" (1007) writes a changed type to the logger and restarts its recording, then
// stores and saves both settings; an interval of 0 or a failed write keeps the dialog open with its
// message and saves nothing. A changed type is first confirmed (the restart erases the logger's
// records, and records the archive lacks are first offered for download: ArchiveBeforeErase);
// declined, nothing is sent and the dialog stays open. GUI thread only (the exchanges
// block it).
class CSystemConfigDlg : public CPopDlgFrame {
    Q_OBJECT
public:
    explicit CSystemConfigDlg(LoggerSession& session, QWidget* parent = nullptr);
    void OnOk();
    // Something was sent that changes the logger (its state has to be read again).
    bool LoggerWritten() const { return loggerWritten_; }
    // Starts the history download when the user has the logger's records archived first.
    std::function<void()> startDownload;

private:
    LoggerSession& session_;
    void ResetFromContext();

    QTimeEdit* interval_;
    QComboBox* temperature_;
    bool loggerWritten_ = false;
};
