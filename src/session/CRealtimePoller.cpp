/*
 * Runs one poll at a time on a std::thread. Start refuses while busy_ and runs the test's poll
 * function, or else the real poll with the layout. The reading is posted back as a queued call
 * that clears busy_ and calls finished_ on the owner's thread.
 */
#include "session/CRealtimePoller.h"

#include <QMetaObject>

CRealtimePoller::CRealtimePoller(Finished finished, QObject* parent)
    : QObject(parent), finished_(std::move(finished)) {}

CRealtimePoller::~CRealtimePoller() {
    // The result posted meanwhile dies with this object, unread.
    Wait();
}

void CRealtimePoller::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool CRealtimePoller::Start(const LoggerLink& link, int channelCount, int64_t pollTime) {
    if (busy_) return false;
    // busy_ is cleared only by the queued call, which runs after the poll thread has posted, so a
    // thread joined here has ended or is about to.
    if (thread_.joinable()) thread_.join();  // ended already: its result has been handed back
    busy_ = true;
    PollFunction poll = pollFunction;
    if (!poll) {
        poll = [layout = layout_, link](int, int64_t time) { return PollRealtimeValues(link, layout, time); };
    }
    thread_ = std::thread([this, poll, channelCount, pollTime] {
        RealtimeReading reading = poll(channelCount, pollTime);
        QMetaObject::invokeMethod(
            this,
            [this, reading = std::move(reading)] {
                busy_ = false;
                if (finished_) finished_(reading);
            },
            Qt::QueuedConnection);
    });
    return true;
}
