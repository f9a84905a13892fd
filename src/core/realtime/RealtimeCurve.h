#pragma once

#include <vector>

// Geometry of the real-time chart: pure functions over sample values and the chart's size, so the
// curve rules can be checked without drawing. Pixels are relative to the chart area (0, 0 top-left);
// every conversion from double to pixel truncates toward zero.

// A sample at or below the no-value level is missing: the curve shows a gap there.
bool IsMissingSample(double value);

struct CurveSegment {
    int x1, y1, x2, y2;
    bool dashed;  // the drop to the bottom edge at either side of a gap
    bool operator==(const CurveSegment&) const = default;
};

// The lines of one channel's curve. values: the samples held, oldest first; ringFull: the ring holds
// its 500 samples (the newest one is then drawn on the right edge). A channel whose range is empty
// has no scale and gets no lines.
std::vector<CurveSegment> RealtimeCurveSegments(const std::vector<double>& values, bool ringFull, int width,
                                                int height, double rangeUpper, double rangeLower);

// Pixel height of a value on a chart scaled rangeLower..rangeUpper over height pixels.
int RealtimeValuePixel(int height, double rangeUpper, double rangeLower, double value);

// Where the cursor texts start for the cursor at cursorX and the pointer at cursorY (-1: none).
struct CursorTextOrigin {
    int x, y;
};
CursorTextOrigin RealtimeCursorTextOrigin(double cursorX, double cursorY, int width, int height);
