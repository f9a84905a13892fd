#pragma once

#include "ui/skin/PopDlgFrame.h"

class LoggerSession;

class QComboBox;

// Serial-port selection: list 1001 holds "COM<n>" for each port of the device context's list (each
// with its device path as tooltip), or COM1 to COM16 when the list is empty; "刷新串口" (1099)
// enumerates the ports again. OK (1007) takes the selected port from the list; with an empty list
// the port stays as it was. The line-setting lists (1002-1006) are hidden and never read back.
// GUI thread only.
class CSerialConfig : public CPopDlgFrame {
    Q_OBJECT
public:
    explicit CSerialConfig(LoggerSession& session, QWidget* parent = nullptr);
    QComboBox* PortList() const { return ports_; }
    void OnRefresh();
    void OnOk();

private:
    LoggerSession& session_;
    void FillLists();

    QComboBox* ports_;
    QComboBox* baud_;
    QComboBox* dataBits_;
    QComboBox* stopBits_;
    QComboBox* parity_;
    QComboBox* retries_;
};
