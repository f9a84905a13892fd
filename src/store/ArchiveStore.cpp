/*
 * Keeps recordings and their hash-chained audit trail in a SQLite file or on a PostgreSQL server,
 * through one Qt SQL connection per store. Open picks the dialect, opens the connection on the
 * calling thread and migrates the schema. Every later public call checks Ready, so it works only
 * on that thread after a successful Open. Each change runs between BeginWrite and CommitWrite,
 * with Rollback on failure, and appends its audit entry through AppendLocked inside that same
 * transaction. When the dialect keeps bytes in files, RecordingFiles holds them, and the bytes
 * table is read only for what the files lack.
 */
#include "store/ArchiveStore.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/AtomicFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Texts.h"
#include "store/ArchiveRows.h"
#include "store/AuditChain.h"
#include "store/RecordingFacts.h"
#include "store/ServerBytes.h"
#include "store/ServerErrors.h"
#include "store/SqlDialect.h"
#include "store/SqliteRows.h"

namespace {
// Long enough for another process to store a large download, short enough to report a stuck lock.
constexpr int kBusyTimeoutMs = 30000;

// SQLite's busy handler does not cover every lock a statement can meet: switching a database to WAL
// while another process creates or switches the same file fails at once with "database is locked".
// Such a statement is tried again until the busy timeout has passed.
bool ExecWaitingForLock(QSqlQuery& q, const QString& statement) {
    // The deadline is fixed once before the loop. Retries therefore stop about 30 s after the
    // first try, however many 10 ms pauses that takes.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + kBusyTimeoutMs;
    for (;;) {
        if (q.exec(statement)) return true;
        const QString code = q.lastError().nativeErrorCode();
        // SQLITE_BUSY (5) and SQLITE_LOCKED (6): another connection holds the lock for a moment.
        if ((code != QLatin1String("5") && code != QLatin1String("6")) ||
            QDateTime::currentMSecsSinceEpoch() >= deadline)
            return false;
        // A short pause before the next try, so a busy lock is not polled in a tight loop.
        QThread::msleep(10);
    }
}
// The schema version that gave audit entries their origin.
constexpr int kOriginVersion = 3;
// Far beyond any logger's memory (a million records of eight channels is 72 MB).
constexpr qint64 kLargestImport = qint64{1} << 30;

// Gives each opened connection its own name, because Qt keys connections by name across the whole
// process. It is atomic because stores may be opened on different threads.
std::atomic<int> connectionCounter{0};

qint64 SystemNow() {
    return QDateTime::currentMSecsSinceEpoch();
}

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}

