#include "ui/config/ArchiveBeforeErase.h"

#include <QEventLoop>

#include "core/model/Texts.h"
#include "session/LoggerSession.h"
#include "ui/skin/ShowMessage.h"

QString UnarchivedRecordsQuestion(qint64 count) {
    if (count == 1) return QString::fromUtf8(Tx(TextId::AppUnarchivedOneRecordQuestion));
    return QString::fromStdString(
        FormatText(Tx(TextId::AppUnarchivedRecordsQuestion), static_cast<long long>(count)));
}

namespace {

// Starts the download and waits for its end; true when it reached the archive.
bool DownloadAndArchive(LoggerSession& session, const std::function<void()>& startDownload) {
    if (!startDownload) return false;
    bool archived = false;
    QEventLoop loop;
    // The session says "archived" before "ended", and "archive failed" right after "ended".
    const auto stored =
        QObject::connect(&session, &LoggerSession::downloadArchived, &loop, [&archived] { archived = true; });
    const auto ended = QObject::connect(&session, &LoggerSession::downloadEnded, &loop, &QEventLoop::quit);
    const int starts = session.Download().Starts();
    startDownload();
    // A download that did not start (no window to take it) would never end.
    if (session.Download().Starts() != starts) loop.exec();
    QObject::disconnect(stored);
    QObject::disconnect(ended);
    return archived;
}

}  // namespace

bool ArchiveBeforeErase(QWidget* parent, LoggerSession& session, const std::function<void()>& startDownload) {
    const qint64 count = session.UnarchivedRecordCount();
    if (count == 0) return true;
    // Enter gives the answer that loses nothing; Esc the one that sends nothing.
    const int answer = AskChoice(parent, UnarchivedRecordsQuestion(count),
                                 {{TextId::AppArchiveFirst, kArchiveFirstId},
                                  {TextId::AppContinueWithoutArchive, kContinueWithoutId},
                                  {TextId::AppCancelErase, kCancelEraseId}},
                                 kCancelEraseId);
    if (answer == kContinueWithoutId) return true;
    if (answer != kArchiveFirstId) return false;
    if (DownloadAndArchive(session, startDownload)) return true;
    ShowMessage(parent, TextId::AppArchiveFirstFailed);
    return false;
}
