#include "RealtimeCommands.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "CliOptions.h"
#include "DeviceCommands.h"
#include "core/device/Commands.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/LoggerChannels.h"
#include "core/model/ProfileFile.h"
#include "core/model/Settings.h"
#include "core/model/Texts.h"
#include "core/realtime/RealtimeData.h"
#include "core/realtime/RealtimePoll.h"

namespace {

const char kRealtimeHelp[] =
    "usage: zorva-cli realtime (--port N | --device PATH) [--count K] [--interval S] [--edition zh|en]\n"
    "\n"
    "Polls the logger's live values as the real-time window does and prints one line per poll at once\n"
    "(UTF-8): the PC time of the poll, then for each enabled channel a tab and the value (or ERR / ERROR\n"
    "for no value or a failed poll), then a tab and the logger's record count.\n"
    "  --count K      stop after K polls (default: until Ctrl-C)\n"
    "  --interval S   seconds between polls (default: the settings file's Real_time, else 60)\n"
    "  --settings F   the settings file to read (default: the one beside zorva-cli, else the defaults)\n"
    "A poll the logger does not answer is said on standard error.\n"
    "Exit status: 0 done, 1 the connect failed or no poll was answered, 2 bad arguments, 130 ended by\n"
    "Ctrl-C.\n";

// A whole number from 1 up, or 0 when the text is not one.
long PositiveNumber(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || value < 1 || value > 1000000000L) return 0;
    return value;
}

// One output line: poll time, each channel's value text, the record count the block now holds.
void PrintLine(const RealtimeData& data, const DeviceParameters& parameters) {
    std::string line = FormatLocalDateTime(data.pollTime);
    for (double value : data.currentValues) line += "\t" + RealtimeValueText(value);
    line += "\t" + std::to_string(parameters.RecordCount());
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Waits until the deadline; true when Ctrl-C (or SIGTERM) came meanwhile or was already pending.
bool WaitInterrupted(const sigset_t& signals, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        auto left = deadline - std::chrono::steady_clock::now();
        if (left < std::chrono::steady_clock::duration::zero())
            left = std::chrono::steady_clock::duration::zero();
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        timespec timeout{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        const int signal = sigtimedwait(&signals, nullptr, &timeout);
        if (signal == SIGINT || signal == SIGTERM) return true;
        if (signal < 0 && errno == EAGAIN) return false;  // the deadline passed
        if (signal < 0 && errno != EINTR) return false;
    }
}

// True when Ctrl-C (or SIGTERM) came while the signals were held back.
bool InterruptPending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
}

}  // namespace

int RunRealtimeCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2,
                       {{"--port", true},
                        {"--device", true},
                        {"--edition", true},
                        {"--count", true},
                        {"--interval", true},
                        {"--settings", true}});
    if (int code = FinishOptions(options, "realtime", kRealtimeHelp); code >= 0) return code;
    if (!options.Positionals().empty()) {
        CliError("realtime takes no file or word: '" + options.Positionals().front() + "'");
        return kExitUsage;
    }
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    if (!ApplySettingsOption(options, context) || !ApplyPortOption(options, context)) return kExitUsage;
    long count = 0;  // 0: until Ctrl-C
    if (auto text = options.Value("--count")) {
        count = PositiveNumber(*text);
        if (count == 0) {
            std::fprintf(stderr, "zorva-cli: --count takes a number from 1\n");
            return kExitUsage;
        }
    }
    long interval = 0;
    if (auto text = options.Value("--interval")) {
        interval = PositiveNumber(*text);
        if (interval == 0) {
            std::fprintf(stderr, "zorva-cli: --interval takes a number of seconds from 1\n");
            return kExitUsage;
        }
    } else {
        // A zero or negative interval in the settings file would poll without pause.
        interval = std::max(1, context.onlineInterval);
    }

    // Ctrl-C is taken by sigtimedwait between polls, never by a handler: a poll in flight ends and
    // prints its line first.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    CommandLink device(context);
    if (!ConnectForCommand(device.link, context)) return kExitFailure;
    // Ctrl-C during the connect: no poll was running, so none starts.
    if (InterruptPending()) return kExitCancelled;

    RealtimeData data;
    data.LoadChannels(context.deviceParameters);
    data.pollInterval = static_cast<int>(interval);
    const RealtimeLayout layout =
        MakeRealtimeLayout(context.deviceParameters.ChannelMask(), data.ChannelNumbers());
    bool answered = false;  // some poll succeeded
    bool silent = false;    // the last poll failed: said once until the logger answers again
    for (long polled = 0; count == 0 || polled < count; ++polled) {
        const auto started = std::chrono::steady_clock::now();
        const bool hasChannels = data.ChannelCount() > 0;
        const RealtimeReading reading = hasChannels
                                            ? PollRealtimeValues(device.link, layout, std::time(nullptr))
                                            : RealtimeReading{false, {}, {}, std::time(nullptr)};
        // A logger without enabled channels has nothing to poll; that is no silence.
        if (reading.ok || !hasChannels) {
            answered = true;
            if (silent) std::fprintf(stderr, "zorva-cli: the logger answers again\n");
            silent = false;
        } else if (!silent) {
            std::fprintf(stderr, "zorva-cli: the logger does not answer\n");
            silent = true;
        }
        data.TakeReading(reading);
        StoreRecordCount(context.deviceParameters, reading);
        data.StoreSample();
        PrintLine(data, context.deviceParameters);
        const bool last = count != 0 && polled + 1 >= count;
        const auto deadline =
            last ? std::chrono::steady_clock::now() : started + std::chrono::seconds(interval);
        if (WaitInterrupted(signals, deadline)) return kExitCancelled;
    }
    if (!answered) {
        CliError("no poll was answered");
        return kExitFailure;
    }
    return kExitOk;
}
