// The archive window and the lab server: the server's recordings beside the local ones, and the store a
// chosen recording is read from.
#include <QTreeWidget>

#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "store/ArchiveSync.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/archive/CArchiveSyncLine.h"

namespace {

bool SameServer(const ArchiveLocation& a, const ArchiveLocation& b) {
    return a.kind == b.kind && a.path == b.path && a.host == b.host && a.port == b.port &&
           a.database == b.database && a.user == b.user && a.password == b.password && a.options == b.options;
}

}  // namespace

ArchiveStore* CArchiveDlg::ReadServer(ArchiveStore& local, const RecordingFilter& filter,
                                      std::vector<RecordingInfo>* out, QString* failure) {
    const std::optional<ArchiveLocation>& at = session_.ArchiveServer();
    if (!at || (server_ && !SameServer(server_->Location(), *at))) {
        server_.reset();
        if (!at) return nullptr;
    }
    // A server out of reach makes each try wait for its connection timeout: the filters, changed as
    // the user types, do not try again (Reload, or a sync that reached it, does).
    if (!serverFailure_.isEmpty()) {
        *failure = serverFailure_;
        return nullptr;
    }
    if (!server_) server_ = std::make_unique<ArchiveStore>();
    ArchiveStatus status;
    if (!server_->IsOpen()) status = server_->Open(*at);
    if (status.Ok()) status = server_->List(filter, out);
    qint64 pending = 0;
    if (status.Ok()) status = PendingForServer(local, *server_, &pending);
    if (!status.Ok()) {
        // Opened anew next time: the server may have restarted.
        server_.reset();
        out->clear();
        serverFailure_ = QString::fromStdString(
            FormatText(Tx(TextId::ArwServerUnreadable), status.message.toUtf8().constData()));
        *failure = serverFailure_;
        return nullptr;
    }
    syncLine_->SetPending(pending);
    return server_.get();
}

ArchiveStore* CArchiveDlg::CurrentSource(qint64* id, bool* onServer) {
    const int index = CurrentIndex();
    if (index < 0) {
        ShowOutcome(QString::fromUtf8(Tx(TextId::ArwNoSelection)));
        return nullptr;
    }
    const ArchivePlaces::Place& place = places_[size_t(index)];
    *onServer = place.kept == ArchivePlaces::Kept::Server;
    if (*onServer) {
        *id = place.serverId;
        if (!server_) ShowOutcome(serverFailure_);
        return server_.get();
    }
    *id = recordings_[size_t(index)].id;
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    if (!store) ShowOutcome(status.message);
    return store;
}
