#pragma once

#include <cstdint>

class QImage;
class RealtimeData;
class UnitTable;

// Draws the real-time chart into an off-screen image: background, border, curves with their gaps,
// the axes of the visible channels, the cursor line with its texts, and the ten bottom ticks.
// Window thread only (it reads the window's data, which only that thread writes).
class RealtimeChartRenderer {
public:
    // Places the cursor (data.cursorX follows the newest sample) and renders into target, whose size
    // is the chart area's.
    static void Draw(RealtimeData& data, UnitTable& units, QImage& target);

    // 0x00BBGGRR as an ARGB value for QColor.
    static uint32_t ToRgb(uint32_t bgr);
};
