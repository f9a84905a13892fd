// Reply frames and transactions over a link to a port in memory: whatever bytes a logger sends, in any
// pieces and at any time, a transaction ends with a defined result and never reads or writes
// outside its buffers; an accepted reply is a valid frame for the request.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "core/device/Commands.h"
#include "core/device/Frame.h"
#include "core/device/Transaction.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "support/FakeSerialPort.h"

namespace {
// Each request is answered with the next pieces of the input: a count, then per piece a delay in
// 10 ms steps, a length and the bytes.
FakeSerialPort::Responder FromInput(FuzzInput& in) {
    return [&in](const std::vector<uint8_t>&) {
        std::vector<FakeSerialPort::Arrival> arrivals;
        const int pieces = in.Byte() % 4;
        for (int i = 0; i < pieces && !in.Empty(); ++i) {
            const int delay = (in.Byte() % 64) * 10;
            arrivals.push_back({delay, in.Bytes(in.Word() % 700)});
        }
        return arrivals;
    };
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t op = in.Byte();
    SetEdition(op & 0x80 ? Edition::English : Edition::Chinese);
    LinkSettings settings;
    settings.retries = 1 + in.Byte() % 3;
    settings.port = 1;

    FakeSerialPort port(FromInput(in));
    const LoggerLink link = port.Link(settings);
    switch (op % 5) {
        case 0: {
            DeviceParameters block;
            if (ReadDeviceState(link, block))
                FUZZ_CHECK(block.Size() == static_cast<size_t>(DeviceParameters::SizeFor(ChannelCapacity())));
            break;
        }
        case 1: {
            int pages = -1;
            if (ReadHistoryPageCount(link, pages) == 0) FUZZ_CHECK(pages >= 0 && pages <= 0xFFFF);
            break;
        }
        case 2: {
            const int capacity = 5 + in.Byte() * 3;
            std::vector<uint8_t> reply(static_cast<size_t>(capacity) + 16, 0xEE);
            const int result = ReadHistoryPage(link, 1 + in.Byte(), in.Byte(), reply.data(), capacity);
            FUZZ_CHECK(result <= capacity);
            for (size_t i = static_cast<size_t>(capacity); i < reply.size(); ++i)
                FUZZ_CHECK(reply[i] == 0xEE);
            if (result > 0)
                FUZZ_CHECK(
                    IsValidReply(reply.data(), static_cast<size_t>(result), command::kReadHistoryPage));
            break;
        }
        case 3: {
            const uint8_t command = in.Byte();
            const std::vector<uint8_t> request = CommandFrame(command, in.Bytes(in.Byte() % 8));
            const int length = 5 + in.Byte() % 120;
            std::vector<uint8_t> reply(static_cast<size_t>(length) + 16, 0xEE);
            const int result =
                SendCommand(link, request.data(), static_cast<int>(request.size()), reply.data(), length);
            for (size_t i = static_cast<size_t>(length); i < reply.size(); ++i) FUZZ_CHECK(reply[i] == 0xEE);
            if (result == 0) FUZZ_CHECK(IsValidReply(reply.data(), static_cast<size_t>(length), command));
            break;
        }
        default: {
            DeviceParameters block;
            block.SetByte(DeviceParameters::kChannelMask, in.Byte());
            block.RebuildEnabledChannels();
            std::vector<int16_t> readings;
            if (ReadRealtimeValues(link, block, readings) == 0)
                FUZZ_CHECK(readings.size() == static_cast<size_t>(block.EnabledCount()));
            break;
        }
    }
    // Pure frame checks on the rest of the input.
    const std::vector<uint8_t> rest = in.Rest();
    if (rest.size() >= 5) (void)FrameTotalLength(rest.data());
    (void)IsValidReply(rest.data(), rest.size(), rest.empty() ? 0 : rest[0]);
    return 0;
}
