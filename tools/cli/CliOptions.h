#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct DeviceContext;
class HistoryDataSet;

// One option a command knows: its long name ("--out") and whether it takes a value.
struct CliOption {
    const char* name;
    bool takesValue;
};

// The argument reader shared by the zorva-cli commands, with the conventions of GNU tools: only the
// command's own options, "--name value" or "--name=value", "--" ends the options, "-" is an ordinary
// argument (standard output where a file is written), -h and --help everywhere.
class CliOptions {
public:
    // more: options several commands share (the archive's), in addition to known.
    CliOptions(int argc, char** argv, int first, std::initializer_list<CliOption> known,
               std::initializer_list<CliOption> more = {});

    std::optional<std::string> Value(const std::string& name) const;
    bool Has(const std::string& name) const;
    const std::vector<std::string>& Positionals() const { return positionals_; }
    bool HelpRequested() const { return help_; }
    // The first problem found while reading (an unknown option, a missing value), or "".
    const std::string& Error() const { return error_; }

private:
    std::vector<std::pair<std::string, std::string>> values_;
    std::vector<std::string> flags_;
    std::vector<std::string> positionals_;
    std::string error_;
    bool help_ = false;
};

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 130;

// Handles --help (the help on stdout, exit 0) and a reading error (message and a hint on stderr,
// exit 2). Returns the exit code, or -1 when the command goes on.
int FinishOptions(const CliOptions& options, const char* command, const char* help);

// Prints "zorva-cli: MESSAGE" on stderr; with a subject, "zorva-cli: SUBJECT: MESSAGE".
void CliError(const std::string& message);
void CliError(const std::string& subject, const std::string& message);

// Reads FILE.jc with the window's checked reader and describes all its records (the figures stored
// in a file may be those of an earlier query). A wrong name or a damaged file is reported as the
// windows report it, a file without records by sayNoData. Returns 0 when loaded, else the exit code.
int LoadRecordFileArgument(const std::string& input, HistoryDataSet& set, DeviceContext& context,
                           const std::function<void()>& sayNoData);

// Applies --edition zh|en (default zh) before anything reads the edition; false on a bad value. The
// command makes its context after it: the parameter blocks are sized by the edition.
bool ApplyEditionOption(const CliOptions& options);

// Loads the program's settings into the context: --settings FILE, else the settings file beside the
// executable, else the defaults (a missing file reads as all defaults). Call after the edition is
// applied and before the port option. False with a message on stderr when FILE cannot be read.
bool ApplySettingsOption(const CliOptions& options, DeviceContext& context);

// Points the context at --port N or --device PATH; false with a message on stderr otherwise.
bool ApplyPortOption(const CliOptions& options, DeviceContext& context);

// "YYYY-MM-DD hh:mm:ss" in local time; false unless it names a real calendar time (2026-02-30 is not).
bool ParseCliTime(const std::string& text, int64_t& out);

// The version printed by --version.
extern const char* const kZorvaVersion;
