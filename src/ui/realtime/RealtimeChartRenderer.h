#pragma once

#include <QPoint>
#include <QSize>
#include <cstdint>
#include <utility>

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

    // Where the cursor's text block goes: at the origin beside the cursor line, moved right of the
    // axis numbers when it would cover them (axesBand: their first and last pixel column, or -1, -1
    // without axes), and kept inside the chart.
    static QPoint CursorTextPlace(QPoint origin, QSize block, std::pair<int, int> axesBand, QSize chart);
};
