#pragma once

#include <atomic>
#include <string>

#include "core/device/SerialPort.h"
#include "core/device/SerialTransport.h"

// The real serial port, counting how often it is opened and closed and the bytes that cross the
// wire both ways: the link tests check retries against the opens, the timing harnesses set a
// download's time against what the wire itself needs. The counts may be read from another thread.
class CountingPort : public SerialTransport {
public:
    static constexpr double kWireBaud = 115200.0;
    static constexpr double kBitsPerByte = 10.0;  // start bit, eight data bits, stop bit

    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override {
        ++opens_;
        return real.Open(port, baudRate, parity, dataBits, stopBits);
    }
    void Close() override {
        if (real.IsOpen()) ++closes_;
        real.Close();
    }
    int Write(const uint8_t* bytes, int count) override {
        const int n = real.Write(bytes, count);
        bytes_ += n;
        return n;
    }
    int BytesAvailable() override { return real.BytesAvailable(); }
    int Read(int count, uint8_t* destination) override {
        const int n = real.Read(count, destination);
        bytes_ += n;
        return n;
    }
    bool WaitReadable(int timeoutMs) override { return real.WaitReadable(timeoutMs); }
    int OpenError() const override { return real.OpenError(); }
    std::string OpenErrorPath() const override { return real.OpenErrorPath(); }

    int Opens() const { return opens_.load(); }
    // Closes of a port that was open; closing a closed port does not count.
    int Closes() const { return closes_.load(); }
    long Bytes() const { return bytes_.load(); }
    void ResetCount() { bytes_ = 0; }
    // Seconds the counted bytes need on a 115200-baud wire.
    double WireSeconds() const { return Bytes() * kBitsPerByte / kWireBaud; }

    CSerialPort real;

private:
    std::atomic<int> opens_{0};
    std::atomic<int> closes_{0};
    std::atomic<long> bytes_{0};
};
