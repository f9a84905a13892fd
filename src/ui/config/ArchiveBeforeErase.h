#pragma once

#include <QString>
#include <functional>

class LoggerSession;
class QWidget;

// Control ids of the answers to the archive question.
enum ArchiveAnswerId {
    kArchiveFirstId = 1111,
    kContinueWithoutId = 1112,
    kCancelEraseId = 1113,
};

// The question asked when the logger holds records the archive lacks (count of them).
QString UnarchivedRecordsQuestion(qint64 count);

// Runs before a command that erases the logger's records, ahead of the command's own question. When
// the logger holds records the archive lacks, asks whether to download and archive them first, go
// on without, or cancel. "Download and archive first" calls startDownload (the history download as
// the download button starts it, progress included) and waits, events flowing, until the download
// ended; a download that failed, was cancelled or did not reach the archive shows why and cancels.
// True when the command may go on; false when it is cancelled (nothing was sent to the logger).
bool ArchiveBeforeErase(QWidget* parent, LoggerSession& session, const std::function<void()>& startDownload);
