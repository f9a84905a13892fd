/*
 * Reads a command's arguments into values, flags and positionals, and holds the steps commands
 * share after that. FinishOptions handles help and reading errors; the edition, the settings and
 * the port are then applied into the DeviceContext. Errors go to standard error through CliError,
 * and the helpers return false or an exit code, leaving it to the command to stop. ParseCliTime
 * and LoadRecordFileArgument turn a time and a record-file argument into what the commands use.
 */
#include "CliOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/Settings.h"

const char* const kZorvaVersion = "1.0.0";

namespace {
// Port number used for --device PATH: past every port that maps to a real device by default.
constexpr int kDevicePathPort = 256;

// Searches by exact long name and returns nullptr when the list lacks it.
const CliOption* Find(std::initializer_list<CliOption> known, const std::string& name) {
    for (const CliOption& option : known)
        if (name == option.name) return &option;
    return nullptr;
}

// Every fourth year is a leap year, except one divisible by 100 that is not also divisible by 400.
bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes days[month - 1]. February gives 29 in a leap year, else its
// table entry of 28.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}
}  // namespace

CliOptions::CliOptions(int argc, char** argv, int first, std::initializer_list<CliOption> known,
                       std::initializer_list<CliOption> more) {
    // Only the first problem is kept, but reading goes on. A later -h or --help is still seen, and
    // FinishOptions prints help instead of the error.
    auto fail = [this](const std::string& message) {
        if (error_.empty()) error_ = message;
    };
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        // After --, a lone -, an empty argument or one not starting with - is positional. A file
        // argument of - therefore reaches the command instead of being read as an option.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            positionals_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            help_ = true;
            continue;
        }
        // name is the part before any '='. For example, --out=a.csv gives name --out and value
        // a.csv, while --out alone leaves equals at npos.
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const CliOption* option = nullptr;
        // Only long options are looked up, the command's own before the shared ones. Any other
        // dash argument, such as -v, is reported as invalid rather than unrecognized.
        if (arg.rfind("--", 0) == 0) {
            option = Find(known, name);
            if (option == nullptr) option = Find(more, name);
        }
        if (option == nullptr) {
            fail(arg.rfind("--", 0) == 0 ? "unrecognized option '" + name + "'"
                                         : "invalid option '" + arg + "'");
        } else if (!option->takesValue) {
            if (equals != std::string::npos)
                fail("option '" + name + "' doesn't allow an argument");
            else
                flags_.push_back(name);
        } else if (equals != std::string::npos) {
            values_.emplace_back(name, arg.substr(equals + 1));
        } else if (i + 1 < argc) {
            values_.emplace_back(name, argv[++i]);
        } else {
            fail("option '" + name + "' requires an argument");
        }
    }
}

