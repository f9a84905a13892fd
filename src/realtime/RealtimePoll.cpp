/*
 * Reads the current value of every channel from the device. PollRealtimeValues sends the request
 * and passes the reply to DecodeRealtimeReply. DecodeRealtimeReply checks the reply's total length
 * and its announced length, then converts each two-byte value. StoreRecordCount copies the reply's
 * four record-count bytes into the parameter block. A failed send or a reply that fails a check
 * leaves the reading with one InvalidSample per channel.
 */
#include "realtime/RealtimePoll.h"

#include <cstring>

#include "device/Commands.h"
#include "device/Transaction.h"
#include "history/ChannelSeries.h"
#include "model/DeviceParameters.h"

namespace {
constexpr size_t kValuesOffset = 6;  // after '(', one byte, command, length (2), one unexamined byte
}  // namespace

bool DecodeRealtimeReply(const uint8_t* reply, size_t length, int channelCount, RealtimeReading& out) {
    if (reply == nullptr || channelCount < 0) return false;
    const size_t n = static_cast<size_t>(channelCount);
    if (length != static_cast<size_t>(RealtimeReplyLength(channelCount))) return false;
    const size_t announced = static_cast<size_t>(reply[3]) * 256 + reply[4];
    // The announced length is big-endian in bytes 3 and 4. For 3 channels it must be 13.
    if (announced != 2 * n + 7) return false;
    std::vector<double> values(n);
    for (size_t i = 0; i < n; ++i) {
        // Values are big-endian signed tenths: 0xFF 0x9C is -100, giving -10.0. The pair 0x80 0x01
        // yields InvalidSample.
        const uint8_t hi = reply[kValuesOffset + 2 * i], lo = reply[kValuesOffset + 2 * i + 1];
        values[i] = (hi == 0x80 && lo == 0x01) ? InvalidSample : static_cast<int16_t>(hi << 8 | lo) / 10.0;
    }
    out.values = std::move(values);
    // The four bytes after the values are copied as they come, not converted.
    std::memcpy(out.recordCount.data(), reply + kValuesOffset + 2 * n, 4);
    out.ok = true;
    return true;
}

RealtimeReading PollRealtimeValues(int channelCount, int64_t pollTime) {
    RealtimeReading reading;
    reading.pollTime = pollTime;
    // Values are filled before sending, so a failed poll still has one entry per channel. A
    // negative count gives none.
    reading.values.assign(static_cast<size_t>(channelCount > 0 ? channelCount : 0), InvalidSample);
    if (channelCount < 1) return reading;
    const std::vector<uint8_t> request = RequestReadRealtimeValues();
    std::vector<uint8_t> reply(static_cast<size_t>(RealtimeReplyLength(channelCount)), 0);
    const int result = SendCommand(request.data(), static_cast<int>(request.size()), reply.data(),
                                   static_cast<int>(reply.size()));
    // The decode result is ignored because a rejected reply leaves the reading untouched.
    if (result == 0) DecodeRealtimeReply(reply.data(), reply.size(), channelCount, reading);
    return reading;
}

void StoreRecordCount(DeviceParameters& parameters, const RealtimeReading& reading) {
    // Only a decoded reply carries a record count worth storing.
    if (!reading.ok) return;
    for (int i = 0; i < 4; ++i)
        parameters.SetByte(DeviceParameters::kRecordCount + i, reading.recordCount[static_cast<size_t>(i)]);
}
