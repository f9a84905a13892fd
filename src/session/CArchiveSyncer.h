#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <optional>

#include "store/ArchiveLocation.h"
#include "store/ArchiveSync.h"

class CArchiveSyncWorker;

// Copies the local archive to a lab server in the background: after every change the session makes
// (Kick), and again after a failure, waiting longer each time (1 s, 2 s, 4 s, ... up to five minutes)
// until the server takes everything. The local archive stays the first store: nothing waits for the
// server, and a server that is down only delays the copy.
//
// The sync runs on a thread of its own with its own connections to both stores; results come back as
// signals on the window thread.
class CArchiveSyncer : public QObject {
    Q_OBJECT
public:
    explicit CArchiveSyncer(QObject* parent = nullptr);
    ~CArchiveSyncer() override;

    // Where to copy from and to; none stops copying. Takes effect at the next sync.
    void SetStores(const ArchiveLocation& local, const std::optional<ArchiveLocation>& server);
    // Something changed in the local archive: sync soon (at once when no retry is waiting).
    void Kick();
    // Tests: the first and the longest wait after a failure, in milliseconds.
    void SetBackOff(int firstMs, int longestMs);

    // How the copy stands, for a window opened after the signals went: the last sync's outcome and when
    // it ended (invalid: none yet), and when the next try comes (invalid: none waiting).
    struct State {
        SyncOutcome last;
        QDateTime lastAt;
        QDateTime retryAt;
    };
    const State& LastState() const { return state_; }

signals:
    // A sync ended: complete (outcome.status ok) or failed, then retried after retryInMs.
    void synced(const SyncOutcome& outcome);
    void syncFailed(const QString& message, int retryInMs);

private:
    QThread thread_;
    CArchiveSyncWorker* worker_ = nullptr;
    State state_;
};
