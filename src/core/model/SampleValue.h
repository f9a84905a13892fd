#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Samples, alarm limits and measuring ranges travel between the logger and the program as signed
// 16-bit counts of tenths (big-endian on the wire); the word 0x8001 means "no value".

inline constexpr uint16_t kNoValueWord = 0x8001;

// The program's stand-in for the no-value word; exact comparison decides validity.
inline constexpr double InvalidSample = -1000.0;

inline bool IsInvalidSample(double value) {
    return value == InvalidSample;
}

// A sample's two bytes as sent (high byte first).
inline double DecodeSample(uint8_t high, uint8_t low) {
    const uint16_t word = static_cast<uint16_t>(high << 8 | low);
    return word == kNoValueWord ? InvalidSample : static_cast<int16_t>(word) / 10.0;
}

// The values 16-bit tenths can hold.
inline constexpr double kLowestTenthsValue = std::numeric_limits<int16_t>::min() / 10.0;
inline constexpr double kHighestTenthsValue = std::numeric_limits<int16_t>::max() / 10.0;

inline bool FitsTenths(double value) {
    return value >= kLowestTenthsValue && value <= kHighestTenthsValue;
}

// A value in the channel's unit as the logger's tenths: x 10, toward zero, clamped to 16 bits.
inline int16_t ValueToTenths(double value) {
    if (std::isnan(value)) return 0;
    const double tenths = std::trunc(value * 10.0);
    if (tenths >= std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (tenths <= std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(tenths);
}
