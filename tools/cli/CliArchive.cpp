/*
 * Connects the logger commands to the archive. ReadOptions turns --archive, --no-archive and
 * --archive-url into an Open holding the locations, or into nothing, and every later call does
 * nothing without it. The store, and the Qt application object it needs, are made on the first
 * call that writes, so a command that records nothing opens no database. Failures are printed and
 * never returned as anything but StoreDownload's false. Without ZORVA_CLI_ARCHIVE the same methods
 * are stubs that report success.
 */
#include "CliArchive.h"

#ifdef ZORVA_CLI_ARCHIVE

#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceContext.h"
#include "session/LoggerAudit.h"
#include "store/ArchiveStore.h"
#include "store/ArchiveSync.h"

struct CliArchive::Open {
    ArchiveLocation location;
    std::optional<ArchiveLocation> server;  // --archive-url
    std::unique_ptr<QCoreApplication> app;
    // Declared after app, so it is destroyed before app (members go in reverse order) and the
    // store closes while the application object still exists.
    std::unique_ptr<ArchiveStore> store;  // goes before the application object

    // The open store, or nullptr and the reason in *status.
    ArchiveStore* Store(ArchiveStatus* status) {
        if (store == nullptr) {
            // Qt SQL finds its drivers through the application object.
            static int argc = 1;
            // QCoreApplication keeps references to argc and argv for its whole life, so they are
            // static rather than locals of this call.
            static char name[] = "zorva-cli";
            static char* argv[] = {name, nullptr};
            if (QCoreApplication::instance() == nullptr) app = std::make_unique<QCoreApplication>(argc, argv);
            store = std::make_unique<ArchiveStore>();
        }
        // While the store is not open, each call tries Open again, so an earlier failure is
        // retried. Once it is open, *status is left as the caller passed it.
        if (!store->IsOpen()) *status = store->Open(location);
        return status->Ok() ? store.get() : nullptr;
    }

    // An empty event means there is nothing to record, and no store is opened for it. A failure to
    // open or append is only printed, so the command's exit status is unchanged.
    void Append(const std::optional<AuditEvent>& event) {
        if (!event) return;
        ArchiveStatus status;
        if (ArchiveStore* open = Store(&status)) status = open->Append(*event);
        if (!status.Ok())
            CliError("the logger took the change, but the audit trail has no entry of it: " +
                     status.message.toStdString());
    }
};

bool ReadArchiveLocation(const CliOptions& options, ArchiveLocation* location) {
    *location = ArchiveLocation::Default();
    const auto given = options.Value("--archive");
    if (!given) return true;
    QString why;
    if (ArchiveLocation::Parse(QString::fromStdString(*given), location, &why)) return true;
    CliError("--archive: " + why.toStdString());
    return false;
}

// *server is reset first, so an absent --archive-url gives an empty server with true. A URL that
// parses but names another kind of location, such as a file, is refused too, since only a
// PostgreSQL server can receive a sync.
bool ReadServerLocation(const CliOptions& options, std::optional<ArchiveLocation>* server) {
    server->reset();
    const auto given = options.Value("--archive-url");
    if (!given) return true;
    ArchiveLocation location;
    QString why;
    if (!ArchiveLocation::Parse(QString::fromStdString(*given), &location, &why)) {
        CliError("--archive-url: " + why.toStdString());
        return false;
    }
    if (location.kind != ArchiveLocation::Kind::PostgreSQL) {
        CliError("--archive-url: '" + *given + "' is no server location (postgresql://...)");
        return false;
    }
    *server = location;
    return true;
}

std::string SyncSummary(const SyncOutcome& outcome) {
    return "sent " + std::to_string(outcome.recordingsSent) + " recordings and " +
           std::to_string(outcome.entriesSent) + " audit entries; " + std::to_string(outcome.alreadyThere) +
           " already on the server";
}

CliArchive::CliArchive() = default;
CliArchive::~CliArchive() = default;

bool CliArchive::ReadOptions(const CliOptions& options) {
    // Clearing first means a second read never keeps the archive of the earlier one. The URL is
    // read before --no-archive is looked at, so a malformed URL is reported even then.
    open_.reset();
    std::optional<ArchiveLocation> server;
    if (!ReadServerLocation(options, &server)) return false;
    // --no-archive alone leaves open_ empty, which turns every later call off. With --archive-url
    // it gets the --archive-url message, even when --archive is also given.
    if (options.Has("--no-archive")) {
        if (!options.Has("--archive") && !server) return true;
        CliError(server ? "--archive-url sends what the archive holds: give it without --no-archive"
                        : "give --archive PATH or --no-archive, not both");
        return false;
    }
    ArchiveLocation location;
    if (!ReadArchiveLocation(options, &location)) return false;
    open_ = std::make_unique<Open>();
    open_->location = location;
    open_->server = server;
    return true;
}

