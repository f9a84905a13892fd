#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/device/LoggerLink.h"
#include "core/device/SerialTransport.h"

// A serial port in memory on a virtual clock, for driving transactions without a device or real
// sleeps. After each request the responder schedules arrivals (bytes due some milliseconds after
// the write); Sleep advances the clock and queues what is due, and WaitReadable advances it to the
// next arrival or the end of the wait, whichever comes first. Closing drops anything undelivered.
class FakeSerialPort : public SerialTransport {
public:
    struct Arrival {
        int afterMs;
        std::vector<uint8_t> bytes;
    };
    using Responder = std::function<std::vector<Arrival>(const std::vector<uint8_t>& request)>;

    // Answers every request with the same bytes, all due at once.
    static Responder Always(std::vector<uint8_t> reply);
    // Answers every request with the same bytes cut into pieces of the given sizes (the rest last),
    // piece k due firstMs + k x gapMs after the write.
    static Responder InPieces(std::vector<uint8_t> reply, std::vector<size_t> sizes, int firstMs, int gapMs);
    // Never answers.
    static Responder Silent();

    explicit FakeSerialPort(Responder responder = Silent()) : responder_(std::move(responder)) {}
    void SetResponder(Responder responder) { responder_ = std::move(responder); }

    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override;
    void Close() override;
    int Write(const uint8_t* bytes, int count) override;
    int BytesAvailable() override;
    int Read(int count, uint8_t* destination) override;
    bool WaitReadable(int timeoutMs) override;
    int64_t NowMicroseconds() override { return int64_t{nowMs} * 1000; }
    int OpenError() const override { return openFails ? openError : 0; }
    std::string OpenErrorPath() const override { return openFails ? "/dev/fake" : ""; }

    // The pause the transaction takes: advances the clock, then runs the sleep hook.
    void Sleep(int ms);
    // A link over this port whose pauses are Sleep on its virtual clock, never real ones.
    LoggerLink Link(LinkSettings settings = {});

    // Knobs.
    bool openFails = false;
    int openError = ENOENT;                  // errno of a failing open
    int shortWriteBy = 0;                    // bytes each write leaves unwritten
    std::function<void(int nowMs)> onSleep;  // after each pause or wait, with the clock
    std::function<void()> onRead;            // after each read that took bytes

    // What happened.
    int opens = 0;
    int closes = 0;
    int lastPort = 0, lastBaudRate = 0;
    std::vector<int> openBaudRates;  // of every open, in order
    std::vector<std::vector<uint8_t>> requests;
    std::vector<int> sleeps;
    std::vector<int> waits;       // the timeout of each WaitReadable
    std::vector<int> writeTimes;  // clock at each write
    int lastArrivalMs = -1;       // clock when the latest bytes were queued
    int nowMs = 0;
    bool IsOpen() const { return open_; }

private:
    void Deliver();

    Responder responder_;
    bool open_ = false;
    std::deque<uint8_t> queue_;
    std::vector<std::pair<int, std::vector<uint8_t>>> pending_;  // due time, bytes
};
