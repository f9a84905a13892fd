// Connect timing harness: the connect exchange (parameters, each enabled channel, device information)
// against the bundled emulator sending no faster than a 115200-baud wire. Interleaved over many runs
// it times the session's connect in this process (until the parameters are read) and the whole
// `zorva-cli info` process, and sets each against the wire time of the exchange's bytes. The
// in-process runs are traced, so the table ends with where the time between the bytes goes.
// Usage: ConnectTiming [runs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Timing.h"
#include "TracingPort.h"
#include "core/model/DeviceContext.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"

extern char** environ;

namespace {

constexpr int kPort = 7;
constexpr double kWireBaud = 115200.0;
// The quiet line the link keeps between a reply and the next request (for half-duplex adapters).
constexpr double kTurnaroundMs = 2.0;

// zorva-cli info on the emulator, from spawn to exit; -1 when it failed.
double TimeCliInfo(const std::string& link) {
    const std::string cli = ZORVA_CLI;
    std::vector<std::string> args = {cli, "info", "--device", link};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = bench::Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = bench::Ms(bench::Clock::now() - t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

void Row(const char* what, const std::vector<double>& ms, double wire, double floor) {
    const double median = bench::Median(ms);
    std::printf("%-40s %8.2f ms %8.2f ms %6.2f x %8.2f ms %6.2f x\n", what, median, wire, median / wire,
                floor, median / floor);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QCoreApplication app(argc, argv);
    char folder[] = "/tmp/zorva-connect-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return 1;
    const std::string replyTimes = std::string(folder) + "/reply-times";
    EmulatorProcess emulator(ZORVA_LOGGER_SIM);
    if (!emulator.start({"--wire-baud", "115200", "--reply-times", replyTimes})) {
        std::fprintf(stderr, "the emulator did not start\n");
        return 1;
    }
    LoggerSession session;
    emulator.attachToContext(session.Context(), kPort);
    session.LinkSettingsChanged();
    bench::TracingPort port;
    port.real.SetComDevices(session.Context().comDevices);
    session.SetTransport(&port);

    std::vector<double> inProcess, cli;
    // Per run, the time beyond the wire split by where it is spent.
    std::vector<double> head, gaps, toEmulator, emulatorLate, hop, tail;
    long bytes = 0;
    size_t transactions = 0;
    for (int run = 0; run < runs; ++run) {
        port.Reset();
        usleep(20000);  // the previous run's last stamp is in
        const size_t repliesBefore = bench::ReadReplyTimes(replyTimes).size();
        const double t0 = bench::TracingPort::Now();
        if (!session.ReadLoggerState()) {
            std::fprintf(stderr, "connect failed\n");
            return 1;
        }
        const double t1 = bench::TracingPort::Now();
        inProcess.push_back(t1 - t0);
        bytes = port.Bytes();
        transactions = port.steps.size();
        // The emulator stamps after its last write: give it a moment before reading its stamps.
        usleep(20000);
        const std::vector<bench::ReplyStamp> replies = bench::ReadReplyTimes(replyTimes);
        if (replies.size() != repliesBefore + port.steps.size()) {
            std::fprintf(stderr, "reply stamps do not match the transactions\n");
            return 1;
        }
        const bench::LinkBreakdown b = bench::BreakDown(
            port.steps,
            std::vector<bench::ReplyStamp>(replies.begin() + static_cast<long>(repliesBefore), replies.end()),
            t0, t1, kTurnaroundMs);
        head.push_back(b.head);
        gaps.push_back(bench::Sum(b.gaps));
        toEmulator.push_back(bench::Sum(b.toEmulator));
        emulatorLate.push_back(bench::Sum(b.emulatorLate));
        hop.push_back(bench::Sum(b.hop));
        tail.push_back(b.tail);
        const double ms = TimeCliInfo(emulator.linkPath());
        if (ms < 0) {
            std::fprintf(stderr, "zorva-cli info failed\n");
            return 1;
        }
        cli.push_back(ms);
    }
    const double wire = bench::WireMs(bytes, kWireBaud);
    // The wire's bytes and the quiet turnaround before every request but the first.
    const double floor = wire + kTurnaroundMs * static_cast<double>(transactions - 1);
    std::printf(
        "%d runs, %ld bytes in %zu transactions, wire %.2f ms at 115200 baud, plus %.0f ms turnaround\n",
        runs, bytes, transactions, wire, kTurnaroundMs * static_cast<double>(transactions - 1));
    std::printf("%-40s %11s %11s %8s %11s %8s\n", "path (median)", "measured", "wire", "ratio", "wire+turn",
                "ratio");
    Row("session connect, in process", inProcess, wire, floor);
    Row("zorva-cli info, whole process", cli, wire, floor);
    std::printf("the in-process time beyond wire and turnarounds (medians of per-run sums):\n");
    std::printf("  connect call until the first request is written       %7.3f ms\n", bench::Median(head));
    std::printf("  reply's last byte until the next request, beyond 2 ms %7.3f ms\n", bench::Median(gaps));
    std::printf("  request written until the emulator read it            %7.3f ms\n",
                bench::Median(toEmulator));
    std::printf("  emulator writing each reply's last byte late          %7.3f ms\n",
                bench::Median(emulatorLate));
    std::printf("  emulator's last write until the program read it       %7.3f ms\n", bench::Median(hop));
    std::printf("  last byte read until the connect call returned        %7.3f ms\n", bench::Median(tail));
    session.SetTransport(nullptr);
    emulator.stop();
    std::remove(replyTimes.c_str());
    ::rmdir(folder);
    return 0;
}
