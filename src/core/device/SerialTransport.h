#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/device/LinkSettings.h"

// What a transaction needs from a serial port, so it can run against the real port or a port in
// memory. One transaction at a time drives it; only the run flag is touched from another thread.
class SerialTransport {
public:
    virtual ~SerialTransport() = default;

    // Closes any open port first; true when the port is open and configured. On failure
    // OpenError() tells why.
    virtual bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) = 0;
    // Opens the port a transaction's link names. This default opens by number; a port that knows
    // device paths opens the device the link resolved when it was made.
    virtual bool OpenLink(const LinkSettings& link) {
        return Open(link.port, link.baudRate, link.parity, link.dataBits, link.stopBits);
    }
    virtual void Close() = 0;
    // Writes the whole request; returns the number of bytes written (0 when closed).
    virtual int Write(const uint8_t* bytes, int count) = 0;
    // Bytes waiting in the input queue; never waits (0 when closed).
    virtual int BytesAvailable() = 0;
    // Reads min(count, queued) bytes into destination; never waits (0 when closed).
    virtual int Read(int count, uint8_t* destination) = 0;

    // Waits at most timeoutMs for input; true as soon as bytes are queued (or the port reports a
    // condition a read must look at). This default looks every millisecond; ports that can block
    // on their descriptor do better.
    virtual bool WaitReadable(int timeoutMs);
    // The clock the transaction measures its deadlines and turnaround gaps with (microseconds,
    // monotonic).
    virtual int64_t NowMicroseconds();

    // errno of the last failed Open (0 after a successful one), and the device path it tried.
    virtual int OpenError() const { return 0; }
    virtual std::string OpenErrorPath() const { return ""; }

    // 1 while a transaction may go on; set by each transaction's start, cleared by a cancel from any
    // thread. Relaxed ordering serves: it only carries itself.
    std::atomic<int>& RunFlag() { return runFlag_; }

    // When the last reply byte came in (NowMicroseconds), for the turnaround gap before the next
    // request; the transaction's own thread only.
    int64_t lastReceiveMicroseconds = INT64_MIN / 2;

private:
    std::atomic<int> runFlag_{1};
};
