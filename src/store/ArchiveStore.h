#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "store/ArchiveLocation.h"
#include "store/ArchiveSchema.h"
#include "store/ArchiveTypes.h"
#include "store/RecordingFiles.h"

class DeviceParameters;
class HistoryDataSet;
class QSqlQuery;
class QThread;
struct SqlDialect;
struct StoredFacts;

// The archive of recordings and the audit trail, on one SQL database (SQLite here, PostgreSQL for a
// lab: the same statements through Qt SQL, see SqlDialect).
//
// Thread rule: a store object and its connection belong to the thread that calls Open; every call,
// the destructor included, comes from that thread (others get WrongThread). A worker that stores a
// download opens a store object of its own: each thread its own connection, all to the same file.
// Several processes may write one archive at once; each write waits up to a busy timeout for the
// others.
//
// Every change appends to the audit trail in the same transaction: a recording is stored together
// with its storing entry or not at all.
class ArchiveStore {
public:
    explicit ArchiveStore(Actor actor = Actor::OfThisProcess());
    ~ArchiveStore();
    ArchiveStore(const ArchiveStore&) = delete;
    ArchiveStore& operator=(const ArchiveStore&) = delete;

    // Opens the archive, creating its folder and database on first use, and migrates it forward to
    // upToVersion (tests make older archives with a lower one). An archive of a newer version is left
    // as it is and refused.
    ArchiveStatus Open(const ArchiveLocation& location, int upToVersion = ArchiveSchema::kCurrentVersion);
    void Close();
    bool IsOpen() const { return open_; }
    const ArchiveLocation& Location() const { return location_; }
    // The schema version the database holds (0 before Open).
    int Version() const { return version_; }

    // Milliseconds since 1970 UTC for the times the store writes; the system clock by default.
    void SetClock(qint64 (*now)()) { now_ = now; }

    struct Stored {
        ArchiveStatus status;
        qint64 id = 0;
        QString sha256;
        bool added = false;  // false: these bytes were already there (nothing written)
    };
    // A completed download, as the bytes the save button writes (RecordFile::Bytes); summary is the
    // analysis summary the caller made. Takes the set's lock while the bytes are made.
    Stored StoreDownload(const HistoryDataSet& set, const DeviceParameters& history,
                         const QString& summary = {});
    // A record file's bytes, checked with the record-file loader of this edition; stored as they are.
    Stored ImportBytes(const QByteArray& bytes, const QString& source, const QString& summary = {});
    Stored ImportFile(const QString& path, const QString& summary = {});

    // Recordings matching filter, by logger (serial number, model), then time, then id.
    ArchiveStatus List(const RecordingFilter& filter, std::vector<RecordingInfo>* out);
    ArchiveStatus Find(qint64 id, RecordingInfo* out);
    // NoRecording when no recording has these bytes.
    ArchiveStatus FindBySha256(const QString& sha256, RecordingInfo* out);

    // The stored bytes (to open in the history window); no audit entry.
    ArchiveStatus Bytes(qint64 id, QByteArray* out);
    // Where a file archive keeps the recording's bytes as a file, to be read from there; an empty path
    // when they are in a table (a server, or an archive from before its bytes moved to files): Bytes.
    ArchiveStatus BytesFile(qint64 id, QString* path);
    // Writes the stored bytes to path (complete or not at all) and appends an export entry.
    ArchiveStatus ExportToFile(qint64 id, const QString& path);
    // A review mark (ReviewVerdict::Reviewed or ::Approved) with a comment, bound to the recording's hash.
    ArchiveStatus Review(qint64 id, const QString& verdict, const QString& comment);
    // Drops the bytes and keeps the recording's row and entries; a reason is required.
    ArchiveStatus Delete(qint64 id, const QString& reason);

    // Appends an entry about a logger (configuration written, clock set, ...).
    ArchiveStatus Append(const AuditEvent& event, AuditEntry* appended = nullptr);
    // Entries matching filter, in sequence.
    ArchiveStatus Audit(const AuditFilter& filter, std::vector<AuditEntry>* out);

