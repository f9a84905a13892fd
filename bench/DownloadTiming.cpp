// Download timing harness: the default history of the bundled emulator, made to send no faster than
// a 115200-baud wire, fetched with the program's own download code and with zorva-cli. Prints the
// measured time, the wire time (bytes both ways x 10 bits / 115200) and their ratio for each pacing.
// Usage: DownloadTiming [--skip-fixed]
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/device/Commands.h"
#include "core/device/LinkSettings.h"
#include "core/device/LoggerLink.h"
#include "core/device/SerialPort.h"
#include "core/device/Transaction.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/model/DeviceContext.h"
#include "core/model/Settings.h"
#include "support/CountingPort.h"
#include "support/EmulatorProcess.h"

namespace {

constexpr int kPort = 7;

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
// runs it, with the program's default download wait.
ProgramFigures RunProgramSide(DeviceContext& context, int pacing, const char* label) {
    context.linkPacing = pacing;
    context.downloadWait = kDefaultDownloadWait;
    CountingPort port;
    port.real.SetComDevices(context.comDevices);
    const LoggerLink link(port, LinkSettingsOf(context));
    ProgramFigures figures;
    if (!ReadDeviceState(link, context.deviceParameters)) {
        std::fprintf(stderr, "connect failed\n");
        std::exit(1);
    }
    figures.connectWire = port.WireSeconds();
    figures.connectBytes = port.Bytes();
    port.ResetCount();
    context.deviceParameters.RebuildEnabledChannels();
    context.historyParameters = context.deviceParameters;
    HistoryDataSet set;
    set.ClearData();
    set.LoadChannels(context.historyParameters);
    std::atomic<int> running{1};
    const auto start = std::chrono::steady_clock::now();
    const DownloadOutcome outcome = HistoryDownload::Run(
        set, context.historyParameters, link, context.downloadWait, running, HistoryDownload::Callbacks{});
    const double measured = Seconds(std::chrono::steady_clock::now() - start);
    if (outcome != DownloadOutcome::Complete) {
        std::fprintf(stderr, "download failed\n");
        std::exit(1);
    }
    const std::string row =
        std::string("program, ") + label + " (" + std::to_string(set.recordCount) + " records)";
    figures.downloadWire = port.WireSeconds();
    figures.downloadBytes = port.Bytes();
    PrintRow(row.c_str(), measured, figures.downloadWire, figures.downloadBytes);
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

int main(int argc, char** argv) {
    const bool skipFixed = argc > 1 && std::strcmp(argv[1], "--skip-fixed") == 0;
    EmulatorProcess emulator(ZORVA_LOGGER_SIM);
    if (!emulator.start({"--wire-baud", "115200"})) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    DeviceContext context;
    emulator.attachToContext(context, kPort);
    char folder[] = "/tmp/zorva-download-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;

    std::printf("%-44s %11s %11s %9s %14s\n", "path", "measured", "wire", "ratio", "wire bytes");
    const ProgramFigures figures = RunProgramSide(context, kPacingEventDriven, "event-driven");
    if (!skipFixed) RunProgramSide(context, kPacingFixed, "fixed sleeps");
    RunCli(emulator.linkPath(), folder, figures.connectWire + figures.downloadWire,
           figures.connectBytes + figures.downloadBytes);
    std::printf("(the connect sequence's share of the CLI's wire: %ld bytes, %.3f s)\n", figures.connectBytes,
                figures.connectWire);

    ::rmdir(folder);
    emulator.stop();
    return 0;
}
