#include "core/reports/PrintLayout.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/history/HistoryDataSet.h"
#include "core/model/DateTimeField.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"
#include "core/reports/ReportSource.h"

namespace {

constexpr int kLabelGap = 2;      // axis labels end this far left of the frame
constexpr int kTimeLabelGap = 5;  // time labels start this far below the frame
constexpr int kTickHeight = 10;   // bottom ticks; the middle one is twice as high
constexpr int kLeftTickLength = 20;
constexpr int kQuarterLabelLift = 10;
constexpr int kChartsPerPage = 2;

struct Frame {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CurveLayout {
public:
    CurveLayout(const ReportSource& source, const PrintRange& range, const PrintMetrics& metrics)
        : source_(source),
          set_(*source.set),
          range_(range),
          m_(metrics),
          xUnit_(metrics.XUnit()),
          yUnit_(metrics.YUnit()),
          chinese_(IsChineseEdition()) {
        if (set_.recordCount > 0) {
            const int64_t start = Stamp(range.first), end = Stamp(range.last);
            timeLabels_[0] = FormatLocalDateTime(start);
            timeLabels_[1] = FormatLocalDateTime(MiddleTime(start, end));
            timeLabels_[2] = FormatLocalDateTime(end);
        }
    }

    std::vector<ReportPage> Separate() {
        AddHeading();
        int L = 10, printed = 0;
        const std::vector<int> channels = Channels();
        const int shown =
            static_cast<int>(std::count_if(channels.begin(), channels.end(), [](int k) { return k >= 0; }));
        for (int k : channels) {
            if (k < 0) continue;
            L += 2;
            Text(StatisticsX(), L * yUnit_, StatisticsLine(k, TextId::PrintStatAlarmDownSeparate));
            L += 2;
            const Frame f{12 * xUnit_, L * yUnit_, 90 * xUnit_, (L + 35) * yUnit_};
            AddFrame(f, source_.view.showAxes != 0);
            AddSeparateAxisLabels(f, k);
            const ChannelSeries& c = Channel(k);
            if (Count() >= 1 && source_.view.showAlarmLines) {
                for (double limit : {c.alarmUpper, c.alarmLower}) {
                    if (!(limit > c.displayBottom && limit < c.displayTop)) continue;
                    const int y = static_cast<int>(YOf(c, f, limit));
                    Page().push_back(LineItem(f.left, y, f.right, y, true));
                    FittedText(f.right, y - m_.textHeight / 2, ValueWithUnit(limit, Unit(k)),
                               m_.width - f.right);
                }
            }
            AddCurve(f, k);
            AddTimeLabels(f);
            L += 40;
            ++printed;
            // The English layout keeps every chart on the first page.
            if (chinese_ && printed % kChartsPerPage == 0 && printed < shown) {
                pages_.emplace_back();
                L = 10;
            }
        }
        return std::move(pages_);
    }

    std::vector<ReportPage> Combined() {
        AddHeading();
        int L = 10;
        const int count = ChannelCount();
        for (int k = 0; k < count; ++k) {
            L += 2;
            Text(StatisticsX(), L * yUnit_, StatisticsLine(k, TextId::PrintStatAlarmDownCombined));
        }
        const Frame f{14 * xUnit_, (L + 2) * yUnit_, 90 * xUnit_, (L + 37) * yUnit_};
        AddFrame(f, true);
        if (count >= 1) AddCombinedAxisLabels(f, count);
        AddTimeLabels(f);
        if (chinese_)
            AddAnchoredCurves(f, count);
        else
            AddLabelRow(f, count);
        return std::move(pages_);
    }

private:
    int64_t Stamp(int i) const {
        return set_.timestamps[static_cast<size_t>(std::clamp(i, 0, set_.recordCount - 1))];
    }
    int Count() const { return range_.Count(); }
    int ChannelCount() const { return std::min(set_.channelCount, static_cast<int>(set_.channels.size())); }
    const ChannelSeries& Channel(int k) const { return set_.channels[static_cast<size_t>(k)]; }
    const std::string& Unit(int k) const { return source_.units[static_cast<size_t>(k)]; }
    ReportPage& Page() { return pages_.back(); }
    int Width(const std::string& text) const { return m_.textWidth ? m_.textWidth(text) : 0; }
    int StatisticsX() const { return chinese_ ? 2 * xUnit_ : xUnit_; }
    void Text(double x, double y, std::string text) { Page().push_back(TextItem(x, y, std::move(text))); }
    // A text that must stay within room from x (narrowed when wider; no room: as it is).
    void FittedText(double x, double y, std::string text, int room) {
        Page().push_back(FittedTextItem(x, y, std::move(text), std::max(room, 0)));
    }

