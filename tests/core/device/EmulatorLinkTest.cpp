/*
 * Runs the commands over a real serial port against an emulator running as a separate process, to
 * check behaviour a fake port cannot show: fragmented replies, spoilt frames and retries, line
 * speed, half-duplex turnaround, cancellation, and a port held by another process. Each test
 * starts the emulator with switches and attaches a DeviceContext to its port. It then builds a
 * LoggerLink from the context's current settings, so settings changed after Start take effect on
 * the next Link call. The edition is process-wide state, and tests that switch it rely on TearDown
 * to put Chinese back.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "core/device/Commands.h"
#include "core/device/Frame.h"
#include "core/device/SerialPort.h"
#include "core/device/SerialTransport.h"
#include "core/device/Transaction.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "support/CountingPort.h"
#include "support/EmulatorProcess.h"
#include "support/PortHolder.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Port number under which the emulator is attached to each context.
constexpr int kPort = 7;

class EmulatorLinkTest : public ::testing::Test {
protected:
    // Stopping the emulator and restoring the edition keeps one test's process and edition out of
    // the next test.
    void TearDown() override {
        emulator.stop();
        SetEdition(Edition::Chinese);
    }
    void Start(const std::vector<std::string>& args) {
        ASSERT_TRUE(emulator.start(args)) << "emulator did not start";
        emulator.attachToContext(context, kPort);
        // Three attempts per command, which the open and close counts below depend on.
        context.retryCount = 3;
    }
    // The fixture's port on the context's port and line settings as they are now.
    LoggerLink Link() {
        // Applied on every call, so devices and line settings changed after Start are picked up.
        port.SetComDevices(context.comDevices);
        return LoggerLink(port, LinkSettingsOf(context));
    }
    Bytes RawParameters() {
        Bytes reply(kParametersReplyLength);
        const Bytes request = RequestReadParameters();
        // 7 is the ReadParameters request length; the bytes kept are the 106 payload bytes after
        // the five-byte header, the same bytes the connect sequence copies.
        EXPECT_EQ(SendCommand(Link(), request.data(), 7, reply.data(), kParametersReplyLength), 0);
        return Bytes(reply.begin() + 5, reply.begin() + 111);
    }

    EmulatorProcess emulator;
    DeviceContext context;
    CSerialPort port;
};

// What one slot must hold after connecting, in the values the block stores.
struct ChannelExpectation {
    int index;
    uint8_t type, unit, alarmEnabled;
    int16_t rangeLower, rangeUpper, alarmLower, alarmUpper;
};

struct EditionCase {
    Edition edition;
    int type, unit, alarmUpper, alarmLower, rangeUpper, rangeLower, deviceInfo;
    std::vector<ChannelExpectation> channels;  // the slots that receive data; all others stay zero
};

// Low byte first, the order in which the block keeps channel fields.
void PutLittleEndian(DeviceParameters& block, int offset, int16_t value) {
    const auto u = static_cast<uint16_t>(value);
    block.SetByte(offset, static_cast<uint8_t>(u & 0xFF));
    block.SetByte(offset + 1, static_cast<uint8_t>(u >> 8));
}

TEST_F(EmulatorLinkTest, ConnectSequenceFillsTheContextBlockOfEachEditionExactly) {
    // Channels 1, 2, 4 and 8: the six-slot edition has no room for channel 8 and skips it.
    const std::vector<ChannelExpectation> common{{0, 1, 1, 1, -400, 1250, -100, 350},
                                                 {1, 2, 4, 1, 0, 1000, 300, 900},
                                                 {3, 5, 8, 0, 800, 1200, 950, 1050}};
    // Mask 0x8B sets bits 0, 1, 3 and 7, enabling channels 1, 2, 4 and 8; only the eight-slot
    // edition gets channel 8, whose alarm limits and flag come from the --set switches.
    std::vector<ChannelExpectation> eight = common;
    eight.push_back({7, 17, 22, 1, 300, 1300, -123, 456});
    const EditionCase cases[] = {
        {Edition::Chinese, 113, 119, 125, 137, 149, 161, 180, common},
        {Edition::English, 115, 123, 131, 147, 163, 179, 204, eight},
    };
    Start({"--mask", "8B", "--set", "channel 8.alarm=-123 456", "--set", "channel 8.alarm_enabled=1"});
    for (const auto& c : cases) {
        SetEdition(c.edition);
        DeviceContext edition;  // sized for the edition
        emulator.attachToContext(edition, kPort);
        DeviceParameters& block = edition.deviceParameters;
        std::memset(block.Data(), 0xEE, block.Size());  // whatever an earlier connect left

        port.SetComDevices(edition.comDevices);
        ASSERT_TRUE(ReadDeviceState(LoggerLink(port, LinkSettingsOf(edition)), block));

        // Built after SetEdition; its size must match the block's, as asserted below.
        DeviceParameters expected;
        // The head is read raw from the emulator, so this test checks where the bytes go, not what
        // they are.
        const Bytes head = RawParameters();
        std::memcpy(expected.Data(), head.data(), head.size());
        expected.SetByte(106, 0x8B);
        for (const auto& ch : c.channels) {
            expected.SetByte(107 + ch.index, ch.alarmEnabled);
            expected.SetByte(c.type + ch.index, ch.type);
            expected.SetByte(c.unit + ch.index, ch.unit);
            PutLittleEndian(expected, c.rangeLower + 2 * ch.index, ch.rangeLower);
            PutLittleEndian(expected, c.rangeUpper + 2 * ch.index, ch.rangeUpper);
            PutLittleEndian(expected, c.alarmLower + 2 * ch.index, ch.alarmLower);
            PutLittleEndian(expected, c.alarmUpper + 2 * ch.index, ch.alarmUpper);
        }
        // The 24 device information bytes exactly as they must be stored; the last three, 0x00
        // 0xEA 0x60, give the storage capacity of 60000 checked below.
        const uint8_t info[24] = {'Z', 'R', '-', 'T', 'H', '3',  '0',  '0', '0',  'A',  '1',  'B',
                                  '2', 'C', '3', 'D', '4', 0x00, 0x01, 23,  0x00, 0x00, 0xEA, 0x60};
        std::memcpy(expected.Data() + c.deviceInfo, info, sizeof info);

        // The raw reply carries the mask at kReportedMask, and the sequence copies it to byte 106.
        EXPECT_EQ(head[DeviceParameters::kReportedMask], 0x8B);
        ASSERT_EQ(block.Size(), expected.Size());
        // Compared byte by byte so that a failure names the offset.
        for (size_t i = 0; i < block.Size(); ++i) {
            EXPECT_EQ(block.Data()[i], expected.Data()[i])
                << "byte " << i << ", capacity " << block.Capacity();
        }
        EXPECT_EQ(block.StorageCapacity(), 60000u);
    }
}

TEST_F(EmulatorLinkTest, ConnectSequenceSurvivesFragmentsAndOneSpoiltReply) {
    // Replies arrive in fragments and a ReadChannel reply is spoilt by a bad checksum; the retries
    // must absorb the spoilt one.
    Start({"--fragment", "5:20", "--bad-checksum-to", "02:1", "--mask", "03"});
    DeviceParameters block;
    ASSERT_TRUE(ReadDeviceState(Link(), block));
    EXPECT_EQ(block.Channel(0).rangeUpper, 1250);
    EXPECT_EQ(block.Channel(1).alarmLower, 300);
    EXPECT_EQ(block.Model(), "ZR-TH3000");
}

TEST_F(EmulatorLinkTest, ConnectSequenceFailsWhenAChannelReplyIsAlwaysSpoilt) {
    // Every channel read is answered for the wrong command, so the retries run out and byte 0
    // keeps its old 0x5A.
    Start({"--wrong-command-to", "02"});
    DeviceParameters block;
    block.SetByte(0, 0x5A);
    EXPECT_FALSE(ReadDeviceState(Link(), block));
    EXPECT_EQ(block.Byte(0), 0x5A);
}

TEST_F(EmulatorLinkTest, SpoiltRepliesFailAfterTheRetriesEachOnAFreshlyOpenedPort) {
    const char* const switches[] = {"--bad-checksum-to", "--wrong-command-to"};
    for (const char* option : switches) {
        SCOPED_TRACE(option);
        EmulatorProcess logger;
        // Both switches target command 06, the device information read.
        ASSERT_TRUE(logger.start({option, "06"}));
        logger.attachToContext(context, kPort);
        context.retryCount = 3;
        // CountingPort wraps a real port and counts opens and closes, showing that each of the
        // three attempts opens and closes the port afresh.
        CountingPort port;
        port.real.SetComDevices(context.comDevices);
        const Bytes request = RequestReadDeviceInfo();
        Bytes reply(kDeviceInfoReplyLength);
        const int result = SendCommand(LoggerLink(port, LinkSettingsOf(context)), request.data(), 7,
                                       reply.data(), kDeviceInfoReplyLength);
        EXPECT_EQ(result, -3);
        EXPECT_EQ(port.Opens(), 3);
        EXPECT_EQ(port.Closes(), 3);
        EXPECT_FALSE(port.real.IsOpen());
        // A whole reply came and was refused, rather than nothing arriving.
        EXPECT_EQ(reply[0], kReplyStart);
        EXPECT_EQ(reply[kDeviceInfoReplyLength - 1], kReplyEnd);
    }
}

TEST_F(EmulatorLinkTest, RecordingCommandsAndLiveValuesReachTheLogger) {
    Start({});
    DeviceParameters block;
    ASSERT_TRUE(ReadDeviceState(Link(), block));
    // After connecting, the emulator reports work status 1.
    EXPECT_EQ(block.WorkStatus(), 1);

    // The stop is seen only after the parameters are read again: work status 0 and stop cause 4.
    ASSERT_EQ(StopRecord(Link()), 0);
    ASSERT_EQ(ReadParameters(Link(), block), 0);
    EXPECT_EQ(block.WorkStatus(), 0);
    EXPECT_EQ(block.StopCause(), 4);

    ASSERT_EQ(WriteTemperatureType(Link(), kFahrenheit), 0);
    // Reading channel 0 again shows its unit as 32 after the temperature type write.
    ASSERT_EQ(ReadChannel(Link(), block, 0), 0);
    EXPECT_EQ(block.Channel(0).unit, 32);
    ASSERT_EQ(StartRecord(Link()), 0);

    // Readings are sized by the enabled list, so it is rebuilt from the mask stored at connect.
    block.RebuildEnabledChannels();
    std::vector<int16_t> readings;
    ASSERT_EQ(ReadRealtimeValues(Link(), block, readings), 0);
    EXPECT_EQ(readings.size(), 3u);
    EXPECT_GE(block.RecordCount(), 1u);
}

TEST_F(EmulatorLinkTest, HistoryPageComesWhole) {
    Start({});
    int pages = 0;
    ASSERT_EQ(ReadHistoryPageCount(Link(), pages), 0);
    // The emulator started with no switches reports 31 pages.
    EXPECT_EQ(pages, 31);
    Bytes page(kHistoryPageCapacity);
    const int length = ReadHistoryPage(Link(), 1, 0, page.data(), kHistoryPageCapacity);
    ASSERT_GT(length, 0);
    // The returned length equals the length announced in the frame's own header, so nothing was
    // cut or added.
    EXPECT_EQ(static_cast<size_t>(length), FrameTotalLength(page.data()));
    EXPECT_TRUE(IsValidReply(page.data(), static_cast<size_t>(length), 0x1A));
    // Bytes 5 and 6 carry the requested page number, here 1, high byte first.
    EXPECT_EQ(page[5], 0x00);
    EXPECT_EQ(page[6], 0x01);
}

TEST_F(EmulatorLinkTest, PagesInPiecesOrAtWireSpeedComeWholeInBothPacings) {
    // Each kind of line delivery is tried with both pacing modes, set on the context before Link
    // reads it.
    const std::vector<std::string> lines[] = {{"--fragment", "8:40"}, {"--wire-baud", "115200"}};
    for (const auto& line : lines) {
        for (int pacing : {kPacingFixed, kPacingEventDriven}) {
            SCOPED_TRACE(line[0] + " pacing " + std::to_string(pacing));
            EmulatorProcess logger;
            ASSERT_TRUE(logger.start(line));
            logger.attachToContext(context, kPort);
            context.linkPacing = pacing;
            Bytes page(kHistoryPageCapacity);
            const int length = ReadHistoryPage(Link(), 2, 0, page.data(), kHistoryPageCapacity);
            ASSERT_GT(length, 7);
            EXPECT_TRUE(IsValidReply(page.data(), static_cast<size_t>(length), 0x1A));
            EXPECT_EQ(page[6], 0x02);
            // The next exchange follows at once on the same line.
            int pages = 0;
            EXPECT_EQ(ReadHistoryPageCount(Link(), pages), 0);
            EXPECT_EQ(pages, 31);
        }
    }
}

TEST_F(EmulatorLinkTest, RequestsWaitForTheHalfDuplexTurnaround) {
    // The emulator loses request bytes that follow a reply within 2 ms, as a half-duplex adapter
    // that has not turned its line around yet: back-to-back exchanges must still go through at once.
    Start({"--turnaround", "2"});
    context.linkPacing = kPacingEventDriven;
    CountingPort port;
    port.real.SetComDevices(context.comDevices);
    const LoggerLink link(port, LinkSettingsOf(context));
    const Bytes request = RequestReadDeviceInfo();
    Bytes reply(kDeviceInfoReplyLength);
    int failures = 0;
    for (int i = 0; i < 20; ++i)
        failures += SendCommand(link, request.data(), 7, reply.data(), kDeviceInfoReplyLength) != 0 ? 1 : 0;
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(port.Opens(), 20);  // no request was lost and retried
}

TEST_F(EmulatorLinkTest, WireSpeedSwitchSendsNoFasterThanTheWire) {
    // Only a lower bound is checked: a loaded machine can make the page slower, never faster.
    Start({"--wire-baud", "19200"});
    Bytes page(kHistoryPageCapacity);
    const auto start = std::chrono::steady_clock::now();
    const int length = ReadHistoryPage(Link(), 1, 0, page.data(), kHistoryPageCapacity);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GT(length, 300);
    // Ten bit times per byte at 19200 baud, over the page length plus nine more bytes.
    EXPECT_GE(seconds, (length + 9) * 10.0 / 19200.0);
}

TEST_F(EmulatorLinkTest, CancelDuringAPageTransferEndsItWithMinusThree) {
    // The page trickles in for about three seconds; the user cancels half a second in. How soon
    // the transfer stops is checked on the fake port's clock; here it must stop before the page
    // is whole, whatever the machine's load.
    Start({"--fragment", "8:40"});
    Bytes page(kHistoryPageCapacity);
    const LoggerLink link = Link();
    // The transfer runs on its own thread so that this thread can cancel it.
    auto transfer = std::async(std::launch::async, [&page, &link] {
        return ReadHistoryPage(link, 1, 0, page.data(), kHistoryPageCapacity);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Cancels on the fixture's port, the port that link was built on.
    CancelTransaction(port);
    EXPECT_EQ(transfer.get(), -3);
    const size_t announced = FrameTotalLength(page.data());
    // Either the header never arrived (announced length below 7), or the byte where the end marker
    // belongs does not hold it yet.
    EXPECT_TRUE(announced < 7 || page[announced - 1] != kReplyEnd) << "the whole page arrived";
}

TEST_F(EmulatorLinkTest, PortHeldByAnotherProcessEndsTheConnectAtOnce) {
    Start({});
    // Another process opens the emulator's port and keeps it open.
    PortHolder holder(context, kPort);
    ASSERT_TRUE(holder.Holds());

    Bytes reply(kParametersReplyLength);
    const Bytes request = RequestReadParameters();
    // Opening fails with -2, and the connect sequence then returns false.
    EXPECT_EQ(SendCommand(Link(), request.data(), 7, reply.data(), kParametersReplyLength), -2);
    DeviceParameters block;
    EXPECT_FALSE(ReadDeviceState(Link(), block));

    holder.Release();
    // Once the holder is gone the port is free again.
    EXPECT_TRUE(ReadDeviceState(Link(), block));
}

}  // namespace