// A LIKE pattern matching text anywhere, any case (ASCII), with its own wildcards taken literally.
QString ContainsPattern(const QString& text) {
    // Both the text and the column are lowered, so the match ignores ASCII case. Backslash is
    // escaped first so the escapes added next are not doubled; "50%_a" becomes "%50\%\_a%".
    QString escaped = text.toLower();
    escaped.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    escaped.replace(QLatin1String("%"), QLatin1String("\\%"));
    escaped.replace(QLatin1String("_"), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

}  // namespace

// The WHERE clause of a filtered list and the values bound to its placeholders, in order.
struct ArchiveStore::Conditions {
    // Conditions that Statement joins with AND.
    QStringList where;
    // One value per placeholder in where, in the same order; Select and ForEachSqliteRow bind them
    // in this order.
    QVariantList values;

    void Add(const QString& condition) { where << condition; }
    void Add(const QString& condition, const QVariant& value) {
        where << condition;
        values << value;
    }
    // The text anywhere in any of the columns, any case.
    void AddTextSearch(const QStringList& columns, const QString& text) {
        // Empty text adds no condition. Otherwise each column gets one placeholder and one pattern
        // value, so placeholders and values stay paired.
        if (text.isEmpty()) return;
        QStringList parts;
        for (const QString& c : columns) {
            parts << QStringLiteral("lower(%1) LIKE ? ESCAPE '\\'").arg(c);
            values << ContainsPattern(text);
        }
        where << QLatin1Char('(') + parts.join(QLatin1String(" OR ")) + QLatin1Char(')');
    }
};

namespace {

// An absent text is stored as "" (a null QString would bind as NULL).
QVariant Txt(const QString& s) {
    // The text columns are NOT NULL, so binding a null QString would make the insert fail.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

QVariant OptionalValue(const std::optional<qint64>& v) {
    // A typed null, so a missing time binds as a NULL 64-bit integer.
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
}

// The columns of a recording and its latest review mark, in the order ReadRecording reads them.
const char kRecordingColumns[] =
    "SELECT r.id, r.sha256, r.model, r.serial, r.first_time, r.last_time, r.record_count, r.channel_count,"
    " r.byte_count, r.summary, r.origin, r.source, r.stored_at, r.stored_by, r.stored_host, r.deleted_at,"
    " r.deleted_by, r.delete_reason, v.new_value, v.reason, v.login, v.at"
    " FROM recordings r LEFT JOIN audit v ON v.seq = (SELECT MAX(m.seq) FROM audit m"
    " WHERE m.recording_sha256 = r.sha256 AND m.action = 'recording-reviewed')";

// A row of Qt's driver read as a SqliteRow is.
struct QtRow {
    // Holds a reference, so a QtRow is valid only while its query stays on the row being read.
    const QSqlQuery& q;
    bool Null(int column) const { return q.value(column).isNull(); }
    qint64 Int(int column) const { return q.value(column).toLongLong(); }
    QString Text(int column) const { return q.value(column).toString(); }
};

// Row is QtRow or SqliteRow. Both offer Null, Int and Text by column index, so one reader serves
// both list paths and FindWhere.
template <typename Row>
RecordingInfo ReadRecording(const Row& q) {
    auto optional = [&q](int column) {
        return q.Null(column) ? std::nullopt : std::optional<qint64>(q.Int(column));
    };
    RecordingInfo r;
    r.id = q.Int(0);
    r.sha256 = q.Text(1);
    r.logger = {q.Text(2), q.Text(3)};
    r.firstTime = optional(4);
    r.lastTime = optional(5);
    r.recordCount = q.Int(6);
    r.channelCount = static_cast<int>(q.Int(7));
    r.byteCount = q.Int(8);
    r.summary = q.Text(9);
    r.origin = q.Text(10);
    r.source = q.Text(11);
    r.storedAt = q.Int(12);
    r.storedBy = q.Text(13);
    r.storedHost = q.Text(14);
    // deleted comes from deleted_at not being null; deletedAt means something only when deleted is
    // true.
    r.deleted = !q.Null(15);
    r.deletedAt = q.Int(15);
    r.deletedBy = q.Text(16);
    r.deleteReason = q.Text(17);
    // Columns 18 to 21 come from the LEFT JOIN with the latest recording-reviewed entry. They are
    // null for a recording never reviewed.
    r.verdict = q.Text(18);
    r.reviewComment = q.Text(19);
    r.reviewedBy = q.Text(20);
    r.reviewedAt = q.Int(21);
    return r;
}

}  // namespace

// Column 13 is origin. AuditColumns replaces it with '' for archives older than version 3.
const char kAuditColumns[] =
    "SELECT seq, at, login, host, model, serial, action, recording_sha256, old_value, new_value, reason,"
    " prev_hash, hash, origin FROM audit";

// Reads by position, so its order must match kAuditColumns and AuditColumns exactly.
AuditEntry ReadAuditEntry(const QSqlQuery& q) {
    AuditEntry e;
    e.seq = q.value(0).toLongLong();
    e.at = q.value(1).toLongLong();
    e.login = q.value(2).toString();
    e.host = q.value(3).toString();
    e.logger = {q.value(4).toString(), q.value(5).toString()};
    e.action = q.value(6).toString();
    e.recordingSha256 = q.value(7).toString();
    e.oldValue = q.value(8).toString();
    e.newValue = q.value(9).toString();
    e.reason = q.value(10).toString();
    e.prevHash = q.value(11).toString();
    e.hash = q.value(12).toString();
    e.origin = q.value(13).toString();
    return e;
}
Actor Actor::OfThisProcess() {
    Actor actor;
    // getpwuid_r points entry's strings into buffer, so both must outlive the read of pw_name.
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        actor.login = QString::fromLocal8Bit(found->pw_name);
    // Falls back to $USER when the effective user has no passwd entry or an empty name.
    if (actor.login.isEmpty()) actor.login = qEnvironmentVariable("USER");
    actor.host = QSysInfo::machineHostName();
    return actor;
}

// The clock is held as a callable, which by default is the system time in milliseconds since 1970
// UTC.
ArchiveStore::ArchiveStore(Actor actor) : actor_(std::move(actor)), now_(SystemNow) {}

// Close runs from the destructor too. A store destroyed on a thread other than the one that opened
// it therefore leaves its connection in place.
ArchiveStore::~ArchiveStore() {
    Close();
}

void ArchiveStore::Close() {
    // Nothing to do when the store was never opened or is already closed, so a second Close does
    // nothing.
    if (connectionName_.isEmpty()) return;
    // Qt ties a connection to the thread that made it. A call from another thread changes nothing,
    // and open_ keeps its value.
    if (owner_ && QThread::currentThread() != owner_) {
        qWarning("ArchiveStore closed from a thread that did not open it; its connection is left");
        return;
    }
    // Every handle to the connection must be gone before it is removed.
    if (db_.isOpen()) db_.close();
    // Drops this store's own handle, so that removeDatabase finds no handle still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
    files_.reset();
    open_ = false;
    owner_ = nullptr;
}

// Wraps a reason in the user-facing message for its kind. The location is named through Display,
// so a server password never appears. NotOpen and WrongThread ignore location and detail. Any
// other kind returns detail as it is.
ArchiveStatus ArchiveStore::Failure(ArchiveError error, const QString& detail) const {
    const QByteArray where = Utf8(location_.Display());
    const QByteArray why = Utf8(detail);
    auto format = [&](TextId id) {
        return QString::fromStdString(FormatText(Tx(id), where.constData(), why.constData()));
    };
    switch (error) {
        case ArchiveError::CannotCreate:
            return {error, format(TextId::ArchiveCannotCreate)};
        case ArchiveError::CannotOpen:
            return {error, format(TextId::ArchiveCannotOpen)};
        case ArchiveError::NotWritable:
            return {error, format(TextId::ArchiveNotWritable)};
        case ArchiveError::CannotRead:
            return {error, format(TextId::ArchiveCannotRead)};
        case ArchiveError::NotOpen:
            return {error, Text(TextId::ArchiveNotOpen)};
        case ArchiveError::WrongThread:
            return {error, Text(TextId::ArchiveWrongThread)};
        default:
            return {error, detail};
    }
}

ArchiveStatus ArchiveStore::QueryFailure(ArchiveError error, const QSqlQuery& query) const {
    const QSqlError e = query.lastError();
    // Prefers the database's own text, and falls back to Qt's combined text when the driver gave
    // none.
    return Failure(error, e.databaseText().isEmpty() ? e.text() : e.databaseText());
}

// The guard at the top of every public call. It returns false, with the reason in *status, until
// Open has succeeded, or when the caller is not on the thread that opened the store.
bool ArchiveStore::Ready(ArchiveStatus* status) const {
    if (!open_) {
        *status = Failure(ArchiveError::NotOpen);
        return false;
    }
    if (QThread::currentThread() != owner_) {
        *status = Failure(ArchiveError::WrongThread);
        return false;
    }
    return true;
}

// Any earlier connection is closed first, so reopening a store moves it to the new location and
// the calling thread.
ArchiveStatus ArchiveStore::Open(const ArchiveLocation& location, int upToVersion) {
    Close();
    location_ = location;
    dialect_ = &SqlDialect::For(location.kind);
    version_ = 0;
    // A missing Qt driver is reported together with the package that provides it, not as a failure
    // to open.
    if (!QSqlDatabase::isDriverAvailable(dialect_->driver)) {
        const QByteArray driver = Utf8(dialect_->driver), package = Utf8(dialect_->package);
        return {ArchiveError::NoDriver,
                QString::fromStdString(
                    FormatText(Tx(TextId::ArchiveNoDriver), driver.constData(), package.constData()))};
    }
    // Made before the connection, so a failure below can reset it again through Close.
    if (dialect_->bytesInFiles) files_ = std::make_unique<RecordingFiles>(location.path);
    ArchiveStatus status = OpenConnection();
    // upToVersion is clamped to 1..kCurrentVersion, so 0 still creates version 1 and 99 stops at
    // 3.
    if (status.Ok()) status = Migrate(std::clamp(upToVersion, 1, ArchiveSchema::kCurrentVersion));
    // On failure Close removes the half-made connection and files_, and open_ stays false.
    if (!status.Ok()) {
        Close();
        return status;
    }
    // Set only after migration succeeds, so Ready refuses every call until then.
    open_ = true;
    return {};
}

ArchiveStatus ArchiveStore::OpenConnection() {
    bool fresh = false;
    if (location_.kind == ArchiveLocation::Kind::SQLite) {
        // A missing folder is made; a folder the user cannot write is named with the system's reason
        // rather than the driver's "unable to open database file".
        const std::filesystem::path file(location_.path.toStdString());
        std::error_code ec;
        // A bare file name has no parent folder. Its folder is taken as "." in the check below.
        if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) return Failure(ArchiveError::CannotCreate, QString::fromStdString(ec.message()));
        // Only a new file needs its folder to be writable. An existing file is judged by the open
        // and the WAL step.
        fresh = !QFileInfo::exists(location_.path);
        const std::string folder = file.parent_path().empty() ? "." : file.parent_path().string();
        if (fresh && access(folder.c_str(), W_OK) != 0)
            return Failure(ArchiveError::CannotCreate, QString::fromLocal8Bit(std::strerror(errno)));
    }
    // One name per opening, such as zorva-archive-0, then zorva-archive-1, never reused within a
    // process.
    connectionName_ = QStringLiteral("zorva-archive-%1").arg(connectionCounter.fetch_add(1));
    // Remembered for Ready and Close, since the connection may be used only from this thread.
    owner_ = QThread::currentThread();
    db_ = QSqlDatabase::addDatabase(dialect_->driver, connectionName_);
    if (location_.kind == ArchiveLocation::Kind::SQLite) {
        db_.setDatabaseName(location_.path);
        // Lets SQLite wait up to 30 s for another process's lock before a statement fails as busy.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        location_.ApplyServerTo(db_);
    }
    if (!db_.open()) {
        const QSqlError e = db_.lastError();
        const QString why = e.databaseText().isEmpty() ? e.text() : e.databaseText();
        // Server failures go through ServerConnectionFailure, which is given the whole location
        // along with the reason.
        if (location_.kind == ArchiveLocation::Kind::PostgreSQL)
            return ServerConnectionFailure(location_, why);
        return Failure(ArchiveError::CannotOpen, why);
    }
    QSqlQuery q(db_);
    if (location_.kind == ArchiveLocation::Kind::SQLite) {
        // WAL: readers never wait for a writer, and a writer killed half-way leaves the database as it
        // was before its transaction.
        // The first write: a read-only file or folder fails here.
        if (!ExecWaitingForLock(q, QStringLiteral("PRAGMA journal_mode = WAL")) || !q.next())
            return QueryFailure(ArchiveError::NotWritable, q);
        if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return Failure(ArchiveError::NotWritable,
                           QStringLiteral("journal_mode %1").arg(q.value(0).toString()));
    }
    // The dialect's own settings run on every opening, after the WAL switch.
    for (const QString& statement : dialect_->afterOpen)
        if (!q.exec(statement)) return QueryFailure(ArchiveError::CannotOpen, q);
    return {};
}

ArchiveStatus ArchiveStore::BeginWrite() {
    QSqlQuery q(db_);
    // Each of the dialect's statements that start a write transaction is retried while another
    // connection holds the lock. On failure, whatever was begun is rolled back.
    for (const QString& statement : dialect_->beginWrite) {
        if (!ExecWaitingForLock(q, statement)) {
            const ArchiveStatus status = QueryFailure(ArchiveError::NotWritable, q);
            Rollback();
            return status;
        }
    }
    return {};
}

ArchiveStatus ArchiveStore::CommitWrite() {
    QSqlQuery q(db_);
    // A failed COMMIT is rolled back, so the connection is not left inside the transaction.
    if (q.exec(QStringLiteral("COMMIT"))) return {};
    const ArchiveStatus status = QueryFailure(ArchiveError::NotWritable, q);
    Rollback();
    return status;
}

void ArchiveStore::Rollback() {
    // Fails harmlessly when the engine already rolled back (a full disk does that).
    QSqlQuery q(db_);
    q.exec(QStringLiteral("ROLLBACK"));
}

ArchiveStatus ArchiveStore::Migrate(int upToVersion) {
    QSqlQuery q(db_);
    // Only when missing: a server's role may read and insert but not create.
    if (!db_.tables().contains(QStringLiteral("schema_version")) &&
        !q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)")))
        return QueryFailure(ArchiveError::NotWritable, q);
    // Reading the version and running the steps share one write transaction, so another writer
    // cannot run the same steps at the same moment.
    if (ArchiveStatus s = BeginWrite(); !s.Ok()) return s;
    int version = 0;
    bool hasRow = false;
    if (!q.exec(QStringLiteral("SELECT version FROM schema_version"))) {
        const ArchiveStatus s = QueryFailure(ArchiveError::CannotRead, q);
        Rollback();
        return s;
    }
    if (q.next()) {
        hasRow = true;
        version = q.value(0).toInt();
    }
    q.finish();
    // A database written by a newer program is refused and left untouched, such as version 4
    // against kCurrentVersion 3.
    if (version > ArchiveSchema::kCurrentVersion) {
        Rollback();
        const QByteArray where = Utf8(location_.Display());
        return {ArchiveError::NewerFormat,
                QString::fromStdString(FormatText(Tx(TextId::ArchiveNewerFormat), where.constData(), version,
                                                  ArchiveSchema::kCurrentVersion))};
    }
    const int start = version;
    // Runs the missing steps in order, so a version 1 archive opened up to 3 runs steps 2 and 3.
    // Asking for less than the stored version runs none, and version_ keeps the stored version.
    for (int next = version + 1; next <= upToVersion; ++next) {
        for (const QString& statement : ArchiveSchema::Step(*dialect_, next)) {
            if (!q.exec(statement)) {
                const ArchiveStatus s = QueryFailure(ArchiveError::NotWritable, q);
                Rollback();
                return s;
            }
        }
        version = next;
    }
    if (version != start) {
        // A new archive has no row and gets one inserted; later migrations update it, so the table
        // holds a single row.
        q.prepare(hasRow ? QStringLiteral("UPDATE schema_version SET version = ?")
                         : QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"));
        q.addBindValue(version);
        if (!q.exec()) {
            const ArchiveStatus s = QueryFailure(ArchiveError::NotWritable, q);
            Rollback();
            return s;
        }
    }
    if (ArchiveStatus s = CommitWrite(); !s.Ok()) return s;
    // AppendLocked and AuditColumns read version_ to learn whether the origin column exists.
    version_ = version;
    return {};
}

// Appends one entry inside a write transaction the caller already holds, so reading the last row
// and inserting the next happen under one lock. Without copied, the time and actor come from this
// store. With copied, they come from the workstation's entry, and its hash becomes origin.
ArchiveStatus ArchiveStore::AppendLocked(const AuditEvent& event, AuditEntry* appended,
                                         const AuditEntry* copied) {
    QSqlQuery q(db_);
    AuditEntry e;
    e.prevHash = AuditChain::GenesisHash();
    // The newest entry gives the next seq and the previous hash; an empty trail starts at seq 1
    // after the genesis hash. If the last entry is seq 41 with hash H, the new one is seq 42 with
    // prevHash H.
    if (!q.exec(QStringLiteral("SELECT seq, hash FROM audit ORDER BY seq DESC LIMIT 1")))
        return QueryFailure(ArchiveError::CannotRead, q);
    e.seq = 1;
    if (q.next()) {
        e.seq = q.value(0).toLongLong() + 1;
        e.prevHash = q.value(1).toString();
    }
    q.finish();
    e.at = copied ? copied->at : now_();
    e.login = copied ? copied->login : actor_.login;
    e.host = copied ? copied->host : actor_.host;
    e.logger = event.logger;
    e.action = event.action;
    e.recordingSha256 = event.recordingSha256;
    e.oldValue = event.oldValue;
    e.newValue = event.newValue;
    e.reason = event.reason;
    // The hash covers this archive's seq and prevHash, so a copied entry gets a new hash here.
    // origin is still empty when it is taken.
    e.hash = AuditChain::HashOf(e);
    if (copied) e.origin = copied->hash;
    // Before version 3 the column does not exist, so it is left out of the statement altogether.
    const bool hasOrigin = version_ >= kOriginVersion;
    q.prepare(
        QStringLiteral("INSERT INTO audit (seq, at, login, host, model, serial, action, recording_sha256,"
                       " old_value, new_value, reason, prev_hash, hash%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                       " ?, ?, ?, ?, ?%2)")
            .arg(hasOrigin ? QStringLiteral(", origin") : QString(),
                 hasOrigin ? QStringLiteral(", ?") : QString()));
    for (const QVariant& v : {QVariant(e.seq), QVariant(e.at), Txt(e.login), Txt(e.host), Txt(e.logger.model),
                              Txt(e.logger.serial), Txt(e.action), Txt(e.recordingSha256), Txt(e.oldValue),
                              Txt(e.newValue), Txt(e.reason), Txt(e.prevHash), Txt(e.hash)})
        q.addBindValue(v);
    if (hasOrigin) q.addBindValue(Txt(e.origin));
    if (!q.exec()) return QueryFailure(ArchiveError::NotWritable, q);
    if (appended) *appended = e;
    return {};
}

// Keeps ReadAuditEntry's 14 positions valid below version 3 by reading origin as ''.
QString ArchiveStore::AuditColumns() const {
    QString columns = QString::fromLatin1(kAuditColumns);
    // An archive opened at an older version (tests make them) has no origin column yet.
    if (version_ < kOriginVersion)
        columns.replace(QLatin1String(", origin FROM"), QLatin1String(", '' FROM"));
    return columns;
}

// An entry in a transaction of its own, for an event that changes nothing else in the archive.
ArchiveStatus ArchiveStore::Append(const AuditEvent& event, AuditEntry* appended) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    if (status = BeginWrite(); !status.Ok()) return status;
    if (status = AppendLocked(event, appended); !status.Ok()) {
        Rollback();
        return status;
    }
    return CommitWrite();
}

// The history's raw bytes become the parameters blob. The image refers to the set's records where
// they are, which is why the lock is held through StoreImage.
ArchiveStore::Stored ArchiveStore::StoreDownload(const HistoryDataSet& set, const DeviceParameters& history,
                                                 const QString& summary) {
    Stored result;
    if (!Ready(&result.status)) return result;
    StoredFacts facts;
    facts.facts = RecordingFacts::Of(set, history);
    facts.origin = QString::fromLatin1(RecordingOrigin::Download);
    facts.summary = summary;
    const QByteArray parameters(reinterpret_cast<const char*>(history.Data()),
                                static_cast<qsizetype>(history.Size()));
    // The records are written from where they are, under the set's lock.
    std::lock_guard<std::mutex> lock(set.Mutex());
    return StoreImage(RecordFile::ImageLocked(set, history), parameters, facts);
}

ArchiveStore::Stored ArchiveStore::ImportBytes(const QByteArray& bytes, const QString& source,
                                               const QString& summary) {
    Stored result;
    if (!Ready(&result.status)) return result;
    // The bytes are loaded into a scratch set to check them and derive the facts. What gets stored
    // is still the original bytes.
    HistoryDataSet set;
    DeviceParameters history;
    RecordFile::LoadFailure failure;
    const RecordFileStatus loaded =
        RecordFile::LoadBytes(reinterpret_cast<const uint8_t*>(bytes.constData()),
                              static_cast<size_t>(bytes.size()), set, history, &failure);
    // Bytes that do not load are refused before anything is written, with the loader's reason.
    if (loaded != RecordFileStatus::Ok) {
        const QByteArray name = Utf8(source);
        const std::string why = RecordFile::LoadMessage(loaded, failure);
        result.status = {ArchiveError::ImportFailed,
                         QString::fromStdString(
                             FormatText(Tx(TextId::ArchiveImportFailed), name.constData(), why.c_str()))};
        return result;
    }
    StoredFacts facts;
    facts.facts = RecordingFacts::Of(set, history);
    facts.origin = QString::fromLatin1(RecordingOrigin::Import);
    facts.source = source;
    facts.summary = summary;
    const QByteArray parameters(reinterpret_cast<const char*>(history.Data()),
                                static_cast<qsizetype>(history.Size()));
    RecordFile::Image image;
    image.pieces.push_back(
        {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())});
    image.size = bytes.size();
    return StoreImage(image, parameters, facts);
}

