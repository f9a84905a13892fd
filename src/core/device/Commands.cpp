/*
 * Builds the request frame of each logger command and runs it over a link, copying fixed-length
 * replies into a DeviceParameters block. The Request* functions only assemble payloads through
 * CommandFrame; each link function pairs one of them with Exchange or Acknowledged, which send,
 * check the refusal bit and record a failure. Reply data starts at byte kDataOffset.
 * ReadDeviceState reads the parameters, then every masked channel, then the device info, into a
 * scratch copy that replaces the target only when every read succeeds.
 */
#include "core/device/Commands.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "core/device/Frame.h"
#include "core/device/LinkFailure.h"
#include "core/device/Transaction.h"
#include "core/model/DateTimeField.h"
#include "core/model/SampleValue.h"

namespace {
// Reply data starts at byte 5, after the frame header; every parser below indexes from here.
constexpr int kDataOffset = 5;
constexpr int kParameterBytes = 106;
constexpr int kRealtimeSelector = 0x00;

// Data offsets inside a channel reply.
constexpr int kChannelType = 1;
constexpr int kChannelUnit = 2;
constexpr int kRangeLower = 5;
constexpr int kRangeUpper = 7;
constexpr int kAlarmEnabled = 13;
constexpr int kAlarmLower = 15;
constexpr int kAlarmUpper = 17;

// High byte first: 300 is appended as 01 2C.
void AppendBigEndian16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(static_cast<uint8_t>(value >> 8));
    bytes.push_back(static_cast<uint8_t>(value));
}

// Reads a big-endian pair as signed: FF CE gives -50.
int16_t BigEndianInt16(const uint8_t* bytes) {
    return static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
}

void AppendBlockBytes(std::vector<uint8_t>& bytes, const DeviceParameters& parameters, int offset,
                      int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(parameters.Byte(offset + i));
}

// Runs a request expecting a fixed reply length; bit 7 of the echoed command byte means refused.
int Exchange(const LoggerLink& link, const std::vector<uint8_t>& request, uint8_t* reply, int replyLength) {
    // A negative result is a link failure and is passed up unchanged; the reply is only inspected
    // after a full exchange.
    const int result =
        SendCommand(link, request.data(), static_cast<int>(request.size()), reply, replyLength);
    if (result < 0) return result;
    if ((reply[2] & 0x80) == 0) return kLinkOk;
    // A refused command is recorded as a no-valid-reply failure with the link's port and device
    // path, so callers see it the same way as a missing reply.
    LinkFailure refused;
    refused.kind = LinkFailureKind::NoValidReply;
    refused.port = link.Settings().port;
    refused.path = link.Settings().devicePath;
    SetLastLinkFailure(refused);
    return kLinkNoValidReply;
}

int Acknowledged(const LoggerLink& link, const std::vector<uint8_t>& request,
                 int replyLength = kAcknowledgeReplyLength) {
    // RequestWriteAlarms returns an empty frame when a slot has no limits; it is refused here and
    // nothing is sent.
    if (request.empty()) return kLinkUnusableArguments;
    std::vector<uint8_t> reply(static_cast<size_t>(replyLength));
    return Exchange(link, request, reply.data(), replyLength);
}
}  // namespace

int16_t LimitToTenths(double value) {
    return ValueToTenths(value);
}

std::vector<uint8_t> RequestReadParameters() {
    return CommandFrame(command::kReadParameters);
}

std::vector<uint8_t> RequestReadChannel(int channelNumber) {
    return CommandFrame(command::kReadChannel, {static_cast<uint8_t>(channelNumber)});
}

std::vector<uint8_t> RequestReadRealtimeValues() {
    return CommandFrame(command::kReadRealtimeValues, {kRealtimeSelector});
}

std::vector<uint8_t> RequestReadDeviceInfo() {
    return CommandFrame(command::kReadDeviceInfo);
}

