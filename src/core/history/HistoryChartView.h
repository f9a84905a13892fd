#pragma once

#include <cstdint>

// Chart mouse modes.
enum MouseMode { kMouseNormal = 0, kMouseZoom = 1, kMouseDrag = 2 };

// How the history chart shows the set, apart from the set itself: the window's option boxes, the
// background and the mouse mode. The chart owns one; prints and reports take the one it shows.
// Window thread only: the download worker never reads it.
struct HistoryChartView {
    int showAxes = 1;
    uint32_t backgroundColour = 0xFFFFFF;  // 0x00BBGGRR
    int showCursorLine = 1;
    int showBreakLines = 1;
    int showAlarmLines = 1;
    int mouseMode = kMouseNormal;
};
