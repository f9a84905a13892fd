// Archive timing harness: storing a 1,000,000 x 8 download in the archive next to writing its record
// file as the save button does, and listing 10,000 recordings with each of the list's filters. Runs
// are interleaved (save, store, save, store, ...) so that both see the same machine; medians are
// printed with the targets.
// Usage: ArchiveTiming [repetitions (default 5)] [records (default 10000,100000,1000000; a list such as
//                     10000,100000; or scale: 10^4 to 10^7, where 10^7 is a 720 MB download)]
//                     [store|list (default both)] [archive to list (kept between runs; filled when missing)]
// Besides the tables, each figure is printed once more on a line of its own (store records=... ms=...,
// list case=... ms=...) for a report script, and as TAB-separated lines that the report script reads:
// "scale<TAB>archive store ms<TAB>records<TAB>ms" for each size stored, and "target<TAB>what<TAB>measured
// <TAB>limit" for the store of 10^6 records against writing its file and for listing everything.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BenchData.h"
#include "Timing.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "store/ArchiveStore.h"
#include "store/AuditChain.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::Time;

void Check(const ArchiveStatus& status, const char* what) {
    if (status.Ok()) return;
    std::fprintf(stderr, "%s: %s\n", what, status.message.toUtf8().constData());
    std::exit(1);
}

