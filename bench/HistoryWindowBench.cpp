// Opening a record file of N records x 8 channels (English edition) in the shown history window, on
// three data sets: from the call until the chart, the channel list and the data list have painted.
// Memory is the process's resident size: the peak while opening and what stays held afterwards, above
// the same window holding a 100-record file, against the data (8 bytes per value and per time stamp).
// A second open of the same file over the first one shows the peak of a re-open (old set + new).
// Beside the open it prints the time of streaming the same file's bytes from the page cache through a
// 1 MB buffer and the ratio of the two (medians), the first frame: from the call until the chart first
// paints the new records, and the record file's load alone (the rest of the open is the window's).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "QtBenchMain.h"
#include "Timing.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/HistoryDataModel.h"

namespace {

constexpr int kChannels = 8;

// Made after the application and never destroyed, like the windows' other process-long state here.
LoggerSession& Session() {
    static LoggerSession* session = new LoggerSession;
    return *session;
}

DeviceParameters& Block() {
    DeviceParameters& block = Session().Context().historyParameters;
    block.SetByte(DeviceParameters::kChannelMask, 0xFF);
    block.SetBigEndian32(DeviceParameters::kRecordInterval, bench::kInterval);
    for (int k = 0; k < kChannels; ++k) block.SetChannel(k, {1, 1, 1, 350, -100, 800, -400});
    block.RebuildEnabledChannels();
    return block;
}

// Writes the file of a data set once per run, in the private folder.
std::string RecordFilePath(int kind, int records) {
    static std::map<std::pair<int, int>, std::string> files;
    const auto key = std::make_pair(kind, records);
    if (auto it = files.find(key); it != files.end()) return it->second;
    const std::string path =
        bench::PrivateDir() + "/" + bench::KindName(kind) + "-" + std::to_string(records) + ".jc";
    {
        HistoryDataSet set;
        set.LoadChannels(Block());
        bench::FillData(set, kind, records);
        set.SetRangeAll();
        set.RecomputeRangeStatistics();
        if (RecordFile::Save(path, set, Block(), nullptr) != RecordFileStatus::Ok) std::abort();
    }
    files[key] = path;
    return path;
}

// Notes when the chart first paints after `from` with a render newer than `renders`.
class FirstFrame : public QObject {
public:
    explicit FirstFrame(CHistoryChart* chart) : chart_(chart) { chart->installEventFilter(this); }
    void Arm(bench::Clock::time_point from) {
        from_ = from;
        renders_ = chart_->RenderCount();
        ms_ = -1;
    }
    double Ms() const { return ms_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == chart_ && event->type() == QEvent::Paint && ms_ < 0 &&
            chart_->RenderCount() > renders_)
            ms_ = bench::Ms(bench::Clock::now() - from_);
        return false;
    }

private:
    CHistoryChart* chart_;
    bench::Clock::time_point from_;
    int renders_ = 0;
    double ms_ = -1;
};

// Everything a user sees after an open: the chart page, then the data list page once the window has
// filled it (the worker hands that step to the window thread).
void OpenAndPaint(CHisdataDlg& window, const QString& path, int records) {
    window.LoadRecordFile(path);
    QCoreApplication::processEvents();
    while (window.DataModel()->rowCount() != records)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QPixmap chart = window.grab();
    window.ShowTab(1);
    QCoreApplication::processEvents();
    QPixmap list = window.grab();
    window.ShowTab(0);
    benchmark::DoNotOptimize(chart);
    benchmark::DoNotOptimize(list);
}

void BM_OpenRecordFile(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int records = static_cast<int>(state.range(1));
    const QString small = QString::fromStdString(RecordFilePath(bench::kSmooth, 100));
    const std::string bigPath = RecordFilePath(kind, records);
    const QString big = QString::fromStdString(bigPath);
    const double data = 8.0 * records * (kChannels + 1);
    CHisdataDlg window(Session());
    window.resize(1600, 900);
    window.show();
    OpenAndPaint(window, small, 100);
    FirstFrame firstFrame(window.Chart());

    double peak = 0, held = 0, reopenPeak = 0;
    std::vector<double> openMs, firstMs, streamMs;
    for (auto _ : state) {
        state.PauseTiming();
        OpenAndPaint(window, small, 100);
        streamMs.push_back(bench::StreamReadMs(bigPath));
        const int64_t base = bench::ResidentBytes();
        bench::ResetPeak();
        state.ResumeTiming();
        const auto t0 = bench::Clock::now();
        firstFrame.Arm(t0);
        OpenAndPaint(window, big, records);
        openMs.push_back(bench::Ms(bench::Clock::now() - t0));
        state.PauseTiming();
        firstMs.push_back(firstFrame.Ms());
        peak = std::max(peak, static_cast<double>(bench::PeakResidentBytes() - base));
        held = std::max(held, static_cast<double>(bench::ResidentBytes() - base));
        bench::ResetPeak();
        OpenAndPaint(window, big, records);  // the same file over itself: old set and new one at once
        reopenPeak = std::max(reopenPeak, static_cast<double>(bench::PeakResidentBytes() - base));
        state.ResumeTiming();
    }
    const double raw = bench::RawReadMs(bigPath);
    // The record file's load alone, into a set of its own: what the window adds is the rest of the open.
    std::vector<double> loadMs;
    for (int i = 0; i < 3; ++i) {
        HistoryDataSet set;
        DeviceParameters history = Block();
        loadMs.push_back(bench::Time([&] { RecordFile::Load(bigPath, set, history); }));
    }
    state.counters["peak/data"] = peak / data;
    state.counters["held/data"] = held / data;
    state.counters["reopen_peak/data"] = reopenPeak / data;
    state.counters["raw_read_ms"] = raw;
    const double open = bench::Median(openMs), stream = bench::Median(streamMs);
    state.counters["open_ms"] = open;
    state.counters["stream_ms"] = stream;
    state.counters["open/stream"] = stream > 0 ? open / stream : 0;
    state.counters["first_frame_ms"] = bench::Median(firstMs);
    state.counters["load_ms"] = bench::Median(loadMs);
    state.counters["data_MB"] = data / 1e6;
    state.SetLabel(bench::KindName(kind));
}

void Args(benchmark::internal::Benchmark* b) {
    for (int kind : {bench::kSmooth, bench::kRealistic, bench::kNoise})
        for (int records : {10000, 100000, 1000000, 10000000}) b->Args({kind, records});
}

}  // namespace

BENCHMARK(BM_OpenRecordFile)
    ->Apply(Args)
    ->ArgNames({"kind", "records"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char** argv) {
    return RunQtBenchmarks(argc, argv);
}
