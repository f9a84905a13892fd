/*
 * Installs savePicture, which writes a PDF of the main history window's data with the context's
 * history parameters. It also wraps the earlier history-window factory so each window it makes
 * runs PrintCommand when its print button is pressed.
 */
#include "ui/app/ReportHooks.h"

#include <QObject>
#include <QPointer>

#include "ui/app/AppHooks.h"
#include "ui/app/PelnixDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "core/model/DeviceContext.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/PrintCommand.h"

namespace {
CHisdataDlg* MainHistoryWindow() {
    // Asking the main window may create its history window; without a main window the result is
    // nullptr.
    return g_pMainDlg ? qobject_cast<CHisdataDlg*>(g_pMainDlg->HistoryWindow()) : nullptr;
}
}  // namespace

void InstallReportHooks() {
    AppHooks& hooks = GetAppHooks();
    hooks.savePicture = [] {
        CHisdataDlg* history = MainHistoryWindow();
        if (!history) return;
        WritePdfReport(history, history->DataSet(), GetDeviceContext().historyParameters,
                       history->ChannelRows());
    };
    // The factory is copied before being replaced, so the wrapper calls the previous factory and
    // not itself.
    auto create = hooks.createHistoryWindow;
    if (!create) return;
    hooks.createHistoryWindow = [create](QWidget* parent) -> QWidget* {
        QWidget* window = create(parent);
        if (auto* history = qobject_cast<CHisdataDlg*>(window)) {
            // The guard turns a signal that arrives after the window is destroyed into nothing.
            QPointer<CHisdataDlg> guard(history);
            QObject::connect(history, &CHisdataDlg::printRequested, history, [guard] {
                if (guard)
                    PrintCommand::Run(guard, guard->DataSet(), GetDeviceContext().historyParameters,
                                      guard->ChannelRows());
            });
        }
        return window;
    };
}
