/*
 * Copies a workstation archive's unsent audit entries to a server store in sequence order. Unsent
 * reads the local mark of the last sequence number sent to this server, keyed by its location's
 * display text, and fetches the entries after it. PendingForServer only counts them. SyncToServer
 * replays each entry with its recording, tallies the results, and moves the mark forward as it
 * goes.
 */
#include "store/ArchiveSync.h"

#include <optional>
#include <vector>

#include "store/ArchiveStore.h"

namespace {
// How often the local archive notes progress: a sync cut off between two notes sends the entries
// after the last note again, and the server finds them by their origin.
constexpr int kNoteEvery = 64;

std::vector<AuditEntry> Unsent(ArchiveStore& local, const ArchiveStore& server, qint64* sent,
                               ArchiveStatus* status) {
    std::vector<AuditEntry> entries;
    // If the mark cannot be read, no entries are returned and the failure stays in status, so
    // nothing is sent.
    if (*status = local.SentTo(server.Location().Display(), sent); !status->Ok()) return entries;
    AuditFilter after;
    after.afterSeq = *sent;
    *status = local.Audit(after, &entries);
    return entries;
}
}  // namespace

ArchiveStatus PendingForServer(ArchiveStore& local, const ArchiveStore& server, qint64* pending) {
    qint64 sent = 0;
    ArchiveStatus status;
    *pending = static_cast<qint64>(Unsent(local, server, &sent, &status).size());
    return status;
}

SyncOutcome SyncToServer(ArchiveStore& local, ArchiveStore& server) {
    SyncOutcome out;
    const QString key = server.Location().Display();
    qint64 sent = 0;
    const std::vector<AuditEntry> entries = Unsent(local, server, &sent, &out.status);
    if (!out.status.Ok()) return out;
    out.pending = static_cast<qint64>(entries.size());
    // noted is the sequence number the stored mark last reached; the loop compares sent against
    // it.
    qint64 noted = sent;
    for (const AuditEntry& entry : entries) {
        std::optional<ArchiveStore::ReplayRecording> recording;
        if (AuditAction::StoresRecording(entry.action)) {
            recording.emplace();
            const ArchiveStatus found = local.RecordingForReplay(entry.recordingSha256, &*recording);
            // A row removed under the program: the entry goes alone (the server's verify names it).
            if (found.error == ArchiveError::NoRecording)
                recording.reset();
            else if (!found.Ok()) {
                out.status = found;
                break;
            }
        }
        const ArchiveStore::Replayed replayed = server.Replay(entry, recording ? &*recording : nullptr);
        if (!replayed.status.Ok()) {
            out.status = replayed.status;
            break;
        }
        (replayed.added ? out.entriesSent : out.alreadyThere) += 1;
        if (replayed.recordingAdded) ++out.recordingsSent;
        --out.pending;
        sent = entry.seq;
        // Example: with the mark at 100, entries 101 to 164 each raise sent, and at 164 the gap
        // reaches 64, so the mark is written. If that write fails, noted stays behind and the next
        // entry tries again.
        if (sent - noted >= kNoteEvery) {
            if (ArchiveStatus s = local.SetSentTo(key, sent); s.Ok()) noted = sent;
        }
    }
    // Records the tail the periodic notes did not cover, also after a break. Its failure is
    // reported only when nothing failed earlier.
    if (sent != noted) {
        const ArchiveStatus s = local.SetSentTo(key, sent);
        if (out.status.Ok()) out.status = s;
    }
    return out;
}