bool CliArchive::Enabled() const {
    return open_ != nullptr;
}

// Returns true without an archive, so the caller treats nothing stored by choice like a stored
// download. status holds either the failure to open the store or the store's own result. Both end
// in the same message and false.
bool CliArchive::StoreDownload(const HistoryDataSet& set, DeviceContext& context) {
    if (open_ == nullptr) return true;
    ArchiveStatus status;
    if (ArchiveStore* store = open_->Store(&status)) {
        const ArchiveStore::Stored stored =
            store->StoreDownload(set, context.historyParameters, RecordingSummary(set, context.units));
        status = stored.status;
        if (status.Ok()) {
            std::fprintf(stderr, "zorva-cli: %s the archive %s as recording %lld, SHA-256 %s\n",
                         stored.added ? "stored in" : "already in",
                         open_->location.Display().toStdString().c_str(), static_cast<long long>(stored.id),
                         stored.sha256.toStdString().c_str());
            return true;
        }
    }
    CliError("the download is not in the archive: " + status.message.toStdString());
    return false;
}

void CliArchive::SendToServer() {
    if (open_ == nullptr || !open_->server) return;
    const std::string where = open_->server->Display().toStdString();
    ArchiveStatus status;
    ArchiveStore* local = open_->Store(&status);
    if (local != nullptr) {
        // The server store lives only for this call. The summary is printed even when the sync
        // stopped partway, and the warning below then follows it.
        ArchiveStore server;
        status = server.Open(*open_->server);
        if (status.Ok()) {
            const SyncOutcome outcome = SyncToServer(*local, server);
            std::fprintf(stderr, "zorva-cli: %s: %s\n", where.c_str(), SyncSummary(outcome).c_str());
            status = outcome.status;
        }
    }
    // Only a warning: the download is already in the local archive, so the exit status stays as it
    // was.
    if (!status.Ok())
        std::fprintf(stderr,
                     "zorva-cli: warning: the archive keeps the download, but the server %s has not "
                     "received all of it: %s\n",
                     where.c_str(), status.message.toStdString().c_str());
}

// Each Record method builds its event with the matching LoggerAudit function and hands it to
// Append. Without an archive the event is not even built.
void CliArchive::RecordStopped(const DeviceParameters& before, const DeviceParameters& after) {
    if (open_ != nullptr) open_->Append(StoppedEvent(before, after));
}

void CliArchive::RecordClockSet(const DeviceParameters& logger, int64_t time) {
    if (open_ != nullptr) open_->Append(ClockSetEvent(logger, time));
}

void CliArchive::RecordTemperatureUnit(const DeviceParameters& logger, int oldType, int newType) {
    if (open_ != nullptr) open_->Append(TemperatureUnitEvent(logger, oldType, newType));
}

void CliArchive::RecordConfigurationWritten(const DeviceParameters& before, const DeviceParameters& working,
                                            const WritePlan& plan, int result, UnitTable& units) {
    if (open_ != nullptr) open_->Append(ConfigurationWrittenEvent(before, working, plan, result, units));
}

#else  // a build without the archive: the commands offer no archive option, and nothing is written

// Empty here: the methods below keep no state and report success or do nothing.
struct CliArchive::Open {};

CliArchive::CliArchive() = default;
CliArchive::~CliArchive() = default;

bool CliArchive::ReadOptions(const CliOptions&) {
    return true;
}

bool CliArchive::Enabled() const {
    return false;
}

bool CliArchive::StoreDownload(const HistoryDataSet&, DeviceContext&) {
    return true;
}

void CliArchive::SendToServer() {}

void CliArchive::RecordStopped(const DeviceParameters&, const DeviceParameters&) {}
void CliArchive::RecordClockSet(const DeviceParameters&, int64_t) {}
void CliArchive::RecordTemperatureUnit(const DeviceParameters&, int, int) {}
void CliArchive::RecordConfigurationWritten(const DeviceParameters&, const DeviceParameters&,
                                            const WritePlan&, int, UnitTable&) {}

#endif
