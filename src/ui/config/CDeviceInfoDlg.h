#pragma once

#include "ui/skin/PopDlgFrame.h"

class LoggerSession;

class QListWidget;

// Device information: model, serial number, capacity and firmware of the logger as the last connect
// read them, in list 1034. Sends nothing. GUI thread only.
class CDeviceInfoDlg : public CPopDlgFrame {
    Q_OBJECT
public:
    explicit CDeviceInfoDlg(LoggerSession& session, QWidget* parent = nullptr);
    QListWidget* List() const { return list_; }

private:
    LoggerSession& session_;
    QListWidget* list_;
};
