#include "ui/app/AppMessage.h"

#include "ui/app/PelnixDlg.h"
#include "ui/skin/ShowMessage.h"

void ShowAppMessage(const char* utf8) {
    ShowMessage(g_pMainDlg, QString::fromUtf8(utf8));
}