std::vector<uint8_t> RequestWriteNames(const std::string& userName, const std::string& title) {
    const size_t field = DeviceParameters::kNameLength;
    // Each name is cut to or zero-padded to its field, so the payload is always two fields long
    // and a short name leaves zeros after it.
    std::vector<uint8_t> payload(2 * field, 0);
    std::memcpy(payload.data(), userName.data(), std::min(userName.size(), field));
    std::memcpy(payload.data() + field, title.data(), std::min(title.size(), field));
    return CommandFrame(command::kWriteNames, payload);
}

std::vector<uint8_t> RequestSetClock(int64_t epochSeconds) {
    std::vector<uint8_t> payload(6);
    // The six bytes are the logger's date layout built from the epoch seconds.
    FieldFromEpoch(epochSeconds).ToBytes(payload.data());
    return CommandFrame(command::kSetClock, payload);
}

std::vector<uint8_t> RequestWriteStartMode(const DeviceParameters& parameters) {
    std::vector<uint8_t> payload{parameters.StartMode()};
    // The start time is sent only for automatic recording with a timed start; otherwise the
    // payload is the single mode byte, as with the manual start mode 3.
    if (parameters.RecordMode() == 1 && parameters.StartMode() == 2) {
        AppendBlockBytes(payload, parameters, DeviceParameters::kTimedStartTime, 6);
    }
    return CommandFrame(command::kWriteStartMode, payload);
}

std::vector<uint8_t> RequestWriteStopMode(const DeviceParameters& parameters) {
    std::vector<uint8_t> payload{parameters.StopMode()};
    // Mode 2 appends the six stop-time bytes, mode 4 the two stored count bytes in the order they
    // sit in the block; any other mode sends only its byte.
    if (parameters.RecordMode() == 1 && parameters.StopMode() == 2) {
        AppendBlockBytes(payload, parameters, DeviceParameters::kTimedStopTime, 6);
    } else if (parameters.RecordMode() == 1 && parameters.StopMode() == 4) {
        AppendBlockBytes(payload, parameters, DeviceParameters::kStopCount, 2);
    }
    return CommandFrame(command::kWriteStopMode, payload);
}

std::vector<uint8_t> RequestWriteRecordInterval(uint32_t seconds) {
    // Four bytes, high byte first: 3600 s goes out as 00 00 0E 10.
    return CommandFrame(command::kWriteRecordInterval,
                        {static_cast<uint8_t>(seconds >> 24), static_cast<uint8_t>(seconds >> 16),
                         static_cast<uint8_t>(seconds >> 8), static_cast<uint8_t>(seconds)});
}

std::vector<uint8_t> RequestReadHistoryPageCount() {
    return CommandFrame(command::kReadHistoryPageCount);
}

std::vector<uint8_t> RequestReadHistoryPage(int page) {
    std::vector<uint8_t> payload;
    AppendBigEndian16(payload, static_cast<uint16_t>(page));
    return CommandFrame(command::kReadHistoryPage, payload);
}

std::vector<uint8_t> RequestStopRecord() {
    return CommandFrame(command::kStopRecord);
}
std::vector<uint8_t> RequestStartRecord() {
    return CommandFrame(command::kStartRecord);
}

std::vector<uint8_t> RequestWriteAlarms(const DeviceParameters& parameters,
                                        const std::vector<ChannelLimits>& limits) {
    std::vector<uint8_t> payload;
    // One five-byte record per enabled channel, in EnabledChannels order: the enabled flag, then
    // lower and upper tenths. The cast to 16 bits sends negative tenths in two's complement, -50
    // as FF CE.
    for (int slot : parameters.EnabledChannels()) {
        if (slot < 0 || static_cast<size_t>(slot) >= limits.size()) return {};
        const ChannelLimits& channel = limits[static_cast<size_t>(slot)];
        payload.push_back(channel.alarmEnabled ? 1 : 0);
        AppendBigEndian16(payload, static_cast<uint16_t>(LimitToTenths(channel.lower)));
        AppendBigEndian16(payload, static_cast<uint16_t>(LimitToTenths(channel.upper)));
    }
    return CommandFrame(command::kWriteAlarms, payload);
}