ArchiveStore::Stored ArchiveStore::ImportFile(const QString& path, const QString& summary) {
    Stored result;
    if (!Ready(&result.status)) return result;
    QFile file(path);
    const QFileInfo info(path);
    auto refuse = [&](RecordFileStatus why) {
        const QByteArray name = Utf8(path);
        result.status = {ArchiveError::ImportFailed,
                         QString::fromStdString(FormatText(Tx(TextId::ArchiveImportFailed), name.constData(),
                                                           Tx(RecordFile::Message(why))))};
        return result;
    };
    // Only a regular file: a FIFO or a device would block or never end.
    if (!info.isFile()) return refuse(RecordFileStatus::CannotOpen);
    // The whole file is read into memory and then loaded once more to check it.
    if (info.size() > kLargestImport) return refuse(RecordFileStatus::TooLarge);
    QByteArray bytes;
    // A read shorter than the size checked above counts as a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || (bytes = file.readAll()).size() != info.size())
        return refuse(RecordFileStatus::CannotOpen);
    // The absolute path becomes the recording's source.
    return ImportBytes(bytes, info.absoluteFilePath(), summary);
}

ArchiveStore::Stored ArchiveStore::StoreImage(const RecordFile::Image& image, const QByteArray& parameters,
                                              StoredFacts facts) {
    // byteCount is the image's total size, wherever the bytes end up.
    facts.byteCount = image.size;
    if (files_) {
        // Written and hashed before the write lock is taken: other writers need not wait for it.
        const RecordingFiles::Written written = files_->WriteTemporary(image);
        if (written.error != 0) {
            Stored result;
            result.status =
                Failure(ArchiveError::NotWritable, QString::fromLocal8Bit(std::strerror(written.error)));
            return result;
        }
        facts.sha256 = written.sha256;
        // place runs inside the transaction once the row has an id. If it fails, the row and its
        // entry are rolled back.
        Stored result = StoreRow(facts, parameters, [&](qint64) -> ArchiveStatus {
            if (const int error = files_->Place(written); error != 0)
                return Failure(ArchiveError::NotWritable, QString::fromLocal8Bit(std::strerror(error)));
            return {};
        });
        RecordingFiles::Discard(written);  // nothing left to remove once placed
        return result;
    }
    QByteArray bytes;
    // The pieces are joined into one buffer, which is both hashed and inserted.
    bytes.reserve(static_cast<qsizetype>(image.size));
    for (const RecordFile::Image::Piece& piece : image.pieces)
        bytes.append(reinterpret_cast<const char*>(piece.data), static_cast<qsizetype>(piece.size));
    facts.sha256 = AuditChain::Sha256Hex(bytes);
    return StoreRow(facts, parameters, [&](qint64 id) { return InsertBytesLocked(id, bytes); });
}

