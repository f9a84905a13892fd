// The history chart and data list over N records x 8 channels (English edition) on three data sets
// (smooth, realistic, uniform noise): a full render at 1600 x 900, the first render after new data
// (summaries built), a cursor move, a drag step and a zoom (range, statistics and render each), the
// statistics of all records, and row access of the data list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <string>

#include "BenchData.h"
#include "QtBenchMain.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/UnitTable.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/HistoryChartRenderer.h"
#include "ui/history/HistoryDataModel.h"

namespace {

constexpr int kChannels = 8;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

HistoryDataSet& Set() {
    static HistoryDataSet* set = new HistoryDataSet;
    return *set;
}

UnitTable& Units() {
    static UnitTable* units = new UnitTable;
    return *units;
}

CHistoryChart& Chart() {
    static CHistoryChart* chart = [] {
        auto* c = new CHistoryChart(Set(), Units());
        c->resize(kWidth, kHeight);
        c->show();
        return c;
    }();
    return *chart;
}

// The set holds kind x records; rebuilt only when another one is asked for.
void Use(benchmark::State& state) {
    static int kind = -1, records = -1;
    const int k = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    if (k != kind || n != records) {
        Set().ClearData();
        bench::MakeSet(Set(), k, n, kChannels);
        Chart().DataChanged();
        kind = k;
        records = n;
    }
    HistoryDataSet& set = Set();
    Chart().View().mouseMode = kMouseNormal;
    set.ResetZoom();
    Chart().RedrawChart();
    state.SetLabel(bench::KindName(k));
}

void BM_FullRender(benchmark::State& state) {
    Use(state);
    HistoryChartRenderer renderer;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        renderer.Draw(Set(), Chart().View(), image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_FirstRenderAfterNewData(benchmark::State& state) {
    Use(state);
    HistoryChartRenderer renderer;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        Set().RecordsChanged();
        renderer.Draw(Set(), Chart().View(), image);
    }
}

void BM_CursorMove(benchmark::State& state) {
    Use(state);
    CHistoryChart& chart = Chart();
    int x = 100;
    for (auto _ : state) {
        x = x >= 1500 ? 100 : x + 7;
        chart.MoveTo(x, 400);
        chart.repaint();  // the line and box over the kept image, dirty regions only
    }
}

void BM_DragStep(benchmark::State& state) {
    Use(state);
    CHistoryChart& chart = Chart();
    Set().ZoomToRect(kWidth, kHeight, 200, 0, 1400, kHeight);  // room to pan both ways
    Chart().View().mouseMode = kMouseDrag;
    chart.PressLeft(800, 450);
    int x = 800;
    bool right = true;
    for (auto _ : state) {
        x += right ? 1 : -1;
        if (x > 820 || x < 780) right = !right;
        chart.MoveTo(x, 450);  // range step + statistics + render
    }
    chart.ReleaseLeft(x, 450);
}

// A zoom from all records to the middle 7/8 of them; the way back is not timed.
void BM_Zoom(benchmark::State& state) {
    Use(state);
    CHistoryChart& chart = Chart();
    Chart().View().mouseMode = kMouseZoom;
    for (auto _ : state) {
        chart.PressLeft(100, 100);
        chart.ReleaseLeft(1500, 800);  // range change + statistics + render
        state.PauseTiming();
        Set().ResetZoom();
        state.ResumeTiming();
    }
}

// The right click back to all records: statistics over all records + render.
void BM_ZoomReset(benchmark::State& state) {
    Use(state);
    CHistoryChart& chart = Chart();
    Chart().View().mouseMode = kMouseZoom;
    for (auto _ : state) {
        state.PauseTiming();
        Set().ZoomToRect(kWidth, kHeight, 100, 100, 1500, 800);
        state.ResumeTiming();
        chart.PressRight(10, 10);
    }
}

void BM_StatisticsOfAllRecords(benchmark::State& state) {
    Use(state);
    for (auto _ : state) {
        Set().ResetZoom();
        benchmark::DoNotOptimize(Set().channels[0].average);
    }
}

void BM_ModelRowAccess(benchmark::State& state) {
    Use(state);
    HistoryDataModel model(Set(), Units());
    const int records = Set().recordCount;
    model.Fill(0, records - 1);
    int row = 0;
    for (auto _ : state) {
        row = (row + 104729) % records;
        for (int c = 0; c < model.columnCount(); ++c)
            benchmark::DoNotOptimize(model.data(model.index(row, c)));
    }
}

// Grouped by data set so each set is built once.
void Register() {
    struct Entry {
        const char* name;
        void (*fn)(benchmark::State&);
        benchmark::TimeUnit unit;
    } entries[] = {{"BM_FullRender", BM_FullRender, benchmark::kMillisecond},
                   {"BM_FirstRenderAfterNewData", BM_FirstRenderAfterNewData, benchmark::kMillisecond},
                   {"BM_CursorMove", BM_CursorMove, benchmark::kMillisecond},
                   {"BM_DragStep", BM_DragStep, benchmark::kMillisecond},
                   {"BM_Zoom", BM_Zoom, benchmark::kMillisecond},
                   {"BM_ZoomReset", BM_ZoomReset, benchmark::kMillisecond},
                   {"BM_StatisticsOfAllRecords", BM_StatisticsOfAllRecords, benchmark::kMillisecond},
                   {"BM_ModelRowAccess", BM_ModelRowAccess, benchmark::kMicrosecond}};
    for (int kind : {bench::kSmooth, bench::kRealistic, bench::kNoise})
        for (int records : {10000, 100000, 1000000, 10000000})
            for (const Entry& e : entries)
                benchmark::RegisterBenchmark(e.name, e.fn)
                    ->Args({kind, records})
                    ->ArgNames({"kind", "records"})
                    ->Unit(e.unit);
}

const bool registered = (Register(), true);

}  // namespace

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
