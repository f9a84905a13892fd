#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "CliOptions.h"

class DeviceParameters;
class HistoryDataSet;
class UnitTable;
struct DeviceContext;
struct WritePlan;

// download: the file is written, but the archive did not take the download.
constexpr int kExitNotArchived = 4;

// The archive options, their help and their usage line (after the given indent); without the archive (a build
// without Qt) the commands offer none of them.
#ifdef ZORVA_CLI_ARCHIVE
inline const std::initializer_list<CliOption> kArchiveOptions = {{"--archive", true},
                                                                 {"--no-archive", false}};
// download also sends what it stored on to a lab server.
inline const std::initializer_list<CliOption> kDownloadArchiveOptions = {
    {"--archive", true}, {"--no-archive", false}, {"--archive-url", true}};
#define ZORVA_CLI_ARCHIVE_USAGE_LINE(indent) indent "[--archive PATH | --no-archive]\n"
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_USAGE_LINE(indent) \
    indent "[--archive PATH | --no-archive] [--archive-url URL]\n"
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_HELP                                                                \
    "Before the file is written the download is stored in the archive, as the window stores it, and\n" \
    "standard error names the stored recording's id and SHA-256 (a download already there is not\n"    \
    "doubled). --archive PATH names the archive (a file, or postgresql://... for a server; default\n"  \
    "$XDG_DATA_HOME/zorva-record/archive.sqlite, as for \"zorva-cli archive\"); --no-archive stores\n" \
    "nothing. When the archive cannot take the download, standard error says why, the file is\n"       \
    "written all the same and the exit status is 4. --archive-url URL (postgresql://...) names a\n"    \
    "lab server: once the file is written, what the archive holds and the server has not received\n"   \
    "yet is sent to it, as \"zorva-cli archive sync\" sends it; when the server cannot take it,\n"     \
    "standard error warns and the exit status stays 0 (the archive keeps it for a later sync).\n"
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_EXIT ",\n4 written but not stored in the archive"
#define ZORVA_CLI_ARCHIVE_NOTE                                                                            \
    "A download is stored in the archive before its file is written, and configure, clock, temperature\n" \
    "and stop append what they changed to its audit trail, as the window does; --archive PATH names\n"    \
    "the archive (default as for archive), --no-archive leaves it alone.\n"
#define ZORVA_CLI_AUDIT_HELP                                                                               \
    "The change is appended to the archive's audit trail as the window appends it, naming the logger\n"    \
    "by the properties read from it first: --archive PATH names the archive (default as for \"zorva-cli\n" \
    "archive\"), --no-archive appends nothing and reads nothing extra. A command the logger refused\n"     \
    "leaves no entry; one it took leaves its entry even when a later step fails. An entry that cannot\n"   \
    "be appended is named on standard error and changes neither what the logger is sent nor the exit\n"    \
    "status.\n"
struct ArchiveLocation;
struct SyncOutcome;
// --archive PATH, else the default archive of this user; false after a message when PATH is none.
bool ReadArchiveLocation(const CliOptions& options, ArchiveLocation* location);
// --archive-url URL, a server's location (postgresql://...), in *server when given; false after a
// message when URL is no server location.
bool ReadServerLocation(const CliOptions& options, std::optional<ArchiveLocation>* server);
// "sent N recordings and M audit entries; K already on the server"
std::string SyncSummary(const SyncOutcome& outcome);
#else
inline const std::initializer_list<CliOption> kArchiveOptions = {};
inline const std::initializer_list<CliOption> kDownloadArchiveOptions = {};
#define ZORVA_CLI_ARCHIVE_USAGE_LINE(indent) ""
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_USAGE_LINE(indent) ""
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_HELP ""
#define ZORVA_CLI_DOWNLOAD_ARCHIVE_EXIT ""
#define ZORVA_CLI_ARCHIVE_NOTE ""
#define ZORVA_CLI_AUDIT_HELP ""
#endif

// The archive a logger command writes to, as the window's session does: the download it completed,
// and an audit entry for each change it made on the logger. Nothing is written with --no-archive or
// in a build without the archive. A failure is named on standard error and never stops the command.
class CliArchive {
public:
    CliArchive();
    ~CliArchive();
    CliArchive(const CliArchive&) = delete;
    CliArchive& operator=(const CliArchive&) = delete;

    // Reads --archive and --no-archive; false after a message when --archive names no location.
    bool ReadOptions(const CliOptions& options);
    // Whether anything is written: the command reads what the entries need only then.
    bool Enabled() const;

    // Stores a complete download with the window's summary and names it on standard error; false
    // after a message when the archive did not take it (true when nothing is stored by choice).
    bool StoreDownload(const HistoryDataSet& set, DeviceContext& context);
    // With --archive-url: sends the archive's entries the server has not received yet and says on
    // standard error what was sent, or warns why not. Never fails the command: the archive keeps
    // everything for a later sync.
    void SendToServer();

    // The entries of the window's session (LoggerAudit), for the logger whose block is given.
    void RecordStopped(const DeviceParameters& before, const DeviceParameters& after);
    void RecordClockSet(const DeviceParameters& logger, int64_t time);
    void RecordTemperatureUnit(const DeviceParameters& logger, int oldType, int newType);
    void RecordConfigurationWritten(const DeviceParameters& before, const DeviceParameters& working,
                                    const WritePlan& plan, int result, UnitTable& units);

private:
    struct Open;
    std::unique_ptr<Open> open_;  // with the archive: its location, and the store once opened
};
