#pragma once

#include <array>
#include <cstdint>

// Samples kept per channel: the ring holds the last this many polls.
inline constexpr int kRealtimeRingSize = 500;

// One enabled channel of the real-time window: its description from the parameter block and its
// ring of values (same slots as the window's sample times).
struct RealtimeChannel {
    int channelNumber = 0;  // 0-based device channel number; shown as number + 1
    int typeCode = 0;       // index into ChannelTypeTable
    int unitCode = 0;       // key into UnitTable
    double alarmUpper = 0;
    double alarmLower = 0;
    double rangeUpper = 0;
    double rangeLower = 0;
    std::array<double, kRealtimeRingSize> samples{};
    uint32_t colour = 0xFF0000;  // 0x00BBGGRR
    int visible = 1;
};

// Curve and list-row colour of a device channel number in the real-time window.
inline uint32_t RealtimeChannelColour(int channelNumber) {
    constexpr uint32_t kColours[] = {0xFF0000, 0x0000FF, 0x00FF00, 0x008080, 0x808000, 0x800080};
    return channelNumber >= 0 && channelNumber < 6 ? kColours[channelNumber] : 0xFF0000;
}
