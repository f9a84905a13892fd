/*
 * Snapshots a device context into LinkSettings and implements LoggerLink's pauses. Both pause
 * methods go through the link's own sleep function when one was given, so a test clock receives
 * every pause, zero included; otherwise the thread sleeps and non-positive values return at once.
 */
#include "core/device/LinkSettings.h"

#include <sys/prctl.h>

#include <chrono>
#include <thread>

#include "core/device/LoggerLink.h"
#include "core/device/SerialPorts.h"
#include "core/model/DeviceContext.h"

LinkSettings LinkSettingsOf(const DeviceContext& context) {
    LinkSettings link;
    link.port = context.portNumber;
    // The device path is looked up once here, so the snapshot keeps the device the number mapped
    // to at this moment.
    link.devicePath = DevicePathForPort(context.comDevices, context.portNumber);
    link.baudRate = context.baudRate;
    link.parity = context.parity;
    link.dataBits = context.dataBits;
    link.stopBits = context.stopBits;
    link.retries = context.retryCount;
    link.pacing = context.linkPacing;
    return link;
}

void LoggerLink::Pause(int ms) const {
    if (sleep_) {
        sleep_(ms);
    } else if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

void LoggerLink::PauseMicroseconds(int64_t us) const {
    if (sleep_) {
        // Rounded up to whole milliseconds: 1500 us gives 2 ms, 1 us gives 1 ms, 0 gives 0.
        sleep_(static_cast<int>((us + 999) / 1000));
    } else if (us > 0) {
        // The thread's timer slack (50 us by default) would come on top of a pause this short; it is
        // lifted for the pause alone.
        const int slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(us));
        // The old slack is put back only when it was read; a failed read returns -1 and the
        // lowered slack stays.
        if (slack > 0) (void)::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
    }
}
