#pragma once

#include "core/config/WizardFinish.h"
#include "core/config/WizardPages.h"
#include "core/model/DeviceParameters.h"
#include "ui/skin/PopDlgFrame.h"

class LoggerSession;

class CConfigWriteWorker;
class CStep1Dlg;
class CStep2Dlg;
class CStep3Dlg;
class CStep4Dlg;
class QLabel;
class QPushButton;
class QTimer;

// The parameter configuration wizard: four pages over a working copy of the connected logger's
// parameters, Previous / Next / Finish, validation, and the write on a worker with a progress text
// every 500 ms. OK once the logger accepted all six steps; a failing step shows its message and
// leaves the wizard on page 4 for another Finish. It refuses to close while writing. The device
// context is not changed. GUI thread only.
class CDevConfigDlg : public CPopDlgFrame {
    Q_OBJECT
public:
    // The working copy is taken from parameters (its enabled-channel list must be current).
    CDevConfigDlg(LoggerSession& session, const DeviceParameters& parameters, QWidget* parent = nullptr);

    int CurrentPage() const { return page_; }
    bool Writing() const { return writing_; }
    int ResultCode() const { return result_; }
    const DeviceParameters& WorkingCopy() const { return working_; }

    void OnPrevious();
    void OnNext();  // Finish on page 4

public slots:
    void reject() override;

signals:
    // After each write, on this thread, with its result code.
    void writeFinished(int result);

private:
    LoggerSession& session_;
    void ShowCurrentPage();
    void KeepFocusOnNext();
    void Finish();
    void OnProgressTick();
    void OnWriteDone(int result);

    DeviceParameters working_;
    const DeviceParameters before_;  // as the logger held it when the wizard opened
    WizardPages pages_;
    WritePlan plan_;
    int page_ = 1;
    bool writing_ = false;
    int result_ = 0;
    int phase_ = 1;

    CStep1Dlg* step1_;
    CStep2Dlg* step2_;
    CStep3Dlg* step3_;
    CStep4Dlg* step4_;
    QPushButton* previous_;
    QPushButton* next_;
    QLabel* status_;
    QTimer* progress_;
    CConfigWriteWorker* worker_;
};
