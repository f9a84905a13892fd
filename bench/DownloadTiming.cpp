// Download timing harness: histories of the bundled emulator, made to send no faster than a
// 115200-baud wire, fetched with the program's own download code and with zorva-cli. Prints the
// measured time, the wire time (bytes both ways x 10 bits / 115200) and their ratio for each pacing,
// then where the event-driven download's time beyond the wire went: the turnarounds the line needs
// between a reply and the next request, the program's own gap beyond them, the emulator's lateness.
// Usage: DownloadTiming [--skip-fixed] [--records N]...  (the default history when no size is given)
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TracingPort.h"
#include "core/device/Commands.h"
#include "core/device/LinkSettings.h"
#include "core/device/LoggerLink.h"
#include "core/device/SerialPort.h"
#include "core/device/Transaction.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/model/DeviceContext.h"
#include "core/model/Settings.h"
#include "support/EmulatorProcess.h"

namespace {

constexpr int kPort = 7;
constexpr double kTurnaroundMs = 2.0;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void PrintRow(const char* what, double measured, double wire, long bytes) {
    std::printf("%-44s %9.3f s %9.3f s %7.2f x %8ld bytes\n", what, measured, wire, measured / wire, bytes);
}

struct ProgramFigures {
    double connectWire = 0;
    long connectBytes = 0;
    double downloadWire = 0;
    long downloadBytes = 0;
};

// The program-side path: connect sequence, then HistoryDownload::Run as the history window's worker
// runs it, with the program's default download wait. With reply stamps of the emulator, the
// download's time beyond the wire is broken down.
ProgramFigures RunProgramSide(DeviceContext& context, int pacing, const char* label,
                              const std::string& replyTimes = "") {
    context.linkPacing = pacing;
    context.downloadWait = kDefaultDownloadWait;
    bench::TracingPort port;
    port.real.SetComDevices(context.comDevices);
    const LoggerLink link(port, LinkSettingsOf(context));
    ProgramFigures figures;
    if (!ReadDeviceState(link, context.deviceParameters)) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    figures.connectWire = bench::WireMs(port.Bytes()) / 1000.0;
    figures.connectBytes = port.Bytes();
    port.Reset();
    ::usleep(20000);  // the connect's last reply stamp is in
    const size_t stampsBefore = replyTimes.empty() ? 0 : bench::ReadReplyTimes(replyTimes).size();
    context.deviceParameters.RebuildEnabledChannels();
    context.historyParameters = context.deviceParameters;
    HistoryDataSet set;
    set.ClearData();
    set.LoadChannels(context.historyParameters);
    std::atomic<int> running{1};
    const double t0 = bench::TracingPort::Now();
    const DownloadOutcome outcome = HistoryDownload::Run(
        set, context.historyParameters, link, context.downloadWait, running, HistoryDownload::Callbacks{});
    const double t1 = bench::TracingPort::Now();
    const double measured = (t1 - t0) / 1000.0;
    if (outcome != DownloadOutcome::Complete) {
        std::fprintf(stderr, "download failed\n");
        std::exit(1);
    }
    const std::string row =
        std::string("program, ") + label + " (" + std::to_string(set.recordCount) + " records)";
    figures.downloadWire = bench::WireMs(port.Bytes()) / 1000.0;
    figures.downloadBytes = port.Bytes();
    PrintRow(row.c_str(), measured, figures.downloadWire, figures.downloadBytes);
    if (!replyTimes.empty()) {
        ::usleep(20000);
        const std::vector<bench::ReplyStamp> stamps = bench::ReadReplyTimes(replyTimes);
        if (stamps.size() == stampsBefore + port.steps.size()) {
            const size_t n = port.steps.size();
            const bench::LinkBreakdown b =
                bench::BreakDown(port.steps,
                                 std::vector<bench::ReplyStamp>(
                                     stamps.begin() + static_cast<long>(stampsBefore), stamps.end()),
                                 t0, t1, kTurnaroundMs);
            const double turns = kTurnaroundMs * static_cast<double>(n - 1);
            std::printf("  %zu transactions; wire + the line's turnarounds %.3f s = %.3f x the wire\n", n,
                        figures.downloadWire + turns / 1000.0,
                        (figures.downloadWire + turns / 1000.0) / figures.downloadWire);
            auto part = [](const char* what, const std::vector<double>& v) {
                std::printf("    %-52s median %6.3f ms, mean %6.3f ms, sum %7.3f ms\n", what,
                            bench::Median(v), v.empty() ? 0.0 : bench::Sum(v) / static_cast<double>(v.size()),
                            bench::Sum(v));
            };
            part("reply's last byte to the next request, beyond 2 ms", b.gaps);
            part("request written until the emulator read it", b.toEmulator);
            part("emulator's last byte later than the wire allows", b.emulatorLate);
            part("emulator's last write until the program read it", b.hop);
            std::printf("    %-52s %6.3f ms, end %6.3f ms\n", "start", b.head, b.tail);
        }
    }
    return figures;
}

// zorva-cli download end to end (process start, connect, pages, record file); its bytes are those
// of the connect sequence and the download measured on the program side.
void RunCli(const std::string& link, const std::string& folder, double wire, long bytes) {
    const std::string out = folder + "/history.jc";
    const std::string command =
        std::string(ZORVA_CLI) + " download --device " + link + " --out " + out + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double measured = Seconds(std::chrono::steady_clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "zorva-cli download failed\n");
        std::exit(1);
    }
    PrintRow("zorva-cli download (connect + pages + file)", measured, wire, bytes);
    std::remove(out.c_str());
}

}  // namespace

// One history size: the emulator with `records` records (0: its default history), both paths.
bool RunSize(long records, bool skipFixed, const std::string& folder) {
    const std::string replyTimes = folder + "/reply-times";
    std::remove(replyTimes.c_str());
    std::vector<std::string> args = {"--wire-baud", "115200", "--reply-times", replyTimes};
    if (records > 0) args.insert(args.end(), {"--records", std::to_string(records)});
    EmulatorProcess emulator(ZORVA_LOGGER_SIM);
    if (!emulator.start(args)) {
        std::fprintf(stderr, "the emulator did not start\n");
        return false;
    }
    DeviceContext context;
    emulator.attachToContext(context, kPort);
    const ProgramFigures figures = RunProgramSide(context, kPacingEventDriven, "event-driven", replyTimes);
    if (!skipFixed) RunProgramSide(context, kPacingFixed, "fixed sleeps");
    RunCli(emulator.linkPath(), folder, figures.connectWire + figures.downloadWire,
           figures.connectBytes + figures.downloadBytes);
    std::printf("  (the connect sequence's share of the CLI's wire: %ld bytes, %.3f s)\n",
                figures.connectBytes, figures.connectWire);
    emulator.stop();
    std::remove(replyTimes.c_str());
    return true;
}

int main(int argc, char** argv) {
    bool skipFixed = false;
    std::vector<long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-fixed") == 0) skipFixed = true;
        if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) sizes.push_back(std::atol(argv[++i]));
    }
    if (sizes.empty()) sizes.push_back(0);
    char folder[] = "/tmp/zorva-download-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    std::printf("%-44s %11s %11s %9s %14s\n", "path", "measured", "wire", "ratio", "wire bytes");
    bool ok = true;
    for (long records : sizes) ok = ok && RunSize(records, skipFixed, folder);
    ::rmdir(folder);
    return ok ? 0 : 1;
}
