#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class HistoryDataSet;
struct HistoryChartView;
class QImage;
class QPainter;
struct ChannelSeries;

// Renders the history chart into an image: background, border, ticks, axes, alarm lines, curves and
// break lines of the set's range, shown as the view says. A range with more records than pixel columns is
// drawn as a min/max envelope per column from the set's block summaries, so its cost follows the chart width,
// not the record count; on a 32-bit image the envelope's columns are written straight into the scan lines.
//
// Thread rule: Draw runs on the window thread with the set's lock held by the caller.
class HistoryChartRenderer {
public:
    void Draw(const HistoryDataSet& set, const HistoryChartView& view, QImage& target);

private:
    // One pixel column of the envelope: its records' smallest and largest pixel row, and the rows of
    // its first and last record (where the joins to its neighbours start and end).
    struct Column {
        int x;
        int top, bottom;
        int firstY, lastY;
    };

    void DrawAxes(QPainter& p, const HistoryDataSet& set, int w, int h);
    void DrawPoints(QPainter& p, const HistoryDataSet& set, bool breakLines, const ChannelSeries& c, int w,
                    int h);
    void DrawEnvelope(QPainter& p, QImage& target, const HistoryDataSet& set, bool breakLines, int channel,
                      int w, int h);
    void DrawBreaks(QPainter& p, const HistoryDataSet& set, const ChannelSeries& c, int w, int h);
    void DrawColumnLines(QPainter& p, const ChannelSeries& c, int y0);
    bool WriteColumns(QImage& target, uint32_t colour, int w, int h);

    std::vector<Column> columns_;  // of the channel being drawn, kept to reuse the allocation
    std::vector<int> spanTop_, spanBottom_;
};
