#include "ConfigCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "CliArchive.h"
#include "CliOptions.h"
#include "DeviceCommands.h"
#include "core/config/ConfigFile.h"
#include "core/config/WizardFinish.h"
#include "core/config/WizardPages.h"
#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceInfoLines.h"
#include "core/model/ProgramPaths.h"
#include "core/model/PropertyLines.h"
#include "core/model/Settings.h"
#include "core/model/Texts.h"

namespace {

const char kConfigureHelp[] =
    "usage: zorva-cli configure (--port N | --device PATH) --from FILE [--temperature celsius|fahrenheit]\n"
    "                           [--force] [--edition zh|en] [--settings FILE]\n"
    ZORVA_CLI_ARCHIVE_USAGE_LINE("                           ")
    "\n"
    "Configures the logger as the configuration wizard does: takes what the wizard shows on opening,\n"
    "applies the keys of FILE, checks them with the wizard's rules, writes the six steps, starts the\n"
    "recording, and prints the logger's properties as \"info\" does. Nothing is sent when FILE (a\n"
    "readable regular file) or a value is refused.\n"
    "\n"
    "FILE is UTF-8, one \"key = value\" per line; '#' starts a comment; an absent key keeps what the\n"
    "wizard shows (an untouched name is written back byte for byte). Keys: user_name, title (at most\n"
    "30 bytes in the edition's code page, every character in it); display_refresh = fast|sync;\n"
    "record_interval = hh:mm:ss; record_mode = manual|auto; start_mode = immediate|timed;\n"
    "start_time, stop_time = YYYY-MM-DD hh:mm:ss; stop_mode = memory-full|timed|fifo|count;\n"
    "stop_count = N; alarm.N = on|off, LOWER, UPPER (channel N from 1, enabled on the logger).\n"
    "Step 6 writes --temperature (default: the settings file's Temperature_Type, as the wizard does).\n"
    "An enabled alarm limit outside its channel's range, a stop count of 0 and a timed stop that is not\n"
    "after the start are named and refused, where the wizard asks; --force writes them as given.\n"
    ZORVA_CLI_AUDIT_HELP
    "Exit status: 0 configured, 1 an exchange failed (steps already written stay), 2 refused.\n";

const char kClockHelp[] =
    "usage: zorva-cli clock (--port N | --device PATH) [--edition zh|en] [--settings FILE]\n"
    ZORVA_CLI_ARCHIVE_USAGE_LINE("                       ")
    "\n"
    "Sets the logger's clock to this PC's local time, then restarts its recording, as the clock dialog\n"
    "does; a failure says which of the two steps failed.\n"
    ZORVA_CLI_AUDIT_HELP
    "Exit status: 0 done, 1 an exchange failed, 2 bad arguments.\n";

const char kTemperatureHelp[] =
    "usage: zorva-cli temperature celsius|fahrenheit (--port N | --device PATH) [--edition zh|en]\n"
    "                             [--settings FILE]\n"
    ZORVA_CLI_ARCHIVE_USAGE_LINE("                             ")
    "\n"
    "Writes the logger's temperature type, saves it as Temperature_Type in the settings file (--settings\n"
    "FILE, else the one beside zorva-cli) as the system dialog does, then restarts the recording; a\n"
    "failure says which step failed.\n"
    ZORVA_CLI_AUDIT_HELP
    "Exit status: 0 done, 1 a step failed, 2 bad arguments.\n";

const char kStopHelp[] =
    "usage: zorva-cli stop (--port N | --device PATH) [--edition zh|en] [--settings FILE]\n"
    ZORVA_CLI_ARCHIVE_USAGE_LINE("                      ")
    "\n"
    "Stops the logger's recording, as the title bar's stop button does.\n"
    ZORVA_CLI_AUDIT_HELP
    "Exit status: 0 stopped, 1 the exchange failed, 2 bad arguments.\n";

const std::initializer_list<CliOption> kDeviceOptions = {
    {"--port", true}, {"--device", true}, {"--edition", true}, {"--settings", true}};

// A key file is a few hundred bytes; anything this large is not one.
constexpr off_t kLargestKeyFile = 1 << 20;

void Fail(const char* utf8) {
    std::fprintf(stderr, "%s\n", utf8);
}

// Settings and port, once the edition is applied; false (usage error reported) when either is
// missing or wrong.
bool PrepareDevice(const CliOptions& options, DeviceContext& context) {
    return ApplySettingsOption(options, context) && ApplyPortOption(options, context);
}

bool NoPositionals(const CliOptions& options, const char* command) {
    if (options.Positionals().empty()) return true;
    CliError(std::string(command) + " takes no file or word: '" + options.Positionals().front() + "'");
    return false;
}

// The key file's text; "" when it was read, otherwise the reason. Only a readable regular file: a
// folder or a device reads as an empty file, and an empty file configures the logger with what the
// wizard shows, which restarts it and empties its history. Opened without blocking, so that a FIFO
// is refused rather than waited on.
std::string ReadKeyFile(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        reason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    } else if (st.st_size > kLargestKeyFile) {
        reason = "larger than 1 MiB, not a key file";
    }
    char buffer[4096];
    while (reason.empty()) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            reason = std::strerror(errno);
        } else if (text.size() + static_cast<size_t>(n) > static_cast<size_t>(kLargestKeyFile)) {
            reason = "larger than 1 MiB, not a key file";  // it grew while being read
        } else {
            text.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return reason;
}

