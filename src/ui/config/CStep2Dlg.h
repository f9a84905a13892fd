#pragma once

#include <QWidget>

struct WizardPages;
class QComboBox;
class QTimeEdit;

// Wizard page 2, monitoring properties: display refresh (1003, "快速" / "记录同步") and the record
// interval picker (1004). Choosing "记录同步" lifts an interval under 10 s to 00:00:10 at once.
// GUI thread only.
class CStep2Dlg : public QWidget {
    Q_OBJECT
public:
    explicit CStep2Dlg(QWidget* parent = nullptr);
    void Load(const WizardPages& pages);
    void Store(WizardPages& pages) const;

private:
    void OnRefreshChanged();

    QComboBox* refresh_;
    QTimeEdit* interval_;
};
