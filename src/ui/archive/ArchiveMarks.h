#pragma once

#include <QByteArray>
#include <QString>

#include "store/ArchiveTypes.h"

class HistoryDataSet;
class UnitTable;
struct RecordingAnalysis;

// What the archive shows about a recording and its trail in the edition's words: its excursions, its
// review mark and the names of audit actions. Shared by the archive window and the analysis popup.
namespace ArchiveMarks {

// Whether a recording's records left their alarm limits. Unknown when nothing says it: no summary
// that can be read and no bytes (a deleted recording imported without one).
struct Excursions {
    enum class State { Unknown, AlarmOff, None, Some } state = State::Unknown;
    long long count = 0;  // with Some
    bool operator==(const Excursions&) const = default;
};

// Read from the analysis summary stored with a recording, written in either edition's language (the
// archive may be shared by both): the per-side lines give the counts, "alarm off" lines alone mean no
// limits were checked.
Excursions FromSummary(const QString& summary);
Excursions FromAnalysis(const RecordingAnalysis& analysis);
// Loads a record file held in memory and analyses all its records; Unknown when it does not load.
Excursions FromRecordBytes(const QByteArray& bytes);
// The same of a record file on disk, read from there.
Excursions FromRecordFile(const QString& path);
QString ExcursionText(const Excursions& excursions);

// The analysis summary an archived recording carries: the popup's "copy as text" lines of all records.
QString SummaryOf(const HistoryDataSet& set, UnitTable& units);

// "Reviewed by X on DATE: comment", "Approved ...", "Deleted by X on DATE: reason", or "Not reviewed".
QString MarkText(const RecordingInfo& recording);
// Who set the latest mark (review or deletion) and when (milliseconds), for the list's columns.
QString MarkBy(const RecordingInfo& recording);
qint64 MarkAt(const RecordingInfo& recording);
QString MarkComment(const RecordingInfo& recording);

// An audit action's name in the edition's language; an action this program does not know stays as
// stored. A verdict ("reviewed", "approved") likewise.
QString ActionText(const QString& action);
QString VerdictText(const QString& verdict);
// The stored actions whose shown name contains text (any case), for the trail's text filter.
QStringList ActionsNamed(const QString& text);

}  // namespace ArchiveMarks