std::vector<uint8_t> RequestWriteDisplayRefresh(uint8_t mode) {
    return CommandFrame(command::kWriteDisplayRefresh, {mode});
}

std::vector<uint8_t> RequestWriteRecordMode(uint8_t mode) {
    return CommandFrame(command::kWriteRecordMode, {mode});
}

std::vector<uint8_t> RequestWriteTemperatureType(int temperatureType) {
    // Only the low byte of the type is sent.
    return CommandFrame(command::kWriteTemperatureType, {static_cast<uint8_t>(temperatureType)});
}

int ReadParameters(const LoggerLink& link, DeviceParameters& parameters) {
    uint8_t reply[kParametersReplyLength];
    const int result = Exchange(link, RequestReadParameters(), reply, kParametersReplyLength);
    if (result < 0) return result;
    // The first kParameterBytes of the block come straight from the reply data.
    std::memcpy(parameters.Data(), reply + kDataOffset, kParameterBytes);
    const int infoStart = parameters.Offsets().deviceInfo;
    // Everything between the copied bytes and the device info is cleared, so channel data from an
    // earlier read cannot survive; ReadChannel must therefore run after this.
    std::memset(parameters.Data() + kParameterBytes, 0, static_cast<size_t>(infoStart - kParameterBytes));
    // The working channel mask starts as the mask the logger reported.
    parameters.SetByte(DeviceParameters::kChannelMask, parameters.Byte(DeviceParameters::kReportedMask));
    return kLinkOk;
}

int ReadChannel(const LoggerLink& link, DeviceParameters& parameters, int channelIndex) {
    // channelIndex counts from 0 while the logger numbers channels from 1, hence the + 1 in the
    // request.
    if (channelIndex < 0 || channelIndex >= parameters.Capacity()) return kLinkUnusableArguments;
    uint8_t reply[kChannelReplyLength];
    const int result = Exchange(link, RequestReadChannel(channelIndex + 1), reply, kChannelReplyLength);
    if (result < 0) return result;
    const uint8_t* data = reply + kDataOffset;
    const auto& layout = parameters.Offsets();
    const int i = channelIndex;
    // Per-channel bytes sit one per slot; the 16-bit values sit two bytes per slot and are
    // converted from the reply's big-endian order to the block's native order.
    parameters.SetByte(layout.channelType + i, data[kChannelType]);
    parameters.SetByte(layout.unit + i, data[kChannelUnit]);
    parameters.SetByte(DeviceParameters::kAlarmEnabled + i, data[kAlarmEnabled]);
    parameters.SetNative16(layout.rangeLower + 2 * i, BigEndianInt16(data + kRangeLower));
    parameters.SetNative16(layout.rangeUpper + 2 * i, BigEndianInt16(data + kRangeUpper));
    parameters.SetNative16(layout.alarmLower + 2 * i, BigEndianInt16(data + kAlarmLower));
    parameters.SetNative16(layout.alarmUpper + 2 * i, BigEndianInt16(data + kAlarmUpper));
    return kLinkOk;
}

int ReadDeviceInfo(const LoggerLink& link, DeviceParameters& parameters) {
    uint8_t reply[kDeviceInfoReplyLength];
    const int result = Exchange(link, RequestReadDeviceInfo(), reply, kDeviceInfoReplyLength);
    if (result < 0) return result;
    std::memcpy(parameters.Data() + parameters.Offsets().deviceInfo, reply + kDataOffset,
                DeviceParameters::kDeviceInfoSize);
    return kLinkOk;
}

bool ReadDeviceState(const LoggerLink& link, DeviceParameters& target) {
    // Reads go into a scratch block of the same capacity, so a failure part way through leaves
    // target untouched.
    DeviceParameters scratch(target.Capacity());
    if (ReadParameters(link, scratch) != kLinkOk) return false;
    const uint8_t mask = scratch.ChannelMask();
    // Mask bits beyond the block's channel slots have nowhere to go and are not read.
    for (int bit = 0; bit < 8 && bit < scratch.Capacity(); ++bit) {
        if ((mask & (1u << bit)) != 0 && ReadChannel(link, scratch, bit) != kLinkOk) return false;
    }
    if (ReadDeviceInfo(link, scratch) != kLinkOk) return false;
    target = scratch;
    return true;
}

