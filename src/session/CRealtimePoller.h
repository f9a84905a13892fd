#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <thread>

#include "core/device/LoggerLink.h"
#include "core/realtime/RealtimePoll.h"

// Runs one live reading at a time on its own thread, so the window thread keeps handling events while
// the logger is slow or silent. The reading comes back to the window thread through a queued call.
//
// Thread rule: Start, Busy and the destructor run on the window thread; the poll thread only runs
// the poll function and posts its result. The destructor waits for a poll in flight.
class CRealtimePoller : public QObject {
    Q_OBJECT
public:
    using PollFunction = std::function<RealtimeReading(int channelCount, int64_t pollTime)>;
    using Finished = std::function<void(const RealtimeReading& reading)>;

    explicit CRealtimePoller(Finished finished, QObject* parent = nullptr);
    ~CRealtimePoller() override;

    // Starts a poll of channelCount values stamped with pollTime over a copy of link; false, with
    // nothing started, while a poll is in flight (two transactions never overlap).
    bool Start(const LoggerLink& link, int channelCount, int64_t pollTime);
    // A poll was started and its result has not been handed back yet.
    bool Busy() const { return busy_; }
    // Blocks until a poll in flight has ended; its result is still handed back by queued call.
    void Wait();

    // Where the shown channels' values stand in the logger's reply; set while no poll is in flight.
    void SetLayout(RealtimeLayout layout) { layout_ = std::move(layout); }

    // The blocking poll; empty: the real poll with the layout. Replaceable by tests. Set only while
    // no poll is in flight.
    PollFunction pollFunction;

private:
    Finished finished_;
    RealtimeLayout layout_;
    std::thread thread_;
    bool busy_ = false;
};
