#include "ConfigCommands.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "CliOptions.h"
#include "DeviceCommands.h"
#include "config/ConfigFile.h"
#include "config/WizardFinish.h"
#include "config/WizardPages.h"
#include "device/Commands.h"
#include "model/DeviceContext.h"
#include "model/DeviceInfoLines.h"
#include "model/PropertyLines.h"
#include "model/Texts.h"

namespace {

const char kConfigureHelp[] =
    "usage: zorva-cli configure (--port N | --device PATH) --from FILE [--temperature celsius|fahrenheit]\n"
    "                           [--edition zh|en]\n"
    "\n"
    "Configures the logger as the configuration wizard does: takes what the wizard shows on opening,\n"
    "applies the keys of FILE, checks them with the wizard's rules, writes the six steps, starts the\n"
    "recording, and prints the logger's properties as \"info\" does. Nothing is sent when FILE or a\n"
    "value is refused.\n"
    "\n"
    "FILE is UTF-8, one \"key = value\" per line; '#' starts a comment; an absent key keeps what the\n"
    "wizard shows. Keys: user_name, title (at most 15 characters); display_refresh = fast|sync;\n"
    "record_interval = hh:mm:ss; record_mode = manual|auto; start_mode = immediate|timed;\n"
    "start_time, stop_time = YYYY-MM-DD hh:mm:ss; stop_mode = memory-full|timed|fifo|count;\n"
    "stop_count = N; alarm.N = on|off, LOWER, UPPER (channel N from 1, enabled on the logger).\n"
    "Step 6 writes --temperature (default celsius).\n"
    "Exit status: 0 configured, 1 an exchange failed (steps already written stay), 2 refused.\n";

const char kClockHelp[] =
    "usage: zorva-cli clock (--port N | --device PATH) [--edition zh|en]\n"
    "\n"
    "Sets the logger's clock to this PC's local time, then restarts its recording, as the clock dialog\n"
    "does. Exit status: 0 done, 1 an exchange failed, 2 bad arguments.\n";

const char kTemperatureHelp[] =
    "usage: zorva-cli temperature celsius|fahrenheit (--port N | --device PATH) [--edition zh|en]\n"
    "\n"
    "Writes the logger's temperature type, then restarts its recording.\n"
    "Exit status: 0 done, 1 an exchange failed, 2 bad arguments.\n";

const char kStopHelp[] =
    "usage: zorva-cli stop (--port N | --device PATH) [--edition zh|en]\n"
    "\n"
    "Stops the logger's recording, as the title bar's stop button does.\n"
    "Exit status: 0 stopped, 1 the exchange failed, 2 bad arguments.\n";

const std::initializer_list<CliOption> kDeviceOptions = {
    {"--port", true}, {"--device", true}, {"--edition", true}};

void Fail(const char* utf8) {
    std::fprintf(stderr, "%s\n", utf8);
}

// Edition and port; false (usage error reported) when either is missing or wrong.
bool PrepareDevice(const CliOptions& options) {
    return ApplyEditionOption(options) && ApplySettingsOption(options) && ApplyPortOption(options);
}

bool NoPositionals(const CliOptions& options, const char* command) {
    if (options.Positionals().empty()) return true;
    CliError(std::string(command) + " takes no file or word: '" + options.Positionals().front() + "'");
    return false;
}

bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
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
                        {"--settings", true}});
    if (int code = FinishOptions(options, "configure", kConfigureHelp); code >= 0) return code;
    if (!NoPositionals(options, "configure")) return kExitUsage;
    if (!PrepareDevice(options)) return kExitUsage;
    const auto from = options.Value("--from");
    if (!from) {
        std::fprintf(stderr, "zorva-cli: configure needs --from FILE\n");
        return kExitUsage;
    }
    const std::string scale = options.Value("--temperature").value_or("celsius");
    if (scale != "celsius" && scale != "fahrenheit") {
        std::fprintf(stderr, "zorva-cli: --temperature must be celsius or fahrenheit\n");
        return kExitUsage;
    }
    std::string text;
    if (!ReadFile(*from, text)) {
        std::fprintf(stderr, "zorva-cli: cannot read %s\n", from->c_str());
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

    DeviceContext& context = GetDeviceContext();
    if (!ReadDeviceState(context.deviceParameters)) {
        PrintConnectFailure();
        return kExitFailure;
    }
    DeviceParameters working = context.deviceParameters;
    working.RebuildEnabledChannels();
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
    plan.temperatureType = scale == "celsius" ? kCelsius : kFahrenheit;
    if (const int result = RunWriteSequence(plan, working); result != kWriteOk) {
        Fail(WriteResultMessage(result));
        return kExitFailure;
    }

    // As the title bar does after the wizard: start, then read everything back.
    int exitCode = kExitOk;
    if (StartRecord() != 0) {
        Fail(Tx(TextId::AppStartRecordFailed));
        exitCode = kExitFailure;
    }
    if (!ReadDeviceState(context.deviceParameters)) {
        Fail(Tx(TextId::ConnectFailed));
        return kExitFailure;
    }
    PrintDevice(context);
    return exitCode;
}

int RunClockCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions);
    if (int code = FinishOptions(options, "clock", kClockHelp); code >= 0) return code;
    if (!NoPositionals(options, "clock")) return kExitUsage;
    if (!PrepareDevice(options)) return kExitUsage;
    if (SetClockToNow() != 0) {
        Fail(Tx(TextId::CfgSetClockFailed));
        return kExitFailure;
    }
    if (StartRecord() != 0) {
        Fail(Tx(TextId::AppTimeCheckFailed));
        return kExitFailure;
    }
    std::printf("%s\n", Tx(TextId::AppTimeCheckOk));
    return kExitOk;
}

int RunTemperatureCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions);
    if (int code = FinishOptions(options, "temperature", kTemperatureHelp); code >= 0) return code;
    const auto& words = options.Positionals();
    if (words.size() != 1 || (words[0] != "celsius" && words[0] != "fahrenheit")) {
        std::fprintf(stderr, "zorva-cli: temperature takes celsius or fahrenheit\n");
        return kExitUsage;
    }
    if (!PrepareDevice(options)) return kExitUsage;
    const int type = words[0] == "celsius" ? kCelsius : kFahrenheit;
    if (WriteTemperatureType(type) != 0 || StartRecord() != 0) {
        Fail(Tx(TextId::CfgTemperatureFailed));
        return kExitFailure;
    }
    std::printf("%s\n", Tx(TextId::CfgTemperatureOk));
    return kExitOk;
}

int RunStopCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2, kDeviceOptions);
    if (int code = FinishOptions(options, "stop", kStopHelp); code >= 0) return code;
    if (!NoPositionals(options, "stop")) return kExitUsage;
    if (!PrepareDevice(options)) return kExitUsage;
    if (StopRecord() != 0) {
        Fail(Tx(TextId::StopRecordFailed));
        return kExitFailure;
    }
    std::printf("%s\n", Tx(TextId::StopRecordOk));
    return kExitOk;
}
