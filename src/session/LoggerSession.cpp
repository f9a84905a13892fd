#include "session/LoggerSession.h"

#include <QMetaObject>
#include <utility>

#include "core/device/Commands.h"
#include "core/device/SerialPorts.h"
#include "core/model/Settings.h"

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
                              [this] { emit downloadEnded(); }, [this] { emit downloadIdle(); },
                              [this] { emit historyComplete(); }}),
      poller_([this](const RealtimeReading& reading) { emit realtimePolled(reading); }) {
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

void LoggerSession::LoadSettings(const std::string& editionName) {
    LoadProgramSettings(context_, editionName);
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
    const int result = StopRecord(Link());
    if (result == 0) context_.deviceParameters.SetByte(DeviceParameters::kWorkStatus, 0);
    return result;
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
