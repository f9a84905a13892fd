#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/realtime/RealtimeChannel.h"

class DeviceParameters;
struct RealtimeReading;

// The real-time window's state as plain data: the channels with their rings, the ring of poll times,
// the options and the cursor. Memory is fixed once the channels are loaded: 500 samples per channel
// and 500 times, however long the window polls.
//
// Thread rule: window thread only. The poll runs elsewhere but hands back a RealtimeReading; it never
// touches this state, so samples go in only on the window thread and in poll order.
class RealtimeData {
public:
    std::vector<RealtimeChannel> channels;  // channelCount = channels.size()
    std::vector<double> currentValues;      // values of the last poll, in channel order
    int64_t pollTime = 0;
    std::array<int64_t, kRealtimeRingSize> sampleTimes{};
    int sampleCount = 0;
    int writeIndex = 0;
    int oldestIndex = 0;
    int showAxes = 1;
    int showValues = 1;
    uint32_t backgroundColour = 0xFFFFFF;
    int cursorIndex = -1;
    double cursorX = -1;  // -1: follow the newest sample
    double cursorY = -1;  // -1: no pointer height
    int pollInterval = 60;

    int ChannelCount() const { return static_cast<int>(channels.size()); }
    // The 0-based device channel numbers of the shown channels, in their order.
    std::vector<int> ChannelNumbers() const {
        std::vector<int> numbers;
        for (const RealtimeChannel& channel : channels) numbers.push_back(channel.channelNumber);
        return numbers;
    }

    // Drops the channels and every sample.
    void Clear();
    // One channel per entry of the block's enabled-channel list, with its limits and colour.
    void LoadChannels(const DeviceParameters& parameters);
    // The values and time of a poll become the current ones (all InvalidSample for a failed poll).
    void TakeReading(const RealtimeReading& reading);
    // The current values and poll time go into the ring; the cursor moves back to the newest sample.
    void StoreSample();

    // Ring slot of the k-th sample held, oldest first.
    int SlotOfSample(int k) const;
    // Ring slot under the pointer at x on a chart width pixels wide; -1 when nothing is held.
    int CursorSlot(double x, int width) const;
    // Times of the axis labels 1042, 1044, 1046, 1048, 1050, 1052: the oldest sample's time and that
    // time plus 500, 100, 200, 300 and 400 intervals.
    std::array<int64_t, 6> AxisLabelTimes() const;
    // The cursor's x for drawing on a chart width pixels wide: the newest sample's right edge when it
    // follows the newest sample or lies past it (stored back into cursorX).
    double PlaceCursor(int width);
};

// "%.1f" of a value, or "ERR" ("ERROR" in the English edition) for the no-value sample.
std::string RealtimeValueText(double value);
// "%02d:%02d:%02d" of a time stamp in local time.
std::string AxisLabelText(int64_t timestamp);
