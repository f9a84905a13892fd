// Record-file save and load, range statistics and query over a 1,000,000 x 8 history (English
// edition), and loads of N x 8 files of the three data sets: load time against streaming the file's
// bytes and against reading them into fresh memory (in the same run), and the resident memory a load
// raises the process's peak by, against the data (8 bytes per value and per time stamp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Timing.h"
#include "core/device/Frame.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/PageDecoder.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"

namespace {

constexpr int kRecords = 1000000;
constexpr int kChannels = 8;
constexpr int64_t kStart = 1772409600;

DeviceParameters& Block() {
    static DeviceParameters block = [] {
        DeviceParameters p(kChannels);
        p.SetByte(DeviceParameters::kChannelMask, 0xFF);
        p.RebuildEnabledChannels();
        p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        for (int c = 0; c < kChannels; ++c) p.SetChannel(c, ChannelConfig{1, 1, 1, 600, -100, 800, -400});
        p.SetBigEndian32(p.Offsets().deviceInfo + DeviceParameters::kInfoCapacity, kRecords);
        return p;
    }();
    return block;
}

double Sample(int i, int c) {
    if ((i + c) % 997 == 0) return InvalidSample;
    return ((i * 7 + c * 131) % 1200 - 400) / 10.0;
}

HistoryDataSet& BigSet() {
    static HistoryDataSet* set = [] {
        auto* s = new HistoryDataSet;
        s->LoadChannels(Block());
        s->timestamps.reserve(kRecords);
        for (ChannelSeries& c : s->channels) c.values.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            s->timestamps.push_back(kStart + 60 * static_cast<int64_t>(i) + (i >= 500000 ? 3600 : 0));
            for (int c = 0; c < kChannels; ++c)
                s->channels[static_cast<size_t>(c)].values.push_back(Sample(i, c));
        }
        s->recordCount = kRecords;
        s->breakPoints = {500000};
        s->SetRangeAll();
        s->RecomputeRangeStatistics();
        return s;
    }();
    return *set;
}

std::string FilePath() {
    return bench::PrivateDir() + "/history.jc";
}

// A file of kind x records written once per run.
std::string KindFile(int kind, int records) {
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
        if (RecordFile::Save(path, set, Block()) != RecordFileStatus::Ok) std::abort();
    }
    files[key] = path;
    return path;
}

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_RecordFileSave(benchmark::State& state) {
    HistoryDataSet& set = BigSet();
    const std::string path = FilePath();
    for (auto _ : state) {
        if (RecordFile::Save(path, set, Block()) != RecordFileStatus::Ok) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * RecordFile::FileLength(228, kRecords, kChannels, 1));
}
BENCHMARK(BM_RecordFileSave)->Unit(benchmark::kMillisecond);

void BM_RecordFileLoad(benchmark::State& state) {
    const std::string path = FilePath();
    if (RecordFile::Save(path, BigSet(), Block()) != RecordFileStatus::Ok) state.SkipWithError("save failed");
    for (auto _ : state) {
        HistoryDataSet loaded;
        DeviceParameters history(kChannels);
        if (RecordFile::Load(path, loaded, history) != RecordFileStatus::Ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded.recordCount);
    }
    state.SetBytesProcessed(state.iterations() * RecordFile::FileLength(228, kRecords, kChannels, 1));
}
BENCHMARK(BM_RecordFileLoad)->Unit(benchmark::kMillisecond);