ArchiveStatus ArchiveStore::InsertBytesLocked(qint64 id, const QByteArray& bytes) {
    // On a server the bytes first go through InsertServerBytes. Only when that did not run is the
    // plain prepared insert below used.
    if (location_.kind == ArchiveLocation::Kind::PostgreSQL) {
        const ServerBytesInsert sent = InsertServerBytes(db_, id, bytes);
        if (sent.ran)
            return sent.error.isEmpty() ? ArchiveStatus{} : Failure(ArchiveError::NotWritable, sent.error);
    }
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("INSERT INTO recording_bytes (recording_id, bytes) VALUES (?, ?)"));
    q.addBindValue(id);
    q.addBindValue(bytes);
    return q.exec() ? ArchiveStatus{} : QueryFailure(ArchiveError::NotWritable, q);
}

namespace {
// A recording row's values after its hash, in the order of the statements below.
QVariantList RowValues(const StoredFacts& facts, const QByteArray& parameters, const RecordingInfo& who) {
    // The order matches the column lists of both the INSERT and the UPDATE below; sha256 is not
    // included.
    return {Txt(facts.facts.logger.model),
            Txt(facts.facts.logger.serial),
            OptionalValue(facts.facts.firstTime),
            OptionalValue(facts.facts.lastTime),
            facts.facts.recordCount,
            facts.facts.channelCount,
            facts.byteCount,
            parameters,
            Txt(facts.summary),
            Txt(facts.origin),
            Txt(facts.source),
            who.storedAt,
            Txt(who.storedBy),
            Txt(who.storedHost)};
}
}  // namespace

