/*
 * Turns recordings into the archive's text: excursion counts, the review or deletion mark, and
 * shown names for audit actions and verdicts. Excursions are either read back from a stored
 * analysis summary or worked out by loading and analysing the records. Summaries are matched
 * against both editions' texts, so a summary written in either language reads the same. Every From
 * function yields an Excursions value, where Unknown means nothing could be read. ExcursionText
 * and MarkText then word the results with the current edition's texts.
 */
#include "ui/archive/ArchiveMarks.h"

#include <QFile>
#include <QStringList>
#include <string>
#include <vector>

#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Texts.h"
#include "ui/history/HistoryTexts.h"

namespace ArchiveMarks {
namespace {

QString Text(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// The text of id in edition up to its first conversion: the fixed start of its lines.
QString Lead(Edition edition, TextId id) {
    const QString text = QString::fromUtf8(TxIn(edition, id));
    // When the text has no '%', indexOf returns -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char('%')));
}

QString Time(qint64 milliseconds) {
    // Milliseconds become whole seconds, truncated, because HistoryTexts::Time takes seconds.
    return HistoryTexts::Time(milliseconds / 1000);
}

struct ActionName {
    const char* action;
    TextId text;
};
// Pairs each stored audit action key with its shown text. ActionText and ActionsNamed both scan
// this table from the start.
constexpr ActionName kActions[] = {
    {AuditAction::RecordingStored, TextId::ArwActionStored},
    {AuditAction::RecordingImported, TextId::ArwActionImported},
    {AuditAction::RecordingExported, TextId::ArwActionExported},
    {AuditAction::RecordingReviewed, TextId::ArwActionReviewed},
    {AuditAction::RecordingDeleted, TextId::ArwActionDeleted},
    {AuditAction::ConfigurationWritten, TextId::ArwActionConfiguration},
    {AuditAction::ClockSet, TextId::ArwActionClock},
    {AuditAction::RecordingStopped, TextId::ArwActionStopped},
    {AuditAction::TemperatureUnitChanged, TextId::ArwActionUnit},
};

}  // namespace

Excursions FromSummary(const QString& summary) {
    long long count = 0;
    int sides = 0, alarmOff = 0;
    // Each non-empty line is tried against the Chinese texts and then the English ones, and the
    // first match stops the edition loop for that line. A line that matches nothing is ignored.
    for (const QString& raw : summary.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        for (Edition edition : {Edition::Chinese, Edition::English}) {
            auto is = [&](TextId id) { return line == QString::fromUtf8(TxIn(edition, id)); };
            if (is(TextId::AnalysisAlarmOff)) {
                ++alarmOff;
                break;
            }
            if (is(TextId::AnalysisAboveNone) || is(TextId::AnalysisBelowNone)) {
                ++sides;
                break;
            }
            // "Above the upper limit: count 3, ..." counts 3.
            bool side = false;
            // The end index scans digits directly after the lead before startsWith is checked. A
            // line that starts with the lead but has no digits right after it is not counted as a
            // side.
            for (TextId id : {TextId::AnalysisAbove, TextId::AnalysisBelow}) {
                const QString lead = Lead(edition, id);
                qsizetype end = lead.size();
                while (end < line.size() && line[end].isDigit()) ++end;
                if (!line.startsWith(lead) || end == lead.size()) continue;
                // Counts add up over both sides and over every channel line; for example, above 3
                // and below 2 give 5.
                count += line.mid(lead.size(), end - lead.size()).toLongLong();
                side = true;
                break;
            }
            if (side) {
                ++sides;
                break;
            }
        }
    }
    // Side lines take precedence over alarm-off lines: one channel with limits makes the recording
    // None or Some, even when other channels had their alarm off. When no line is recognised, the
    // default Unknown is returned.
    if (sides > 0) return {count > 0 ? Excursions::State::Some : Excursions::State::None, count};
    if (alarmOff > 0) return {Excursions::State::AlarmOff, 0};
    return {};
}

Excursions FromAnalysis(const RecordingAnalysis& analysis) {
    long long count = 0;
    bool checked = false;
    for (const ChannelAnalysis& c : analysis.channels) {
        // Channels with the alarm off add nothing to the count, and neither do their excursions.
        if (!c.alarmEnabled) continue;
        checked = true;
        count += c.above.count + c.below.count;
    }
    // This check comes before the alarm-off test, so a recording with no channels reads Unknown
    // rather than AlarmOff.
    if (analysis.channels.empty()) return {};
    if (!checked) return {Excursions::State::AlarmOff, 0};
    return {count > 0 ? Excursions::State::Some : Excursions::State::None, count};
}

Excursions FromRecordBytes(const QByteArray& bytes) {
    HistoryDataSet set;
    DeviceParameters history;
    // Any load status other than Ok gives Unknown, and no partial analysis is made.
    if (RecordFile::LoadBytes(reinterpret_cast<const uint8_t*>(bytes.constData()),
                              static_cast<size_t>(bytes.size()), set, history) != RecordFileStatus::Ok)
        return {};
    return FromAnalysis(AnalyseRecording(set));
}

Excursions FromRecordFile(const QString& path) {
    HistoryDataSet set;
    DeviceParameters history;
    // The path is encoded with the local file-name encoding before it is passed to the std::string
    // API.
    if (RecordFile::Load(QFile::encodeName(path).toStdString(), set, history) != RecordFileStatus::Ok)
        return {};
    return FromAnalysis(AnalyseRecording(set));
}

QString ExcursionText(const Excursions& e) {
    // Unknown, like any value not listed here, falls through to the Unknown text below.
    switch (e.state) {
        case Excursions::State::AlarmOff:
            return Text(TextId::ArwExcursionsAlarmOff);
        case Excursions::State::None:
            return Text(TextId::ArwExcursionsNone);
        case Excursions::State::Some:
            return QString::fromStdString(FormatText(Tx(TextId::ArwExcursionsSome), e.count));
        case Excursions::State::Unknown:
            break;
    }
    return Text(TextId::ArwExcursionsUnknown);
}

QString SummaryOf(const HistoryDataSet& set, UnitTable& units) {
    QString summary;
    // Each analysis line ends in a newline; FromSummary splits on newlines to read this text back.
    for (const std::string& line : AnalysisTextLines(AnalyseRecording(set), units))
        summary += QString::fromStdString(line) + QLatin1Char('\n');
    return summary;
}

QString MarkBy(const RecordingInfo& r) {
    return r.deleted ? r.deletedBy : r.reviewedBy;
}

qint64 MarkAt(const RecordingInfo& r) {
    // A deletion takes precedence over a review. A recording that is neither deleted nor reviewed
    // gives 0.
    return r.deleted ? r.deletedAt : r.Reviewed() ? r.reviewedAt : 0;
}

QString MarkComment(const RecordingInfo& r) {
    return r.deleted ? r.deleteReason : r.reviewComment;
}

QString MarkText(const RecordingInfo& r) {
    // The default is the reviewed text. A deletion or an approved verdict switches it, and an
    // unmarked recording returns early with no comment attached. For example, a review with
    // comment "ok" gives the reviewed mark, which is then wrapped with "ok" by ArwMarkComment.
    TextId id = TextId::ArwMarkReviewed;
    if (r.deleted)
        id = TextId::ArwMarkDeleted;
    else if (!r.Reviewed())
        return Text(TextId::ArwMarkNone);
    else if (r.verdict == QLatin1String(ReviewVerdict::Approved))
        id = TextId::ArwMarkApproved;
    const QString mark = QString::fromStdString(
        FormatText(Tx(id), MarkBy(r).toUtf8().constData(), Time(MarkAt(r)).toUtf8().constData()));
    const QString comment = MarkComment(r).trimmed();
    // A blank or whitespace-only comment leaves the mark without a comment part.
    if (comment.isEmpty()) return mark;
    return QString::fromStdString(
        FormatText(Tx(TextId::ArwMarkComment), mark.toUtf8().constData(), comment.toUtf8().constData()));
}

QString ActionText(const QString& action) {
    for (const ActionName& a : kActions)
        if (action == QLatin1String(a.action)) return Text(a.text);
    // An action missing from the table is returned unchanged.
    return action;
}

QString VerdictText(const QString& verdict) {
    if (verdict == QLatin1String(ReviewVerdict::Reviewed)) return Text(TextId::ArwVerdictReviewed);
    if (verdict == QLatin1String(ReviewVerdict::Approved)) return Text(TextId::ArwVerdictApproved);
    return verdict;
}

QStringList ActionsNamed(const QString& text) {
    QStringList actions;
    // An empty filter returns no actions, rather than every action, since every name contains the
    // empty string.
    if (text.isEmpty()) return actions;
    for (const ActionName& a : kActions)
        if (Text(a.text).contains(text, Qt::CaseInsensitive)) actions << QString::fromLatin1(a.action);
    return actions;
}

}  // namespace ArchiveMarks
