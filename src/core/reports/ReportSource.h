#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/history/ChannelListRows.h"
#include "core/history/HistoryChartView.h"

class DeviceParameters;
class HistoryDataSet;
class UnitTable;

// Everything a report or print reads besides the data set: the channel list's texts (row i is
// channel i), the unit text of every channel, the device number and user name of the history's
// parameter block, the moment of printing and the view the chart shows (axes, alarm and break lines).
struct ReportSource {
    const HistoryDataSet* set = nullptr;
    std::vector<ChannelListRow> rows;
    std::vector<std::string> units;
    std::string deviceNumber;
    std::string userName;  // decoded from the ANSI code page, at most 1024 characters
    int64_t now = 0;
    HistoryChartView view;
};

// Reads the set's channels and the block; the set must outlive the source. The command line has no
// chart and takes the view a new chart starts with.
ReportSource MakeReportSource(const HistoryDataSet& set, const DeviceParameters& history, UnitTable& units,
                              std::vector<ChannelListRow> rows, int64_t now,
                              const HistoryChartView& view = HistoryChartView{});
