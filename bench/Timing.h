#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "BenchData.h"
#include "core/model/DeviceParameters.h"

// The timing harnesses' clock and median, and the logger block of their downloads.
namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Milliseconds f takes.
inline double Time(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return Ms(Clock::now() - t0);
}

// A logger's parameter block for a set of `channels` channels, with a model and a serial number.
inline void MakeLoggerBlock(DeviceParameters& history, int channels, const char* serial) {
    history.SetByte(DeviceParameters::kChannelMask, static_cast<uint8_t>((1u << channels) - 1));
    history.RebuildEnabledChannels();
    history.SetBigEndian32(DeviceParameters::kRecordInterval, kInterval);
    const int info = history.Offsets().deviceInfo;
    std::memcpy(history.Data() + info + DeviceParameters::kInfoModel, "ZR-8     ", 9);
    std::memcpy(history.Data() + info + DeviceParameters::kInfoSerial, serial, 8);
}

}  // namespace bench
