#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/config/WizardFinish.h"
#include "core/device/LoggerLink.h"
#include "core/device/SerialPort.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "core/realtime/RealtimeData.h"
#include "session/AutoConnector.h"
#include "session/CArchiveSyncer.h"
#include "session/CHistoryDownloadWorker.h"
#include "session/CRealtimePoller.h"
#include "store/ArchiveLocation.h"
#include "store/ArchiveTypes.h"

class ArchiveStore;

// The connected logger and everything the program holds of it: the settings, the serial port, the
// device and history parameter blocks (in the context), the history data set with its download
// worker, the real-time samples with their poller, the start-up connector. Windows receive it by
// reference, call its intents and listen to its signals; it knows no window.
//
// Thread rule: every method runs on the window thread, and only the window thread touches the
// session's state. A worker gets a LoggerLink (the transport and a copy of the settings) and copies
// of the blocks it needs when it starts, and hands its results back by queued call. The history data
// set is the one exception, shared with the download worker under its own mutex.
class LoggerSession : public QObject {
    Q_OBJECT
public:
    explicit LoggerSession(QObject* parent = nullptr);
    ~LoggerSession() override;
    LoggerSession(const LoggerSession&) = delete;
    LoggerSession& operator=(const LoggerSession&) = delete;

    // Settings and the logger's blocks. Code that changes the serial settings calls
    // LinkSettingsChanged afterwards.
    DeviceContext& Context() { return context_; }
    const DeviceContext& Context() const { return context_; }
    // Loads the settings file of the program's folder (or the user's) into the context.
    void LoadSettings(const std::string& editionName);
    // The port's Com_Devices entries changed (the serial dialog, settings loaded).
    void LinkSettingsChanged();

    // A link for one exchange or one worker: the session's transport with the settings as they stand.
    LoggerLink Link() const;
    // Tests: route the exchanges through another transport (nullptr: the serial port) and pause
    // through another clock (empty: the thread's sleep). Set while no exchange runs.
    void SetTransport(SerialTransport* transport);
    void SetSleep(std::function<void(int)> sleep);

    // Connection. ReadLoggerState reads the logger's whole block into the device parameters;
    // true when every command succeeded (the block is unchanged otherwise).
    bool ReadLoggerState();
    // The start-up attempt on its own thread: the configured port, or each port found until one
    // answers (that port is saved). One attempt at a time.
    void StartAutoConnect();
    // Waits for the start-up attempt while dispatching events, so its results are delivered first.
    void WaitForAutoConnect();

    // Logger commands that change its state; each keeps the device parameters in step and returns
    // the command's result (0 on success). Those that change what the logger keeps leave an audit
    // entry when they succeed.
    int StartRecording();
    int StopRecording();
    // The logger's clock to the PC's time.
    int SetLoggerClock();
    // The temperature unit the logger records in (kCelsius or kFahrenheit); the program's setting
    // follows.
    int ChangeTemperatureType(int type);
    // The wizard wrote (part of) its plan, ending with result: one entry with the old and new value of
    // every field that changed between before and what was written. Nothing when no step was written.
    void RecordConfigurationWritten(const DeviceParameters& before, const DeviceParameters& working,
                                    const WritePlan& plan, int result);

    // History. The set is shared with the download worker (its mutex guards it).
    HistoryDataSet& History() { return history_; }
    CHistoryDownloadWorker& Download() { return download_; }
    // Starts the download worker for the history parameters' logger (HisdataDownload first makes
    // them a copy of the device parameters). The worker's steps come back as the download* signals.
    void StartDownload();
    // Runs the worker without a download (the set is complete): it only asks for the data list.
    void RefillHistory();
    // Stops the worker; a download in progress is cancelled.
    void StopDownload();
    // Reads a record file into the history set and the history parameters.
    RecordFileStatus LoadRecordFile(const std::string& path, RecordFile::LoadFailure* failure);

    // The archive every complete download goes into before a window shows it, and the audit trail of
    // what the program changes on a logger: the user's default archive unless set (tests), opened on
    // first use on the window thread.
    void SetArchiveLocation(const ArchiveLocation& location);
    const ArchiveLocation& ArchiveLocationInUse() const { return archiveLocation_; }
    // The lab server the archive is copied to in the background (see CArchiveSyncer), or none.
    void SetArchiveServer(const std::optional<ArchiveLocation>& server);
    const std::optional<ArchiveLocation>& ArchiveServer() const { return archiveServer_; }
    CArchiveSyncer& Syncer() { return *syncer_; }
    // The local archive took something new (windows that change it call this): the lab server gets it
    // in the background.
    void ArchiveChanged();
    // The open archive, or nullptr (and the reason in *status) when it cannot be opened.
    ArchiveStore* Archive(ArchiveStatus* status = nullptr);
    // Appends an entry (made by LoggerAudit); a failure is reported through archiveFailed, never
    // stopping the command the entry is about.
    bool RecordAudit(const AuditEvent& event);
    // How many of the records the connected logger holds (its device parameters as last read) are
    // not in the archive; 0 when it holds none or the archive keeps them all. See the .cpp for the rule.
    qint64 UnarchivedRecordCount();
    bool HoldsUnarchivedRecords() { return UnarchivedRecordCount() > 0; }

    // Real-time.
    RealtimeData& Realtime() { return realtime_; }
    CRealtimePoller& Poller() { return poller_; }
    // Starts one poll over the session's link; false while one is in flight.
    bool StartPoll(int channelCount, int64_t pollTime);

signals:
    // A connection attempt ended: connected says whether the logger answered.
    void connectionChanged(bool connected);
    // One attempt of the start-up connection ended (after connectionChanged).
    void autoConnectAttempted(bool ok);

    // The download worker's steps, on the window thread, in the order issued.
    void downloadBegun();
    void downloadMessage(int message, int wParam, int lParam);
    void downloadEnded();
    void downloadIdle();
    void historyComplete();
    // A complete download is in the archive (before downloadEnded), or could not be stored (after
    // downloadEnded: the download is still shown and can be saved by hand).
    void downloadArchived(qint64 id, const QString& sha256);
    // The archive refused a download or an audit entry: the edition's message for the user.
    void archiveFailed(const QString& message);

    // A real-time poll ended (ok or not).
    void realtimePolled(const RealtimeReading& reading);

private:
    void OnAutoConnectAttempt(bool ok, int port, const DeviceParameters& parameters);
    // Stores the set the worker just completed; ok when there was nothing to store.
    ArchiveStatus ArchiveDownload();

    DeviceContext context_;
    mutable CSerialPort port_;  // exchanges go through it from const links
    SerialTransport* transport_ = nullptr;
    std::function<void(int)> sleep_;

    HistoryDataSet history_;
    CHistoryDownloadWorker download_;
    RealtimeData realtime_;
    CRealtimePoller poller_;
    CAutoConnector connector_;
    bool searching_ = false;
    bool found_ = false;

    ArchiveLocation archiveLocation_;
    std::optional<ArchiveLocation> archiveServer_;
    std::unique_ptr<CArchiveSyncer> syncer_;
    std::unique_ptr<ArchiveStore> archive_;
};