    // Recomputes every recording's hash and the audit chain and reports each mismatch.
    VerifyReport Verify();

    // A lab server's side of a sync (see ArchiveSync): appends a copy of a workstation's entry, with
    // its time, who and values and the entry's hash as origin, unless the server has that copy already
    // (added false). A storing entry brings its recording: the row and the bytes when the server does
    // not have these bytes yet, or, when the workstation deleted it before sending, the row alone,
    // deleted as it is there. Only inserts.
    struct ReplayRecording {
        RecordingInfo info;
        QByteArray parameters;
        QByteArray bytes;  // empty when deleted
    };
    struct Replayed {
        ArchiveStatus status;
        bool added = false;
        bool recordingAdded = false;
    };
    Replayed Replay(const AuditEntry& original, const ReplayRecording* recording);
    // The workstation's side: the recording with these bytes as a server receives it.
    ArchiveStatus RecordingForReplay(const QString& sha256, ReplayRecording* out);
    // The last entry of this archive's trail that a server has received (0: none), and noting it.
    ArchiveStatus SentTo(const QString& server, qint64* seq);
    ArchiveStatus SetSentTo(const QString& server, qint64 seq);

private:
    struct Conditions;
    // "columns WHERE conditions ORDER BY order".
    static QString Statement(const QString& columns, const Conditions& conditions, const QString& order);
    // Runs "columns WHERE conditions ORDER BY order" and hands each row to row.
    ArchiveStatus Select(const QString& columns, const Conditions& conditions, const QString& order,
                         const std::function<void(const QSqlQuery&)>& row);
    bool Ready(ArchiveStatus* status) const;
    ArchiveStatus Failure(ArchiveError error, const QString& detail = {}) const;
    ArchiveStatus QueryFailure(ArchiveError error, const QSqlQuery& query) const;
    ArchiveStatus OpenConnection();
    ArchiveStatus Migrate(int upToVersion);
    ArchiveStatus BeginWrite();
    ArchiveStatus CommitWrite();
    // Ends the open transaction without its changes.
    void Rollback();
    // Appends within a write transaction; a copy of another trail's entry keeps its time and who.
    ArchiveStatus AppendLocked(const AuditEvent& event, AuditEntry* appended,
                               const AuditEntry* copied = nullptr);
    // The audit columns of ReadAuditEntry for this archive's version.
    QString AuditColumns() const;
    Stored StoreImage(const RecordFile::Image& image, const QByteArray& parameters, StoredFacts facts);
    // The row and its storing entry, in one transaction; place puts the bytes where they are kept.
    Stored StoreRow(const StoredFacts& facts, const QByteArray& parameters,
                    const std::function<ArchiveStatus(qint64 id)>& place);
    // Inserts a recording row with who stored it (and, if so, deleted it); within a write transaction.
    ArchiveStatus InsertRecordingLocked(const StoredFacts& facts, const QByteArray& parameters,
                                        const RecordingInfo& who, qint64* id);
    // A recording's bytes into recording_bytes; within a write transaction.
    ArchiveStatus InsertBytesLocked(qint64 id, const QByteArray& bytes);
    ArchiveStatus FindWhere(const QString& where, const QVariant& value, RecordingInfo* out);
    ArchiveStatus FindLive(qint64 id, RecordingInfo* out);
    // Within one write transaction: finds the live recording, lets change do its part and fill in the
    // entry (logger and hash already set), and appends the entry.
    ArchiveStatus ChangeRecording(
        qint64 id, const std::function<ArchiveStatus(const RecordingInfo&, AuditEvent&)>& change);

    Actor actor_;
    qint64 (*now_)();
    ArchiveLocation location_;
    const SqlDialect* dialect_ = nullptr;
    QString connectionName_;
    QSqlDatabase db_;
    std::unique_ptr<RecordingFiles> files_;  // a file archive's recording bytes
    QThread* owner_ = nullptr;
    bool open_ = false;
    int version_ = 0;
};
