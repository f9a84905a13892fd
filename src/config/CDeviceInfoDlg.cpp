/*
 * Shows the logger's device information as a list in a popup frame, with one item for each line
 * that DeviceInfoLines produces from the shared context's device parameters. The dialog is sized
 * slightly differently for the Chinese and English editions.
 */
#include "config/CDeviceInfoDlg.h"

#include <QListWidget>

#include "config/ConfigTexts.h"
#include "config/DialogUnits.h"
#include "model/DeviceContext.h"
#include "model/DeviceInfoLines.h"
#include "model/Edition.h"

CDeviceInfoDlg::CDeviceInfoDlg(QWidget* parent) : CPopDlgFrame(CfgText(TextId::CfgDeviceInfoCaption), parent) {
    const bool chinese = IsChineseEdition();
    resize(DluX(chinese ? 110 : 114), DluY(chinese ? 96 : 94));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("1034"));
    list_->setGeometry(ContentRect().adjusted(8, 8, -8, -8));
    for (const std::string& line : DeviceInfoLines(GetDeviceContext().deviceParameters))
        list_->addItem(QString::fromStdString(line));
}
