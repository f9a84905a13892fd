#pragma once

#include <atomic>
#include <string>

#include "device/SerialPort.h"
#include "device/SerialTransport.h"

// The real serial port, counting the bytes that cross the wire both ways, so a download's time can
// be set against what the wire itself needs. The counts may be read from another thread.
class CountingPort : public SerialTransport {
public:
    static constexpr double kWireBaud = 115200.0;
    static constexpr double kBitsPerByte = 10.0;  // start bit, eight data bits, stop bit

    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override {
        return real.Open(port, baudRate, parity, dataBits, stopBits);
    }
    void Close() override { real.Close(); }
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

    long Bytes() const { return bytes_.load(); }
    void ResetCount() { bytes_ = 0; }
    // Seconds the counted bytes need on a 115200-baud wire.
    double WireSeconds() const { return Bytes() * kBitsPerByte / kWireBaud; }

    CSerialPort real;

private:
    std::atomic<long> bytes_{0};
};