    // Visible channels in data-set order; hidden ones are -1 so they take no place.
    std::vector<int> Channels() const {
        std::vector<int> list;
        for (int k = 0; k < ChannelCount(); ++k) list.push_back(Channel(k).visible ? k : -1);
        return list;
    }

    void AddHeading() {
        pages_.emplace_back();
        const std::string lines[] = {
            FormatText(Tx(TextId::PrintHeadTime), FormatLocalDateTime(source_.now, true).c_str()),
            FormatText(Tx(TextId::PrintHeadDevice), source_.deviceNumber.c_str(), source_.userName.c_str()),
            FormatText(Tx(TextId::PrintHeadCount), Count()),
            FormatText(Tx(TextId::PrintHeadStart), timeLabels_[0].c_str()),
            FormatText(Tx(TextId::PrintHeadEnd), timeLabels_[2].c_str()),
        };
        int line = 2;
        for (const std::string& text : lines) {
            Text(2 * xUnit_, line * yUnit_, text);
            line += 2;
        }
    }

    std::string StatisticsLine(int k, TextId alarmDown) const {
        const ChannelSeries& c = Channel(k);
        const ChannelListRow& row = source_.rows[static_cast<size_t>(k)];
        return row[kColumnChannel] + Tx(TextId::PrintStatType) + row[kColumnType] +
               Tx(TextId::PrintStatUnit) + row[kColumnUnit] + Tx(TextId::PrintStatMaximum) +
               ReportFigureText(c, c.reportMaximum) + Tx(TextId::PrintStatMinimum) +
               ReportFigureText(c, c.reportMinimum) + Tx(TextId::PrintStatAverage) +
               ReportFigureText(c, c.reportAverage) + Tx(TextId::PrintStatAlarmUp) + row[kColumnAlarmUpper] +
               Tx(alarmDown) + row[kColumnAlarmLower];
    }

    void AddFrame(const Frame& f, bool leftTicks) {
        ReportItem rect;
        rect.kind = ReportItem::Rect;
        rect.x1 = f.left;
        rect.y1 = f.top;
        rect.x2 = f.right;
        rect.y2 = f.bottom;
        Page().push_back(rect);
        for (int k = 0; k < 4; ++k) {
            const int x = static_cast<int>(f.left + k * f.Width() / 4.0);
            Page().push_back(LineItem(x, f.bottom, x, f.bottom - (k == 2 ? 2 * kTickHeight : kTickHeight)));
        }
        if (leftTicks)
            for (int y : {f.top + f.Height() / 4, f.top + f.Height() / 2, f.top + (3 * f.Height()) / 4})
                Page().push_back(LineItem(f.left, y, f.left + kLeftTickLength, y));
    }

    void AddTimeLabels(const Frame& f) {
        const int y = f.bottom + kTimeLabelGap;
        Text(f.left, y, timeLabels_[0]);
        Text(f.right - Width(timeLabels_[2]), y, timeLabels_[2]);
        Text(f.left + f.Width() / 2 - Width(timeLabels_[1]) / 2, y, timeLabels_[1]);
    }

    // Ends kLabelGap left of the frame; a label wider than the room left of the frame starts at the
    // printable area's left edge and is narrowed to the room.
    void RightAligned(const Frame& f, int y, const std::string& text) {
        const int room = f.left - kLabelGap;
        const int width = Width(text);
        if (width > room && room > 0)
            FittedText(0, y - m_.textHeight / 2, text, room);
        else
            Text(f.left - kLabelGap - width, y - m_.textHeight / 2, text);
    }

