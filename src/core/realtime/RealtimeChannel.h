#pragma once

#include <array>
#include <cstdint>

#include "core/model/ChannelDescription.h"

// Samples kept per channel: the ring holds the last this many polls.
inline constexpr int kRealtimeRingSize = 500;

// One enabled channel of the real-time window: its description from the parameter block and its
// ring of values (same slots as the window's sample times).
struct RealtimeChannel : ChannelDescription {
    std::array<double, kRealtimeRingSize> samples{};
};

// Curve and list-row colour of a device channel number in the real-time window.
inline uint32_t RealtimeChannelColour(int channelNumber) {
    constexpr uint32_t kColours[] = {0xFF0000, 0x0000FF, 0x00FF00, 0x008080, 0x808000, 0x800080};
    return channelNumber >= 0 && channelNumber < 6 ? kColours[channelNumber] : 0xFF0000;
}
