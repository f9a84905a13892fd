#pragma once

#include <QWidget>

struct WizardPages;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;

// Wizard page 3, record properties: record mode (1006), start mode (1007) with start date and time
// (1095, 1096), stop mode (1010) with stop date and time (1097, 1098) or stop count (1036, 1037), and
// the fixed texts "手动启动" / "手动停止" (1038, 1039) that stand in for the mode combos in manual
// recording. The enable and show rules run on opening and on every combo change. GUI thread only.
class CStep3Dlg : public QWidget {
    Q_OBJECT
public:
    explicit CStep3Dlg(QWidget* parent = nullptr);
    void Load(const WizardPages& pages);
    void Store(WizardPages& pages) const;
    void ApplyRules();

private:
    QComboBox* recordMode_;
    QComboBox* startMode_;
    QComboBox* stopMode_;
    QDateEdit* startDate_;
    QTimeEdit* startTime_;
    QDateEdit* stopDate_;
    QTimeEdit* stopTime_;
    QLabel* stopTimeLabel_;
    QLabel* stopCountLabel_;
    QLineEdit* stopCount_;
    QLabel* manualStart_;
    QLabel* manualStop_;
};
