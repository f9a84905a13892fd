/*
 * Copies the local archive to an optional server archive through a worker object that lives on a
 * QThread of its own. Each public method forwards its request as a queued call to the worker, so
 * the stores are opened, used and closed only on that thread. The worker's Run opens any missing
 * store and calls SyncToServer. On failure it drops the server connection, arms a single-shot
 * retry and doubles the wait up to the ceiling. Its signals are relayed to the syncer's signals,
 * whose first listeners copy the outcome and the next retry time into state_ on the syncer's
 * thread.
 */
#include "session/CArchiveSyncer.h"

#include <QTimer>
#include <algorithm>
#include <memory>

#include "store/ArchiveStore.h"

// Lives on the syncer's thread; every slot runs there.
class CArchiveSyncWorker : public QObject {
    Q_OBJECT
public:
    // The timer is a child, so that it moves to the syncer's thread with the worker.
    CArchiveSyncWorker() : retry_(this) {
        retry_.setSingleShot(true);
        connect(&retry_, &QTimer::timeout, this, &CArchiveSyncWorker::Run);
    }

public slots:
    // Dropping both stores makes the next Sync open them at the new locations; the back-off
    // restarts and a pending retry is cancelled, so no retry runs against the old server.
    void SetStores(const ArchiveLocation& local, const std::optional<ArchiveLocation>& server) {
        local_ = local;
        server_ = server;
        localStore_.reset();
        serverStore_.reset();
        wait_ = firstMs_;
        retry_.stop();
    }
    // Clamped so that first is at least 1 ms and longest is never below first: (0, 0) gives first
    // 1 and longest 1.
    void SetBackOff(int firstMs, int longestMs) {
        firstMs_ = std::max(1, firstMs);
        longestMs_ = std::max(firstMs_, longestMs);
        wait_ = firstMs_;
    }
    void Kick() {
        // A waiting retry keeps its time: a server that just failed is not asked again at once.
        if (!retry_.isActive()) Run();
    }
    void Stop() {
        retry_.stop();
        localStore_.reset();
        serverStore_.reset();
    }

signals:
    void synced(const SyncOutcome& outcome);
    void syncFailed(const QString& message, int retryInMs);

private slots:
    void Run() {
        // Without a server, Run does nothing and arms no retry, so copying waits for SetStores to
        // give a server and for a Kick.
        if (!server_) return;
        SyncOutcome outcome = Sync();
        if (outcome.status.Ok()) {
            wait_ = firstMs_;
            emit synced(outcome);
            return;
        }
        // A connection that failed is made anew next time (the server may have restarted).
        serverStore_.reset();
        // The failed outcome is still sent as synced, so state_ records it before syncFailed sets
        // retryAt.
        emit synced(outcome);
        emit syncFailed(outcome.status.message, wait_);
        retry_.start(wait_);
        // The wait doubles after the retry is armed: with the defaults the retries come after
        // 1000, 2000, 4000 ... ms and then stay at 300000.
        wait_ = std::min(longestMs_, wait_ * 2);
    }

private:
    SyncOutcome Sync() {
        SyncOutcome outcome;
        if (!localStore_) localStore_ = std::make_unique<ArchiveStore>();
        // The assignment inside the condition keeps the open's error in outcome, so the caller
        // sees why; a store that is already open is reused across syncs.
        if (!localStore_->IsOpen() && !(outcome.status = localStore_->Open(local_)).Ok()) return outcome;
        if (!serverStore_) serverStore_ = std::make_unique<ArchiveStore>();
        if (!serverStore_->IsOpen() && !(outcome.status = serverStore_->Open(*server_)).Ok()) return outcome;
        return SyncToServer(*localStore_, *serverStore_);
    }

    ArchiveLocation local_;
    std::optional<ArchiveLocation> server_;
    std::unique_ptr<ArchiveStore> localStore_, serverStore_;
    QTimer retry_;
    int firstMs_ = 1000;
    int longestMs_ = 300000;
    int wait_ = 1000;
};

// The worker has no parent, which lets it move to the thread. The metatypes are registered so that
// these types can travel in queued calls and signals between the threads.
CArchiveSyncer::CArchiveSyncer(QObject* parent) : QObject(parent), worker_(new CArchiveSyncWorker) {
    qRegisterMetaType<SyncOutcome>("SyncOutcome");
    qRegisterMetaType<ArchiveLocation>("ArchiveLocation");
    qRegisterMetaType<std::optional<ArchiveLocation>>("std::optional<ArchiveLocation>");
    thread_.setObjectName(QStringLiteral("archive sync"));
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &CArchiveSyncWorker::synced, this, &CArchiveSyncer::synced);
    connect(worker_, &CArchiveSyncWorker::syncFailed, this, &CArchiveSyncer::syncFailed);
    // Connected first, so that whoever hears a signal reads the state it brings.
    connect(this, &CArchiveSyncer::synced, this, [this](const SyncOutcome& outcome) {
        state_.last = outcome;
        state_.lastAt = QDateTime::currentDateTime();
        if (outcome.status.Ok()) state_.retryAt = {};
    });
    connect(this, &CArchiveSyncer::syncFailed, this, [this](const QString&, int retryInMs) {
        state_.retryAt = QDateTime::currentDateTime().addMSecs(retryInMs);
    });
    thread_.start();
}

// BlockingQueuedConnection makes this call return only after Stop has run on the worker thread;
// only then are the thread's loop ended and the thread joined.
CArchiveSyncer::~CArchiveSyncer() {
    // The stores close on the thread that opened them.
    QMetaObject::invokeMethod(worker_, &CArchiveSyncWorker::Stop, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void CArchiveSyncer::SetStores(const ArchiveLocation& local, const std::optional<ArchiveLocation>& server) {
    // The lambda captures local and server by value, so the queued call carries its own copies to
    // the worker thread.
    QMetaObject::invokeMethod(worker_, [w = worker_, local, server] { w->SetStores(local, server); });
}

void CArchiveSyncer::Kick() {
    QMetaObject::invokeMethod(worker_, &CArchiveSyncWorker::Kick);
}

void CArchiveSyncer::SetBackOff(int firstMs, int longestMs) {
    QMetaObject::invokeMethod(worker_,
                              [w = worker_, firstMs, longestMs] { w->SetBackOff(firstMs, longestMs); });
}

#include "CArchiveSyncer.moc"