ArchiveStatus ArchiveStore::InsertRecordingLocked(const StoredFacts& facts, const QByteArray& parameters,
                                                  const RecordingInfo& who, qint64* id) {
    QSqlQuery q(db_);
    q.prepare(QStringLiteral(
        "INSERT INTO recordings (sha256, model, serial, first_time, last_time, record_count, channel_count,"
        " byte_count, parameters, summary, origin, source, stored_at, stored_by, stored_host, deleted_at,"
        " deleted_by, delete_reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(facts.sha256);
    for (const QVariant& v : RowValues(facts, parameters, who)) q.addBindValue(v);
    // Deletion columns are filled only when who is deleted, as for a replayed deleted recording.
    // Otherwise they get typed NULLs.
    q.addBindValue(who.deleted ? QVariant(who.deletedAt) : QVariant(QMetaType(QMetaType::LongLong)));
    q.addBindValue(who.deleted ? Txt(who.deletedBy) : QVariant(QMetaType(QMetaType::QString)));
    q.addBindValue(who.deleted ? Txt(who.deleteReason) : QVariant(QMetaType(QMetaType::QString)));
    if (!q.exec()) return QueryFailure(ArchiveError::NotWritable, q);
    *id = q.lastInsertId().toLongLong();
    if (*id > 0) return {};
    q.prepare(QStringLiteral("SELECT id FROM recordings WHERE sha256 = ?"));
    q.addBindValue(facts.sha256);
    if (!q.exec() || !q.next()) return QueryFailure(ArchiveError::NotWritable, q);
    *id = q.value(0).toLongLong();
    return {};
}

ArchiveStore::Stored ArchiveStore::StoreRow(const StoredFacts& facts, const QByteArray& parameters,
                                            const std::function<ArchiveStatus(qint64 id)>& place) {
    Stored result;
    result.sha256 = facts.sha256;
    // The hash was computed before the lock, but whether the row exists is checked under it, so
    // two stores of the same bytes end in one row.
    if (result.status = BeginWrite(); !result.status.Ok()) return result;
    auto fail = [&](const QSqlQuery& q) {
        result.status = QueryFailure(ArchiveError::NotWritable, q);
        Rollback();
        return result;
    };
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT id, deleted_at FROM recordings WHERE sha256 = ?"));
    q.addBindValue(facts.sha256);
    if (!q.exec()) return fail(q);
    const bool known = q.next();
    const qint64 knownId = known ? q.value(0).toLongLong() : 0;
    // The row is known and was deleted when deleted_at is not null; that case takes the UPDATE
    // below.
    const bool wasDeleted = known && !q.value(1).isNull();
    q.finish();
    if (known && !wasDeleted) {
        // The same bytes again: a file put back in place mends one that went missing.
        if (files_) place(knownId);
        // Nothing in the database changed. The transaction is ended and the result carries the
        // known id, an OK status and added false.
        Rollback();
        result.id = knownId;
        return result;
    }
    RecordingInfo who;
    who.storedAt = now_();
    who.storedBy = actor_.login;
    who.storedHost = actor_.host;
    // The row keeps its id, and its hash stays the same, so earlier entries still name it.
    if (known) {
        // Stored again after a deletion: the bytes come back under the same id, with a new storing entry.
        q.prepare(QStringLiteral(
            "UPDATE recordings SET model = ?, serial = ?, first_time = ?, last_time = ?, record_count = ?,"
            " channel_count = ?, byte_count = ?, parameters = ?, summary = ?, origin = ?, source = ?, "
            "stored_at = ?,"
            " stored_by = ?, stored_host = ?, deleted_at = NULL, deleted_by = NULL, delete_reason = NULL"
            " WHERE id = ?"));
        for (const QVariant& v : RowValues(facts, parameters, who)) q.addBindValue(v);
        q.addBindValue(knownId);
        if (!q.exec()) return fail(q);
        result.id = knownId;
    } else if (result.status = InsertRecordingLocked(facts, parameters, who, &result.id);
               !result.status.Ok()) {
        Rollback();
        return result;
    }
    q.finish();
    // place writes the bytes as a file put in place or a table row, after the id exists.
    if (result.status = place(result.id); !result.status.Ok()) {
        Rollback();
        return result;
    }
    AuditEvent event;
    event.logger = facts.facts.logger;
    // Import gets its own action, and any other origin is recorded as stored. The facts as JSON
    // are what Replay later rebuilds the row from.
    event.action = QString::fromLatin1(facts.origin == QLatin1String(RecordingOrigin::Import)
                                           ? AuditAction::RecordingImported
                                           : AuditAction::RecordingStored);
    event.recordingSha256 = facts.sha256;
    event.newValue = facts.ToJson();
    if (result.status = AppendLocked(event, nullptr); !result.status.Ok()) {
        Rollback();
        return result;
    }
    // added is true only when the commit succeeds.
    if (result.status = CommitWrite(); result.status.Ok()) result.added = true;
    return result;
}

ArchiveStatus ArchiveStore::FindWhere(const QString& where, const QVariant& value, RecordingInfo* out) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    QSqlQuery q(db_);
    // where is a fixed condition with one placeholder, which value fills.
    q.prepare(QString::fromLatin1(kRecordingColumns) + QStringLiteral(" WHERE ") + where);
    q.addBindValue(value);
    if (!q.exec()) return QueryFailure(ArchiveError::CannotRead, q);
    if (!q.next()) {
        const QByteArray sha = Utf8(value.toString());
        // A string value means a hash was looked up, and the message names that hash. Otherwise it
        // names the numeric id.
        return {ArchiveError::NoRecording,
                QString::fromStdString(value.typeId() == QMetaType::QString
                                           ? FormatText(Tx(TextId::ArchiveNoRecordingHash), sha.constData())
                                           : FormatText(Tx(TextId::ArchiveNoRecording),
                                                        static_cast<long long>(value.toLongLong())))};
    }
    if (out) *out = ReadRecording(QtRow{q});
    return {};
}

ArchiveStatus ArchiveStore::Find(qint64 id, RecordingInfo* out) {
    return FindWhere(QStringLiteral("r.id = ?"), id, out);
}

ArchiveStatus ArchiveStore::FindBySha256(const QString& sha256, RecordingInfo* out) {
    // The hash is lowered before the exact comparison, so mixed-case input finds a row stored in
    // lower case.
    return FindWhere(QStringLiteral("r.sha256 = ?"), sha256.toLower(), out);
}

ArchiveStatus ArchiveStore::FindLive(qint64 id, RecordingInfo* out) {
    if (ArchiveStatus s = Find(id, out); !s.Ok()) return s;
    // Find returns a deleted recording, but this refuses it with RecordingDeleted.
    if (out->deleted)
        return {ArchiveError::RecordingDeleted,
                QString::fromStdString(
                    FormatText(Tx(TextId::ArchiveRecordingDeleted), static_cast<long long>(id)))};
    return {};
}

ArchiveStatus ArchiveStore::List(const RecordingFilter& filter, std::vector<RecordingInfo>* out) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    Conditions c;
    if (!filter.model.isEmpty()) c.Add(QStringLiteral("r.model = ?"), filter.model);
    if (!filter.serial.isEmpty()) c.Add(QStringLiteral("r.serial = ?"), filter.serial);
    // from and to keep recordings that overlap the range: ending at or after from and starting at
    // or before to.
    if (filter.from) c.Add(QStringLiteral("r.last_time >= ?"), *filter.from);
    if (filter.to) c.Add(QStringLiteral("r.first_time <= ?"), *filter.to);
    c.AddTextSearch({QStringLiteral("r.model"), QStringLiteral("r.serial"), QStringLiteral("r.summary"),
                     QStringLiteral("r.source"), QStringLiteral("r.stored_by")},
                    filter.text);
    // v is the latest review entry from the join, and is null when there is none.
    if (filter.review == RecordingFilter::Review::Reviewed) c.Add(QStringLiteral("v.seq IS NOT NULL"));
    if (filter.review == RecordingFilter::Review::NotReviewed) c.Add(QStringLiteral("v.seq IS NULL"));
    if (!filter.includeDeleted) c.Add(QStringLiteral("r.deleted_at IS NULL"));
    std::vector<RecordingInfo> rows;
    // "|| ''" keeps the engine from walking the logger index for the order: reading every row through
    // that index costs twice what reading the table and sorting it does (a filter by serial still
    // uses the index).
    const QString order = QStringLiteral("r.serial || '', r.model, r.first_time, r.id");
    // On SQLite the rows are read through ForEachSqliteRow. If that did not run, the Qt path below
    // reads the same statement and values.
    if (location_.kind == ArchiveLocation::Kind::SQLite) {
        const SqliteRowsRun run =
            ForEachSqliteRow(db_, Statement(QString::fromLatin1(kRecordingColumns), c, order), c.values,
                             [&rows](const SqliteRow& row) { rows.push_back(ReadRecording(row)); });
        if (run.ran) {
            if (!run.error.isEmpty()) return Failure(ArchiveError::CannotRead, run.error);
            *out = std::move(rows);
            return {};
        }
    }
    status = Select(QString::fromLatin1(kRecordingColumns), c, order,
                    [&rows](const QSqlQuery& q) { rows.push_back(ReadRecording(QtRow{q})); });
    // out is replaced only on success, so a failed list leaves the caller's vector as it was.
    if (status.Ok()) *out = std::move(rows);
    return status;
}

