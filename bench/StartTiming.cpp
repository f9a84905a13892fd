// Start-up timing harness. Spawns, in turn over many rounds, a minimal Qt window and the program
// (both editions with fresh settings and no logger; the English one with a 100-record and with a
// 10,000,000 x 8 record file on its command line), each under ZORVA_REPORT_STARTUP=exit, and reads
// the lines they write when their window is first exposed and when the start has settled. Times are
// taken by this harness, from just before the fork to the line, so that the program and the minimal
// window are measured alike (library loading included). Prints every round, then the medians:
//   cold start (first expose) against the minimal window's, target ratio <= 1.3;
//   settle with 10M records minus settle with 100, against streaming the file from the page cache
//     (read() into one reused 1 MB buffer), target ratio <= 2;
//   resident size at settling with 10M minus with 100, over the data (values and time stamps, 8 bytes
//     each), target ratio <= 1.05.
// Then one TAB-separated line per target for the report script: "target", what over what, the ratio
// and its limit.
// Runs under the offscreen platform, or under X when DISPLAY is set. Every child has a time limit.
// Usage: StartTiming [rounds (default 7)] [records of the big file (default 10000000)]
// START_TIMING_ZH and START_TIMING_EN name other builds of the two programs (to compare builds).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Timing.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"

namespace {

constexpr int kChannels = 8;
constexpr int kSmallRecords = 100;

struct Start {
    bool ok = false;
    double exposeMs = 0;  // harness clock, fork to the line
    double settleMs = 0;
    double rssBytes = 0;  // from the settled line
};

std::string Program(const char* variable, const char* built) {
    const char* other = std::getenv(variable);
    return other && *other ? other : built;
}

std::string Platform() {
    const char* display = std::getenv("DISPLAY");
    return display && *display ? "xcb" : "offscreen";
}

// A private folder for one start: home, settings, data and runtime folders nobody used before.
std::string FreshHome(int serial) {
    const std::string home = bench::PrivateDir() + "/home-" + std::to_string(serial);
    for (const char* sub : {"", "/.config", "/.local", "/.local/share", "/.cache", "/run"})
        ::mkdir((home + sub).c_str(), 0700);
    return home;
}

bool StartsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// Runs the program until it exits after its settled line, or kills it at the time limit.
Start Spawn(const std::string& program, const std::string& file, double limitSeconds) {
    static int serial = 0;
    const std::string home = FreshHome(++serial);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    const auto t0 = bench::Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", Platform().c_str(), 1);
        ::setenv("ZORVA_REPORT_STARTUP", "exit", 1);
        if (file.empty())
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(program.c_str(), program.c_str(), file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    Start start;
    bool exposed = false;
    std::string pending;
    const auto deadline =
        t0 + std::chrono::duration_cast<bench::Clock::duration>(std::chrono::duration<double>(limitSeconds));
    for (;;) {
        const double left = bench::Ms(deadline - bench::Clock::now());
        if (left <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left) + 1) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0) break;  // the child closed its stderr: it ended
        const double at = bench::Ms(bench::Clock::now() - t0);
        pending.append(chunk, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            if (StartsWith(line.c_str(), "zorva-startup exposed")) {
                start.exposeMs = at;
                exposed = true;
            } else if (StartsWith(line.c_str(), "zorva-startup settled")) {
                long kb = 0;
                const char* rss = std::strstr(line.c_str(), " rss ");
                if (rss) kb = std::strtol(rss + 5, nullptr, 10);
                start.settleMs = at;
                start.rssBytes = static_cast<double>(kb) * 1024;
                start.ok = exposed && kb > 0;
            }
        }
        if (start.ok) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (!start.ok) ::kill(pid, SIGKILL);
    // The program ends at once after its line; a child that does not is not waited for long.
    for (int i = 0; i < 500 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
    if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        start.ok = false;
    }
    if (start.ok && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) start.ok = false;
    if (!start.ok)
        std::fprintf(stderr, "%s %s: no settled start within %.0f s\n", program.c_str(), file.c_str(),
                     limitSeconds);
    return start;
}

// The program's record file of `records` x 8 channels of realistic data, written by its own writer.
std::string WriteRecordFile(int records) {
    DeviceParameters block;
    block.SetByte(DeviceParameters::kChannelMask, 0xFF);
    block.SetBigEndian32(DeviceParameters::kRecordInterval, bench::kInterval);
    for (int k = 0; k < kChannels; ++k) block.SetChannel(k, {1, 1, 1, 350, -100, 800, -400});
    block.RebuildEnabledChannels();
    HistoryDataSet set;
    set.LoadChannels(block);
    bench::FillData(set, bench::kRealistic, records);
    set.SetRangeAll();
    set.RecomputeRangeStatistics();
    const std::string path = bench::PrivateDir() + "/records-" + std::to_string(records) + ".jc";
    if (RecordFile::Save(path, set, block, nullptr) != RecordFileStatus::Ok) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// Streaming the file from the page cache: read() into one reused 1 MB buffer.
double StreamMs(const std::string& path) {
    static std::vector<char> buffer(1 << 20);
    return bench::Time([&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
        ::close(fd);
    });
}

void PrintRatio(const char* what, double measured, double limit, double target) {
    std::printf("%-56s %10.1f %10.1f %7.2f x  (target <= %.2f)\n", what, measured, limit, measured / limit,
                target);
}

// A line the report script reads: target, what is measured over what, the ratio, its limit.
void PrintTarget(const char* what, double ratio, double target) {
    std::printf("target\t%s\t%.3f\t%g\n", what, ratio, target);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const int bigRecords = argc > 2 ? std::max(kSmallRecords, std::atoi(argv[2])) : 10000000;
    ::signal(SIGPIPE, SIG_IGN);
    // The files are opened by the English edition, which refuses the other edition's files.
    SetEdition(Edition::English);

    const std::string small = WriteRecordFile(kSmallRecords);
    const std::string big = WriteRecordFile(bigRecords);
    StreamMs(big);  // into the page cache
    const double dataBytes = static_cast<double>(bigRecords - kSmallRecords) * (kChannels + 1) * 8;

    std::printf("platform %s, %d rounds, files of %d and %d records x %d channels\n", Platform().c_str(),
                rounds, kSmallRecords, bigRecords, kChannels);
    std::fflush(stdout);
    std::printf("%5s %9s %9s %9s %11s %11s %10s %11s\n", "round", "minimal", "cold zh", "cold en",
                "settle 100", "settle big", "stream", "rss delta");
    const std::string zhProgram = Program("START_TIMING_ZH", ZORVA_PROGRAM_ZH);
    const std::string enProgram = Program("START_TIMING_EN", ZORVA_PROGRAM_EN);
    std::vector<double> minimal, coldZh, coldEn, settleDelta, stream, rssDelta;
    for (int round = 1; round <= rounds; ++round) {
        // The three cold starts take turns at each place in the round: a start right after another
        // program's measures slower than the next one, whichever programs they are.
        const std::string coldPrograms[3] = {ZORVA_MINIMAL_WINDOW, zhProgram, enProgram};
        Start cold[3];
        for (int i = 0; i < 3; ++i) {
            const int which = (i + round) % 3;
            cold[which] = Spawn(coldPrograms[which], "", 30);
        }
        const Start& a = cold[0];
        const Start& zh = cold[1];
        const Start& en = cold[2];
        const Start s = Spawn(enProgram, small, 30);
        if (!a.ok || !zh.ok || !en.ok || !s.ok) return 1;
        const Start b = Spawn(enProgram, big, 300);
        const double read = StreamMs(big);
        if (!a.ok || !zh.ok || !en.ok || !s.ok || !b.ok) return 1;
        minimal.push_back(a.exposeMs);
        coldZh.push_back(zh.exposeMs);
        coldEn.push_back(en.exposeMs);
        settleDelta.push_back(b.settleMs - s.settleMs);
        stream.push_back(read);
        rssDelta.push_back(b.rssBytes - s.rssBytes);
        std::printf("%5d %9.1f %9.1f %9.1f %11.1f %11.1f %10.1f %9.1f MB\n", round, a.exposeMs, zh.exposeMs,
                    en.exposeMs, s.settleMs, b.settleMs, read, rssDelta.back() / 1e6);
        std::fflush(stdout);
    }

    std::printf("\nmedians over %d rounds\n%-56s %10s %10s %9s\n", rounds, "", "measured", "limit", "ratio");
    PrintRatio("cold start to first expose, zh (ms) / minimal window", bench::Median(coldZh),
               bench::Median(minimal), 1.3);
    PrintRatio("cold start to first expose, en (ms) / minimal window", bench::Median(coldEn),
               bench::Median(minimal), 1.3);
    PrintRatio("settle big file - settle 100 records (ms) / stream file", bench::Median(settleDelta),
               bench::Median(stream), 2.0);
    PrintRatio("resident big - resident 100 records (MB) / data", bench::Median(rssDelta) / 1e6,
               dataBytes / 1e6, 1.05);

    // For the report script: one TAB-separated line per target; the cold start is the slower edition.
    const double cold = std::max(bench::Median(coldZh), bench::Median(coldEn)) / bench::Median(minimal);
    std::printf("\n");
    PrintTarget("cold start / minimal Qt window", cold, 1.3);
    if (bigRecords == 10000000) {  // the targets name that file's size
        PrintTarget("open 10^7 x 8 to settled / streaming its bytes",
                    bench::Median(settleDelta) / bench::Median(stream), 2);
        PrintTarget("memory held with 10^7 x 8 / data", bench::Median(rssDelta) / dataBytes, 1.05);
    }
    return 0;
}
