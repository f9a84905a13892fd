/*
 * Renders a RecordingAnalysis as text lines through Tx and FormatText. The output starts with a
 * title and the record range, count, interval and durations. Each channel follows as a block:
 * samples, figures, alarm limits, a summary per side, then every excursion. Durations are built by
 * DurationText from seconds; an excursion's length is its sample count times the record interval.
 */
#include "core/analysis/AnalysisText.h"

#include <cstdint>
#include <string>

#include "core/history/ChannelListRows.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/Texts.h"
#include "core/model/UnitTable.h"

namespace {

// The zero is added only when asked and only to one digit: 5 becomes "05", and 12 stays "12".
std::string Number(int64_t value, bool twoDigits) {
    std::string text = std::to_string(value);
    if (twoDigits && text.size() < 2) text.insert(0, "0");
    return text;
}

// Down to the minute, and the seconds when there are any: "1 h 05 min", "2 d 00 h 10 min", "30 s".
std::string DurationText(int64_t seconds) {
    // A negative value is formatted by its magnitude with a leading "-".
    if (seconds < 0) return "-" + DurationText(-seconds);
    // The parts are whole days, hours within the day and minutes within the hour; 3630 gives 0, 1
    // and 0.
    const int64_t parts[] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60};
    const TextId units[] = {TextId::AnalysisDays, TextId::AnalysisHours, TextId::AnalysisMinutes};
    std::string text;
    for (int k = 0; k < 3; ++k) {
        // Leading zero units are skipped. Once one unit is printed, each later unit is printed
        // too, padded to two digits because text is no longer empty. So 87000 gives "1 d 00 h 10
        // min".
        if (text.empty() && parts[k] == 0) continue;
        if (!text.empty()) text += Tx(TextId::AnalysisDurationSeparator);
        text += FormatText(Tx(units[k]), Number(parts[k], !text.empty()).c_str());
    }
    // Seconds are added when there is a remainder, or when nothing else was printed: 3630 gives "1
    // h 00 min 30 s", and 0 gives the seconds unit with "0".
    if (seconds % 60 != 0 || text.empty()) {
        if (!text.empty()) text += Tx(TextId::AnalysisDurationSeparator);
        text += FormatText(Tx(TextId::AnalysisSeconds), Number(seconds % 60, !text.empty()).c_str());
    }
    return text;
}

void AddSide(std::vector<std::string>& lines, const ChannelAnalysis& c, const SideSummary& side, bool above,
             int interval) {
    // A side with no excursions gets a single "none" line instead of figures.
    if (side.count == 0) {
        lines.push_back(Tx(above ? TextId::AnalysisAboveNone : TextId::AnalysisBelowNone));
        return;
    }
    // longest is an index into the channel's excursions. SummarizeSide sets it whenever the side
    // has any, which count > 0 guarantees here.
    const Excursion& longest = c.excursions[static_cast<size_t>(side.longest)];
    lines.push_back(FormatText(Tx(above ? TextId::AnalysisAbove : TextId::AnalysisBelow), side.count,
                               DurationText(side.durationSeconds).c_str(),
                               DurationText(static_cast<int64_t>(longest.Samples()) * interval).c_str(),
                               RecordTimeText(longest.start).c_str(), RecordTimeText(longest.end).c_str(),
                               RecordTimeText(side.firstStart).c_str()));
}

void AddChannel(std::vector<std::string>& lines, const ChannelAnalysis& c, UnitTable& units, int interval) {
    // The unit is looked up once and repeated after every figure of the channel.
    const std::string unit = units.Lookup(c.unitCode);
    // channelNumber is zero-based, so it is shown plus one.
    lines.push_back(FormatText(Tx(TextId::AnalysisChannel), c.channelNumber + 1,
                               ChannelTypeName(c.typeCode).c_str(), unit.c_str()));
    lines.push_back(FormatText(Tx(TextId::AnalysisSamples), c.validCount, c.invalidCount));
    // A channel without valid samples gets one line in place of its maximum, minimum, average and
    // MKT.
    if (!c.hasFigures) {
        lines.push_back(Tx(TextId::AnalysisNoFigures));
    } else {
        lines.push_back(FormatText(Tx(TextId::AnalysisMaximum), AnalysisFigureText(c.maximum).c_str(),
                                   unit.c_str(), RecordTimeText(c.maximumTime).c_str()));
        lines.push_back(FormatText(Tx(TextId::AnalysisMinimum), AnalysisFigureText(c.minimum).c_str(),
                                   unit.c_str(), RecordTimeText(c.minimumTime).c_str()));
        lines.push_back(
            FormatText(Tx(TextId::AnalysisAverage), AnalysisFigureText(c.average).c_str(), unit.c_str()));
        // The MKT line appears only when the analysis computed one.
        if (c.hasMkt)
            lines.push_back(
                FormatText(Tx(TextId::AnalysisMkt), AnalysisFigureText(c.mkt).c_str(), unit.c_str()));
    }
    // With the alarm off, the channel ends here, without limits or excursions.
    if (!c.alarmEnabled) {
        lines.push_back(Tx(TextId::AnalysisAlarmOff));
        return;
    }
    // The upper limit is printed before the lower one.
    lines.push_back(FormatText(Tx(TextId::AnalysisLimits), AnalysisFigureText(c.alarmUpper).c_str(),
                               unit.c_str(), AnalysisFigureText(c.alarmLower).c_str(), unit.c_str()));
    AddSide(lines, c, c.above, true, interval);
    AddSide(lines, c, c.below, false, interval);
    // Excursions of both sides are listed together, in the order the analysis stored them.
    for (const Excursion& e : c.excursions) {
        const bool above = e.side == ExcursionSide::Above;
        lines.push_back(FormatText(Tx(TextId::AnalysisExcursion), RecordTimeText(e.start).c_str(),
                                   RecordTimeText(e.end).c_str(),
                                   Tx(above ? TextId::AnalysisSideAbove : TextId::AnalysisSideBelow),
                                   DurationText(static_cast<int64_t>(e.Samples()) * interval).c_str(),
                                   AnalysisFigureText(e.peak).c_str(), unit.c_str()));
    }
}

}  // namespace

std::string AnalysisFigureText(double value) {
    return OneDecimalText(value);
}

std::vector<std::string> AnalysisTextLines(const RecordingAnalysis& analysis, UnitTable& units) {
    std::vector<std::string> lines;
    lines.push_back(Tx(TextId::AnalysisTitle));
    // Without records, the range lines are replaced by one line, but each channel block still
    // follows.
    if (analysis.recordCount == 0) {
        lines.push_back(Tx(TextId::AnalysisNoRecord));
    } else {
        lines.push_back(FormatText(Tx(TextId::AnalysisRange), RecordTimeText(analysis.firstTime).c_str(),
                                   RecordTimeText(analysis.lastTime).c_str()));
        // The record interval, in seconds, is shown in the same duration format.
        lines.push_back(FormatText(Tx(TextId::AnalysisRecords), analysis.recordCount,
                                   DurationText(analysis.recordInterval).c_str()));
        lines.push_back(FormatText(Tx(TextId::AnalysisDurations), DurationText(analysis.tripSeconds).c_str(),
                                   DurationText(analysis.recordingSeconds).c_str()));
    }
    for (const ChannelAnalysis& c : analysis.channels) {
        // An empty line separates the channel blocks.
        lines.emplace_back();
        AddChannel(lines, c, units, analysis.recordInterval);
    }
    return lines;
}
