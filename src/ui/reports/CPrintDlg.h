#pragma once

#include <cstdint>

#include "ui/reports/PrintJob.h"
#include "ui/skin/PopDlgFrame.h"

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The print options popup: what to print (curves, laid out one chart per channel or all in one, and
// the data table) and the time range, preset to start and end. OK closes it only when the start is
// not after the end; otherwise the message is shown and the dialog stays open. Window thread only.
class CPrintDlg : public CPopDlgFrame {
    Q_OBJECT

public:
    CPrintDlg(int64_t start, int64_t end, QWidget* parent = nullptr);

    // The choices, valid after the dialog closed with OK.
    const PrintOptions& Options() const { return options_; }

    QCheckBox* CurveBox() const { return curve_; }
    QCheckBox* DataBox() const { return data_; }
    QRadioButton* SeparateRadio() const { return separate_; }
    QRadioButton* CombinedRadio() const { return combined_; }
    QDateEdit* StartDate() const { return startDate_; }
    QTimeEdit* StartTime() const { return startTime_; }
    QDateEdit* EndDate() const { return endDate_; }
    QTimeEdit* EndTime() const { return endTime_; }
    QPushButton* OkButton() const { return ok_; }

    void accept() override;

private:
    QCheckBox* curve_ = nullptr;
    QCheckBox* data_ = nullptr;
    QRadioButton* separate_ = nullptr;
    QRadioButton* combined_ = nullptr;
    QDateEdit* startDate_ = nullptr;
    QTimeEdit* startTime_ = nullptr;
    QDateEdit* endDate_ = nullptr;
    QTimeEdit* endTime_ = nullptr;
    QPushButton* ok_ = nullptr;
    PrintOptions options_;
};
