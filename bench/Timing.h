#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

// The timing harnesses' clock and median.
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

}  // namespace bench
