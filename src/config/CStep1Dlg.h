#pragma once

#include <QWidget>

struct WizardPages;
class QLineEdit;

// Wizard page 1, basic properties: user name (1001) and title (1002), 15 characters each.
// GUI thread only.
class CStep1Dlg : public QWidget {
    Q_OBJECT
public:
    explicit CStep1Dlg(QWidget* parent = nullptr);
    void Load(const WizardPages& pages);
    void Store(WizardPages& pages) const;

private:
    QLineEdit* userName_;
    QLineEdit* title_;
};
