#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/analysis/RecordingAnalysis.h"

// The excursions of one channel over the analysed records, under a time axis of those records: each
// run beyond a limit is a mark in the channel's colour, above the upper limit in the upper half of
// the strip, below the lower limit in the lower half. Records map to pixels as on the chart (by index,
// not by time). A click on a mark, or within a few pixels of one, emits its index. Window thread only.
class CExcursionStrip : public QWidget {
    Q_OBJECT

public:
    explicit CExcursionStrip(QWidget* parent = nullptr);

    // The analysed records first..last with their times, and the channel's excursions (kept by the
    // caller while the strip shows them).
    void SetExcursions(int first, int last, int64_t firstTime, int64_t lastTime,
                       const std::vector<Excursion>* excursions, const QColor& colour);

    int MarkCount() const;
    // The mark of excursion index in widget pixels (its half of the bar); empty for a bad index.
    QRect MarkRect(int index) const;
    // The excursion outlined as the one the chart shows; -1 none.
    void SetSelected(int index);
    int Selected() const { return selected_; }
    // The excursion under a point (the nearest within a few pixels), or -1.
    int ExcursionAt(const QPoint& at) const;

    // The tooltip text of an excursion.
    std::function<QString(int index)> describe;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void excursionClicked(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect BarRect() const;
    QRect HalfRect(ExcursionSide side) const;
    // Pixel columns x1..x2 (exclusive) of records a..b on a bar w pixels wide.
    void Columns(int a, int b, int w, int* x1, int* x2) const;
    // Which excursion each pixel column of each side shows: the longest one touching it. Built when
    // first needed at a width, so a strip laid out several times over builds it once.
    void EnsureColumns() const;

    int first_ = 0;
    int last_ = -1;
    int64_t firstTime_ = 0;
    int64_t lastTime_ = 0;
    const std::vector<Excursion>* excursions_ = nullptr;
    QColor colour_;
    int selected_ = -1;
    mutable int columnsWidth_ = -1;
    mutable std::vector<int> above_;  // per pixel column of the bar: excursion index or -1
    mutable std::vector<int> below_;
};
