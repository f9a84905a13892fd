#pragma once

#include "ui/skin/PopDlgFrame.h"

class QLabel;
class QTimer;

// The prompt before the wizard: a warning, a 30-second countdown that cancels it at 0, "进入" (OK)
// and "取消". GUI thread only.
class CPromptDlg : public CPopDlgFrame {
    Q_OBJECT
public:
    static constexpr int kCountdownStart = 30;

    explicit CPromptDlg(QWidget* parent = nullptr);

    int Countdown() const { return countdown_; }
    // One tick of the 1-second timer (tests drive it instead of waiting).
    void Tick();

private:
    int countdown_ = kCountdownStart;
    QLabel* countdownText_;
    QTimer* timer_;
};
