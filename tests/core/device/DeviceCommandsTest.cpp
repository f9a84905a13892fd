/*
 * Drives the device commands against an in-memory logger behind a fake serial port, and checks
 * both what is sent and what lands in the DeviceParameters block. SetUp wires MiniLogger's
 * responder into FakeSerialPort, and every command goes through that port's LoggerLink; the port
 * records each request, so tests can list the command codes in order. The connect sequence reads
 * the parameters, then each enabled channel that fits the block's capacity, then the device
 * information, and moves the channel fields from big-endian replies into little-endian arrays
 * whose offsets depend on the capacity. Return codes seen here: 0 success, -1 nothing sent, -2
 * port would not open, -3 no acceptable reply.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/device/Commands.h"
#include "core/device/Frame.h"
#include "core/model/DeviceParameters.h"
#include "support/FakeSerialPort.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Splits a signed value into the high byte and then the low byte, the order the channel replies
// use; -35 becomes 0xFF 0xDD.
Bytes BigEndian(int16_t value) {
    return {static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8), static_cast<uint8_t>(value)};
}

// A logger in memory: answers each command the way the device does, from a few known values.
struct MiniLogger {
    // 0x05 enables channels 1 and 3; tests change it to vary which channel reads follow.
    uint8_t mask = 0x05;
    std::function<bool(const Bytes& request)> refuse;  // answer this request with a broken frame

    // Byte i holds i + 1, so any shift in where the 106 bytes are copied shows up; the
    // reported-mask byte is then overwritten with mask.
    Bytes ParametersData() const {
        Bytes data(106);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
        data[DeviceParameters::kReportedMask] = mask;
        return data;
    }
    // Each field derives from the channel number, so slots differ: channel 3 has range -300 to
    // 3000 and alarm limits -35 to 303, each stored high byte first.
    static Bytes ChannelData(int number) {
        Bytes data(19, 0x77);                         // bytes the program does not interpret stay 0x77
        data[1] = static_cast<uint8_t>(number);       // type
        data[2] = static_cast<uint8_t>(number + 10);  // unit
        auto put = [&data](int at, int16_t v) {
            const Bytes b = BigEndian(v);
            data[at] = b[0];
            data[at + 1] = b[1];
        };
        put(5, static_cast<int16_t>(-100 * number));      // range lower
        put(7, static_cast<int16_t>(1000 * number));      // range upper
        data[13] = 1;                                     // alarm on
        put(15, static_cast<int16_t>(-10 * number - 5));  // alarm lower
        put(17, static_cast<int16_t>(300 + number));      // alarm upper
        return data;
    }
    // 24 bytes: the model and serial text run together, then seven bytes that include the values
    // read back as firmware 23 and storage capacity 100000 (0x0186A0).
    static Bytes InfoData() {
        Bytes data;
        for (char c : std::string("ZR-LG8000SN123456")) data.push_back(static_cast<uint8_t>(c));
        data.insert(data.end(), {0xAB, 0xCD, 23, 0x00, 0x01, 0x86, 0xA0});
        return data;
    }

    FakeSerialPort::Responder Responder() {
        return [this](const Bytes& request) {
            Bytes reply;
            // Dispatches on the command byte; a channel read answers with data for the channel
            // number found in request[5].
            switch (request[2]) {
                case 0x01:
                    reply = ReplyFrame(0x01, ParametersData());
                    break;
                case 0x02:
                    reply = ReplyFrame(0x02, ChannelData(request[5]));
                    break;
                case 0x06:
                    reply = ReplyFrame(0x06, InfoData());
                    break;
                default:
                    // Any other command gets a reply with no data, which the write commands accept
                    // as their acknowledgement.
                    reply = ReplyFrame(request[2]);
                    break;
            }
            // Flipping the lowest bit of the byte before the end marker spoils the checksum but
            // keeps the frame's length and markers intact.
            if (refuse && refuse(request)) reply[reply.size() - 2] ^= 0x01;
            // The whole reply arrives in one piece, at time zero.
            return std::vector<FakeSerialPort::Arrival>{{0, reply}};
        };
    }
};

class DeviceCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { port.SetResponder(logger.Responder()); }
    std::vector<int> CommandsSent() const {
        std::vector<int> codes;
        // Channel reads are told apart by number, so ReadChannel 3 is listed as 0x203.
        for (const auto& r : port.requests) codes.push_back(r[2] == 0x02 ? 0x200 + r[5] : r[2]);
        return codes;
    }

    MiniLogger logger;
    FakeSerialPort port;
    // Built from port, which is declared first and therefore constructed before this member.
    const LoggerLink link = port.Link();
};

// Block offsets of each channel array for one capacity; each array has one entry per slot, one
// byte wide for type and unit and two bytes wide for the limits.
struct EditionOffsets {
    int capacity, type, unit, alarmUpper, alarmLower, rangeUpper, rangeLower, deviceInfo;
};

void ExpectLittleEndian(const DeviceParameters& p, int offset, int16_t value, const char* what) {
    const uint16_t u = static_cast<uint16_t>(value);
    EXPECT_EQ(p.Byte(offset), u & 0xFF) << what << " at " << offset;
    EXPECT_EQ(p.Byte(offset + 1), u >> 8) << what << " at " << offset + 1;
}

TEST_F(DeviceCommandsTest, ConnectSequenceFillsTheBlockExactlyAtTheOffsetsOfEachCapacity) {
    // For capacity 6, type follows the alarm flags at 107..112 and each array follows the one
    // before; capacity 8 moves everything further, with device information at 204 instead of 180.
    const EditionOffsets editions[] = {{6, 113, 119, 125, 137, 149, 161, 180},
                                       {8, 115, 123, 131, 147, 163, 179, 204}};
    for (const auto& e : editions) {
        DeviceParameters block(e.capacity);
        // The stale bytes show that the sequence writes the whole block, not only the fields it
        // reads.
        for (size_t i = 0; i < block.Size(); ++i) block.Data()[i] = 0xEE;  // stale contents
        ASSERT_TRUE(ReadDeviceState(link, block)) << e.capacity;

        DeviceParameters expected(e.capacity);
        const Bytes head = logger.ParametersData();
        std::memcpy(expected.Data(), head.data(), head.size());
        expected.SetByte(106, logger.mask);
        // Mask 0x05 enables slots 0 and 2, which hold channels 1 and 3.
        for (int index : {0, 2}) {
            const int number = index + 1;
            expected.SetByte(107 + index, 1);
            expected.SetByte(e.type + index, static_cast<uint8_t>(number));
            expected.SetByte(e.unit + index, static_cast<uint8_t>(number + 10));
            for (auto [offset, value] : {std::pair{e.rangeLower, -100 * number},
                                         {e.rangeUpper, 1000 * number},
                                         {e.alarmLower, -10 * number - 5},
                                         {e.alarmUpper, 300 + number}}) {
                // The expected values are stored low byte first, the reverse of the wire order in
                // ChannelData.
                const uint16_t u = static_cast<uint16_t>(value);
                expected.SetByte(offset + 2 * index, static_cast<uint8_t>(u & 0xFF));
                expected.SetByte(offset + 2 * index + 1, static_cast<uint8_t>(u >> 8));
            }
        }
        const Bytes info = MiniLogger::InfoData();
        std::memcpy(expected.Data() + e.deviceInfo, info.data(), info.size());
        EXPECT_TRUE(block == expected) << "capacity " << e.capacity;
        // Spot check: slot 2's alarm lower is -35 = 0xFFDD, stored as DD and then FF at alarmLower
        // + 4.
        ExpectLittleEndian(block, e.alarmLower + 4, -35, "alarm lower of channel 3");

        EXPECT_EQ(block.Model(), "ZR-LG8000");
        EXPECT_EQ(block.SerialNumber(), "SN123456");
        EXPECT_EQ(block.Firmware(), 23);
        EXPECT_EQ(block.StorageCapacity(), 100000u);
        const ChannelConfig third = block.Channel(2);
        EXPECT_EQ(third.rangeLower, -300);
        EXPECT_EQ(third.alarmUpper, 303);
        // Cleared so the next capacity's sequence is judged on its own requests.
        port.requests.clear();
    }
}

TEST_F(DeviceCommandsTest, ConnectSequenceReadsOnlyTheChannelsOfTheMaskThatHaveASlot) {
    const struct {
        int capacity;
        uint8_t mask;
        std::vector<int> commands;  // 0x2nn = ReadChannel n
    } cases[] = {
        {6, 0x05, {0x01, 0x201, 0x203, 0x06}},
        {6, 0x00, {0x01, 0x06}},
        {6, 0xC1, {0x01, 0x201, 0x06}},
        {8, 0xC1, {0x01, 0x201, 0x207, 0x208, 0x06}},
        {6, 0x3F, {0x01, 0x201, 0x202, 0x203, 0x204, 0x205, 0x206, 0x06}},
    };
    // 0xC1 sets bits 0, 6 and 7, so capacity 6 reads only channel 1 while capacity 8 also reads 7
    // and 8; reads go in channel order between the parameters and the device information.
    for (const auto& c : cases) {
        logger.mask = c.mask;
        port.requests.clear();
        DeviceParameters block(c.capacity);
        EXPECT_TRUE(ReadDeviceState(link, block)) << int(c.mask);
        EXPECT_EQ(CommandsSent(), c.commands) << "mask " << int(c.mask) << " capacity " << c.capacity;
        EXPECT_EQ(block.Byte(DeviceParameters::kChannelMask), c.mask);
    }
}

TEST_F(DeviceCommandsTest, ConnectSequenceStopsAtTheFirstFailureAndKeepsTheOldBlock) {
    // Only channel 3 is refused, so the parameters and channel 1 succeed before the failure.
    logger.refuse = [](const Bytes& r) { return r[2] == 0x02 && r[5] == 3; };
    DeviceParameters block(6);
    block.SetByte(0, 0x5A);
    const DeviceParameters before = block;
    EXPECT_FALSE(ReadDeviceState(link, block));
    // Even after the earlier reads succeeded, the caller's block is left as it was when a later
    // step fails.
    EXPECT_TRUE(block == before);
    // Three attempts at channel 3, and the device information is never asked for.
    EXPECT_EQ(CommandsSent(), (std::vector<int>{0x01, 0x201, 0x203, 0x203, 0x203}));
}

TEST_F(DeviceCommandsTest, ReadParametersClearsTheChannelAreasButKeepsTheDeviceInformation) {
    DeviceParameters block(8);
    for (size_t i = 0; i < block.Size(); ++i) block.Data()[i] = 0xEE;
    // With a capacity-8 block, the head and mask are written, the slot arrays at 107..203 are
    // zeroed, and the 24 info bytes at 204..227 keep their old contents.
    ASSERT_EQ(ReadParameters(link, block), 0);
    // 106 because ParametersData puts i + 1 at index i.
    EXPECT_EQ(block.Byte(105), 106);
    EXPECT_EQ(block.Byte(106), logger.mask);
    for (int i = 107; i < 204; ++i) ASSERT_EQ(block.Byte(i), 0) << i;
    for (int i = 204; i < 228; ++i) ASSERT_EQ(block.Byte(i), 0xEE) << i;
}

TEST_F(DeviceCommandsTest, ReadChannelOutsideTheBlockSendsNothing) {
    DeviceParameters block(6);
    // Index 6 is one past the last slot of a capacity-6 block; both calls are refused before any
    // request is made.
    EXPECT_EQ(ReadChannel(link, block, 6), -1);
    EXPECT_EQ(ReadChannel(link, block, -1), -1);
    EXPECT_TRUE(port.requests.empty());
}

TEST_F(DeviceCommandsTest, RealtimeReadingKeepsNoValueAndNegativeTenthsAndStoresTheRecordCount) {
    DeviceParameters block(6);
    block.SetByte(DeviceParameters::kChannelMask, 0x05);
    block.RebuildEnabledChannels();
    // Nine payload bytes fit two enabled channels: the second reading, 0xFF 0x9C, is -100, and the
    // last four bytes give the record count 0x1234.
    port.SetResponder(
        FakeSerialPort::Always(ReplyFrame(0x05, {0x00, 0x80, 0x01, 0xFF, 0x9C, 0x00, 0x00, 0x12, 0x34})));
    std::vector<int16_t> readings;
    ASSERT_EQ(ReadRealtimeValues(link, block, readings), 0);
    EXPECT_EQ(readings, (std::vector<int16_t>{kNoValueReading, -100}));
    EXPECT_EQ(block.RecordCount(), 0x1234u);
    // A reply sized for another channel count is not accepted.
    block.SetByte(DeviceParameters::kChannelMask, 0x07);
    block.RebuildEnabledChannels();
    // Three enabled channels would need a longer reply, so the same nine bytes now give -3.
    EXPECT_EQ(ReadRealtimeValues(link, block, readings), -3);
}

TEST_F(DeviceCommandsTest, PageCountAndPageReplies) {
    // 0x01 0x2C is 300, read high byte first.
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x19, {0x01, 0x2C})));
    int pages = 0;
    ASSERT_EQ(ReadHistoryPageCount(link, pages), 0);
    EXPECT_EQ(pages, 300);

    const Bytes page = ReplyFrame(0x1A, Bytes(100, 0x33));
    port.SetResponder(FakeSerialPort::Always(page));
    Bytes buffer(kHistoryPageCapacity);
    // The result is the length of the whole frame kept in buffer, header and trailer included, not
    // the 100 data bytes.
    EXPECT_EQ(ReadHistoryPage(link, 7, 0, buffer.data(), kHistoryPageCapacity),
              static_cast<int>(page.size()));
    // Page 7 is requested exactly as the builder frames it.
    EXPECT_EQ(port.requests.back(), RequestReadHistoryPage(7));
}

TEST_F(DeviceCommandsTest, WriteCommandsSucceedOnTheirAcknowledgement) {
    DeviceParameters block(6);
    block.SetByte(DeviceParameters::kChannelMask, 0x01);
    block.RebuildEnabledChannels();
    const struct {
        const char* name;
        std::function<int()> run;
        uint8_t code;
    } cases[] = {
        {"StopRecord", [this] { return StopRecord(link); }, 0x1D},
        {"StartRecord", [this] { return StartRecord(link); }, 0x1E},
        {"WriteNames", [this] { return WriteNames(link, "a", "b"); }, 0x11},
        {"SetClock", [this] { return SetClockToNow(link); }, 0x13},
        {"WriteStartMode", [this, &block] { return WriteStartMode(link, block); }, 0x14},
        {"WriteStopMode", [this, &block] { return WriteStopMode(link, block); }, 0x15},
        {"WriteRecordInterval", [this] { return WriteRecordInterval(link, 60); }, 0x16},
        {"WriteAlarms", [this, &block] { return WriteAlarms(link, block, std::vector<ChannelLimits>(6)); },
         0x1F},
        {"WriteDisplayRefresh", [this] { return WriteDisplayRefresh(link, 0x80); }, 0x20},
        {"WriteRecordMode", [this] { return WriteRecordMode(link, 0); }, 0x21},
    };
    // Each write must send exactly one frame with its own command code and must accept the bare
    // reply as success.
    for (const auto& c : cases) {
        port.requests.clear();
        EXPECT_EQ(c.run(), 0) << c.name;
        ASSERT_EQ(port.requests.size(), 1u) << c.name;
        EXPECT_EQ(port.requests[0][2], c.code) << c.name;
    }
}

TEST_F(DeviceCommandsTest, TemperatureTypeWaitsForItsEightByteReply) {
    // An eight-byte reply (seven frame bytes plus one data byte) is accepted; the bare seven-byte
    // reply below is not.
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x23, {0x01})));
    EXPECT_EQ(WriteTemperatureType(link, 170), 0);
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x23)));
    EXPECT_EQ(WriteTemperatureType(link, 170), -3);
}

TEST_F(DeviceCommandsTest, RefusedOrFailedCommandReportsTheTransactionResult) {
    // A valid frame for a different command code is refused as -3.
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x9D)));
    EXPECT_EQ(StopRecord(link), -3);
    // -2 means the port could not be opened.
    port.openFails = true;
    EXPECT_EQ(StopRecord(link), -2);
}

TEST_F(DeviceCommandsTest, AlarmsWithoutLimitsForAnEnabledChannelAreNotSent) {
    DeviceParameters block(6);
    block.SetByte(DeviceParameters::kChannelMask, 0x04);
    block.RebuildEnabledChannels();
    // Slot 2 is enabled, but two limits cover only slots 0 and 1, so the result is -1 and nothing
    // is sent.
    EXPECT_EQ(WriteAlarms(link, block, std::vector<ChannelLimits>(2)), -1);
    EXPECT_TRUE(port.requests.empty());
}

}  // namespace
