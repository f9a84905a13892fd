#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class DeviceParameters;
class LoggerLink;

// The result of one live reading: the values of the enabled channels in the enabled-channel order
// (InvalidSample for "no value"), the logger's record count as received (4 bytes, big-endian) and
// the PC time the poll began. A failed poll has ok false and every value InvalidSample.
struct RealtimeReading {
    bool ok = false;
    std::vector<double> values;
    std::array<uint8_t, 4> recordCount{};
    int64_t pollTime = 0;
};

// Decodes a ReadRealtimeValues reply of exactly 2 x channelCount + 12 bytes. False, with out
// untouched, for a reply of another length or whose length field announces another channel count:
// such a reply cannot be placed value by value.
bool DecodeRealtimeReply(const uint8_t* reply, size_t length, int channelCount, RealtimeReading& out);

// Where each shown channel's value stands in the logger's reply. The logger sends one value for every
// channel its mask enables, which may be more channels than this edition has slots for.
struct RealtimeLayout {
    int loggerChannels = 0;       // values in the reply
    std::vector<int> valueIndex;  // for each shown channel, its value's place in the reply
};
// The layout of a logger with this mask showing these 0-based device channels.
RealtimeLayout MakeRealtimeLayout(uint8_t mask, const std::vector<int>& channelNumbers);
// The layout when the reply holds exactly the shown channels, in their order.
RealtimeLayout IdentityRealtimeLayout(int channelCount);

// One poll of a logger whose reply follows the layout: the values of the shown channels, in order.
// One poll: the request through SendCommand and the decoding. Blocks its thread for the whole
// transaction (up to the retries of the link); any thread, but never two polls, or a poll and any
// other transaction, at once on one transport.
RealtimeReading PollRealtimeValues(const LoggerLink& link, const RealtimeLayout& layout, int64_t pollTime);
// The same when the reply holds exactly channelCount channels, in order.
RealtimeReading PollRealtimeValues(const LoggerLink& link, int channelCount, int64_t pollTime);

// Copies the reading's record count into bytes 99..102 of the block; nothing for a failed poll.
void StoreRecordCount(DeviceParameters& parameters, const RealtimeReading& reading);
