/*
 * Turns the channels of a HistoryDataSet into the cell texts of the history window's channel list.
 * MakeChannelListRows builds one row per channel through MakeChannelListRow, which fills the fixed
 * cells and hands maximum, minimum and average to SetStatisticsCells. The cursor cells start empty
 * and are filled or emptied later with SetCursorCells and ClearCursorCells. Numbers go through
 * OneDecimalText and times through AppendRecordTime.
 */
#include "core/history/ChannelListRows.h"

#include <charconv>
#include <ctime>

#include "core/history/HistoryDataSet.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/DateTimeField.h"
#include "core/model/Texts.h"
#include "core/model/UnitTable.h"

std::string OneDecimalText(double value) {
    // to_chars with a precision formats exactly as printf("%.1f") does, without the locale.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

std::string SampleText(double value) {
    // Samples that IsInvalidSample rejects read as the invalid-value text instead of a number.
    return IsInvalidSample(value) ? std::string(Tx(TextId::HistInvalidValue)) : OneDecimalText(value);
}

namespace {
void AppendTwoDigits(std::string& out, int value) {
    // Only 0..9 get a leading zero: 7 becomes "07", while -1 from an unconvertible time stays
    // "-1".
    if (value >= 0 && value < 10) out.push_back('0');
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}
}  // namespace

void AppendRecordTime(std::string& out, int64_t timestamp) {
    const LocalDateTime f = LocalDateTimeOf(timestamp);
    char buffer[24];
    // The year is written without padding or a fixed width.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, f.year);
    out.append(buffer, result.ptr);
    out.push_back('-');
    AppendTwoDigits(out, f.month);
    out.push_back('-');
    AppendTwoDigits(out, f.day);
    out.push_back(' ');
    AppendTwoDigits(out, f.hour);
    out.push_back(':');
    AppendTwoDigits(out, f.minute);
    out.push_back(':');
    AppendTwoDigits(out, f.second);
}

std::string RecordTimeText(int64_t timestamp) {
    std::string text;
    AppendRecordTime(text, timestamp);
    return text;
}

void SetStatisticsCells(ChannelListRow& row, const ChannelSeries& channel, NoValidStatistics noValid) {
    // The stored maximum and minimum may belong to another range, because a recompute keeps them
    // when nothing is valid, so they are not shown here.
    if (channel.validCount < 1) {
        const std::string none = noValid == NoValidStatistics::ShowZero ? "0.0" : "";
        row[kColumnMaximum] = none;
        row[kColumnMinimum] = none;
        row[kColumnAverage] = none;
        return;
    }
    row[kColumnMaximum] = OneDecimalText(channel.maximum);
    row[kColumnMinimum] = OneDecimalText(channel.minimum);
    row[kColumnAverage] = OneDecimalText(channel.average);
}

ChannelListRow MakeChannelListRow(const ChannelSeries& channel, UnitTable& units, NoValidStatistics noValid) {
    ChannelListRow row;
    // Channel numbers are zero-based, so channel 0 is named with 1.
    row[kColumnChannel] = FormatText(Tx(TextId::HistChannelName), channel.channelNumber + 1);
    row[kColumnType] = ChannelTypeName(channel.typeCode);
    // Lookup may add the code to the table, which is why the table is not const.
    row[kColumnUnit] = units.Lookup(channel.unitCode);
    SetStatisticsCells(row, channel, noValid);
    row[kColumnAlarmUpper] = OneDecimalText(channel.alarmUpper);
    row[kColumnAlarmLower] = OneDecimalText(channel.alarmLower);
    row[kColumnRangeUpper] = OneDecimalText(channel.rangeUpper);
    row[kColumnRangeLower] = OneDecimalText(channel.rangeLower);
    return row;
}

std::vector<ChannelListRow> MakeChannelListRows(const HistoryDataSet& set, UnitTable& units,
                                                NoValidStatistics noValid) {
    std::vector<ChannelListRow> rows;
    rows.reserve(set.channels.size());
    for (const ChannelSeries& channel : set.channels)
        rows.push_back(MakeChannelListRow(channel, units, noValid));
    return rows;
}

std::vector<ChannelListRow> ShownChannelListRows(const HistoryDataSet& set, UnitTable& units) {
    // A chosen range leaves channels without valid samples blank, and a whole download or file
    // shows them as 0.0.
    return MakeChannelListRows(
        set, units, set.rangeStatistics ? NoValidStatistics::ShowEmpty : NoValidStatistics::ShowZero);
}

void SetCursorCells(ChannelListRow& row, double value, int64_t timestamp) {
    row[kColumnSelectedValue] = SampleText(value);
    row[kColumnRecordTime] = RecordTimeText(timestamp);
}

void ClearCursorCells(ChannelListRow& row) {
    // Only the two cursor cells change; the rest of the row stays as built.
    row[kColumnSelectedValue].clear();
    row[kColumnRecordTime].clear();
}