QString ArchiveStore::Statement(const QString& columns, const Conditions& conditions, const QString& order) {
    QString sql = columns;
    // Conditions are joined with AND, giving for example "WHERE r.model = ? AND r.deleted_at IS
    // NULL ORDER BY ...".
    if (!conditions.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.where.join(QLatin1String(" AND "));
    return sql + QStringLiteral(" ORDER BY ") + order;
}

ArchiveStatus ArchiveStore::Select(const QString& columns, const Conditions& conditions, const QString& order,
                                   const std::function<void(const QSqlQuery&)>& row) {
    QSqlQuery q(db_);
    // Forward-only, so Qt need not keep earlier rows while later ones are read.
    q.setForwardOnly(true);
    q.prepare(Statement(columns, conditions, order));
    for (const QVariant& v : conditions.values) q.addBindValue(v);
    if (!q.exec()) return QueryFailure(ArchiveError::CannotRead, q);
    while (q.next()) row(q);
    return {};
}

ArchiveStatus ArchiveStore::Bytes(qint64 id, QByteArray* out) {
    RecordingInfo info;
    if (ArchiveStatus s = FindLive(id, &info); !s.Ok()) return s;
    // The file is tried first. Only a missing file (ENOENT) falls back to the table; any other
    // error is reported.
    if (files_) {
        const int error = files_->Read(info.sha256, out);
        if (error == 0) return {};
        // Not there: an archive written before its bytes moved to files keeps them in its table.
        if (error != ENOENT)
            return Failure(ArchiveError::CannotRead, QString::fromLocal8Bit(std::strerror(error)));
    }
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT bytes FROM recording_bytes WHERE recording_id = ?"));
    q.addBindValue(id);
    if (!q.exec()) return QueryFailure(ArchiveError::CannotRead, q);
    if (!q.next())
        return Failure(ArchiveError::CannotRead, QStringLiteral("recording %1 has no bytes").arg(id));
    *out = q.value(0).toByteArray();
    return {};
}

// Gives a path only when the bytes are kept as a file that exists. Otherwise path stays empty with
// an OK status, and the bytes must be read through Bytes.
ArchiveStatus ArchiveStore::BytesFile(qint64 id, QString* path) {
    path->clear();
    RecordingInfo info;
    if (ArchiveStatus s = FindLive(id, &info); !s.Ok()) return s;
    if (files_ && files_->Exists(info.sha256)) *path = files_->PathOf(info.sha256);
    return {};
}

ArchiveStatus ArchiveStore::ExportToFile(qint64 id, const QString& path) {
    QByteArray bytes;
    // Bytes already refuses a deleted recording. Find then supplies the logger and hash for the
    // entry.
    if (ArchiveStatus s = Bytes(id, &bytes); !s.Ok()) return s;
    RecordingInfo info;
    if (ArchiveStatus s = Find(id, &info); !s.Ok()) return s;
    AtomicFile file(path.toStdString());
    // When the file reports no error number, the message uses EIO's text.
    if (!file.Write(bytes.constData(), static_cast<size_t>(bytes.size())) || !file.Commit()) {
        const QByteArray name = Utf8(path);
        return {ArchiveError::ExportFailed,
                QString::fromStdString(FormatText(Tx(TextId::ArchiveExportFailed), name.constData(),
                                                  std::strerror(file.Error() ? file.Error() : EIO)))};
    }
    AuditEvent event;
    event.logger = info.logger;
    event.action = QString::fromLatin1(AuditAction::RecordingExported);
    event.recordingSha256 = info.sha256;
    // The entry is appended only after the file is committed, and it names the absolute
    // destination.
    event.newValue = QFileInfo(path).absoluteFilePath();
    return Append(event);
}

ArchiveStatus ArchiveStore::Review(qint64 id, const QString& verdict, const QString& comment) {
    // Only the two known verdicts are accepted, and the check comes before any transaction starts.
    if (verdict != QLatin1String(ReviewVerdict::Reviewed) &&
        verdict != QLatin1String(ReviewVerdict::Approved))
        return {ArchiveError::BadVerdict, Text(TextId::ArchiveBadVerdict)};
    return ChangeRecording(id, [&](const RecordingInfo& info, AuditEvent& event) {
        event.action = QString::fromLatin1(AuditAction::RecordingReviewed);
        // oldValue holds the previous verdict, empty for a first review. The list's review mark is
        // read from this latest entry.
        event.oldValue = info.verdict;
        event.newValue = verdict;
        event.reason = comment;
        return ArchiveStatus{};
    });
}

ArchiveStatus ArchiveStore::Delete(qint64 id, const QString& reason) {
    // A blank or whitespace-only reason is refused before anything is read.
    if (reason.trimmed().isEmpty())
        return {ArchiveError::ReasonRequired, Text(TextId::ArchiveReasonRequired)};
    QString asideSha;
    const ArchiveStatus status = ChangeRecording(id, [&](const RecordingInfo& info, AuditEvent& event) {
        QSqlQuery q(db_);
        // Dropping the bytes row and marking the row deleted happen in the same transaction, so a
        // rollback restores both.
        q.prepare(QStringLiteral("DELETE FROM recording_bytes WHERE recording_id = ?"));
        q.addBindValue(id);
        if (!q.exec()) return QueryFailure(ArchiveError::NotWritable, q);
        q.prepare(QStringLiteral(
            "UPDATE recordings SET deleted_at = ?, deleted_by = ?, delete_reason = ? WHERE id = ?"));
        q.addBindValue(now_());
        q.addBindValue(Txt(actor_.login));
        q.addBindValue(reason);
        q.addBindValue(id);
        if (!q.exec()) return QueryFailure(ArchiveError::NotWritable, q);
        // Under the write lock, so that a store of the same bytes by another process cannot put its file
        // in place between this deletion and the file's removal.
        if (files_) {
            if (const int error = files_->MoveAside(info.sha256); error != 0)
                return Failure(ArchiveError::NotWritable, QString::fromLocal8Bit(std::strerror(error)));
            asideSha = info.sha256;
        }
        event.action = QString::fromLatin1(AuditAction::RecordingDeleted);
        event.reason = reason;
        return ArchiveStatus{};
    });
    // The file was moved aside inside the transaction. The commit's outcome alone decides whether
    // it is removed or put back, so the file matches the row.
    if (!asideSha.isEmpty()) {
        if (status.Ok())
            files_->RemoveAside(asideSha);
        else
            files_->PutBack(asideSha);
    }
    return status;
}

ArchiveStatus ArchiveStore::ChangeRecording(
    qint64 id, const std::function<ArchiveStatus(const RecordingInfo&, AuditEvent&)>& change) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    // Looked up under the write lock: another process may have deleted it a moment ago.
    if (status = BeginWrite(); !status.Ok()) return status;
    RecordingInfo info;
    AuditEvent event;
    if (status = FindLive(id, &info); status.Ok()) {
        event.logger = info.logger;
        event.recordingSha256 = info.sha256;
        // change may write more, and it fills the event's action, values and reason. If it fails,
        // the append is skipped and everything rolls back.
        status = change(info, event);
    }
    if (status.Ok()) status = AppendLocked(event, nullptr);
    if (!status.Ok()) {
        Rollback();
        return status;
    }
    return CommitWrite();
}

