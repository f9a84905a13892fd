/*
 * Keeps the window's sample rings. TakeReading makes a poll's values current, and StoreSample
 * writes them and the poll time into slot writeIndex of every ring. The index helpers turn "k-th
 * oldest sample" and pixel positions into ring slots. LoadChannels comes first, since the current
 * values and rings follow the channel list.
 */
#include "core/realtime/RealtimeData.h"

#include <algorithm>
#include <cstdio>

#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/SampleValue.h"
#include "core/model/Texts.h"
#include "core/realtime/RealtimePoll.h"

void RealtimeData::Clear() {
    channels.clear();
    currentValues.clear();
    sampleTimes.fill(0);
    sampleCount = 0;
    writeIndex = 0;
    oldestIndex = 0;
    cursorIndex = -1;
    cursorX = -1;
}

void RealtimeData::LoadChannels(const DeviceParameters& parameters) {
    channels.clear();
    for (int a : parameters.EnabledChannels()) {
        // Numbers outside the block's capacity are skipped, so there may be fewer channels than
        // enabled entries.
        if (a < 0 || a >= parameters.Capacity()) continue;
        RealtimeChannel channel;
        DescribeChannel(parameters, a, channel);
        channel.colour = RealtimeChannelColour(a);
        channel.visible = 1;
        channels.push_back(channel);
    }
    currentValues.assign(channels.size(), InvalidSample);
}

void RealtimeData::TakeReading(const RealtimeReading& reading) {
    currentValues.assign(channels.size(), InvalidSample);
    // A failed poll, or one with fewer values than channels, leaves InvalidSample in the remaining
    // places.
    if (reading.ok)
        for (size_t i = 0; i < currentValues.size() && i < reading.values.size(); ++i)
            currentValues[i] = reading.values[i];
    pollTime = reading.pollTime;
}

void RealtimeData::StoreSample() {
    // Example: the 501st store keeps sampleCount at 500 and moves oldestIndex to 1, because slot 0
    // is about to be overwritten; until the ring fills, the oldest sample is slot 0.
    if (++sampleCount > kRealtimeRingSize) {
        sampleCount = kRealtimeRingSize;
        oldestIndex = (oldestIndex + 1) % kRealtimeRingSize;
    } else {
        oldestIndex = 0;
    }
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i].samples[static_cast<size_t>(writeIndex)] =
            i < currentValues.size() ? currentValues[i] : InvalidSample;
    sampleTimes[static_cast<size_t>(writeIndex)] = pollTime;
    cursorIndex = writeIndex;
    cursorX = -1;
    writeIndex = (writeIndex + 1) % kRealtimeRingSize;
}

int RealtimeData::SlotOfSample(int k) const {
    // Once the ring is full, the oldest sample sits at writeIndex, the next slot to be
    // overwritten.
    return sampleCount < kRealtimeRingSize ? k : (writeIndex + k) % kRealtimeRingSize;
}

int RealtimeData::CursorSlot(double x, int width) const {
    if (sampleCount <= 0 || width <= 0) return -1;
    const double step = width / static_cast<double>(kRealtimeRingSize);
    // Example: with width 1000 and x 37, step is 2, so column 18.5 becomes sample 18; x past the
    // newest sample clamps to it.
    const double column = std::clamp(x / step, 0.0, static_cast<double>(sampleCount - 1));
    return SlotOfSample(static_cast<int>(column));
}

std::array<int64_t, 6> RealtimeData::AxisLabelTimes() const {
    const int64_t t0 = sampleTimes[static_cast<size_t>(oldestIndex)];
    const int64_t step = pollInterval;
    return {t0, t0 + 500 * step, t0 + 100 * step, t0 + 200 * step, t0 + 300 * step, t0 + 400 * step};
}

double RealtimeData::PlaceCursor(int width) {
    // newest is the right edge of the last held sample's column; a cursor lying beyond it snaps
    // back there.
    const double newest = sampleCount * (width / static_cast<double>(kRealtimeRingSize));
    if (cursorX == -1 || newest <= cursorX) cursorX = newest;
    return cursorX;
}

std::string RealtimeValueText(double value) {
    // The no-value sample, as a whole number of tenths: -10000.
    if (static_cast<long long>(value * 10) == -10000) return Tx(TextId::HistInvalidValue);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string AxisLabelText(int64_t timestamp) {
    const std::tm local = EpochToLocal(timestamp);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}
