#pragma once

#include <QColor>
#include <cstdint>

// The logger, the settings file and the data sets keep colours as 0x00BBGGRR; these are the only
// conversions between that and Qt's colours.

// 0xFFRRGGBB, as QColor::fromRgb and a QImage's 32-bit pixels take it.
inline uint32_t RgbFromRef(uint32_t value) {
    const uint32_t r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

inline QColor ColorFromRef(uint32_t value) {
    return QColor::fromRgb(RgbFromRef(value));
}

inline uint32_t RefFromColor(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | static_cast<uint32_t>(colour.green()) << 8 |
           static_cast<uint32_t>(colour.blue()) << 16;
}
