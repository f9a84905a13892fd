#pragma once

// Shared pieces of the benchmarks: the three data sets every chart and window figure is measured on,
// resident memory read from the process, and a private folder for temporary files.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/history/HistoryDataSet.h"

namespace bench {

enum DataKind { kSmooth = 0, kRealistic = 1, kNoise = 2 };

inline const char* KindName(int kind) {
    static const char* const names[] = {"smooth", "realistic", "noise"};
    return kind >= 0 && kind <= 2 ? names[kind] : "?";
}

// Display and measuring range of every channel.
inline constexpr double kRangeLower = -40.0;
inline constexpr double kRangeUpper = 80.0;
inline constexpr int64_t kStart = 1772409600;  // 2026-03-02 00:00 UTC
inline constexpr int kInterval = 60;

class Random {
public:
    explicit Random(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return s_;
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

private:
    uint64_t s_;
};

// A logger stores tenths.
inline double Tenths(double v) {
    return std::round(v * 10.0) / 10.0;
}

// Fills time stamps, break points and the samples of every channel of set (channels already there).
//   smooth:    slow sine plus a small saw tooth, no gaps.
//   realistic: a daily cycle, a drift, measurement noise, runs of invalid samples (sensor unplugged)
//              and break points where the logger was restarted (the clock jumps).
//   noise:     uniform over the whole display range.
inline void FillData(HistoryDataSet& set, int kind, int records) {
    const int channels = static_cast<int>(set.channels.size());
    set.timestamps.resize(static_cast<size_t>(records));
    set.breakPoints.clear();
    Random r(77);
    int64_t t = kStart;
    for (int i = 0; i < records; ++i) {
        if (kind == kRealistic && i > 0 && r.Next() % 150000 == 0) {
            t += 3600 + static_cast<int64_t>(r.Next() % 86400);
            set.breakPoints.push_back(i);
        }
        set.timestamps[static_cast<size_t>(i)] = t;
        t += kInterval;
    }
    const double perDay = 86400.0 / kInterval;
    for (int k = 0; k < channels; ++k) {
        ChannelSeries& c = set.channels[static_cast<size_t>(k)];
        c.values.resize(static_cast<size_t>(records));
        double* v = c.values.data();
        Random rk(1000 + k);
        double drift = 0;
        for (int i = 0; i < records; ++i) {
            switch (kind) {
                case kSmooth:
                    v[i] = 20 + 15 * std::sin(i * 0.0007 + k) + (i % 97) * 0.01;
                    break;
                case kRealistic:
                    drift += (rk.Uniform() - 0.5) * 0.02;
                    drift = std::clamp(drift, -10.0, 10.0);
                    v[i] = Tenths(15 + 3 * k + 8 * std::sin(2 * M_PI * i / perDay + k) + drift +
                                  (rk.Uniform() - 0.5) * 1.5);
                    break;
                default:
                    v[i] = Tenths(kRangeLower + rk.Uniform() * (kRangeUpper - kRangeLower));
                    break;
            }
        }
        if (kind == kRealistic) {
            // Runs of invalid samples: on average one per 40,000 records, 10 to 3,000 long.
            Random rr(500 + k);
            for (int64_t runs = records / 40000 + 1; runs > 0; --runs) {
                const int at = static_cast<int>(rr.Next() % static_cast<uint64_t>(records));
                const int len = 10 + static_cast<int>(rr.Next() % 2990);
                for (int i = at; i < records && i < at + len; ++i) v[i] = InvalidSample;
            }
        }
    }
    set.recordCount = records;
}

// A set of `channels` channels (device numbers 0..channels-1) filled with `kind` data.
inline void MakeSet(HistoryDataSet& set, int kind, int records, int channels) {
    set.channels.assign(static_cast<size_t>(channels), ChannelSeries{});
    for (int k = 0; k < channels; ++k) {
        ChannelSeries& c = set.channels[static_cast<size_t>(k)];
        c.channelNumber = k;
        c.colour = ChannelColour(k);
        c.rangeLower = c.displayBottom = kRangeLower;
        c.rangeUpper = c.displayTop = kRangeUpper;
        c.alarmLower = -10;
        c.alarmUpper = 35;
    }
    set.channelCount = channels;
    FillData(set, kind, records);
    set.SetRangeAll();
    set.RecomputeRangeStatistics();
    set.dataValid = 1;
}

// Resident memory of this process, from /proc/self/status (kB fields), in bytes.
inline int64_t StatusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    int64_t kb = -1;
    const size_t len = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
            kb = std::strtoll(line + len + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}
inline int64_t ResidentBytes() {
    return StatusBytes("VmRSS");
}
inline int64_t PeakResidentBytes() {
    return StatusBytes("VmHWM");
}
// Starts a new peak from the current resident size (Linux: writing 5 to clear_refs).
inline bool ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// A folder only this run uses, removed with its files at exit. The name is never destroyed: a static
// string, made after the handler is registered, would be destroyed before the handler reads it.
inline const std::string& PrivateDir() {
    static const std::string& dir = *new std::string([] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorva-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(PrivateDir(), ignored);
        });
        return pattern;
    }());
    return dir;
}

// Reading the whole file into memory with pread(2): the yardstick a load is compared with. Timed from
// the allocation, since a plain read needs fresh memory to read into, as the load does.
inline double RawReadMs(const std::string& path) {
    const auto t0 = std::chrono::steady_clock::now();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const off_t size = lseek(fd, 0, SEEK_END);
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size)]);
    for (off_t at = 0; at < size;) {
        const ssize_t n = pread(fd, buffer.get() + at, static_cast<size_t>(size - at), at);
        if (n <= 0) break;
        at += n;
    }
    close(fd);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Streaming the whole file through one reused 1 MB buffer with read(2): what reading its bytes costs
// when nothing is kept. The first pass warms the page cache; the second is timed.
inline double StreamReadMs(const std::string& path) {
    std::unique_ptr<char[]> buffer(new char[1 << 20]);
    double ms = -1;
    for (int pass = 0; pass < 2; ++pass) {
        const auto t0 = std::chrono::steady_clock::now();
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return -1;
        while (read(fd, buffer.get(), 1 << 20) > 0) {
        }
        close(fd);
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return ms;
}

}  // namespace bench
