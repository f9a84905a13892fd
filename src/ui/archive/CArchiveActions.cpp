// The archive window's changes: review, delete and import (button and drop).
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QTreeWidget>

#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "ui/archive/ArchiveFiles.h"
#include "ui/archive/CArchiveDlg.h"

namespace {

// Only the file name, not the full path, is put into the text.
QString Named(TextId id, const QString& path) {
    return QString::fromStdString(FormatText(Tx(id), QFileInfo(path).fileName().toUtf8().constData()));
}

}  // namespace

// Returns the store holding the selected recording and fills current, or returns null after
// showing why. The reasons are no selection, the archive failing to open, the recording not being
// found, or the recording being deleted. current must point to a RecordingInfo the caller owns.
ArchiveStore* CArchiveDlg::CurrentStore(RecordingInfo* current) {
    const qint64 id = CurrentRecording();
    if (id == 0) {
        ShowOutcome(QString::fromUtf8(Tx(TextId::ArwNoSelection)));
        return nullptr;
    }
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    // Find runs only when the archive opened; otherwise status already carries the archive's own
    // error.
    if (store) status = store->Find(id, current);
    // A deleted recording keeps its row and its mark; nothing more is done to it.
    if (status.Ok() && current->deleted)
        status = {ArchiveError::RecordingDeleted,
                  QString::fromStdString(
                      FormatText(Tx(TextId::ArchiveRecordingDeleted), static_cast<long long>(id)))};
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return nullptr;
    }
    return store;
}

bool CArchiveDlg::ReviewCurrent() {
    RecordingInfo current;
    ArchiveStore* store = CurrentStore(&current);
    ReviewAnswer answer;
    // A null store, a missing askReview callback or a cancelled question each return false. Only
    // CurrentStore's failures show a message.
    if (!store || !askReview || !askReview(current, &answer)) return false;
    const ArchiveStatus status = store->Review(current.id, answer.verdict, answer.comment);
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return false;
    }
    // The session is told of the change only after the store succeeded; then the list is reloaded
    // and the outcome shown.
    session_.ArchiveChanged();
    Reload();
    ShowOutcome(QString::fromUtf8(Tx(TextId::ArwReviewSaved)));
    return true;
}

bool CArchiveDlg::DeleteCurrent() {
    RecordingInfo current;
    ArchiveStore* store = CurrentStore(&current);
    QString reason;
    if (!store || !askDeleteReason || !askDeleteReason(current, &reason)) return false;
    // The store refuses an empty reason too; saying it here keeps the words the window's own.
    if (reason.trimmed().isEmpty()) {
        ShowOutcome(QString::fromUtf8(Tx(TextId::ArchiveReasonRequired)));
        return false;
    }
    // The trimmed reason is what gets stored.
    const ArchiveStatus status = store->Delete(current.id, reason.trimmed());
    if (!status.Ok()) {
        ShowOutcome(status.message);
        return false;
    }
    session_.ArchiveChanged();
    Reload();
    ShowOutcome(QString::fromUtf8(Tx(TextId::ArwDeleteDone)));
    return true;
}

// Each path is imported on its own: a failure adds its message line and the loop goes on. The
// return value counts only newly added files; files already in the archive get their own line but
// are not counted.
int CArchiveDlg::ImportFiles(const QStringList& paths) {
    ArchiveStatus status;
    ArchiveStore* store = session_.Archive(&status);
    if (!store) {
        ShowOutcome(status.message);
        return 0;
    }
    QStringList lines;
    int imported = 0;
    qint64 last = 0;
    for (const QString& path : paths) {
        // A file without the record-file extension is reported and never reaches the store.
        if (!RecordFile::HasExtension(path.toStdString())) {
            lines << Named(TextId::ArwImportNotRecordFile, path);
            continue;
        }
        // The same summary a download carries, so that the list can tell its excursions.
        QString summary;
        HistoryDataSet set;
        DeviceParameters history;
        // If the load fails, the summary stays empty and the file is still imported; its
        // excursions then read Unknown.
        if (RecordFile::Load(path.toStdString(), set, history) == RecordFileStatus::Ok)
            summary = ArchiveMarks::SummaryOf(set, session_.Context().units);
        const ArchiveStore::Stored stored = store->ImportFile(path, summary);
        if (!stored.status.Ok()) {
            lines << stored.status.message;
            continue;
        }
        last = stored.id;
        if (stored.added) ++imported;
        lines << Named(stored.added ? TextId::ArwImported : TextId::ArwImportedAlready, path);
    }
    // The session is told only when something new was added, but the list is reloaded in every
    // case.
    if (imported > 0) session_.ArchiveChanged();
    Reload();
    // Selects the last file stored successfully, whether it was newly added or already there.
    if (last != 0) SelectRecording(last);
    ShowOutcome(lines.join(QLatin1Char('\n')));
    return imported;
}

void CArchiveDlg::OnImport() {
    const QStringList files = chooseImportFiles ? chooseImportFiles() : QStringList();
    if (!files.isEmpty()) ImportFiles(files);
}

void CArchiveDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Data that is not accepted here is refused at the cursor, so Qt does not deliver a drop event
    // for it.
    if (DroppedRecordFiles(event->mimeData()).isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CArchiveDlg::dropEvent(QDropEvent* event) {
    // The list can still hold local files that are not record files; ImportFiles reports each of
    // those on its own line.
    const QStringList files = DroppedRecordFiles(event->mimeData());
    if (files.isEmpty()) return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    ImportFiles(files);
}