ArchiveStatus ArchiveStore::Audit(const AuditFilter& filter, std::vector<AuditEntry>* out) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    Conditions c;
    if (!filter.model.isEmpty()) c.Add(QStringLiteral("model = ?"), filter.model);
    if (!filter.serial.isEmpty()) c.Add(QStringLiteral("serial = ?"), filter.serial);
    if (filter.from) c.Add(QStringLiteral("at >= ?"), *filter.from);
    if (filter.to) c.Add(QStringLiteral("at <= ?"), *filter.to);
    if (!filter.action.isEmpty()) c.Add(QStringLiteral("action = ?"), filter.action);
    // An afterSeq of 0 or less reads the whole trail.
    if (filter.afterSeq > 0) c.Add(QStringLiteral("seq > ?"), filter.afterSeq);
    if (!filter.recordingSha256.isEmpty())
        c.Add(QStringLiteral("recording_sha256 = ?"), filter.recordingSha256.toLower());
    c.AddTextSearch({QStringLiteral("login"), QStringLiteral("host"), QStringLiteral("action"),
                     QStringLiteral("old_value"), QStringLiteral("new_value"), QStringLiteral("reason")},
                    filter.text);
    std::vector<AuditEntry> rows;
    // Ordered by seq, so entries come in chain order.
    status = Select(AuditColumns(), c, QStringLiteral("seq"),
                    [&rows](const QSqlQuery& q) { rows.push_back(ReadAuditEntry(q)); });
    // out is replaced only on success.
    if (status.Ok()) *out = std::move(rows);
    return status;
}
