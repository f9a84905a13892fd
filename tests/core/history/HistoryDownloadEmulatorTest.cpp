/*
 * Runs the whole history download over the real serial port classes against the logger emulator
 * process, which serves records from a scenario file or generates them. The fixture starts the
 * emulator and points the port at the devices it reports. It writes a channel mask, interval and
 * storage capacity into a parameter block and loads the set's channels from it. Run then drives
 * HistoryDownload with callbacks that keep the page count, each finished page and each failure.
 * The tests check the records kept, the outcome, and that the context's baud rate is unchanged
 * afterwards.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/device/LoggerLink.h"
#include "core/device/SerialPort.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "support/EmulatorProcess.h"
#include "support/TimeZoneScope.h"

namespace {

// The emulator's example scenarios in the source tree (__FILE__ may be relative to the build
// folder when the compiler runs through a cache).
std::string Scenario(const char* name) {
    return (std::filesystem::path(ZORVA_SOURCE_DIR) / "tools/logger-sim/scenarios" / name).string();
}

// The download over the real serial link against the logger emulator on a pseudo-terminal.
class HistoryDownloadEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.baudRate = 9600;
        context.retryCount = 5;  // room for a slow, busy machine
        context.downloadWait = 0;
    }

    void Start(const std::vector<std::string>& args, uint8_t mask, uint32_t capacity) {
        // The emulator must be running and attached to the context before the port takes the
        // context's device list, so that the port opens the emulator's terminal.
        ASSERT_TRUE(emulator.start(args));
        emulator.attachToContext(context);
        port.SetComDevices(context.comDevices);
        history.SetByte(DeviceParameters::kChannelMask, mask);
        history.RebuildEnabledChannels();
        history.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
        history.SetBigEndian32(history.Offsets().deviceInfo + DeviceParameters::kInfoCapacity, capacity);
        set.LoadChannels(history);
    }

    DownloadOutcome Run() {
        HistoryDownload::Callbacks callbacks;
        callbacks.started = [this](int n) { pages = n; };
        callbacks.pageDone = [this](int p) {
            done.push_back(p);
            // Clearing workerRunning after the chosen page is how a test cancels between pages;
            // the default of -1 matches no page.
            if (p == stopAfterPage) workerRunning = 0;
        };
        callbacks.failed = [this](bool cancelled) { failures.push_back(cancelled); };
        return HistoryDownload::Run(set, history, LoggerLink(port, LinkSettingsOf(context)),
                                    context.downloadWait, workerRunning, callbacks);
    }

    EmulatorProcess emulator;
    DeviceContext context;
    CSerialPort port;
    DeviceParameters history{6};
    HistoryDataSet set;
    std::atomic<int> workerRunning{1};
    int pages = 0;
    int stopAfterPage = -1;
    std::vector<int> done;
    std::vector<bool> failures;
    // A fixed time zone keeps LocalToEpoch, and so the expected timestamps, the same on every
    // machine.
    TimeZoneScope zone_{"Asia/Shanghai"};
};

TEST_F(HistoryDownloadEmulatorTest, DownloadHoldsTheRecordsTheEmulatorServed) {
    // Mask 0x05 enables channels 0 and 2, the two series checked below.
    Start({"--scenario", Scenario("small-explicit.ini")}, 0x05, 100);
    ASSERT_EQ(Run(), DownloadOutcome::Complete);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(done.size(), static_cast<size_t>(pages));

    // The scenario's five records; the fourth has year byte 0x22 and is dropped.
    ASSERT_EQ(set.recordCount, 4);
    EXPECT_EQ(set.timestamps, (std::vector<int64_t>{
                                  LocalToEpoch(2026, 3, 26, 10, 0, 0), LocalToEpoch(2026, 3, 26, 10, 1, 0),
                                  LocalToEpoch(2026, 3, 26, 10, 3, 0), LocalToEpoch(2026, 3, 26, 10, 5, 0)}));
    // Each break point is the index of a kept record more than the 60-second interval after the
    // one before: 10:03 follows 10:01, and 10:05 follows 10:03.
    EXPECT_EQ(set.breakPoints, (std::vector<BreakPoint>{2, 3}));
    ASSERT_EQ(set.channelCount, 2);
    const ChannelSeries& first = set.channels[0];
    const ChannelSeries& third = set.channels[1];
    EXPECT_EQ(first.values, (std::vector<double>{1.2, -10.0, -3276.8, 0.0}));
    EXPECT_EQ(third.values, (std::vector<double>{45.6, InvalidSample, 100.0, 0.0}));
    // -3276.8 counts as a valid sample, so the first channel's count is 4 and its minimum is
    // -3276.8; only the third channel holds the invalid marker.
    EXPECT_EQ(first.validCount, 4);
    EXPECT_DOUBLE_EQ(first.maximum, 1.2);
    EXPECT_DOUBLE_EQ(first.minimum, -3276.8);
    EXPECT_DOUBLE_EQ(first.average, (1.2 - 10.0 - 3276.8 + 0.0) / 4);
    EXPECT_EQ(third.validCount, 3);
    EXPECT_DOUBLE_EQ(third.maximum, 100.0);
    EXPECT_DOUBLE_EQ(third.minimum, 0.0);
    EXPECT_DOUBLE_EQ(third.average, (45.6 + 100.0 + 0.0) / 3);
    EXPECT_EQ(context.baudRate, 9600);
}

TEST_F(HistoryDownloadEmulatorTest, SilentPageEmptiesTheSetAndRestoresTheBaudRate) {
    // The emulator answers the page count and two pages, then nothing.
    Start({"--records", "200", "--plain-history", "--stop-after", "3"}, 0x0B, 60000);
    EXPECT_EQ(Run(), DownloadOutcome::Failed);
    // Five pages are announced; the failure callback gets false because this is not a cancel.
    EXPECT_EQ(pages, 5);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    EXPECT_EQ(failures, (std::vector<bool>{false}));
    EXPECT_EQ(set.recordCount, 0);
    EXPECT_TRUE(set.channels.empty());
    EXPECT_EQ(context.baudRate, 9600);
}

TEST_F(HistoryDownloadEmulatorTest, CancelBetweenPagesEmptiesTheSet) {
    Start({"--records", "200", "--plain-history"}, 0x0B, 60000);
    // Stopping after page 2 ends the download as cancelled, passes true to the failure callback
    // and leaves no records.
    stopAfterPage = 2;
    EXPECT_EQ(Run(), DownloadOutcome::Cancelled);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    EXPECT_EQ(failures, (std::vector<bool>{true}));
    EXPECT_EQ(set.recordCount, 0);
    EXPECT_TRUE(set.timestamps.empty());
    EXPECT_EQ(context.baudRate, 9600);
}

}  // namespace
