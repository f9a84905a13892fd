#include "session/LoggerSession.h"

#include <QMetaObject>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/device/Commands.h"
#include "core/device/SerialPorts.h"
#include "core/model/Settings.h"
#include "session/LoggerAudit.h"
#include "store/ArchiveStore.h"
#include "store/RecordingFacts.h"

LoggerSession::LoggerSession(QObject* parent)
    : QObject(parent),
      download_(history_, CHistoryDownloadWorker::Hooks{
                              // Steps keep their order: each is a queued call on this object's thread.
                              [this](std::function<void()> call) {
                                  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
                              },
                              [this] { emit downloadBegun(); },
                              [this](int message, int wParam, int lParam) {
                                  emit downloadMessage(message, wParam, lParam);
                              },
                              [this] {
                                  // Stored before any window shows it; a failure keeps it shown.
                                  const ArchiveStatus stored = ArchiveDownload();
                                  emit downloadEnded();
                                  if (!stored.Ok()) emit archiveFailed(stored.message);
                              },
                              [this] { emit downloadIdle(); }, [this] { emit historyComplete(); }}),
      poller_([this](const RealtimeReading& reading) { emit realtimePolled(reading); }),
      archiveLocation_(ArchiveLocation::Default()),
      syncer_(std::make_unique<CArchiveSyncer>()) {
    connect(&connector_, &CAutoConnector::attempted, this, &LoggerSession::OnAutoConnectAttempt);
    connect(&connector_, &CAutoConnector::finished, this, [this] {
        // A search that found nothing leaves no port chosen.
        if (searching_ && !found_) context_.portNumber = 0;
        searching_ = false;
    });
}

LoggerSession::~LoggerSession() {
    // The workers hold links to the port: they end before it goes.
    download_.Stop();
    connector_.Join();
}

void LoggerSession::SetArchiveLocation(const ArchiveLocation& location) {
    archive_.reset();
    archiveLocation_ = location;
    syncer_->SetStores(archiveLocation_, archiveServer_);
}

void LoggerSession::SetArchiveServer(const std::optional<ArchiveLocation>& server) {
    archiveServer_ = server;
    syncer_->SetStores(archiveLocation_, archiveServer_);
    // What waits from earlier sessions goes first.
    if (archiveServer_) syncer_->Kick();
}

void LoggerSession::ArchiveChanged() {
    if (archiveServer_) syncer_->Kick();
}

ArchiveStore* LoggerSession::Archive(ArchiveStatus* status) {
    if (archive_ == nullptr) archive_ = std::make_unique<ArchiveStore>();
    ArchiveStatus opened;
    // A failed open is tried again next time: the folder may have been made writable meanwhile.
    if (!archive_->IsOpen()) opened = archive_->Open(archiveLocation_);
    if (status != nullptr) *status = opened;
    return opened.Ok() ? archive_.get() : nullptr;
}

bool LoggerSession::RecordAudit(const AuditEvent& event) {
    ArchiveStatus status;
    if (ArchiveStore* store = Archive(&status)) status = store->Append(event);
    if (!status.Ok())
        emit archiveFailed(status.message);
    else
        ArchiveChanged();
    return status.Ok();
}

// The logger's current recording is named by the logger's identity (model and serial of the device
// information), the start time of the recording and the number of records taken so far. A download
// of it that reached the archive is a recording of that logger whose earliest record is the start
// time; it holds the records up to its own count. So the records not archived are the block's count
// less the largest count among those downloads (all of them when there is none), never below 0.
// Whatever the archive cannot answer counts as not archived: the user is then asked, which is the
// safe side. Records the download drops (impossible dates) never reach the archive, and a logger
// that overwrote its oldest records (first-in first-out) no longer starts at the start time: both
// read as not archived, for the same reason.
qint64 LoggerSession::UnarchivedRecordCount() {
    const DeviceParameters& block = context_.deviceParameters;
    const qint64 count = block.RecordCount();
    if (count == 0) return 0;
    ArchiveStore* store = Archive();
    if (store == nullptr) return count;
    const LoggerIdentity logger = IdentityOf(block);
    // Without a serial number the filter would take every logger's recordings.
    if (logger.serial.isEmpty()) return count;
    RecordingFilter filter;
    filter.model = logger.model;
    filter.serial = logger.serial;
    filter.includeDeleted = false;  // a deleted recording's records are gone from the archive
    std::vector<RecordingInfo> recordings;
    if (!store->List(filter, &recordings).Ok()) return count;
    const qint64 start = LocalToEpoch(block.DateTime(DeviceParameters::kRecordStartTime));
    qint64 archived = 0;
    for (const RecordingInfo& recording : recordings)
        if (recording.firstTime == start) archived = std::max(archived, recording.recordCount);
    return std::max<qint64>(count - archived, 0);
}

