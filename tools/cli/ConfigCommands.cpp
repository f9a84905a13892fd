#include "ConfigCommands.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "CliOptions.h"
#include "config/ConfigFile.h"
#include "config/WizardFinish.h"
#include "config/WizardPages.h"
#include "device/Commands.h"
#include "model/DeviceContext.h"
#include "model/DeviceInfoLines.h"
#include "model/PropertyLines.h"
#include "model/Texts.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void Fail(const char* utf8) {
    std::fprintf(stderr, "%s\n", utf8);
}

// Edition and port; false (usage error reported) when either is missing or wrong.
bool PrepareDevice(const CliOptions& options) {
    if (!options.Error().empty()) {
        std::fprintf(stderr, "zorva-cli: %s\n", options.Error().c_str());
        return false;
    }
    return ApplyEditionOption(options) && ApplyPortOption(options);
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
    CliOptions options(argc, argv, 2);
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
        Fail(Tx(TextId::ConnectFailed));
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
    CliOptions options(argc, argv, 2);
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
    CliOptions options(argc, argv, 2);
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
    CliOptions options(argc, argv, 2);
    if (!PrepareDevice(options)) return kExitUsage;
    if (StopRecord() != 0) {
        Fail(Tx(TextId::StopRecordFailed));
        return kExitFailure;
    }
    std::printf("%s\n", Tx(TextId::StopRecordOk));
    return kExitOk;
}