    void AddSeparateAxisLabels(const Frame& f, int k) {
        const ChannelSeries& c = Channel(k);
        const double top = c.displayTop, bottom = c.displayBottom;
        RightAligned(f, f.top, ValueWithUnit(top, Unit(k)));
        RightAligned(f, f.bottom, ValueWithUnit(bottom, Unit(k)));
        const struct {
            double fraction;
            int y;
        } inner[] = {{0.5, f.top + f.Height() / 2},
                     {0.75, f.top + f.Height() / 4},
                     {0.25, f.top + (3 * f.Height()) / 4}};
        for (const auto& label : inner)
            FittedText(5 * xUnit_, label.y - kQuarterLabelLift,
                       ValueWithUnit(bottom + label.fraction * (top - bottom), Unit(k)),
                       f.left - kLabelGap - 5 * xUnit_);
    }

    // Both scales when there are two channels or more; a single channel shows its own scale alone.
    void AddCombinedAxisLabels(const Frame& f, int count) {
        const struct {
            double fraction;
            int y;
        } lines[] = {{1.0, f.top},
                     {0.0, f.bottom},
                     {0.5, f.top + f.Height() / 2},
                     {0.75, f.top + f.Height() / 4},
                     {0.25, f.top + 3 * f.Height() / 4}};
        auto at = [&](int k, double fraction) {
            const ChannelSeries& c = Channel(k);
            return ValueWithUnit(c.displayBottom + fraction * (c.displayTop - c.displayBottom), Unit(k));
        };
        for (const auto& line : lines) {
            std::string text = at(0, line.fraction);
            if (count >= 2) text += "/" + at(1, line.fraction);
            RightAligned(f, line.y, text);
        }
    }

    static double YOf(const ChannelSeries& c, const Frame& f, double v) {
        if (IsInvalidSample(v) || c.displayTop == c.displayBottom) return f.bottom;
        const double yScale = f.Height() / (c.displayTop - c.displayBottom);
        return std::min<double>(f.bottom - (v - c.displayBottom) * yScale, f.bottom);
    }

    // Walks the curve of channel c over range: point(x, y, start) for its points in drawing order,
    // gap(from, x) for the dotted drop at every break shown; returns the last point.
    template <class PointSink, class GapSink>
    static ReportPoint WalkCurve(const HistoryDataSet& set, const ChannelSeries& c, const Frame& f,
                                 PrintRange range, bool breaks, PointSink&& point, GapSink&& gap) {
        const double step = static_cast<double>(f.Width()) / range.Count();
        ReportPoint previous{};
        for (int i = range.first; i <= range.last; ++i) {
            const int y = static_cast<int>(YOf(c, f, c.values[static_cast<size_t>(i)]));
            const int index = i - range.first;
            const bool isLast = i == range.last;
            if (index == 0) {
                point(static_cast<double>(f.left), static_cast<double>(y), true);
                previous = {static_cast<double>(static_cast<int>(isLast ? f.right : f.left + step)),
                            static_cast<double>(y)};
                point(previous.x, previous.y, false);
                continue;
            }
            const double x = isLast ? f.right : static_cast<int>(f.left + (index + 1) * step);
            if (!isLast && breaks && set.IsBreakPoint(i)) {
                gap(previous, x);
                point(x, previous.y, true);
            }
            previous = {x, static_cast<double>(y)};
            point(previous.x, previous.y, false);
        }
        return previous;
    }