// A load of kind x records into an empty set with the statistics of all its records, as the window
// opens a file (load, then FitToAllRecords), and (alternating in the same run) streaming the file's
// bytes through one reused buffer and reading it whole into fresh memory (fresh:1 only: that read frees
// as much memory as the load takes just before it, which on some systems makes the load's fresh pages
// dearer). Times are medians over the iterations. Memory: how far the load raised the resident peak,
// against the data.
void BM_LoadKind(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int records = static_cast<int>(state.range(1));
    const bool withFresh = state.range(2) != 0;
    const std::string path = KindFile(kind, records);
    const double data = 8.0 * records * (kChannels + 1);
    std::vector<double> loadMs, streamMs, freshMs;
    double peak = 0, held = 0, summary = 0;
    for (auto _ : state) {
        streamMs.push_back(bench::StreamReadMs(path));
        if (withFresh) freshMs.push_back(bench::RawReadMs(path));
        const int64_t base = bench::ResidentBytes();
        bench::ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        HistoryDataSet loaded;
        DeviceParameters history(kChannels);
        if (RecordFile::Load(path, loaded, history) != RecordFileStatus::Ok)
            state.SkipWithError("load failed");
        loaded.FitToAllRecords();
        const double ms = Ms(std::chrono::steady_clock::now() - t0);
        state.SetIterationTime(ms / 1000);
        loadMs.push_back(ms);
        // Only the first load meets a process that never held such a set; later ones reuse its pages.
        if (peak == 0 && held == 0) {
            peak = static_cast<double>(bench::PeakResidentBytes() - base);
            held = static_cast<double>(bench::ResidentBytes() - base);
            summary = static_cast<double>(loaded.SummaryBytes());
        }
    }
    const double load = bench::Median(loadMs), stream = bench::Median(streamMs),
                 fresh = bench::Median(freshMs);
    state.counters["load_ms"] = load;
    state.counters["stream_ms"] = stream;
    state.counters["load/stream"] = load / stream;
    if (withFresh) {
        state.counters["fresh_ms"] = fresh;
        state.counters["load/fresh"] = load / fresh;
    }
    state.counters["peak/data"] = peak / data;
    state.counters["held/data"] = held / data;
    state.counters["summary_MB"] = summary / 1e6;
    state.SetLabel(bench::KindName(kind));
}
BENCHMARK(BM_LoadKind)
    ->ArgsProduct({{bench::kSmooth, bench::kRealistic, bench::kNoise},
                   {10000, 100000, 1000000, 10000000},
                   {1, 0}})
    ->ArgNames({"kind", "records", "fresh"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Argument: records in the range (the whole set, or a zoomed window in its middle).
void BM_RecomputeRangeStatistics(benchmark::State& state) {
    HistoryDataSet& set = BigSet();
    const int span = static_cast<int>(state.range(0));
    set.rangeFirst = (kRecords - span) / 2;
    set.rangeLast = set.rangeFirst + span - 1;
    for (auto _ : state) {
        set.RecomputeRangeStatistics();
        benchmark::DoNotOptimize(set.channels[0].average);
    }
    set.SetRangeAll();
    state.SetItemsProcessed(state.iterations() * span * kChannels);
}
BENCHMARK(BM_RecomputeRangeStatistics)->Arg(kRecords)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_Query(benchmark::State& state) {
    HistoryDataSet& set = BigSet();
    const int64_t start = kStart + 60 * 400000;
    const int64_t end = kStart + 60 * 600000;
    for (auto _ : state) {
        set.ApplyQuery(start, end);
        benchmark::DoNotOptimize(set.rangeLast);
    }
    set.SetRangeAll();
}
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond);

// A download's worth of pages: 26 records of 8 channels per 600-byte reply.
void BM_DecodePages(benchmark::State& state) {
    const int perPage = PageDecoder::RecordsPerPage(kChannels);
    const int pages = 1000;
    std::vector<std::vector<uint8_t>> replies;
    for (int p = 0; p < pages; ++p) {
        std::vector<uint8_t> data{0, 0};
        for (int r = 0; r < perPage; ++r) {
            uint8_t t[6];
            FieldFromEpoch(kStart + 60 * static_cast<int64_t>(p * perPage + r)).ToBytes(t);
            data.insert(data.end(), t, t + 6);
            for (int c = 0; c < kChannels; ++c) data.insert(data.end(), {0x00, static_cast<uint8_t>(r + c)});
        }
        data.push_back(0);
        replies.push_back(ReplyFrame(0x1A, data));
    }
    for (auto _ : state) {
        HistoryDataSet set;
        set.LoadChannels(Block());
        PageDecoder decoder(set);
        decoder.Begin(kRecords, pages);
        for (const auto& reply : replies)
            decoder.DecodePage(reply.data(), static_cast<int>(reply.size()), kRecords);
        decoder.Finish();
        benchmark::DoNotOptimize(set.recordCount);
    }
    state.SetItemsProcessed(state.iterations() * pages * perPage);
}
BENCHMARK(BM_DecodePages)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SetEdition(Edition::English);
    setenv("TZ", "Asia/Shanghai", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
