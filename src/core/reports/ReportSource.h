#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/history/ChannelListRows.h"

class DeviceParameters;
class HistoryDataSet;
class UnitTable;

// Everything a report or print reads besides the data set: the channel list's texts (row i is
// channel i), the unit text of every channel, the device number and user name of the history's
// parameter block, and the moment of printing.
struct ReportSource {
    const HistoryDataSet* set = nullptr;
    std::vector<ChannelListRow> rows;
    std::vector<std::string> units;
    std::string deviceNumber;
    std::string userName;  // decoded from the ANSI code page, at most 1024 characters
    int64_t now = 0;
};

// Reads the set's channels and the block; the set must outlive the source.
ReportSource MakeReportSource(const HistoryDataSet& set, const DeviceParameters& history, UnitTable& units,
                              std::vector<ChannelListRow> rows, int64_t now);
