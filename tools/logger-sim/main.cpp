// zorva-logger-sim: answers the logger's command set on a pseudo-terminal (see --help).

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "CommandLine.h"
#include "FaultInjector.h"
#include "LoggerDevice.h"
#include "PtyPort.h"
#include "RequestParser.h"
#include "SimText.h"

namespace {
std::atomic<bool> g_stop{false};

void OnSignal(int) {
    g_stop.store(true);
}

int64_t MonotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t MonotonicUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void PauseMs(unsigned ms) {
    const int64_t until = MonotonicMs() + ms;
    while (!g_stop.load() && MonotonicMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Writes bytes no faster than a wire of baud carries them: byte i leaves once its ten bits could
// have crossed, so the client sees them trickle in as from a real line. Bytes leave in batches of
// about a millisecond (never early), which spares both sides a wake-up per byte.
bool WriteAtWireSpeed(PtyPort& port, const uint8_t* bytes, size_t count, unsigned baud) {
    if (baud == 0) return port.Write(bytes, count);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double bytesPerSecond = baud / 10.0;
    const size_t batch = std::max<size_t>(1, static_cast<size_t>(bytesPerSecond / 1000.0));
    auto dueTime = [&](size_t bytesSent) {
        return start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(bytesSent / bytesPerSecond));
    };
    size_t sent = 0;
    while (sent < count && !g_stop.load()) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t due = std::min(count, static_cast<size_t>(elapsed * bytesPerSecond));
        if (due > sent) {
            if (!port.Write(bytes + sent, due - sent)) return false;
            sent = due;
            continue;
        }
        std::this_thread::sleep_until(dueTime(std::min(count, sent + batch)));
    }
    return true;
}

void SendReply(PtyPort& port, const FaultSetup& faults, size_t requestBytes,
               const std::vector<uint8_t>& reply) {
    // On a wire the request is only whole once its last byte crossed it.
    if (faults.wireBaud)
        std::this_thread::sleep_for(std::chrono::microseconds(requestBytes * 10 * 1000000 / faults.wireBaud));
    if (faults.delayMs) PauseMs(faults.delayMs);
    const size_t piece = faults.fragmentSize ? faults.fragmentSize : reply.size();
    for (size_t done = 0; done < reply.size() && !g_stop.load(); done += piece) {
        if (done > 0 && faults.fragmentPauseMs) PauseMs(faults.fragmentPauseMs);
        const size_t n = std::min(piece, reply.size() - done);
        if (!WriteAtWireSpeed(port, reply.data() + done, n, faults.wireBaud)) {
            std::fprintf(stderr, "logger-sim: reply not taken by the client, %zu bytes dropped\n",
                         reply.size() - done);
            return;
        }
    }
}
// Opened for each line, so a test may remove the file between its phases. Written before the
// reply: a client that has its answer finds its request logged.
void LogRequest(const std::string& path, const std::vector<uint8_t>& request) {
    if (FILE* log = std::fopen(path.c_str(), "a")) {
        std::fprintf(log, "%s\n", HexDump(request.data(), request.size(), request.size()).c_str());
        std::fclose(log);
    }
}

// After the reply's last byte left, so the time stamps cost the client nothing.
void LogReplyTime(const std::string& path, int64_t requestUs, int64_t replyEndUs) {
    if (FILE* log = std::fopen(path.c_str(), "a")) {
        std::fprintf(log, "%lld %lld\n", static_cast<long long>(requestUs),
                     static_cast<long long>(replyEndUs));
        std::fclose(log);
    }
}
}  // namespace

int main(int argc, char** argv) {
    SimConfig config = DefaultSimConfig();
    std::string error;
    switch (CommandLine::Parse(argc, argv, config, &error)) {
        case CommandLine::Outcome::Help:
            std::fputs(CommandLine::HelpText(), stdout);
            return 0;
        case CommandLine::Outcome::Error:
            std::fprintf(stderr, "zorva-logger-sim: %s\n", error.c_str());
            return 2;
        case CommandLine::Outcome::Run:
            break;
    }
    if (config.dieWithParent) {
        // Compare with the parent seen before the request: the parent may itself be process 1 in a container.
        const pid_t parent = getppid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) return 0;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: poll returns at once and the loop ends
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);

    PtyPort port;
    if (!port.Open(config.link, &error)) {
        std::fprintf(stderr, "zorva-logger-sim: %s\n", error.c_str());
        return 1;
    }
    LoggerDevice device(config, static_cast<int64_t>(std::time(nullptr)));
    FaultInjector faults(config.faults);
    RequestParser parser;
    if (config.verbose)
        std::fprintf(stderr, "logger-sim: %zu records, %zu per page, %zu pages\n", device.StoredRecords(),
                     device.RecordsPerPage(), device.PageCount());
    std::printf("ready %s %s\n", config.link.c_str(), port.TerminalPath().c_str());
    std::fflush(stdout);

    size_t rejectedSeen = 0;
    const int64_t turnaroundUs = int64_t{config.faults.turnaroundMs} * 1000;
    int64_t replyEndUs = INT64_MIN / 2;
    int64_t inputUs = 0;  // when the latest request bytes were read
    while (!g_stop.load()) {
        const std::vector<uint8_t> input = port.Read(10);
        const int64_t nowMs = MonotonicMs();
        if (!input.empty()) inputUs = MonotonicUs();
        if (!input.empty() && MonotonicUs() - replyEndUs < turnaroundUs) {
            // The line had not turned around yet: these bytes collided with the reply's end.
            if (config.verbose)
                std::fprintf(stderr, "logger-sim: %zu bytes lost in the turnaround after a reply\n",
                             input.size());
        } else if (!input.empty()) {
            parser.Feed(input.data(), input.size(), nowMs);
        } else {
            parser.Expire(nowMs);
        }
        while (auto request = parser.Next()) {
            const uint8_t command = (*request)[2];
            if (!config.requestLog.empty()) LogRequest(config.requestLog, *request);
            if (!faults.ShouldAnswer(command)) {
                if (config.verbose)
                    std::fprintf(stderr, "logger-sim: %s [%s] ignored\n",
                                 LoggerDevice::CommandName(command).c_str(),
                                 HexDump(request->data(), request->size()).c_str());
                continue;
            }
            std::vector<uint8_t> reply = device.Answer(*request);
            const char* spoilt = faults.Spoil(command, reply);
            if (config.verbose)
                std::fprintf(stderr, "logger-sim: %s [%s] -> %zu bytes [%s]%s%s\n",
                             LoggerDevice::CommandName(command).c_str(),
                             HexDump(request->data(), request->size()).c_str(), reply.size(),
                             HexDump(reply.data(), reply.size(), 16).c_str(), *spoilt ? " spoilt: " : "",
                             spoilt);
            SendReply(port, faults.Setup(), request->size(), reply);
            replyEndUs = MonotonicUs();
            if (!config.replyTimes.empty()) LogReplyTime(config.replyTimes, inputUs, replyEndUs);
        }
        if (config.verbose && parser.Rejected() != rejectedSeen)
            std::fprintf(stderr, "logger-sim: %zu malformed request frame(s) ignored\n",
                         parser.Rejected() - rejectedSeen);
        rejectedSeen = parser.Rejected();
        device.Tick();
    }
    port.Close();
    return 0;
}
