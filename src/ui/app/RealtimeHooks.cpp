#include <QCoreApplication>
#include <QPointer>

#include "ui/app/AppEvents.h"
#include "ui/app/AppHooks.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/realtime/CRealdataDlg.h"

namespace {
// The real-time window made for the main window; QPointer so a hook never reaches a destroyed one.
QPointer<CRealdataDlg> g_realtime;

QWidget* CreateRealtimeWindow(QWidget* parent) {
    auto* realtime = new CRealdataDlg(parent);
    // Message 2027 (0, 0): the panel rewrites its record-count and remaining-time lines.
    realtime->onPolled = [] {
        if (!g_pMainDlg || !g_pMainDlg->PropertyBar()) return;
        CPropertyUpdateEvent update(0, 0);
        QCoreApplication::sendEvent(g_pMainDlg->PropertyBar(), &update);
    };
    g_realtime = realtime;
    return realtime;
}
}  // namespace

void InstallRealtimeHooks() {
    AppHooks& hooks = GetAppHooks();
    hooks.createRealtimeWindow = &CreateRealtimeWindow;
    hooks.startRealtime = [] {
        if (g_realtime) g_realtime->StartRealtime();
    };
    hooks.stopRealtime = [](std::function<void()> whenIdle) {
        if (g_realtime)
            g_realtime->StopRealtime(std::move(whenIdle));
        else if (whenIdle)
            whenIdle();
    };
}
