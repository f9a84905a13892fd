// The recording analysis (figures, excursions, MKT) of N x 8 realistic records against a plain scan of
// the same values (the sum of the valid ones) and against a fast one (four sums, software prefetch),
// alternating in the same run. The analysis is timed; the counters give the scans' times and the
// ratios to them. Every channel is a temperature with its alarm on, so every part of the analysis runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

#include "BenchData.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/Edition.h"

namespace {

constexpr int kChannels = 8;

HistoryDataSet& SetOf(int records) {
    static std::map<int, std::unique_ptr<HistoryDataSet>> sets;
    std::unique_ptr<HistoryDataSet>& set = sets[records];
    if (!set) {
        sets.clear();  // one large set at a time
        set = std::make_unique<HistoryDataSet>();
        bench::MakeSet(*set, bench::kRealistic, records, kChannels);
        for (ChannelSeries& c : set->channels) {
            c.typeCode = 1;
            c.unitCode = 1;
            c.alarmEnabled = true;
        }
        set->recordInterval = bench::kInterval;
    }
    return *set;
}

// What a programmer writes first: one running sum.
double PlainScan(const HistoryDataSet& set) {
    double total = 0;
    for (const ChannelSeries& c : set.channels) {
        double sum = 0;
        for (double x : c.values)
            if (!IsInvalidSample(x)) sum += x;
        total += sum;
    }
    return total;
}

// The same with four running sums, so that the additions do not wait on each other, and with the
// software prefetch the analysis uses too, where the hardware's falls behind: the memory's own pace.
double FastScan(const HistoryDataSet& set) {
    double total = 0;
    for (const ChannelSeries& c : set.channels) {
        const double* v = c.values.data();
        const size_t n = c.values.size();
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            // The address is a number: it may lie past the values, which a prefetch never minds.
            __builtin_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(v + i) + 4096));
            for (size_t j = i; j < i + 8; j += 4) {
                if (!IsInvalidSample(v[j])) s0 += v[j];
                if (!IsInvalidSample(v[j + 1])) s1 += v[j + 1];
                if (!IsInvalidSample(v[j + 2])) s2 += v[j + 2];
                if (!IsInvalidSample(v[j + 3])) s3 += v[j + 3];
            }
        }
        for (; i < n; ++i)
            if (!IsInvalidSample(v[i])) s0 += v[i];
        total += (s0 + s1) + (s2 + s3);
    }
    return total;
}

template <typename F>
double TimedMs(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Analysis(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    const HistoryDataSet& set = SetOf(records);
    double analysisMs = 0, scanMs = 0, fastScanMs = 0;
    size_t excursions = 0;
    for (auto _ : state) {
        scanMs += TimedMs([&] { benchmark::DoNotOptimize(PlainScan(set)); });
        fastScanMs += TimedMs([&] { benchmark::DoNotOptimize(FastScan(set)); });
        RecordingAnalysis a;
        const double ms = TimedMs([&] { a = AnalyseRecording(set); });
        state.SetIterationTime(ms / 1000);
        analysisMs += ms;
        excursions = 0;
        for (const ChannelAnalysis& c : a.channels) excursions += c.excursions.size();
        benchmark::DoNotOptimize(a.channels[0].mkt);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["scan_ms"] = scanMs / n;
    state.counters["fastscan_ms"] = fastScanMs / n;
    state.counters["analysis/scan"] = analysisMs / scanMs;
    state.counters["analysis/fastscan"] = analysisMs / fastScanMs;
    state.counters["excursions"] = static_cast<double>(excursions);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records) * kChannels);
}
BENCHMARK(BM_Analysis)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SetEdition(Edition::English);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