    // The curve of channel k; returns its last point, or nothing drawn when the range is empty. The
    // break lines are laid out now, the curve's points traced when it is drawn.
    bool AddCurve(const Frame& f, int k, ReportPoint* last = nullptr) {
        if (Count() < 1) return false;
        const ChannelSeries& c = Channel(k);
        const bool breaks = source_.view.showBreakLines != 0;
        const ReportPoint end = WalkCurve(
            set_, c, f, range_, breaks, [](double, double, bool) {},
            [&](ReportPoint from, double x) {
                Page().push_back(LineItem(from.x, from.y, x, f.bottom, true));
            });
        ReportItem curve;
        curve.kind = ReportItem::Path;
        curve.trace = [&set = set_, &c, f, range = range_, breaks](const CurvePointSink& point) {
            WalkCurve(set, c, f, range, breaks, point, [](ReportPoint, double) {});
        };
        Page().push_back(std::move(curve));
        if (last) *last = end;
        return true;
    }

    // Chinese combined chart: every curve ends in a leader line to its "通道N" label at the right.
    void AddAnchoredCurves(const Frame& f, int count) {
        const int m = std::max(count, 2);
        const int firstY = f.top + 2 * yUnit_, lastY = f.bottom - 2 * yUnit_;
        for (int k = 0; k < count; ++k) {
            const int x = 92 * xUnit_;
            const int y = static_cast<int>(firstY + static_cast<double>(k) * (lastY - firstY) / (m - 1));
            ReportPoint end;
            if (AddCurve(f, k, &end)) Page().push_back(LineItem(end.x, end.y, x, y));
            FittedText(x, y, CurveLabel(k), m_.width - x);
        }
    }

    // A curve is named by its device channel, whichever channels are enabled before it.
    std::string CurveLabel(int k) const {
        return FormatText(Tx(TextId::PrintCurveLabel), Channel(k).channelNumber + 1);
    }

    // English combined chart: a row below the time labels with the first two channels' names and
    // limits, and the names of any further channels in a second row; curves lead to their name, alarm
    // lines to their value.
    void AddLabelRow(const Frame& f, int count) {
        const int rowY = f.bottom + kTimeLabelGap + m_.textHeight + m_.textHeight / 2;
        const int secondRowY = rowY + m_.textHeight + m_.textHeight / 2;
        auto slotX = [&](int slot) { return f.left + slot * f.Width() / 5; };
        const int shownChannels = std::min(count, 2);
        // Name slots: the first channel at the row's left end, the second at its right end, further
        // channels from the left of the second row.
        auto nameAt = [&](int k) {
            if (k < 2)
                return ReportPoint{static_cast<double>(slotX(k == 0 ? 0 : 5)), static_cast<double>(rowY)};
            return ReportPoint{static_cast<double>(slotX(k - 2)), static_cast<double>(secondRowY)};
        };
        for (int k = 0; k < count; ++k) Text(nameAt(k).x, nameAt(k).y, CurveLabel(k));
        for (int k = 0; k < shownChannels; ++k) {
            Text(slotX(1 + 2 * k), rowY, ValueWithUnit(Channel(k).alarmUpper, Unit(k)));
            Text(slotX(2 + 2 * k), rowY, ValueWithUnit(Channel(k).alarmLower, Unit(k)));
        }
        for (int k = 0; k < count; ++k) {
            const ChannelSeries& c = Channel(k);
            ReportPoint end;
            if (AddCurve(f, k, &end)) Page().push_back(LineItem(end.x, end.y, nameAt(k).x, nameAt(k).y));
            if (Count() < 1 || !source_.view.showAlarmLines) continue;
            // Only the first two channels have their limits in the row to lead to.
            int slot = 1 + 2 * k;
            for (double limit : {c.alarmUpper, c.alarmLower}) {
                const int thisSlot = slot++;
                if (!(limit > c.displayBottom && limit < c.displayTop)) continue;
                const int y = static_cast<int>(YOf(c, f, limit));
                Page().push_back(LineItem(f.left, y, f.right, y, true));
                if (k < shownChannels) Page().push_back(LineItem(f.right, y, slotX(thisSlot), rowY, true));
            }
        }
    }

