/*
 * Collects what reports read besides the samples: a pointer to the set, the channel list padded or
 * cut to one row per channel, each channel's unit text in channel order, and the device number and
 * user name from the parameter block.
 */
#include "core/reports/ReportSource.h"

#include "core/history/HistoryDataSet.h"
#include "core/model/CodePage.h"
#include "core/model/DeviceParameters.h"
#include "core/model/UnitTable.h"
#include "core/reports/HistoryExport.h"

namespace {
constexpr int kMaxUserNameCharacters = 1024;

}  // namespace

ReportSource MakeReportSource(const HistoryDataSet& set, const DeviceParameters& history, UnitTable& units,
                              std::vector<ChannelListRow> rows, int64_t now, const HistoryChartView& view) {
    ReportSource source;
    source.set = &set;
    source.rows = std::move(rows);
    // A list with fewer rows than channels (never in the window) still yields a text for each channel.
    source.rows.resize(set.channels.size());
    // units[i] belongs to channel i because both follow the channels' order.
    for (const ChannelSeries& channel : set.channels) source.units.push_back(units.Lookup(channel.unitCode));
    source.deviceNumber = DeviceNumberText(history.SerialNumber());
    source.userName =
        FirstCharacters(DecodeAnsi(history.NameBytes(DeviceParameters::kUserName)), kMaxUserNameCharacters);
    source.now = now;
    source.view = view;
    return source;
}
