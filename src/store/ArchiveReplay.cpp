// The two sides of a sync to a lab server: what a workstation sends and how a server takes it in.
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cstring>

#include "core/model/Texts.h"
#include "store/ArchiveStore.h"
#include "store/RecordingFacts.h"

namespace {}  // namespace

// Takes in one audit entry copied from a workstation, all within a single write transaction. An
// entry whose hash is already some row's origin is skipped. A storing entry brings its recording
// along when this archive lacks that hash. Last, the entry is appended with its own time, login
// and host, and its hash as origin. Any failure rolls all of it back.
ArchiveStore::Replayed ArchiveStore::Replay(const AuditEntry& original, const ReplayRecording* recording) {
    Replayed result;
    if (!Ready(&result.status)) return result;
    // BeginWrite rolls back by itself on failure, so this early return leaves no transaction open.
    if (result.status = BeginWrite(); !result.status.Ok()) return result;
    auto fail = [&](ArchiveStatus status) {
        result.status = std::move(status);
        Rollback();
        return result;
    };
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT 1 FROM audit WHERE origin = ?"));
    q.addBindValue(original.hash);
    if (!q.exec()) return fail(QueryFailure(ArchiveError::CannotRead, q));
    // Already copied: the transaction is ended without writing. The result keeps an OK status with
    // added false, so a repeated sync changes nothing.
    if (q.next()) {
        q.finish();
        Rollback();
        return result;
    }
    q.finish();
    // When recording is null or the action stores no recording, only the entry is appended. A
    // recording whose hash is already known keeps its row and bytes.
    if (recording && AuditAction::StoresRecording(original.action)) {
        q.prepare(QStringLiteral("SELECT 1 FROM recordings WHERE sha256 = ?"));
        q.addBindValue(original.recordingSha256);
        if (!q.exec()) return fail(QueryFailure(ArchiveError::CannotRead, q));
        const bool known = q.next();
        q.finish();
        if (!known) {
            // The row as the storing entry describes it, so that the server's verify finds them alike.
            std::optional<StoredFacts> facts = StoredFacts::FromJson(original.newValue);
            // The facts must name the same hash as the entry; otherwise the stored row could not
            // match its storing entry.
            if (!facts || facts->sha256 != original.recordingSha256)
                return fail(Failure(ArchiveError::CannotRead,
                                    QStringLiteral("entry %1 holds no recording facts").arg(original.seq)));
            qint64 id = 0;
            // recording->info supplies the storer and any deletion, so the copied row keeps the
            // workstation's values rather than this process's actor.
            if (ArchiveStatus s = InsertRecordingLocked(*facts, recording->parameters, recording->info, &id);
                !s.Ok())
                return fail(s);
            // A recording deleted on the workstation gets its row here but no bytes.
            if (!recording->info.deleted) {
                if (files_) {
                    RecordFile::Image image;
                    image.pieces.push_back({reinterpret_cast<const uint8_t*>(recording->bytes.constData()),
                                            static_cast<size_t>(recording->bytes.size())});
                    image.size = recording->bytes.size();
                    const RecordingFiles::Written written = files_->WriteTemporary(image);
                    // Place runs only when the temporary write succeeded. Discard follows either
                    // way.
                    const int error = written.error != 0 ? written.error : files_->Place(written);
                    RecordingFiles::Discard(written);
                    if (error != 0)
                        return fail(
                            Failure(ArchiveError::NotWritable, QString::fromLocal8Bit(std::strerror(error))));
                } else if (ArchiveStatus s = InsertBytesLocked(id, recording->bytes); !s.Ok()) {
                    return fail(s);
                }
            }
            result.recordingAdded = true;
        }
    }
    AuditEvent event;
    event.logger = original.logger;
    event.action = original.action;
    event.recordingSha256 = original.recordingSha256;
    event.oldValue = original.oldValue;
    event.newValue = original.newValue;
    event.reason = original.reason;
    if (ArchiveStatus s = AppendLocked(event, nullptr, &original); !s.Ok()) return fail(s);
    if (result.status = CommitWrite(); result.status.Ok()) result.added = true;
    return result;
}

// Gathers what Replay needs for a hash: the row's info, its raw parameters blob, and its bytes
// when it is not deleted. A deleted recording goes out with empty bytes and an OK status.
ArchiveStatus ArchiveStore::RecordingForReplay(const QString& sha256, ReplayRecording* out) {
    if (ArchiveStatus s = FindBySha256(sha256, &out->info); !s.Ok()) return s;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT parameters FROM recordings WHERE id = ?"));
    q.addBindValue(out->info.id);
    if (!q.exec() || !q.next()) return QueryFailure(ArchiveError::CannotRead, q);
    out->parameters = q.value(0).toByteArray();
    q.finish();
    out->bytes.clear();
    return out->info.deleted ? ArchiveStatus{} : Bytes(out->info.id, &out->bytes);
}

ArchiveStatus ArchiveStore::SentTo(const QString& server, qint64* seq) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT sent_seq FROM sync_state WHERE server = ?"));
    q.addBindValue(server);
    if (!q.exec()) return QueryFailure(ArchiveError::CannotRead, q);
    *seq = q.next() ? q.value(0).toLongLong() : 0;
    return {};
}

ArchiveStatus ArchiveStore::SetSentTo(const QString& server, qint64 seq) {
    ArchiveStatus status;
    if (!Ready(&status)) return status;
    QSqlQuery q(db_);
    q.prepare(
        QStringLiteral("INSERT INTO sync_state (server, sent_seq) VALUES (?, ?)"
                       " ON CONFLICT (server) DO UPDATE SET sent_seq = excluded.sent_seq"));
    q.addBindValue(server);
    q.addBindValue(seq);
    return q.exec() ? ArchiveStatus{} : QueryFailure(ArchiveError::NotWritable, q);
}
