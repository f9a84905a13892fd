#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "core/device/LinkSettings.h"

class SerialTransport;

// One way to the logger: the transport the transactions drive and the line settings they drive it
// with. Copies share the transport and keep their own settings, so a worker takes a copy when it
// starts and later changes to the settings do not reach it. One transaction at a time per
// transport; only its run flag may be touched from another thread.
class LoggerLink {
public:
    LoggerLink(SerialTransport& transport, LinkSettings settings, std::function<void(int)> sleep = {})
        : transport_(&transport), settings_(std::move(settings)), sleep_(std::move(sleep)) {}

    SerialTransport& Transport() const { return *transport_; }
    const LinkSettings& Settings() const { return settings_; }
    // The same transport and pauses with other line settings.
    LoggerLink WithSettings(LinkSettings settings) const {
        return LoggerLink(*transport_, std::move(settings), sleep_);
    }
    // The pauses of the fixed pacing and of the turnaround gap, in milliseconds. A link made with a
    // sleep function of its own (a test's clock) pauses through it instead of the thread.
    void Pause(int ms) const;
    // A pause to the microsecond on the thread, for the turnaround gap: a whole-millisecond sleep
    // would hold every request up to a millisecond longer than the line needs. A link with a sleep
    // function of its own pauses through it, rounded up to whole milliseconds.
    void PauseMicroseconds(int64_t us) const;

private:
    SerialTransport* transport_;
    LinkSettings settings_;
    std::function<void(int)> sleep_;
};
