// The recording-analysis popup of the shown history window (English edition, eight ℃ channels, so
// every channel also gets its MKT) on N records of the realistic data set, alarm limits -10.0 / 35.0
// on: from the click on the window's analysis button until the popup has painted (open_ms) and until
// it has painted the figures (the time reported). max_stall_ms is the longest the window thread went
// without running its event loop from the popup's first paint until the figures were painted (a 1 ms
// timer measures it; the last gap holds building and painting the figures): the analysis runs on a
// worker.
// Beside them, the analysis alone (analysis_ms) and a plain scan of the same values (scan_ms: the sum
// of the valid ones), both on the calling thread.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <memory>

#include "BenchData.h"
#include "QtBenchMain.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/analysis/CAnalysisDlg.h"
#include "ui/history/CHisdataDlg.h"

namespace {

constexpr int kChannels = 8;
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Made after the application and never destroyed, like the other window benchmarks' sessions.
LoggerSession& Session() {
    static LoggerSession* session = new LoggerSession;
    return *session;
}

void Fill(HistoryDataSet& set, int kind, int records) {
    set.ClearData();
    bench::MakeSet(set, kind, records, kChannels);
    for (ChannelSeries& c : set.channels) {
        c.typeCode = 1;
        c.unitCode = 1;
        c.alarmEnabled = true;
    }
}

double PlainScan(const HistoryDataSet& set) {
    double sum = 0;
    for (const ChannelSeries& c : set.channels)
        for (double v : c.values)
            if (!IsInvalidSample(v)) sum += v;
    return sum;
}

void BM_OpenAnalysis(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int records = static_cast<int>(state.range(1));
    LoggerSession& session = Session();
    HistoryDataSet& set = session.History();
    CHisdataDlg window(session);
    window.resize(1600, 900);
    window.show();
    Fill(set, kind, records);
    window.FillChannelList();
    window.RedrawChart();
    QCoreApplication::processEvents();
    auto* button = window.findChild<QAbstractButton*>(QString::number(CHisdataDlg::kButtonAnalysis));

    double open = 0, stall = 0;
    for (auto _ : state) {
        if (CAnalysisDlg* popup = window.AnalysisDialog()) popup->hide();
        QCoreApplication::processEvents();
        bool done = false;
        Clock::time_point tick;
        double longest = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const Clock::time_point now = Clock::now();
            longest = std::max(longest, Ms(tick, now));
            tick = now;
        });

        const Clock::time_point start = Clock::now();
        button->click();
        CAnalysisDlg* popup = window.AnalysisDialog();
        QObject::connect(popup, &CAnalysisDlg::analysed, [&done] { done = true; });
        done = done || popup->HasFigures();
        QCoreApplication::processEvents();  // the popup's first paint: its busy state
        const Clock::time_point shown = Clock::now();
        tick = shown;
        ticker.start();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();  // the figures painted
        const Clock::time_point end = Clock::now();
        ticker.stop();
        // Showing the figures is window-thread work too: the gap since the last tick counts.
        longest = std::max(longest, Ms(tick, end));
        QObject::disconnect(popup, &CAnalysisDlg::analysed, nullptr, nullptr);
        state.SetIterationTime(Ms(start, end) / 1000.0);
        open = std::max(open, Ms(start, shown));
        stall = std::max(stall, longest);
    }

    Clock::time_point t0 = Clock::now();
    const RecordingAnalysis analysis = AnalyseRecording(set, 0, set.recordCount - 1);
    const double analysisMs = Ms(t0, Clock::now());
    t0 = Clock::now();
    benchmark::DoNotOptimize(PlainScan(set));
    const double scanMs = Ms(t0, Clock::now());
    int excursions = 0;
    for (const ChannelAnalysis& c : analysis.channels) excursions += static_cast<int>(c.excursions.size());
    state.counters["open_ms"] = open;
    state.counters["max_stall_ms"] = stall;
    state.counters["analysis_ms"] = analysisMs;
    state.counters["scan_ms"] = scanMs;
    state.counters["excursions"] = excursions;
    state.SetLabel(bench::KindName(kind));
    // As the window does before it replaces the records: the hash of a first open may still be reading
    // them.
    if (CAnalysisDlg* popup = window.AnalysisDialog()) {
        popup->hide();
        popup->Settle();
    }
    set.ClearData();
}

}  // namespace

BENCHMARK(BM_OpenAnalysis)
    ->Args({bench::kRealistic, 10000})
    ->Args({bench::kRealistic, 100000})
    ->Args({bench::kRealistic, 1000000})
    ->Args({bench::kRealistic, 10000000})
    ->ArgNames({"kind", "records"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