    const ReportSource& source_;
    const HistoryDataSet& set_;
    PrintRange range_;
    const PrintMetrics& m_;
    int xUnit_;
    int yUnit_;
    bool chinese_;
    std::string timeLabels_[3];
    std::vector<ReportPage> pages_;
};

ReportItem Cell(int left, int top, int width, int height, std::string text) {
    ReportItem item;
    item.kind = ReportItem::ClippedText;
    item.x1 = left;
    item.y1 = top;
    item.x2 = left + width;
    item.y2 = top + height;
    item.text = std::move(text);
    return item;
}

}  // namespace

std::vector<ReportPage> BuildCurvePages(const ReportSource& source, const PrintRange& range, bool separate,
                                        const PrintMetrics& metrics) {
    CurveLayout layout(source, range, metrics);
    return separate ? layout.Separate() : layout.Combined();
}

ReportPage BuildDataPage(const ReportSource& source, const PrintRange& range, int page,
                         const PrintMetrics& metrics) {
    const HistoryDataSet& set = *source.set;
    const int W = metrics.width, H = metrics.height;
    const int r = H / 51;
    const int channels = std::min(set.channelCount, static_cast<int>(set.channels.size()));
    int indexLeft, indexWidth, timeWidth, valueWidth, valueIndent;
    std::string indexHeader = Tx(TextId::PrintDataIndex), timeHeader = Tx(TextId::PrintDataTime);
    if (IsChineseEdition()) {
        const int c = W / 12;
        indexLeft = c;
        indexWidth = c + (3 * c) / 5;
        timeWidth = W / 60 + (2 * W) / 12;
        valueWidth = c;
        valueIndent = W / 60;
    } else {
        // Columns m * W / 7 wide would put the time and every value beyond the page for any channel
        // count; the columns share the printable width instead: index one unit in from the left
        // edge, time two units (plus the Chinese table's W / 60), a unit per value column.
        const int m = std::max(channels, 2);
        const int unit = (W - W / 60) / (m + 4);
        indexLeft = unit;
        indexWidth = unit;
        timeWidth = 2 * unit + W / 60;
        valueWidth = unit;
        valueIndent = 0;
    }
    const int timeLeft = indexLeft + indexWidth;
    const int valuesLeft = timeLeft + timeWidth;

    // Headings: a channel's stands over its values; each ends a gap before the next begins, since a
    // channel's name and unit fill their column and would otherwise read as one run with the next.
    const int headingGap = W / 120;
    std::vector<std::pair<int, std::string>> headings{{indexLeft, indexHeader}, {timeLeft, timeHeader}};
    for (int k = 0; k < channels; ++k) {
        const ChannelListRow& row = source.rows[static_cast<size_t>(k)];
        const std::string header = IsChineseEdition() ? row[kColumnChannel] + row[kColumnUnit]
                                                      : row[kColumnChannel] + "(" + row[kColumnUnit] + ")";
        headings.emplace_back(valuesLeft + k * valueWidth + valueIndent, header);
    }
    ReportPage items;
    const int lastRight = valuesLeft + channels * valueWidth;
    for (size_t h = 0; h < headings.size(); ++h) {
        const int left = headings[h].first;
        const int right = h + 1 < headings.size() ? headings[h + 1].first - headingGap : lastRight;
        items.push_back(Cell(left, 0, right - left, r, headings[h].second));
    }
    const int first = DataPageFirstRecord(range.first, page);
    for (int k = 1; k <= kRowsPerDataPage; ++k) {
        const int i = first + k - 1;
        if (i > range.last || i >= set.recordCount) break;
        const int top = k * r;
        items.push_back(Cell(indexLeft, top, indexWidth, r, FormatText("%d", i + 1)));
        items.push_back(
            Cell(timeLeft, top, timeWidth, r, FormatLocalDateTime(set.timestamps[static_cast<size_t>(i)])));
        for (int c = 0; c < channels; ++c) {
            const double value = set.channels[static_cast<size_t>(c)].values[static_cast<size_t>(i)];
            items.push_back(Cell(valuesLeft + c * valueWidth + valueIndent, top, valueWidth - valueIndent, r,
                                 IsInvalidSample(value) ? Tx(TextId::PrintDataInvalid) : SampleText(value)));
        }
    }
    return items;
}
