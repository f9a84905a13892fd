/*
 * Converts a UTF-8 message to a QString and shows it in the skinned message box.
 */
#include "ui/app/AppMessage.h"

#include "ui/app/PelnixDlg.h"
#include "ui/skin/ShowMessage.h"

void ShowAppMessage(QWidget* owner, const char* utf8) {
    ShowMessage(owner, QString::fromUtf8(utf8));
}