std::optional<std::string> CliOptions::Value(const std::string& name) const {
    // The last one given wins, as people expect from repeated options.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

// A flag counts, and so does an option given with a value, so Has works for both kinds.
bool CliOptions::Has(const std::string& name) const {
    for (const auto& flag : flags_)
        if (flag == name) return true;
    return Value(name).has_value();
}

int FinishOptions(const CliOptions& options, const char* command, const char* help) {
    // Help is checked before the error, so --help still prints the help when another argument was
    // bad. -1 tells the caller to go on.
    if (options.HelpRequested()) {
        std::fputs(help, stdout);
        return kExitOk;
    }
    if (!options.Error().empty()) {
        CliError(options.Error());
        std::fprintf(stderr, "Try 'zorva-cli %s --help' for more information.\n", command);
        return kExitUsage;
    }
    return -1;
}

int LoadRecordFileArgument(const std::string& input, HistoryDataSet& set, DeviceContext& context,
                           const std::function<void()>& sayNoData) {
    // The extension is checked before anything is read. A file that loads but has no channel or no
    // record goes to sayNoData. Only a usable set is fitted to all its records.
    if (!RecordFile::HasExtension(input)) {
        std::fprintf(stderr, "%s\n", Tx(TextId::RecordFileWrongExtension));
        return kExitFailure;
    }
    RecordFile::LoadFailure failure;
    const RecordFileStatus status = RecordFile::Load(input, set, context.historyParameters, 0, &failure);
    if (status != RecordFileStatus::Ok) {
        std::fprintf(stderr, "%s\n", RecordFile::LoadMessage(status, failure).c_str());
        return kExitFailure;
    }
    if (set.channelCount < 1 || set.recordCount < 1) {
        sayNoData();
        return kExitFailure;
    }
    set.FitToAllRecords();
    return kExitOk;
}

void CliError(const std::string& message) {
    std::fprintf(stderr, "zorva-cli: %s\n", message.c_str());
}

void CliError(const std::string& subject, const std::string& message) {
    std::fprintf(stderr, "zorva-cli: %s: %s\n", subject.c_str(), message.c_str());
}

bool ApplyEditionOption(const CliOptions& options) {
    // Without --edition the Chinese edition is used.
    const std::string edition = options.Value("--edition").value_or("zh");
    if (edition != "zh" && edition != "en") {
        CliError("--edition must be zh or en");
        return false;
    }
    SetEdition(edition == "zh" ? Edition::Chinese : Edition::English);
    return true;
}

bool ApplySettingsOption(const CliOptions& options, DeviceContext& context) {
    context.programDirectory = ProgramDirectory();
    std::string path = context.programDirectory + kSettingsFileName;
    // A named file is checked with stat and access first, so a missing or unreadable one stops the
    // command with the system's reason. The default file beside the executable gets no such check.
    if (auto chosen = options.Value("--settings")) {
        // A file named on the command line must be there: silently running on defaults would hide a typo.
        struct stat st {};
        const char* problem = nullptr;
        if (stat(chosen->c_str(), &st) != 0 || access(chosen->c_str(), R_OK) != 0)
            problem = std::strerror(errno);
        else if (!S_ISREG(st.st_mode))
            problem = "not a regular file";
        if (problem) {
            std::fprintf(stderr, "zorva-cli: %s: %s\n", chosen->c_str(), problem);
            return false;
        }
        path = *chosen;
    }
    // Defaults are a sane fallback, but a settings file that was there and not read must not pass unseen.
    const char* skipped = nullptr;
    // The three listed statuses print a warning and still return true with the defaults. Any other
    // status prints nothing.
    switch (LoadSettings(path, context)) {
        case ProfileFile::Status::NotRegular:
            skipped = "not a regular file";
            break;
        case ProfileFile::Status::TooLarge:
            skipped = "too large for a settings file";
            break;
        case ProfileFile::Status::Unreadable:
            skipped = "cannot be read";
            break;
        default:
            break;
    }
    if (skipped) std::fprintf(stderr, "zorva-cli: %s: %s; the defaults are used\n", path.c_str(), skipped);
    return true;
}

bool ApplyPortOption(const CliOptions& options, DeviceContext& context) {
    // --device is tried first and wins when both options are given. Its path is stored under the
    // reserved port number, and that port is selected.
    if (auto device = options.Value("--device")) {
        if (device->empty()) {
            CliError("--device needs the path of the serial device, such as /dev/ttyUSB0");
            return false;
        }
        context.comDevices[kDevicePathPort] = *device;
        context.portNumber = kDevicePathPort;
        return true;
    }
    if (auto port = options.Value("--port")) {
        char* end = nullptr;
        // strtol must consume the whole text and give 1 to 256. For example, 12x stops at x and an
        // empty text consumes nothing, so both are refused.
        const long number = std::strtol(port->c_str(), &end, 10);
        if (end == port->c_str() || *end != '\0' || number < 1 || number > 256) {
            CliError("--port takes a number from 1 to 256");
            return false;
        }
        context.portNumber = static_cast<int>(number);
        return true;
    }
    CliError("give --port N or --device PATH");
    return false;
}

bool ParseCliTime(const std::string& text, int64_t& out) {
    int year, month, day, hour, minute, second, consumed = 0;
    // %n records how many characters were read, and that count must equal the text's length, so
    // trailing text is refused. %2d also accepts a single digit, so a one-digit month or hour
    // still parses.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        static_cast<size_t>(consumed) != text.size())
        return false;
    // The month is checked before DaysInMonth is called, and || stops at the first failure, so
    // days[] is only indexed for months 1 to 12. A February 29 passes only in a leap year.
    if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    out = LocalToEpoch(year, month, day, hour, minute, second);
    return true;
}