ArchiveStatus LoggerSession::ArchiveDownload() {
    if (!download_.downloadComplete || history_.recordCount <= 0) return {};
    ArchiveStatus status;
    ArchiveStore* store = Archive(&status);
    if (store == nullptr) return status;
    QString summary;
    {
        std::lock_guard<std::mutex> lock(history_.Mutex());
        summary = RecordingSummary(history_, context_.units);
    }
    const ArchiveStore::Stored stored = store->StoreDownload(history_, context_.historyParameters, summary);
    if (stored.status.Ok()) {
        emit downloadArchived(stored.id, stored.sha256);
        if (stored.added) ArchiveChanged();
    }
    return stored.status;
}

void LoggerSession::LoadSettings(const std::string& editionName) {
    LoadProgramSettings(context_, editionName);
    ArchiveLocation server;
    if (!context_.archiveServer.empty() &&
        ArchiveLocation::Parse(QString::fromStdString(context_.archiveServer), &server) &&
        server.kind == ArchiveLocation::Kind::PostgreSQL)
        SetArchiveServer(server);
    if (context_.autoSearch == 1) EnumerateSerialPorts(context_);
    LinkSettingsChanged();
}

void LoggerSession::LinkSettingsChanged() {
    port_.SetComDevices(context_.comDevices);
}

LoggerLink LoggerSession::Link() const {
    SerialTransport& transport = transport_ != nullptr ? *transport_ : static_cast<SerialTransport&>(port_);
    return LoggerLink(transport, LinkSettingsOf(context_), sleep_);
}

void LoggerSession::SetTransport(SerialTransport* transport) {
    transport_ = transport;
}

void LoggerSession::SetSleep(std::function<void(int)> sleep) {
    sleep_ = std::move(sleep);
}

bool LoggerSession::ReadLoggerState() {
    const bool ok = ReadDeviceState(Link(), context_.deviceParameters);
    emit connectionChanged(ok);
    return ok;
}

void LoggerSession::StartAutoConnect() {
    LinkSettingsChanged();
    searching_ = context_.portNumber == 0;
    found_ = false;
    connector_.Start(Link(), context_.comDevices, context_.portList);
}

void LoggerSession::WaitForAutoConnect() {
    connector_.WaitDispatching();
}

void LoggerSession::OnAutoConnectAttempt(bool ok, int port, const DeviceParameters& parameters) {
    if (ok) {
        if (searching_) {
            found_ = true;
            context_.portNumber = port;
            SaveSetting(context_, kSaveComPort);
        }
        context_.deviceParameters = parameters;
    }
    emit connectionChanged(ok);
    emit autoConnectAttempted(ok);
}

int LoggerSession::StartRecording() {
    return StartRecord(Link());
}

int LoggerSession::StopRecording() {
    const DeviceParameters before = context_.deviceParameters;
    const int result = StopRecord(Link());
    if (result == 0) {
        context_.deviceParameters.SetByte(DeviceParameters::kWorkStatus, 0);
        RecordAudit(StoppedEvent(before, context_.deviceParameters));
    }
    return result;
}

int LoggerSession::SetLoggerClock() {
    const int result = ::SetClockToNow(Link());
    if (result == 0)
        RecordAudit(ClockSetEvent(context_.deviceParameters, static_cast<int64_t>(std::time(nullptr))));
    return result;
}

int LoggerSession::ChangeTemperatureType(int type) {
    const int before = context_.temperatureType;
    const int result = WriteTemperatureType(Link(), type);
    if (result == 0) {
        context_.temperatureType = type;
        RecordAudit(TemperatureUnitEvent(context_.deviceParameters, before, type));
    }
    return result;
}

void LoggerSession::RecordConfigurationWritten(const DeviceParameters& before,
                                               const DeviceParameters& working, const WritePlan& plan,
                                               int result) {
    if (const auto event = ConfigurationWrittenEvent(before, working, plan, result, context_.units))
        RecordAudit(*event);
}

void LoggerSession::StartDownload() {
    download_.Start(Link(), context_.historyParameters, context_.downloadWait);
}

void LoggerSession::RefillHistory() {
    download_.downloadComplete = 1;
    download_.Start(Link(), context_.historyParameters, context_.downloadWait);
}

void LoggerSession::StopDownload() {
    download_.Stop();
}

RecordFileStatus LoggerSession::LoadRecordFile(const std::string& path, RecordFile::LoadFailure* failure) {
    // The worker must not write the set while the file replaces it.
    download_.Stop();
    return RecordFile::Load(path, history_, context_.historyParameters, 0, failure);
}

bool LoggerSession::StartPoll(int channelCount, int64_t pollTime) {
    return poller_.Start(Link(), channelCount, pollTime);
}
