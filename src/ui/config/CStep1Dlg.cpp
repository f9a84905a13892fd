#include "ui/config/CStep1Dlg.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "ui/config/ConfigTexts.h"
#include "ui/config/DialogUnits.h"
#include "core/config/WizardPages.h"

CStep1Dlg::CStep1Dlg(QWidget* parent) : QWidget(parent) {
    auto* group = new QGroupBox(CfgText(TextId::CfgStep1Group), this);
    group->setGeometry(DluX(4), DluY(4), DluX(173), DluY(127));
    auto addRow = [&](TextId label, const char* id, int y) {
        auto* text = new QLabel(CfgText(label), group);
        text->setGeometry(DluX(14), y, DluX(40), 24);
        auto* edit = new QLineEdit(group);
        edit->setObjectName(QString::fromLatin1(id));
        // No length limit here: a longer name the logger holds must show whole, and Finish refuses
        // a typed one that does not fit its 30 bytes with a message instead of cutting it silently.
        edit->setGeometry(DluX(56), y, DluX(100), 24);
        return edit;
    };
    userName_ = addRow(TextId::CfgUserName, "1001", DluY(36));
    title_ = addRow(TextId::CfgTitle, "1002", DluY(66));
}

void CStep1Dlg::Load(const WizardPages& pages) {
    userName_->setText(QString::fromStdString(pages.userName));
    title_->setText(QString::fromStdString(pages.title));
}

void CStep1Dlg::Store(WizardPages& pages) const {
    pages.userName = userName_->text().toStdString();
    pages.title = title_->text().toStdString();
}
