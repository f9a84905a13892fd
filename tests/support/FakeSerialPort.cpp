/*
 * Simulates a serial port on a virtual millisecond clock. Write logs each request and, when the
 * whole request went out, asks the responder for arrivals, which it stores as pending entries with
 * absolute due times. Deliver moves every entry that has fallen due, in due order, into the byte
 * queue that BytesAvailable and Read drain. Sleep and WaitReadable are the only calls that move
 * the clock forward. Close empties both the queue and the pending list, so nothing sent before a
 * reopen reaches the next session.
 */
#include "support/FakeSerialPort.h"

#include <algorithm>
#include <utility>

FakeSerialPort::Responder FakeSerialPort::Always(std::vector<uint8_t> reply) {
    return [reply](const std::vector<uint8_t>&) { return std::vector<Arrival>{{0, reply}}; };
}

// Example: a 10-byte reply, sizes {4, 4}, firstMs 5 and gapMs 3 give bytes 0-3 due at 5, bytes 4-7
// due at 8, and the leftover bytes 8-9 due at 11.
FakeSerialPort::Responder FakeSerialPort::InPieces(std::vector<uint8_t> reply, std::vector<size_t> sizes,
                                                   int firstMs, int gapMs) {
    return [reply, sizes, firstMs, gapMs](const std::vector<uint8_t>&) {
        std::vector<Arrival> arrivals;
        size_t at = 0;
        int due = firstMs;
        for (size_t size : sizes) {
            // Clamped to the reply, so a size that runs past its end gives a shorter piece, and
            // any later pieces come out empty.
            const size_t end = std::min(reply.size(), at + size);
            arrivals.push_back({due, std::vector<uint8_t>(reply.begin() + at, reply.begin() + end)});
            at = end;
            due += gapMs;
        }
        if (at < reply.size())
            arrivals.push_back({due, std::vector<uint8_t>(reply.begin() + at, reply.end())});
        return arrivals;
    };
}

FakeSerialPort::Responder FakeSerialPort::Silent() {
    return [](const std::vector<uint8_t>&) { return std::vector<Arrival>{}; };
}

bool FakeSerialPort::Open(int port, int baudRate, char, int, int) {
    // Reopening an open port closes it first, which counts a close and drops its undelivered
    // bytes.
    Close();
    ++opens;
    lastPort = port;
    lastBaudRate = baudRate;
    openBaudRates.push_back(baudRate);
    // A failing open is still counted and its baud rate logged, so tests can see each attempt.
    if (openFails) return false;
    open_ = true;
    return true;
}

void FakeSerialPort::Close() {
    if (!open_) return;
    open_ = false;
    ++closes;
    queue_.clear();
    pending_.clear();
}

int FakeSerialPort::Write(const uint8_t* bytes, int count) {
    if (!open_) return 0;
    // With shortWriteBy 3, a 10-byte write reports 7. The full request is still logged, but no
    // reply is scheduled, as if the device never got a whole frame.
    const int written = std::max(0, count - shortWriteBy);
    requests.emplace_back(bytes, bytes + count);
    writeTimes.push_back(nowMs);
    if (written == count) {
        for (auto& arrival : responder_(requests.back()))
            pending_.emplace_back(nowMs + arrival.afterMs, arrival.bytes);
    }
    return written;
}

int FakeSerialPort::BytesAvailable() {
    if (!open_) return 0;
    Deliver();
    return static_cast<int>(queue_.size());
}

int FakeSerialPort::Read(int count, uint8_t* destination) {
    if (!open_) return 0;
    Deliver();
    const int n = std::min(count, static_cast<int>(queue_.size()));
    for (int i = 0; i < n; ++i) {
        destination[i] = queue_.front();
        queue_.pop_front();
    }
    if (n > 0 && onRead) onRead();
    return n;
}

void FakeSerialPort::Sleep(int ms) {
    sleeps.push_back(ms);
    nowMs += ms;
    Deliver();
    if (onSleep) onSleep(nowMs);
}

bool FakeSerialPort::WaitReadable(int timeoutMs) {
    if (!open_) return false;
    waits.push_back(timeoutMs);
    Deliver();
    if (queue_.empty()) {
        // With nothing queued, the clock jumps to the earliest pending arrival inside the wait, or
        // else to the wait's end. At 100 ms with a 50 ms wait and an arrival due at 120, the clock
        // becomes 120 and the call returns true.
        int next = nowMs + timeoutMs;
        for (const auto& arrival : pending_) next = std::min(next, arrival.first);
        nowMs = std::max(nowMs, next);
        Deliver();
    }
    if (onSleep) onSleep(nowMs);
    return !queue_.empty();
}

void FakeSerialPort::Deliver() {
    // A stable sort keeps arrivals with the same due time in the order they were scheduled, so
    // equal-time pieces and replies stay in sequence.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto it = pending_.begin();
    for (; it != pending_.end() && it->first <= nowMs; ++it) {
        queue_.insert(queue_.end(), it->second.begin(), it->second.end());
        lastArrivalMs = it->first;
    }
    pending_.erase(pending_.begin(), it);
}

LoggerLink FakeSerialPort::Link(LinkSettings settings) {
    return LoggerLink(*this, std::move(settings), [this](int ms) { Sleep(ms); });
}
