// Download timing in the history window: the default history of the bundled emulator on a
// 115200-baud emulated wire, fetched by the window's own worker with its progress dialog, until the
// data list holds the records. Prints the measured time, the wire time (bytes both ways x 10 bits /
// 115200) and their ratio for each pacing.
#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <atomic>
#include <cstdio>

#include "core/device/Commands.h"
#include "core/device/LinkSettings.h"
#include "core/device/SerialPort.h"
#include "core/device/Transaction.h"
#include "core/model/DeviceContext.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/CountingPort.h"
#include "support/EmulatorProcess.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/skin/ShowMessage.h"

namespace {

constexpr int kPort = 7;
constexpr int kLongestRunMs = 120000;

bool TimeOneDownload(LoggerSession& session, int pacing, const char* label) {
    DeviceContext& context = session.Context();
    context.linkPacing = pacing;
    context.downloadWait = kDefaultDownloadWait;
    session.LinkSettingsChanged();
    if (!ReadDeviceState(session.Link(), context.deviceParameters)) return false;
    context.deviceParameters.RebuildEnabledChannels();
    context.historyParameters = context.deviceParameters;

    CHisdataDlg dlg(session);
    dlg.resize(1000, 640);
    dlg.show();
    // Only the download's bytes are counted: the connect above went through the session's own port.
    CountingPort port;
    port.real.SetComDevices(context.comDevices);
    session.SetTransport(&port);
    QElapsedTimer timer;
    timer.start();
    dlg.StartDownload();
    // Sleep in the event loop (no busy polling that would take a core from the worker); a slow
    // timer only bounds the run.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    giveUp.start(kLongestRunMs);
    while (!(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() > 0) && giveUp.isActive())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double measured = timer.nsecsElapsed() / 1e9;
    dlg.StopWorker();
    session.SetTransport(nullptr);
    if (dlg.DataModel()->rowCount() == 0) return false;
    const double wire = port.WireSeconds();
    std::printf("%-44s %9.3f s %9.3f s %7.2f x %8ld bytes\n", label, measured, wire, measured / wire,
                port.Bytes());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetShowMessageHook([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    EmulatorProcess emulator(ZORVA_LOGGER_SIM);
    if (!emulator.start({"--wire-baud", "115200"})) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    LoggerSession session;
    emulator.attachToContext(session.Context(), kPort);
    std::printf("%-44s %11s %11s %9s %14s\n", "path", "measured", "wire", "ratio", "wire bytes");
    bool ok = TimeOneDownload(session, kPacingEventDriven, "history window, event-driven");
    if (ok && !(argc > 1 && QByteArray(argv[1]) == "--skip-fixed"))
        ok = TimeOneDownload(session, kPacingFixed, "history window, fixed sleeps");
    emulator.stop();
    return ok ? 0 : 1;
}