// One size: the median save, store and hash times, and the resident memory the store raised above what
// the process held before it (the largest of the runs), next to the bytes of the download's file.
void StoreAgainstSave(int repetitions, int records) {
    HistoryDataSet set;
    bench::MakeSet(set, bench::kRealistic, records, 8);
    DeviceParameters history;
    bench::MakeLoggerBlock(history, 8, "BENCH001");
    // An archive of this size's own, removed with its files before the next size is made.
    const std::string dir = bench::PrivateDir() + "/store-" + std::to_string(records);
    std::filesystem::create_directories(dir);
    std::vector<double> save, store_, hash;
    int64_t raised = 0;
    size_t size = 0;
    {
        ArchiveStore store;
        Check(store.Open(ArchiveLocation::SQLiteFile(QString::fromStdString(dir + "/archive.sqlite"))),
              "open");
        for (int r = 0; r < repetitions; ++r) {
            // New bytes each time: the same bytes again would be found, not stored.
            set.channels[0].values[0] = 20.0 + r * 0.1;
            save.push_back(Time([&] {
                if (RecordFile::Save(dir + "/download.jc", set, history) != RecordFileStatus::Ok)
                    std::exit(1);
            }));
            bench::ResetPeak();
            const int64_t before = bench::ResidentBytes();
            ArchiveStore::Stored s;
            store_.push_back(Time([&] { s = store.StoreDownload(set, history, QStringLiteral("bench")); }));
            Check(s.status, "store");
            if (!s.added) std::exit(1);
            raised = std::max(raised, bench::PeakResidentBytes() - before);
            // The part of the store that runs on the other core while the bytes are written.
            {
                std::lock_guard<std::mutex> lock(set.Mutex());
                const RecordFile::Image image = RecordFile::ImageLocked(set, history);
                size = static_cast<size_t>(image.size);
                hash.push_back(Time([&] { (void)AuditChain::Sha256Hex(image); }));
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    const double f = Median(save), a = Median(store_);
    std::printf("Storing a download of %d records x 8 channels (%.1f MB), median of %d interleaved runs\n",
                records, size / 1e6, repetitions);
    std::printf("  %-44s %9.1f ms\n", "write the .jc file (RecordFile::Save, fsync)", f);
    std::printf("  %-44s %9.1f ms   %.2f x the file   (target <= 1.50 x)\n",
                "store in the archive (StoreDownload)", a, a / f);
    std::printf("  %-44s %9.1f ms\n", "  SHA-256 of the bytes (alone; in the store it", Median(hash));
    std::printf("  %-44s\n", "  runs on the other core while they are written)");
    std::printf("  %-44s %9.1f MB   %.2f x the file\n", "resident memory the store raised (largest)",
                raised / 1e6, static_cast<double>(raised) / static_cast<double>(size));
    // The same figures, one line a size, for a report script.
    std::printf(
        "store records=%d bytes=%zu ms=%.2f save_ms=%.2f ratio=%.3f target_ratio=1.50 hash_ms=%.2f"
        " raised_bytes=%lld raised_per_byte=%.3f runs=%d\n",
        records, size, a, f, a / f, Median(hash), static_cast<long long>(raised),
        static_cast<double>(raised) / static_cast<double>(size), repetitions);
    std::printf("scale\tarchive store ms\t%d\t%.2f\n", records, a);
    if (records == 1000000)
        std::printf("target\tstore a 10^6 x 8 download / writing its .jc\t%.3f\t1.5\n", a / f);
    std::fflush(stdout);
}

// "1000000", a list such as "10000,100000", or "scale": 10^4, 10^5, 10^6 and 10^7 records; without a
// size 10^4, 10^5 and 10^6 (10^7 takes minutes: only when asked for).
std::vector<int> Sizes(const std::string& text) {
    if (text.empty()) return {10000, 100000, 1000000};
    if (text == "scale") return {10000, 100000, 1000000, 10000000};
    std::vector<int> sizes;
    for (size_t at = 0; at <= text.size();) {
        const size_t comma = std::min(text.find(',', at), text.size());
        if (comma > at) sizes.push_back(std::max(1, std::atoi(text.substr(at, comma - at).c_str())));
        at = comma + 1;
    }
    if (sizes.empty()) sizes.push_back(1000000);
    return sizes;
}

void ListAndFilter(int repetitions, std::string path) {
    // A kept archive of an earlier run is listed as it is (to look at the list alone, again and again).
    const bool fill = path.empty() || !QFileInfo::exists(QString::fromStdString(path));
    if (path.empty()) path = bench::PrivateDir() + "/list.sqlite";
    ArchiveStore store;
    Check(store.Open(ArchiveLocation::SQLiteFile(QString::fromStdString(path))), "open");
    constexpr int kRecordings = 10000;
    constexpr int kLoggers = 40;
    const auto fill0 = Clock::now();
    for (int i = 0; fill && i < kRecordings; ++i) {
        char serial[9];
        std::snprintf(serial, sizeof serial, "L%07d", i % kLoggers);
        HistoryDataSet set;
        bench::MakeSet(set, bench::kSmooth, 20, 2);
        for (int64_t& t : set.timestamps) t += int64_t{i} * 3600;  // one recording an hour: over a year
        set.channels[0].values[0] = i;
        DeviceParameters history;
        bench::MakeLoggerBlock(history, 2, serial);
        const QString summary =
            i % 17 == 0 ? QStringLiteral("2 excursions above 8.0 C") : QStringLiteral("no excursion");
        const ArchiveStore::Stored s = store.StoreDownload(set, history, summary);
        Check(s.status, "fill");
        if (i % 3 == 0) Check(store.Review(s.id, QStringLiteral("reviewed"), {}), "review");
    }
    const double fillMs = Ms(Clock::now() - fill0);

    const int64_t month = 30 * 86400;
    const struct {
        const char* name;
        RecordingFilter filter;
    } cases[] = {
        {"everything", {}},
        {"one logger", {{}, QStringLiteral("L0000007"), {}, {}, {}, RecordingFilter::Review::Any, true}},
        {"one month",
         {{},
          {},
          bench::kStart + 3 * month,
          bench::kStart + 4 * month,
          {},
          RecordingFilter::Review::Any,
          true}},
        {"text", {{}, {}, {}, {}, QStringLiteral("EXCURSIONS"), RecordingFilter::Review::Any, true}},
        {"not reviewed", {{}, {}, {}, {}, {}, RecordingFilter::Review::NotReviewed, true}},
        {"logger, month, text, reviewed",
         {QStringLiteral("ZR-8"), QStringLiteral("L0000003"), bench::kStart, bench::kStart + 6 * month,
          QStringLiteral("no"), RecordingFilter::Review::Reviewed, false}},
    };
    std::printf(
        "Listing %d recordings of %d loggers (filled in %.1f s), median of %d runs (target <= 50 ms)\n",
        kRecordings, kLoggers, fillMs / 1000, repetitions);
    std::string lines;  // the same figures, one line a case, for a report script
    double everything = 0;
    for (const auto& c : cases) {
        std::vector<double> times;
        size_t found = 0;
        for (int r = 0; r < repetitions; ++r) {
            std::vector<RecordingInfo> list;
            times.push_back(Time([&] { Check(store.List(c.filter, &list), "list"); }));
            found = list.size();
        }
        std::printf("  %-44s %9.2f ms   %zu recordings\n", c.name, Median(times), found);
        char line[160];
        std::snprintf(line, sizeof line, "list case=\"%s\" recordings=%zu ms=%.2f target_ms=50 runs=%d\n",
                      c.name, found, Median(times), repetitions);
        lines += line;
        if (&c == &cases[0]) everything = Median(times);
    }
    std::fputs(lines.c_str(), stdout);
    std::printf("target\tlist all 10,000 recordings (ms)\t%.2f\t50\n", everything);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetEdition(Edition::English);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<int> sizes = Sizes(argc > 2 ? argv[2] : "");
    const std::string only = argc > 3 ? argv[3] : "";
    if (only != "list")
        for (const int records : sizes) StoreAgainstSave(repetitions, records);
    if (only != "store") ListAndFilter(repetitions, argc > 4 ? argv[4] : "");
    return 0;
}
