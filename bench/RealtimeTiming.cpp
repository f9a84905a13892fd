// Real-time timing harness: the real-time window (off-screen, English edition, eight channels) polling
// the bundled emulator on a 115200-baud wire every second. Measures
//  - the latency from the moment the emulator wrote a reply's last byte to the end of the chart's
//    first repaint that draws the sample, against one frame of a 60 Hz screen (16.7 ms), and
//  - the CPU time of this whole process (all threads) at rest with a full ring, as % of one core,
//    against 1 %.
// Usage: RealtimeTiming [latency polls] [rest seconds]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Timing.h"
#include "TracingPort.h"
#include "core/device/SerialPort.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/SampleValue.h"
#include "core/realtime/RealtimePoll.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "ui/realtime/CRealdataDlg.h"
#include "ui/realtime/CRealtimeChartArea.h"

namespace {

constexpr int kPort = 7;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kCpuLimitPercent = 1.0;

int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Marks the end of every repaint of the chart area and tells whether it drew the sample awaited.
class PaintHook : public QObject {
public:
    qint64 awaitedImage = 0;  // cache key of the image that holds the awaited sample; 0: none
    std::vector<int64_t> paintedUs;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // Paint now, so the time taken is that of the repaint done.
        watched->event(event);
        ++paints;
        auto* chart = static_cast<CRealtimeChartArea*>(watched);
        if (awaitedImage != 0 && chart->Image().cacheKey() == awaitedImage) {
            paintedUs.push_back(NowUs());
            awaitedImage = 0;
        }
        return true;
    }
};

void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const int polls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int restSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetEdition(Edition::English);
    QApplication app(argc, argv);
    char folder[] = "/tmp/zorva-realtime-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string replyTimes = std::string(folder) + "/reply-times";
    EmulatorProcess emulator(ZORVA_LOGGER_SIM);
    if (!emulator.start({"--wire-baud", "115200", "--mask", "FF", "--reply-times", replyTimes})) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    LoggerSession session;
    emulator.attachToContext(session.Context(), kPort);
    session.LinkSettingsChanged();
    // A port of its own, so the moment the client read each reply's last byte can be read back.
    CSerialPort port;
    port.SetComDevices(session.Context().comDevices);
    session.SetTransport(&port);
    if (!session.ReadLoggerState()) {
        std::fprintf(stderr, "connect failed\n");
        return 1;
    }
    session.Context().deviceParameters.RebuildEnabledChannels();
    session.Context().onlineInterval = 1;

    CRealdataDlg dlg(session);
    dlg.resize(1002, 564);
    dlg.show();
    PaintHook hook;
    dlg.Chart()->installEventFilter(&hook);
    dlg.StartRealtime();
    if (dlg.Data().ChannelCount() != 8) {
        std::fprintf(stderr, "expected 8 channels, got %d\n", dlg.Data().ChannelCount());
        return 1;
    }
    while (dlg.PollInFlight()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A full ring through the window's own path, as after 500 polls.
    for (int k = 0; k < 500; ++k) {
        RealtimeReading reading;
        reading.ok = true;
        reading.pollTime = static_cast<int64_t>(std::time(nullptr)) - 500 + k;
        for (int c = 0; c < 8; ++c) reading.values.push_back(20.0 + 5.0 * ((k + 7 * c) % 40) / 40.0);
        emit session.realtimePolled(reading);
    }
    QApplication::processEvents();

    // Latency: the polls the window's timer starts.
    const size_t base = bench::ReadReplyTimes(replyTimes).size();
    std::vector<int64_t> clientReadUs, handedUs;
    QObject::connect(&session, &LoggerSession::realtimePolled, &hook, [&](const RealtimeReading& reading) {
        // Connected after the window's own slot: the chart's new image is set already.
        if (!reading.ok) return;
        handedUs.push_back(NowUs());
        clientReadUs.push_back(port.lastReceiveMicroseconds);
        hook.awaitedImage = dlg.Chart()->Image().cacheKey();
    });
    while (hook.paintedUs.size() < static_cast<size_t>(polls) && dlg.Polling())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // At rest: polling every second with the ring full.
    const int paintsBefore = hook.paints;
    const size_t pollsBefore = handedUs.size();
    const double cpu0 = CpuSeconds();
    const auto wall0 = bench::Clock::now();
    RunFor(restSeconds * 1000);
    const double cpu = CpuSeconds() - cpu0;
    const double wall = bench::Ms(bench::Clock::now() - wall0) / 1000.0;
    const size_t restPolls = handedUs.size() - pollsBefore;
    const int restPaints = hook.paints - paintsBefore;

    bool idle = false;
    dlg.StopRealtime([&] { idle = true; });
    while (!idle) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RunFor(100);
    const std::vector<bench::ReplyStamp> replies = bench::ReadReplyTimes(replyTimes);
    std::vector<double> total, wireToRead, readToHanded, handedToPainted;
    for (size_t i = 0; i < static_cast<size_t>(polls) && i < hook.paintedUs.size(); ++i) {
        if (base + i >= replies.size()) break;
        const auto written = static_cast<int64_t>(replies[base + i].lastWritten * 1000.0);
        total.push_back((hook.paintedUs[i] - written) / 1000.0);
        wireToRead.push_back((clientReadUs[i] - written) / 1000.0);
        readToHanded.push_back((handedUs[i] - clientReadUs[i]) / 1000.0);
        handedToPainted.push_back((hook.paintedUs[i] - handedUs[i]) / 1000.0);
    }
    if (total.empty()) {
        std::fprintf(stderr, "no poll was timed\n");
        return 1;
    }
    std::sort(total.begin(), total.end());
    const double median = bench::Median(total);
    std::printf("real-time window, 8 channels, full ring of 500, polling every second at 115200 baud\n");
    std::printf("latency, reply's last byte written -> chart repainted with the sample (%zu polls)\n",
                total.size());
    std::printf("  median %7.3f ms, worst %7.3f ms, limit %6.2f ms: %5.2f x of the limit (worst %5.2f x)\n",
                median, total.back(), kFrameMs, median / kFrameMs, total.back() / kFrameMs);
    std::printf(
        "  of it (medians): emulator write -> client read %6.3f ms, read -> window slot %6.3f ms, "
        "slot -> repainted %6.3f ms\n",
        bench::Median(wireToRead), bench::Median(readToHanded), bench::Median(handedToPainted));
    const double percent = 100.0 * cpu / wall;
    std::printf(
        "at rest: %.1f s, %zu polls, %d chart repaints, CPU %.3f s = %.3f %% of one core, limit %.1f %%: "
        "%5.2f x of the limit\n",
        wall, restPolls, restPaints, cpu, percent, kCpuLimitPercent, percent / kCpuLimitPercent);
    session.SetTransport(nullptr);
    emulator.stop();
    std::remove(replyTimes.c_str());
    ::rmdir(folder);
    return 0;
}
