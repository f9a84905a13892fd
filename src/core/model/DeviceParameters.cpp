/*
 * Wraps the logger's parameter block as a byte vector sized for a channel capacity. The fixed
 * fields sit at constant offsets, while the per-channel arrays and DeviceInfo sit at offsets that
 * LayoutFor derives from the capacity. Every access goes through Byte, SetByte or At, which check
 * bounds and throw std::out_of_range rather than touch memory outside the vector. Multi-byte
 * logger fields are big-endian and channel limits are native int16. The enabled-channel list is
 * only refreshed when RebuildEnabledChannels runs after the mask changes.
 */
#include "core/model/DeviceParameters.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/model/Edition.h"

// The per-channel arrays follow one another from kAlarmEnabled: one byte per channel each for
// alarm enable, type and unit, two bytes each for the four limits, then n list bytes and one count
// byte. For n = 6 that gives type 113, unit 119, alarm upper 125, alarm lower 137, range upper
// 149, range lower 161, list 173, count 179, DeviceInfo 180, and size 204 = 180 + kDeviceInfoSize.
DeviceParameters::Layout DeviceParameters::LayoutFor(int n) {
    Layout l{};
    l.channelType = kAlarmEnabled + n;
    l.unit = kAlarmEnabled + 2 * n;
    l.alarmUpper = kAlarmEnabled + 3 * n;
    l.alarmLower = kAlarmEnabled + 5 * n;
    l.rangeUpper = kAlarmEnabled + 7 * n;
    l.rangeLower = kAlarmEnabled + 9 * n;
    l.enabledList = kAlarmEnabled + 11 * n;
    l.enabledCount = kAlarmEnabled + 12 * n;
    l.deviceInfo = l.enabledCount + 1;
    l.size = SizeFor(n);
    return l;
}

DeviceParameters::DeviceParameters() : DeviceParameters(ChannelCapacity()) {}

DeviceParameters::DeviceParameters(int capacity)
    : capacity_(capacity), layout_(LayoutFor(capacity)), bytes_(static_cast<size_t>(SizeFor(capacity)), 0) {}

const uint8_t* DeviceParameters::At(int offset, size_t width) const {
    // A negative offset is rejected before the size_t sum, so a span reaching even one byte past
    // the end throws.
    if (offset < 0 || static_cast<size_t>(offset) + width > bytes_.size())
        throw std::out_of_range("parameter block offset");
    return bytes_.data() + offset;
}

uint8_t* DeviceParameters::At(int offset, size_t width) {
    // The mutable overload reuses the const one, so both share a single bounds test.
    return const_cast<uint8_t*>(static_cast<const DeviceParameters*>(this)->At(offset, width));
}

void DeviceParameters::Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

uint16_t DeviceParameters::BigEndian16(int o) const {
    return static_cast<uint16_t>(Byte(o) << 8 | Byte(o + 1));
}

uint32_t DeviceParameters::BigEndian32(int o) const {
    return static_cast<uint32_t>(Byte(o)) << 24 | static_cast<uint32_t>(Byte(o + 1)) << 16 |
           static_cast<uint32_t>(Byte(o + 2)) << 8 | Byte(o + 3);
}

void DeviceParameters::SetBigEndian16(int o, uint16_t v) {
    SetByte(o, static_cast<uint8_t>(v >> 8));
    SetByte(o + 1, static_cast<uint8_t>(v));
}

void DeviceParameters::SetBigEndian32(int o, uint32_t v) {
    for (int i = 0; i < 4; ++i) SetByte(o + i, static_cast<uint8_t>(v >> (24 - 8 * i)));
}

int16_t DeviceParameters::Native16(int o) const {
    int16_t v;
    // memcpy copies without any alignment demand, and the value stays in host byte order, unlike
    // the big-endian fields.
    std::memcpy(&v, At(o, sizeof v), sizeof v);
    return v;
}

void DeviceParameters::SetNative16(int o, int16_t v) {
    std::memcpy(At(o, sizeof v), &v, sizeof v);
}

std::string DeviceParameters::NameBytes(int offset) const {
    const char* p = reinterpret_cast<const char*>(At(offset, kNameLength));
    // strnlen stops at the first NUL or after 30 bytes, so a field filled to the end without a NUL
    // still yields all 30 bytes.
    return std::string(p, strnlen(p, kNameLength));
}

