#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// Values the archive hands in and out; no SQL here.

enum class ArchiveError {
    None,
    BadLocation,       // the connection string is no location
    NoDriver,          // the Qt SQL driver is not installed
    CannotCreate,      // the archive's folder or file cannot be made
    CannotOpen,        // the database does not open
    NotWritable,       // a write failed: read-only file or folder, full disk, lock held too long
    CannotRead,        // a read failed
    NewerFormat,       // made by a newer program; left untouched
    NotOpen,           // no Open, or it failed
    WrongThread,       // called from a thread other than the one that opened the store
    NoRecording,       // no recording of that id
    RecordingDeleted,  // the recording's bytes were deleted
    ReasonRequired,    // a deletion without a reason
    BadVerdict,        // a review mark other than reviewed or approved
    ImportFailed,      // the file is no record file of this edition, or cannot be read
    ExportFailed,      // the file cannot be written
    // The server is not at the location's host or socket folder, or does not answer.
    ServerUnreachable,
    // The server refused the role or its password.
    LoginRefused,
    // The server holds no database of the location's name.
    NoDatabase,
};

// The outcome of a store call: the message is the edition's text for the user, naming the archive.
struct ArchiveStatus {
    ArchiveError error = ArchiveError::None;
    QString message;
    bool Ok() const { return error == ArchiveError::None; }
};

// Who makes a change: the login name and the computer.
struct Actor {
    QString login;
    QString host;
    // This process's user (from the password database, else $USER) and the host name.
    static Actor OfThisProcess();
};

// A logger as its device information names it.
struct LoggerIdentity {
    QString model;
    QString serial;
    bool operator==(const LoggerIdentity&) const = default;
};

// One stored recording, as the list and "show" give it (never its bytes).
struct RecordingInfo {
    qint64 id = 0;
    QString sha256;  // lower-case hex of the .jc bytes
    LoggerIdentity logger;
    std::optional<qint64> firstTime, lastTime;  // earliest and latest record, seconds since 1970 UTC
    qint64 recordCount = 0;
    int channelCount = 0;
    qint64 byteCount = 0;
    QString summary;      // the analysis summary the caller gave
    QString origin;       // RecordingOrigin::Download or ::Import
    QString source;       // the imported file's path; empty for a download
    qint64 storedAt = 0;  // milliseconds since 1970 UTC
    QString storedBy, storedHost;
    bool deleted = false;
    qint64 deletedAt = 0;
    QString deletedBy, deleteReason;
    // The latest review mark, if any: its verdict, comment, who and when.
    QString verdict;
    QString reviewComment, reviewedBy;
    qint64 reviewedAt = 0;
    bool Reviewed() const { return !verdict.isEmpty(); }
};

namespace RecordingOrigin {
inline constexpr char Download[] = "download";
inline constexpr char Import[] = "import";
}  // namespace RecordingOrigin

namespace ReviewVerdict {
inline constexpr char Reviewed[] = "reviewed";
inline constexpr char Approved[] = "approved";
}  // namespace ReviewVerdict

// The list's filters; an empty field does not filter.
struct RecordingFilter {
    QString model, serial;           // exact
    std::optional<qint64> from, to;  // recordings with records in [from, to] (seconds)
    QString text;                    // in model, serial, summary, source, who stored (any case)
    enum class Review { Any, Reviewed, NotReviewed } review = Review::Any;
    bool includeDeleted = true;
};

// What changes a logger or the archive. Names as the audit trail stores them.
namespace AuditAction {
inline constexpr char RecordingStored[] = "recording-stored";
inline constexpr char RecordingImported[] = "recording-imported";
inline constexpr char RecordingExported[] = "recording-exported";
inline constexpr char RecordingReviewed[] = "recording-reviewed";
inline constexpr char RecordingDeleted[] = "recording-deleted";
inline constexpr char ConfigurationWritten[] = "configuration-written";
inline constexpr char ClockSet[] = "clock-set";
inline constexpr char RecordingStopped[] = "recording-stopped";
inline constexpr char TemperatureUnitChanged[] = "temperature-unit-changed";
// Whether an entry of this action stores a recording (its bytes come with it).
inline bool StoresRecording(const QString& action) {
    return action == QLatin1String(RecordingStored) || action == QLatin1String(RecordingImported);
}
}  // namespace AuditAction

// An entry to append: the store adds time, who, the sequence number and the hashes.
struct AuditEvent {
    LoggerIdentity logger;
    QString action;
    QString recordingSha256;  // the recording the entry is about, if any
    QString oldValue, newValue, reason;
};

// One entry of the audit trail as stored.
struct AuditEntry {
    qint64 seq = 0;  // 1, 2, 3, ... without gaps
    qint64 at = 0;   // milliseconds since 1970 UTC
    QString login, host;
    LoggerIdentity logger;
    QString action;
    QString recordingSha256;
    QString oldValue, newValue, reason;
    QString prevHash;  // the hash of entry seq - 1; 64 zeros for the first
    QString hash;      // SHA-256 of this entry's canonical form (AuditChain)
    // On a lab server: the hash of the workstation's entry this one copies ("" for the server's own).
    // Not part of the canonical form: it only keeps a copy from being made twice.
    QString origin;
};

struct AuditFilter {
    QString model, serial;
    std::optional<qint64> from, to;  // milliseconds
    QString action;
    QString recordingSha256;
    QString text;         // in who, what, old, new and reason (any case)
    qint64 afterSeq = 0;  // only entries after this one
};

// One thing verify found wrong.
struct VerifyIssue {
    enum class Kind {
        BytesChanged,    // the bytes' hash is not the recording's
        BytesMissing,    // no bytes, and no deletion
        BytesLeftover,   // deleted, yet bytes stored
        NoStoreEntry,    // no audit entry stores this hash
        FactsDiffer,     // the row says other than its storing entry
        NoDeleteEntry,   // deleted without an entry
        RecordingGone,   // an entry stores a recording that is no longer there
        EntryChanged,    // an entry's content does not give its hash
        EntriesMissing,  // a gap in the sequence
        ChainBroken,     // an entry's previous hash is not the hash of the entry before it
    };
    Kind kind;
    qint64 recording = -1;  // recording id, or -1
    qint64 entry = -1;      // audit seq (for a gap: the first missing), or -1
    QString message;
};

struct VerifyReport {
    ArchiveStatus status;  // whether verify could read everything
    std::vector<VerifyIssue> issues;
    qint64 recordings = 0;  // recordings checked
    qint64 entries = 0;     // audit entries checked
    qint64 headSeq = 0;     // the last entry and its hash: noted elsewhere, they reveal a cut-off tail
    QString headHash;
    bool Ok() const { return status.Ok() && issues.empty(); }
};
