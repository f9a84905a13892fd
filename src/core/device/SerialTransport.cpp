/*
 * Default waiting and clock for transports: WaitReadable checks for queued input once per
 * millisecond on the steady clock until bytes arrive or the deadline passes.
 */
#include "core/device/SerialTransport.h"

#include <chrono>
#include <thread>

bool SerialTransport::WaitReadable(int timeoutMs) {
    // With timeoutMs 0, queued bytes still return true.
    const int64_t until = NowMicroseconds() + int64_t{timeoutMs} * 1000;
    while (BytesAvailable() <= 0) {
        if (NowMicroseconds() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int64_t SerialTransport::NowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
