#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceParameters.h"

// A small downloaded history made by hand: the history parameter block (channels, interval, serial
// number) and a data set of records over its enabled channels, with the whole range selected and
// its statistics computed, as a download or an opened record file leaves them.
struct SampleHistory {
    // Device channel (0-based) and its configuration; the channel mask enables exactly these.
    std::vector<std::pair<int, ChannelConfig>> channels;
    int records = 0;
    std::function<int64_t(int record)> time;
    // The value of a record on the set's channel (its index among the enabled channels).
    std::function<double(int channel, int record)> value;
    std::vector<BreakPoint> breakPoints;
    int intervalSeconds = 0;  // 0 leaves the block's interval as it is
    std::string serial;       // empty leaves the block's serial number as it is

    void Build(DeviceParameters& history, HistoryDataSet& set) const {
        uint8_t mask = 0;
        for (const auto& [number, config] : channels) mask |= static_cast<uint8_t>(1u << number);
        history.SetByte(DeviceParameters::kChannelMask, mask);
        for (const auto& [number, config] : channels) history.SetChannel(number, config);
        history.RebuildEnabledChannels();
        if (intervalSeconds > 0) history.SetBigEndian32(DeviceParameters::kRecordInterval, intervalSeconds);
        for (size_t k = 0; k < serial.size() && k < 8; ++k)
            history.SetByte(history.Offsets().deviceInfo + DeviceParameters::kInfoSerial + static_cast<int>(k),
                            static_cast<uint8_t>(serial[k]));
        set.LoadChannels(history);
        for (int i = 0; i < records; ++i) {
            set.timestamps.push_back(time(i));
            for (size_t k = 0; k < set.channels.size(); ++k)
                set.channels[k].values.push_back(value(static_cast<int>(k), i));
        }
        set.breakPoints.insert(set.breakPoints.end(), breakPoints.begin(), breakPoints.end());
        set.recordCount = records;
        set.SetRangeAll();
        set.RecomputeRangeStatistics();
    }
};
