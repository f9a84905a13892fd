#pragma once

#include <QWidget>

struct WizardPages;
class QLineEdit;

// Wizard page 1, basic properties: user name (1001) and title (1002), each as long as its 30-byte
// field in the edition's code page allows (Finish checks). GUI thread only.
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
