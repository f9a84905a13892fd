#include "reports/ReportSource.h"

#include "history/HistoryDataSet.h"
#include "model/CodePage.h"
#include "model/DeviceParameters.h"
#include "model/UnitTable.h"
#include "reports/HistoryExport.h"

namespace {
constexpr int kMaxUserNameCharacters = 1024;

}  // namespace

ReportSource MakeReportSource(const HistoryDataSet& set, const DeviceParameters& history, UnitTable& units,
                              std::vector<ChannelListRow> rows, int64_t now) {
    ReportSource source;
    source.set = &set;
    source.rows = std::move(rows);
    // A list with fewer rows than channels (never in the window) still yields a text for each channel.
    source.rows.resize(set.channels.size());
    for (const ChannelSeries& channel : set.channels) source.units.push_back(units.Lookup(channel.unitCode));
    source.deviceNumber = DeviceNumberText(history.SerialNumber());
    source.userName =
        FirstCharacters(DecodeAnsi(history.NameBytes(DeviceParameters::kUserName)), kMaxUserNameCharacters);
    source.now = now;
    return source;
}
