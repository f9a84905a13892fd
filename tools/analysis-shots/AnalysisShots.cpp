// zorva-analysis-shots OUTDIR zh|en DEVICE SKIN_PARENT: downloads the history of the logger at DEVICE
// (the emulator, with excursions placed in it) into the history window, opens the recording-analysis
// popup, clicks the first channel's longest excursion (the chart zooms to it) and writes the popup
// to OUTDIR/analysis-<edition>.png and the window, zoomed to that excursion, to
// OUTDIR/analysis-window-<edition>.png. SKIN_PARENT is the folder holding SkinConfig. Used by
// scripts/screenshots.sh; run it with QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <clocale>
#include <cstdio>
#include <functional>

#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/analysis/CAnalysisDlg.h"
#include "ui/analysis/CExcursionStrip.h"
#include "ui/app/PelnixApp.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/skin/PopupFrameSkin.h"

namespace {
bool Wait(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

bool Save(const QImage& image, const QString& path) {
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData());
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zorva-analysis-shots OUTDIR zh|en DEVICE SKIN_PARENT\n");
        return 2;
    }
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString edition = QString::fromLatin1(argv[2]);
    SetEdition(edition == QLatin1String("en") ? Edition::English : Edition::Chinese);
    InstallFontSubstitutions();
    LoadPopupFrameSkin(QString::fromLocal8Bit(argv[4]) + QLatin1Char('/'), QStringLiteral("SkinConfig"),
                       QStringLiteral("public_config.ini"));
    LoggerSession session;
    DeviceContext& context = session.Context();
    context.comDevices[1] = argv[3];
    context.portNumber = 1;
    context.portList = {1};
    context.baudRate = 115200;
    context.downloadWait = 0;
    session.LinkSettingsChanged();
    if (!ReadDeviceState(session.Link(), context.deviceParameters)) {
        std::fprintf(stderr, "zorva-analysis-shots: no logger at %s\n", argv[3]);
        return 1;
    }
    context.deviceParameters.RebuildEnabledChannels();
    context.historyParameters = context.deviceParameters;

    CHisdataDlg history(session);
    history.resize(1000, 660);
    history.show();
    history.StartDownload();
    // Complete once the worker handed the data list over.
    if (!Wait([&] { return history.DataSet().dataValid && history.DataModel()->rowCount() > 0; }, 60000)) {
        std::fprintf(stderr, "zorva-analysis-shots: the download did not complete\n");
        return 1;
    }
    history.OpenAnalysis();
    CAnalysisDlg* popup = history.AnalysisDialog();
    if (!Wait([popup] { return popup->HasFigures(); }, 30000)) return 1;
    // The first channel's longest excursion, as a user would pick it: the chart shows it.
    for (const ChannelAnalysis& c : popup->Analysis().channels) {
        CExcursionStrip* strip = popup->Strip(c.channelNumber);
        const int longest = c.above.longest >= 0 ? c.above.longest : c.below.longest;
        if (!strip || longest < 0) continue;
        QApplication::processEvents();
        const QRect mark = strip->MarkRect(longest);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(mark.center()),
                          strip->mapToGlobal(QPointF(mark.center())), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(strip, &press);
        break;
    }
    QApplication::processEvents();
    bool ok = Save(popup->grab().toImage(), QStringLiteral("%1/analysis-%2.png").arg(out, edition));
    // The window behind it: the chart zoomed to that excursion, the analysis button on the title strip.
    ok &= Save(history.grab().toImage(), QStringLiteral("%1/analysis-window-%2.png").arg(out, edition));
    return ok ? 0 : 1;
}
