#pragma once

#include <QWidget>
#include <vector>

struct WizardPages;
class QCheckBox;
class QLineEdit;

// Wizard page 4, alarm properties: one row per channel slot with the upper limit (1011 + 3i), the
// lower limit (1012 + 3i) and the "开启" box (1013 + 3i). Rows of channels the logger has enabled
// are usable; the others stay disabled and show 0. GUI thread only.
class CStep4Dlg : public QWidget {
    Q_OBJECT
public:
    CStep4Dlg(int rows, QWidget* parent = nullptr);
    void Load(const WizardPages& pages);
    void Store(WizardPages& pages) const;

private:
    struct Row {
        QLineEdit* upper;
        QLineEdit* lower;
        QCheckBox* enabled;
        bool present = false;
    };
    std::vector<Row> rows_;
};
