#include <QAbstractButton>
#include <QKeySequence>
#include <QPointer>

#include "ui/app/AppHooks.h"
#include "ui/app/ConfigHooks.h"
#include "ui/app/DesktopSupport.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/ReportHooks.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CProcessDlg.h"
#include "core/model/DeviceContext.h"
#include "core/model/PropertyLines.h"
#include "ui/reports/SaveHistoryCommand.h"

namespace {
// The history window made for the main window; QPointer so a hook never reaches a destroyed one.
QPointer<CHisdataDlg> g_history;

QWidget* CreateHistoryWindow(QWidget* parent) {
    auto* history = new CHisdataDlg(parent);
    history->onDownloadIdle = [] {
        if (g_pMainDlg) g_pMainDlg->TitleBar()->SetDownloadIdle(true);
    };
    history->appRunning = &CPelnixApp::Running;
    QObject::connect(history, &CHisdataDlg::showHistoryProperties, history, [] {
        if (g_pMainDlg) g_pMainDlg->PropertyBar()->ShowProperties(kPanelHistory);
    });
    QObject::connect(history, &CHisdataDlg::saveMenuCommand, history, [](int command) {
        if (g_pMainDlg) g_pMainDlg->DispatchMenuCommand(command);
    });
    if (auto* save = history->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonSave)))
        save->setToolTip(TipWithShortcut(
            save->toolTip(), QKeySequence(kSaveKeys).toString(QKeySequence::NativeText)));
    g_history = history;
    return history;
}

// The main window creates the progress dialog after the history window; the download reports to it.
QWidget* CreateProgressWindow(QWidget* parent) {
    auto* progress = new CProcessDlg(parent);
    if (g_history) g_history->SetProgressDialog(progress);
    return progress;
}

void StartDownload() {
    if (!g_history) return;
    g_history->ResetDownloadState();
    g_history->StopWorker();
    g_history->ClearData();
    g_history->LoadChannels();
    g_history->InitDataListColumns();
    g_history->FillChannelList();
    g_history->StartWorker();
}
}  // namespace

// The one place where the real-time, history, download and configuration windows are connected to
// the main window and the title bar. Entries left empty keep their placeholders.
void InstallWindowHooks() {
    AppHooks& hooks = GetAppHooks();
    InstallRealtimeHooks();
    InstallConfigHooks();
    hooks.createHistoryWindow = &CreateHistoryWindow;
    hooks.createProgressWindow = &CreateProgressWindow;
    hooks.startDownload = &StartDownload;
    hooks.stopDownloadWorker = [] {
        if (g_history) g_history->StopWorker();
    };
    hooks.openRecordFile = [] { return g_history ? g_history->OpenRecordFile() : 0; };
    hooks.loadRecordFile = [](const QString& path) {
        return g_history ? g_history->OpenRecordFilePath(path) : 0;
    };
    hooks.pressSave = [] {
        if (!g_history) return;
        auto* save = g_history->findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonSave));
        if (save && save->isEnabled() && save->isVisible()) save->click();
    };
    hooks.saveText = [] {
        if (!g_history) return;
        SaveHistoryCommand::RunTextExport(g_history, g_history->DataSet(), GetDeviceContext().historyParameters,
                                          g_history->ChannelRows());
    };
    InstallReportHooks();
}
