/*
 * Asks the logger for its live values and sorts them onto the shown channels. A layout gives the
 * reply's value count and where each shown channel's value sits. PollRealtimeValues sends the
 * request, DecodeRealtimeReply checks and splits the reply, and StoreRecordCount copies the record
 * count into the parameter block. A reading starts with every value InvalidSample and becomes ok
 * only once a reply decodes.
 */
#include "core/realtime/RealtimePoll.h"

#include <cstring>

#include "core/device/Commands.h"
#include "core/device/Transaction.h"
#include "core/model/DeviceParameters.h"
#include "core/model/LoggerChannels.h"
#include "core/model/SampleValue.h"

namespace {
constexpr size_t kValuesOffset = 6;  // after '(', one byte, command, length (2), one unexamined byte
}  // namespace

bool DecodeRealtimeReply(const uint8_t* reply, size_t length, int channelCount, RealtimeReading& out) {
    if (reply == nullptr || channelCount < 0) return false;
    const size_t n = static_cast<size_t>(channelCount);
    if (length != static_cast<size_t>(RealtimeReplyLength(channelCount))) return false;
    // Bytes 3..4 hold a big-endian length of 2 per channel plus 7; example: 3 channels announce 13
    // in an 18-byte reply.
    const size_t announced = static_cast<size_t>(reply[3]) * 256 + reply[4];
    if (announced != 2 * n + 7) return false;
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
        // Each value takes two bytes, starting at offset 6; the four record-count bytes follow the
        // last value.
        values[i] = DecodeSample(reply[kValuesOffset + 2 * i], reply[kValuesOffset + 2 * i + 1]);
    }
    out.values = std::move(values);
    std::memcpy(out.recordCount.data(), reply + kValuesOffset + 2 * n, 4);
    out.ok = true;
    return true;
}

RealtimeLayout MakeRealtimeLayout(uint8_t mask, const std::vector<int>& channelNumbers) {
    RealtimeLayout layout;
    layout.loggerChannels = LoggerChannelCount(mask);
    // valueIndex runs parallel to channelNumbers, so the reading keeps the shown channels' order.
    for (int channel : channelNumbers) layout.valueIndex.push_back(LoggerValueIndex(mask, channel));
    return layout;
}

RealtimeLayout IdentityRealtimeLayout(int channelCount) {
    RealtimeLayout layout;
    layout.loggerChannels = channelCount > 0 ? channelCount : 0;
    for (int i = 0; i < layout.loggerChannels; ++i) layout.valueIndex.push_back(i);
    return layout;
}

RealtimeReading PollRealtimeValues(const LoggerLink& link, const RealtimeLayout& layout, int64_t pollTime) {
    RealtimeReading reading;
    reading.pollTime = pollTime;
    reading.values.assign(layout.valueIndex.size(), InvalidSample);
    // With no shown channels or no logger values there is nothing to ask for, and the reading
    // stays failed.
    if (layout.valueIndex.empty() || layout.loggerChannels < 1) return reading;
    const std::vector<uint8_t> request = RequestReadRealtimeValues();
    std::vector<uint8_t> reply(static_cast<size_t>(RealtimeReplyLength(layout.loggerChannels)), 0);
    const int result = SendCommand(link, request.data(), static_cast<int>(request.size()), reply.data(),
                                   static_cast<int>(reply.size()));
    RealtimeReading all;
    // A transport error or a malformed reply returns the reading with every value InvalidSample
    // and ok false.
    if (result != 0 || !DecodeRealtimeReply(reply.data(), reply.size(), layout.loggerChannels, all))
        return reading;
    for (size_t i = 0; i < layout.valueIndex.size(); ++i) {
        const int at = layout.valueIndex[i];
        // An index outside the reply leaves that channel at InvalidSample, while the reading as a
        // whole still counts as ok.
        if (at >= 0 && static_cast<size_t>(at) < all.values.size())
            reading.values[i] = all.values[static_cast<size_t>(at)];
    }
    reading.recordCount = all.recordCount;
    reading.ok = true;
    return reading;
}

RealtimeReading PollRealtimeValues(const LoggerLink& link, int channelCount, int64_t pollTime) {
    return PollRealtimeValues(link, IdentityRealtimeLayout(channelCount), pollTime);
}

void StoreRecordCount(DeviceParameters& parameters, const RealtimeReading& reading) {
    if (!reading.ok) return;
    for (int i = 0; i < 4; ++i)
        parameters.SetByte(DeviceParameters::kRecordCount + i, reading.recordCount[static_cast<size_t>(i)]);
}
