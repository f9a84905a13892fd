/*
 * Turns one channel's samples into chart segments and places the cursor text, all in pixels.
 * Values map linearly from rangeLower..rangeUpper onto height..0, and sample k ends at column
 * (k+1) times width/500.
 */
#include "core/realtime/RealtimeCurve.h"

#include <algorithm>
#include <cmath>

#include "core/model/SampleValue.h"
#include "core/realtime/RealtimeChannel.h"

namespace {
// Far-off points are pinned here before truncation, so the int conversion stays defined.
constexpr double kPixelLimit = 1.0e6;
constexpr int kCursorTextWidth = 138;
constexpr int kCursorTextRoom = 60;

// NaN becomes 0 and infinities become the limit, because casting either to int is undefined.
int ToPixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -kPixelLimit, kPixelLimit));
}
}  // namespace

bool IsMissingSample(double value) {
    return value <= InvalidSample;
}

int RealtimeValuePixel(int height, double rangeUpper, double rangeLower, double value) {
    // Example: height 200, range 0..100, value 25 gives f = 2 and pixel 200 - 50 = 150; values
    // below the range land under the bottom edge.
    const double f = height / (rangeUpper - rangeLower);
    return ToPixel(height - f * (value - rangeLower));
}

std::vector<CurveSegment> RealtimeCurveSegments(const std::vector<double>& values, bool ringFull, int width,
                                                int height, double rangeUpper, double rangeLower) {
    std::vector<CurveSegment> lines;
    const int n = static_cast<int>(values.size());
    const double span = rangeUpper - rangeLower;
    // A zero or non-finite span would divide by zero for every pixel, so such a channel draws
    // nothing.
    if (n == 0 || span == 0 || !std::isfinite(span)) return lines;
    const double s = width / static_cast<double>(kRealtimeRingSize);
    auto y = [&](double v) { return RealtimeValuePixel(height, rangeUpper, rangeLower, v); };
    if (n == 1) {
        if (!IsMissingSample(values[0])) lines.push_back({0, y(values[0]), ToPixel(s), y(values[0]), false});
        return lines;
    }
    // With the ring full, the newest sample is pinned to exactly width, which truncating 500 ×
    // (width/500) could miss by one.
    auto x = [&](int k) { return ringFull && k == n - 1 ? width : ToPixel((k + 1) * s); };
    lines.reserve(values.size());  // about one line a sample
    for (int k = 0; k < n; ++k) {
        const bool missing = IsMissingSample(values[k]);
        const bool previousMissing = k > 0 && IsMissingSample(values[k - 1]);
        if (missing) {
            // A gap opens with one dashed drop from the last present sample to the bottom edge;
            // further missing samples add nothing.
            if (k > 0 && !previousMissing)
                lines.push_back({x(k - 1), y(values[k - 1]), x(k - 1), height, true});
            continue;
        }
        const int yk = y(values[k]);
        if (k == 0) {
            lines.push_back({0, yk, x(0), yk, false});
        } else if (previousMissing) {
            // Back after a gap: a step in at the sample's own height from the last missing sample.
            lines.push_back({x(k - 1), yk, x(k), yk, false});
            lines.push_back({x(k - 1), yk, x(k - 1), height, true});
        } else {
            lines.push_back({x(k - 1), y(values[k - 1]), x(k), yk, false});
        }
    }
    return lines;
}

CursorTextOrigin RealtimeCursorTextOrigin(double cursorX, double cursorY, int width, int height) {
    CursorTextOrigin at;
    // Example: with width 600 and the cursor at 500, 500 + 138 > 600, so the text starts at 362,
    // left of the cursor.
    at.x = ToPixel(cursorX + kCursorTextWidth > width ? cursorX - kCursorTextWidth : cursorX);
    // Near the bottom the text moves up by 60; with no pointer (cursorY -1) it sits at height/2 -
    // 40.
    if (cursorY + kCursorTextRoom > height)
        at.y = ToPixel(cursorY - kCursorTextRoom);
    else if (cursorY > 0)
        at.y = ToPixel(cursorY);
    else
        at.y = height / 2 - 40;
    return at;
}
