/*
 * Keeps a wrapped, selectable label in step with the archive syncer. The constructor hooks the
 * syncer's success and failure signals, and every change goes through Show, which rebuilds the
 * whole text from the pending count held here and the syncer's last state. The pending count comes
 * from SetPending and from each sync outcome.
 */
#include "ui/archive/CArchiveSyncLine.h"

#include "core/model/Texts.h"
#include "session/CArchiveSyncer.h"

namespace {

// Converts both arguments to UTF-8 for FormatText; b defaults to empty for texts with a single
// placeholder.
QString Formatted(TextId id, const QString& a, const QString& b = {}) {
    return QString::fromStdString(FormatText(Tx(id), a.toUtf8().constData(), b.toUtf8().constData()));
}

QString Clock(const QDateTime& at) {
    return at.toString(QStringLiteral("HH:mm:ss"));
}

}  // namespace

CArchiveSyncLine::CArchiveSyncLine(CArchiveSyncer& syncer, QWidget* parent)
    : QLabel(parent), syncer_(syncer) {
    setObjectName(QStringLiteral("sync"));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(&syncer, &CArchiveSyncer::synced, this, &CArchiveSyncLine::OnSynced);
    // A failure carries no count, so Show only rereads the syncer's state, which holds the failed
    // result and the retry time.
    connect(&syncer, &CArchiveSyncer::syncFailed, this, &CArchiveSyncLine::Show);
    Show();
}

void CArchiveSyncLine::SetPending(qint64 pending) {
    pending_ = pending;
    Show();
}

void CArchiveSyncLine::OnSynced(const SyncOutcome& outcome) {
    // A sync that could not reach the server counts nothing: what waited still waits.
    if (outcome.status.Ok() || outcome.pending > 0) pending_ = outcome.pending;
    Show();
}

void CArchiveSyncLine::Show() {
    const CArchiveSyncer::State& state = syncer_.LastState();
    QStringList parts;
    // A pending count of -1 (not known yet) adds no part at all; the last-sync part always
    // follows, and the retry time only when one is set.
    if (pending_ > 0)
        parts << QString::fromStdString(
            FormatText(Tx(TextId::ArwSyncPending), static_cast<long long>(pending_)));
    else if (pending_ == 0)
        parts << QString::fromUtf8(Tx(TextId::ArwSyncNothingPending));
    if (!state.lastAt.isValid())
        parts << QString::fromUtf8(Tx(TextId::ArwSyncNotYet));
    else if (state.last.status.Ok())
        parts << Formatted(TextId::ArwSyncLastOk, Clock(state.lastAt));
    else
        parts << Formatted(TextId::ArwSyncLastFailed, Clock(state.lastAt),
                           state.last.status.message.trimmed());
    if (state.retryAt.isValid()) parts << Formatted(TextId::ArwSyncRetry, Clock(state.retryAt));
    setText(Formatted(TextId::ArwSyncLine, parts.join(QString::fromUtf8(Tx(TextId::ArwSyncJoin)))));
}