void DeviceParameters::SetNameBytes(int offset, const std::string& text) {
    uint8_t* p = At(offset, kNameLength);
    // Zeroing first leaves NUL padding after a short name. A text of 30 bytes or more is cut to 30
    // bytes and stored with no terminator.
    std::memset(p, 0, kNameLength);
    std::memcpy(p, text.data(), std::min<size_t>(text.size(), kNameLength));
}

ChannelConfig DeviceParameters::Channel(int i) const {
    ChannelConfig c;
    c.type = Byte(layout_.channelType + i);
    c.unit = Byte(layout_.unit + i);
    // The alarm-enable byte sits at the fixed offset kAlarmEnabled, while the other per-channel
    // fields move with the layout.
    c.alarmEnabled = Byte(kAlarmEnabled + i);
    c.alarmUpper = Native16(layout_.alarmUpper + 2 * i);
    c.alarmLower = Native16(layout_.alarmLower + 2 * i);
    c.rangeUpper = Native16(layout_.rangeUpper + 2 * i);
    c.rangeLower = Native16(layout_.rangeLower + 2 * i);
    return c;
}

void DeviceParameters::SetChannel(int i, const ChannelConfig& c) {
    SetByte(layout_.channelType + i, c.type);
    SetByte(layout_.unit + i, c.unit);
    SetByte(kAlarmEnabled + i, c.alarmEnabled);
    SetNative16(layout_.alarmUpper + 2 * i, c.alarmUpper);
    SetNative16(layout_.alarmLower + 2 * i, c.alarmLower);
    SetNative16(layout_.rangeUpper + 2 * i, c.rangeUpper);
    SetNative16(layout_.rangeLower + 2 * i, c.rangeLower);
}

std::string DeviceParameters::Model() const {
    const int o = layout_.deviceInfo + kInfoModel;
    // All 9 bytes are returned, NULs included; DeviceInfoLines cuts them at the first NUL.
    return std::string(reinterpret_cast<const char*>(At(o, 9)), 9);
}

std::string DeviceParameters::SerialNumber() const {
    const int o = layout_.deviceInfo + kInfoSerial;
    return std::string(reinterpret_cast<const char*>(At(o, 8)), 8);
}

uint8_t DeviceParameters::Firmware() const { return Byte(layout_.deviceInfo + kInfoFirmware); }
uint32_t DeviceParameters::StorageCapacity() const { return BigEndian32(layout_.deviceInfo + kInfoCapacity); }

void DeviceParameters::RebuildEnabledChannels() {
    const uint8_t mask = ChannelMask();
    int count = 0;
    // Channels 0 up to min(8, capacity) - 1 are taken in ascending order. Mask 0b10100101 with
    // capacity 6 lists 0, 2 and 5 with count 3, because bit 7 has no slot. Only the first count
    // list bytes are written.
    for (int k = 0; k < 8 && k < capacity_; ++k) {
        if (mask & (1u << k)) SetByte(layout_.enabledList + count++, static_cast<uint8_t>(k));
    }
    SetByte(layout_.enabledCount, static_cast<uint8_t>(count));
}

// The stored count is clamped, so a bogus byte cannot make callers read past the list.
int DeviceParameters::EnabledCount() const { return std::min<int>(Byte(layout_.enabledCount), capacity_); }

std::vector<int> DeviceParameters::EnabledChannels() const {
    std::vector<int> list;
    const int count = EnabledCount();
    for (int i = 0; i < count; ++i) {
        const int channel = Byte(layout_.enabledList + i);
        // A stored entry naming a channel without a slot is dropped, so the list can be shorter
        // than EnabledCount.
        if (channel < capacity_) list.push_back(channel);
    }
    return list;
}

uint64_t DeviceParameters::RemainingRecordTime() const {
    const uint32_t capacity = StorageCapacity();
    const uint32_t count = RecordCount();
    // The value is widened to 64 bits before the multiply. For example, capacity 1000, count 400
    // and interval 60 give 36000, and a count at or above the capacity gives 0.
    return capacity > count ? uint64_t{capacity - count} * RecordInterval() : 0;
}
