#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "Timing.h"
#include "core/device/SerialPort.h"
#include "core/device/SerialTransport.h"

// The link timing harnesses' serial port: the real port with a time stamp on each step of every
// transaction and a count of the bytes both ways, so a harness can tell the wire's time from the
// program's and the emulator's.
namespace bench {

// The serial port with a time stamp on each step of every transaction and a count of the bytes.
class TracingPort : public SerialTransport {
public:
    struct Step {
        double openStart = 0, written = 0, lastByte = 0;
        long bytes = 0;
    };

    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override {
        steps.push_back({Now(), 0, 0, 0});
        return real.Open(port, baudRate, parity, dataBits, stopBits);
    }
    bool OpenLink(const LinkSettings& link) override {
        steps.push_back({Now(), 0, 0, 0});
        return real.OpenLink(link);
    }
    void Close() override { real.Close(); }
    int Write(const uint8_t* bytes, int count) override {
        const int n = real.Write(bytes, count);
        bytes_ += n;
        if (!steps.empty()) {
            steps.back().written = Now();
            steps.back().bytes += n;
        }
        return n;
    }
    int BytesAvailable() override { return real.BytesAvailable(); }
    int Read(int count, uint8_t* destination) override {
        const int n = real.Read(count, destination);
        bytes_ += n;
        if (n > 0 && !steps.empty()) {
            steps.back().lastByte = Now();
            steps.back().bytes += n;
        }
        return n;
    }
    bool WaitReadable(int timeoutMs) override { return real.WaitReadable(timeoutMs); }
    int OpenError() const override { return real.OpenError(); }
    std::string OpenErrorPath() const override { return real.OpenErrorPath(); }

    long Bytes() const { return bytes_; }
    void Reset() {
        bytes_ = 0;
        steps.clear();
        // Each run starts on a line that has been quiet for long.
        lastReceiveMicroseconds = INT64_MIN / 2;
    }
    static double Now() { return bench::Ms(bench::Clock::now().time_since_epoch()); }

    CSerialPort real;
    std::vector<Step> steps;

private:
    long bytes_ = 0;
};

// The emulator's time stamps (--reply-times) of one reply, in milliseconds of the same clock.
struct ReplyStamp {
    double requestRead = 0;  // the request's bytes read by the emulator
    double lastWritten = 0;  // the reply's last byte written
};

inline std::vector<ReplyStamp> ReadReplyTimes(const std::string& path) {
    std::vector<ReplyStamp> stamps;
    std::ifstream in(path);
    long long request = 0, written = 0;
    while (in >> request >> written)
        stamps.push_back({static_cast<double>(request) / 1000.0, static_cast<double>(written) / 1000.0});
    return stamps;
}

inline double WireMs(long bytes, double baud = 115200.0) {
    return static_cast<double>(bytes) * 10.0 * 1000.0 / baud;
}

inline double Sum(const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum;
}

// Where the time of a run of transactions beyond the wire and the turnarounds went, in ms: until the
// first request; per transaction, the gap between the previous reply and this request beyond the
// turnaround (none for the first), the request reaching the emulator, the emulator writing the
// reply's last byte later than the wire allows, that byte reaching the program; and from the last
// byte to the end of the run.
struct LinkBreakdown {
    double head = 0, tail = 0;
    std::vector<double> gaps, toEmulator, emulatorLate, hop;
};

// stamps: the emulator's reply stamps of these steps, in order; t0 and t1 bound the run.
inline LinkBreakdown BreakDown(const std::vector<TracingPort::Step>& steps,
                               const std::vector<ReplyStamp>& stamps, double t0, double t1,
                               double turnaroundMs) {
    LinkBreakdown b;
    if (steps.empty() || stamps.size() != steps.size()) return b;
    b.head = steps.front().written - t0;
    for (size_t i = 0; i < steps.size(); ++i) {
        const TracingPort::Step& s = steps[i];
        if (i > 0) b.gaps.push_back(s.written - steps[i - 1].lastByte - turnaroundMs);
        b.toEmulator.push_back(stamps[i].requestRead - s.written);
        b.emulatorLate.push_back(stamps[i].lastWritten - stamps[i].requestRead - WireMs(s.bytes));
        b.hop.push_back(s.lastByte - stamps[i].lastWritten);
    }
    b.tail = t1 - steps.back().lastByte;
    return b;
}

}  // namespace bench