// The settings file this run read and writes: --settings FILE, else the one beside zorva-cli.
std::string SettingsFileOf(const CliOptions& options, const DeviceContext& context) {
    if (auto chosen = options.Value("--settings")) return *chosen;
    return PrepareSettingsFile(context);
}

// The logger's block, read before a command only for its audit entry (the logger's name, the status
// before a stop). False when no entry is to be made; after a message when the logger did not give it,
// and the command goes on: the entry never stands in the way of the command.
bool ReadForAudit(const CliArchive& archive, const LoggerLink& link, DeviceContext& context) {
    if (!archive.Enabled()) return false;
    if (ReadDeviceState(link, context.deviceParameters)) return true;
    CliError("the logger did not give its properties; the audit trail gets no entry of this command");
    return false;
}

// The property panel and the device lines, as "info" prints them.
void PrintDevice(DeviceContext& context) {
    const auto tree = BuildPropertyTree(1, context.deviceParameters, context.units);
    std::fputs(RenderPropertyTree(tree).c_str(), stdout);
    for (const auto& line : DeviceInfoLines(context.deviceParameters)) std::printf("%s\n", line.c_str());
}

}  // namespace

int RunConfigureCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2,
                       {{"--port", true},
                        {"--device", true},
                        {"--edition", true},
                        {"--from", true},
                        {"--temperature", true},
                        {"--force", false},
                        {"--settings", true}},
                       kArchiveOptions);
    if (int code = FinishOptions(options, "configure", kConfigureHelp); code >= 0) return code;
    if (!NoPositionals(options, "configure")) return kExitUsage;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    CliArchive archive;
    if (!PrepareDevice(options, context) || !archive.ReadOptions(options)) return kExitUsage;
    const auto from = options.Value("--from");
    if (!from) {
        std::fprintf(stderr, "zorva-cli: configure needs --from FILE\n");
        return kExitUsage;
    }
    const auto scale = options.Value("--temperature");
    if (scale && *scale != "celsius" && *scale != "fahrenheit") {
        std::fprintf(stderr, "zorva-cli: --temperature must be celsius or fahrenheit\n");
        return kExitUsage;
    }
    std::string text;
    if (const std::string reason = ReadKeyFile(*from, text); !reason.empty()) {
        CliError(*from, reason);
        return kExitUsage;
    }
    // Keys, values and lengths are checked before the logger hears anything; which channels it has
    // enabled is only known after the connect.
    WizardPages syntax;
    syntax.rows.assign(static_cast<size_t>(DeviceParameters().Capacity()), AlarmRow{true});
    if (const std::string reason = ApplyConfigFile(text, syntax); !reason.empty()) {
        std::fprintf(stderr, "zorva-cli: %s: %s\n", from->c_str(), reason.c_str());
        return kExitUsage;
    }

    CommandLink device(context);
    if (!ReadDeviceState(device.link, context.deviceParameters)) {
        PrintConnectFailure();
        return kExitFailure;
    }
    DeviceParameters working = context.deviceParameters;
    working.RebuildEnabledChannels();
    const DeviceParameters before = working;  // as the wizard opens on it, channels listed
    WizardPages pages = PagesFromWorkingCopy(working, WizardTime::FromEpoch(std::time(nullptr)));
    if (const std::string reason = ApplyConfigFile(text, pages); !reason.empty()) {
        std::fprintf(stderr, "zorva-cli: %s: %s\n", from->c_str(), reason.c_str());
        return kExitUsage;
    }
    WritePlan plan;
    if (const std::string message = ValidatePages(pages, working, plan); !message.empty()) {
        Fail(message.c_str());
        return kExitUsage;
    }
    // Where the wizard asks, the command needs to be told: named on stderr either way.
    for (const std::string& doubt : plan.doubts) Fail(doubt.c_str());
    if (!plan.doubts.empty() && !options.Has("--force")) {
        CliError("nothing was written; give --force to write it as it is");
        return kExitUsage;
    }
    // As the wizard does: the type the program keeps, unless the command line names one.
    plan.temperatureType = scale ? (*scale == "celsius" ? kCelsius : kFahrenheit) : context.temperatureType;
    const int result = RunWriteSequence(device.link, plan, working);
    // What reached the logger is in the trail, a write that stopped part-way too.
    archive.RecordConfigurationWritten(before, working, plan, result, context.units);
    if (result != kWriteOk) {
        Fail(WriteResultMessage(result));
        return kExitFailure;
    }

    // As the title bar does after the wizard: start, then read everything back.
    int exitCode = kExitOk;
    if (StartRecord(device.link) != 0) {
        Fail(Tx(TextId::AppStartRecordFailed));
        exitCode = kExitFailure;
    }
    if (!ReadDeviceState(device.link, context.deviceParameters)) {
        Fail(Tx(TextId::ConnectFailed));
        return kExitFailure;
    }
    PrintDevice(context);
    return exitCode;
}

int RunClockCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions, kArchiveOptions);
    if (int code = FinishOptions(options, "clock", kClockHelp); code >= 0) return code;
    if (!NoPositionals(options, "clock")) return kExitUsage;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    CliArchive archive;
    if (!PrepareDevice(options, context) || !archive.ReadOptions(options)) return kExitUsage;
    CommandLink device(context);
    const bool audited = ReadForAudit(archive, device.link, context);
    if (SetClockToNow(device.link) != 0) {
        Fail(Tx(TextId::CfgSetClockFailed));
        return kExitFailure;
    }
    if (audited) archive.RecordClockSet(context.deviceParameters, static_cast<int64_t>(std::time(nullptr)));
    if (StartRecord(device.link) != 0) {
        Fail(Tx(TextId::CfgClockSetRestartFailed));  // the clock is set: only the restart failed
        return kExitFailure;
    }
    std::printf("%s\n", Tx(TextId::AppTimeCheckOk));
    return kExitOk;
}

int RunTemperatureCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions, kArchiveOptions);
    if (int code = FinishOptions(options, "temperature", kTemperatureHelp); code >= 0) return code;
    const auto& words = options.Positionals();
    if (words.size() != 1 || (words[0] != "celsius" && words[0] != "fahrenheit")) {
        std::fprintf(stderr, "zorva-cli: temperature takes celsius or fahrenheit\n");
        return kExitUsage;
    }
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    CliArchive archive;
    if (!PrepareDevice(options, context) || !archive.ReadOptions(options)) return kExitUsage;
    const int type = words[0] == "celsius" ? kCelsius : kFahrenheit;
    CommandLink device(context);
    const bool audited = ReadForAudit(archive, device.link, context);
    if (WriteTemperatureType(device.link, type) != 0) {
        Fail(Tx(TextId::CfgTemperatureFailed));
        return kExitFailure;
    }
    // From the type the program kept, as the system dialog's entry.
    if (audited) archive.RecordTemperatureUnit(context.deviceParameters, context.temperatureType, type);
    // The logger holds the type from here on, restart or not: the settings say so, so that the
    // wizard's step 6 and configure write it again rather than the old one.
    const std::string settings = SettingsFileOf(options, context);
    errno = 0;
    const bool saved = SaveTemperatureType(settings, type);
    if (!saved)
        CliError(settings, std::string("Temperature_Type not saved: ") +
                               (errno != 0 ? std::strerror(errno) : "the file cannot be written"));
    if (StartRecord(device.link) != 0) {
        Fail(Tx(TextId::CfgTemperatureSetRestartFailed));
        return kExitFailure;
    }
    if (!saved) return kExitFailure;
    std::printf("%s\n", Tx(TextId::CfgTemperatureOk));
    return kExitOk;
}

int RunStopCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions, kArchiveOptions);
    if (int code = FinishOptions(options, "stop", kStopHelp); code >= 0) return code;
    if (!NoPositionals(options, "stop")) return kExitUsage;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    CliArchive archive;
    if (!PrepareDevice(options, context) || !archive.ReadOptions(options)) return kExitUsage;
    CommandLink device(context);
    const bool audited = ReadForAudit(archive, device.link, context);
    if (StopRecord(device.link) != 0) {
        Fail(Tx(TextId::StopRecordFailed));
        return kExitFailure;
    }
    if (audited) {
        DeviceParameters after = context.deviceParameters;
        after.SetByte(DeviceParameters::kWorkStatus, 0);
        archive.RecordStopped(context.deviceParameters, after);
    }
    std::printf("%s\n", Tx(TextId::StopRecordOk));
    return kExitOk;
}