int ReadRealtimeValues(const LoggerLink& link, DeviceParameters& parameters, std::vector<int16_t>& readings) {
    // The reply length depends on how many channels are enabled, so the block's mask must match
    // the logger's before this call.
    const int count = parameters.EnabledCount();
    const int replyLength = RealtimeReplyLength(count);
    std::vector<uint8_t> reply(static_cast<size_t>(replyLength));
    const int result = Exchange(link, RequestReadRealtimeValues(), reply.data(), replyLength);
    if (result < 0) return result;
    // Readings start one byte after the data offset. With 3 channels they fill data bytes 1 to 6,
    // and the four record-count bytes are bytes 7 to 10, copied as they arrive.
    const uint8_t* values = reply.data() + kDataOffset + 1;
    readings.clear();
    for (int i = 0; i < count; ++i) readings.push_back(BigEndianInt16(values + 2 * i));
    std::memcpy(parameters.Data() + DeviceParameters::kRecordCount, values + 2 * count, 4);
    return kLinkOk;
}

int ReadHistoryPageCount(const LoggerLink& link, int& pages) {
    uint8_t reply[kPageCountReplyLength];
    const int result = Exchange(link, RequestReadHistoryPageCount(), reply, kPageCountReplyLength);
    if (result < 0) return result;
    // The page count is big-endian 16 bits, so 0 to 65535.
    pages = (reply[kDataOffset] << 8) | reply[kDataOffset + 1];
    return kLinkOk;
}

int ReadHistoryPage(const LoggerLink& link, int page, int waitMs, uint8_t* reply, int capacity) {
    const std::vector<uint8_t> request = RequestReadHistoryPage(page);
    // This variable-length read returns SendCommandVar's result directly, without the refusal-bit
    // check that Exchange applies.
    return SendCommandVar(link, waitMs, request.data(), static_cast<int>(request.size()), reply, capacity);
}

int StopRecord(const LoggerLink& link) {
    return Acknowledged(link, RequestStopRecord());
}
int StartRecord(const LoggerLink& link) {
    return Acknowledged(link, RequestStartRecord());
}

int WriteNames(const LoggerLink& link, const std::string& userName, const std::string& title) {
    return Acknowledged(link, RequestWriteNames(userName, title));
}

int SetClock(const LoggerLink& link, int64_t epochSeconds) {
    return Acknowledged(link, RequestSetClock(epochSeconds));
}
int SetClockToNow(const LoggerLink& link) {
    // The clock is set from the PC's current time at the moment of the call.
    return SetClock(link, static_cast<int64_t>(std::time(nullptr)));
}

int WriteStartMode(const LoggerLink& link, const DeviceParameters& parameters) {
    return Acknowledged(link, RequestWriteStartMode(parameters));
}
int WriteStopMode(const LoggerLink& link, const DeviceParameters& parameters) {
    return Acknowledged(link, RequestWriteStopMode(parameters));
}
int WriteRecordInterval(const LoggerLink& link, uint32_t seconds) {
    return Acknowledged(link, RequestWriteRecordInterval(seconds));
}

int WriteAlarms(const LoggerLink& link, const DeviceParameters& parameters,
                const std::vector<ChannelLimits>& limits) {
    return Acknowledged(link, RequestWriteAlarms(parameters, limits));
}

int WriteDisplayRefresh(const LoggerLink& link, uint8_t mode) {
    return Acknowledged(link, RequestWriteDisplayRefresh(mode));
}
int WriteRecordMode(const LoggerLink& link, uint8_t mode) {
    return Acknowledged(link, RequestWriteRecordMode(mode));
}
int WriteTemperatureType(const LoggerLink& link, int temperatureType) {
    // This acknowledgement has its own reply length rather than the default one.
    return Acknowledged(link, RequestWriteTemperatureType(temperatureType), kTemperatureTypeReplyLength);
}
