/*
 * Tests SendCommand and SendCommandVar under fixed pacing on a FakeSerialPort whose sleeps move a
 * virtual clock and are recorded. An attempt opens the port, writes the request and sleeps the
 * first-read wait: 200 ms for SendCommand, the caller's wait for SendCommandVar. It then polls,
 * pausing 50 ms after a read that left the reply incomplete and 100 ms after an empty poll. It
 * ends after as many empty polls as settings.retries. A failed attempt closes the port and the
 * next one reopens it. Results are 0 or the reply length on success, -1 for a null buffer, -2 when
 * the port will not open and -3 when attempts run out or the run flag was cleared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/device/Frame.h"
#include "core/device/Transaction.h"
#include "support/FakeSerialPort.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kStopRequest{0x3C, 0x00, 0x1D, 0x00, 0x02, 0x5B, 0x3E};
const Bytes kStopReply{0x28, 0x00, 0x1D, 0x00, 0x02, 0x47, 0x29};

class TransactionTest : public ::testing::Test {
protected:
    // Port 4 at 115200 baud, three attempts, fixed pacing; tests change settings before calling
    // Send, because the link is built at each call.
    void SetUp() override {
        settings.port = 4;
        settings.baudRate = 115200;
        settings.retries = 3;
        settings.pacing = kPacingFixed;
    }

    // Returns SendCommand's code; reply is prefilled with 0xEE, so unwritten bytes show.
    int Send(const Bytes& request, int replyLength) {
        reply.assign(static_cast<size_t>(replyLength), 0xEE);
        return SendCommand(port.Link(settings), request.data(), static_cast<int>(request.size()),
                           reply.data(), replyLength);
    }
    // waitMs is the first-read wait, and a successful call returns the reply's length.
    int SendVar(const Bytes& request, int capacity, int waitMs = 0) {
        reply.assign(static_cast<size_t>(capacity), 0xEE);
        return SendCommandVar(port.Link(settings), waitMs, request.data(), static_cast<int>(request.size()),
                              reply.data(), capacity);
    }
    // Sleeps of one attempt that got nothing: the first-read wait and R empty polls.
    static std::vector<int> SilentAttempt(int firstWait) { return {firstWait, 100, 100, 100}; }

    // Without a responder the fake answers nothing, which the silent-device tests rely on.
    FakeSerialPort port;
    LinkSettings settings;
    Bytes reply;
};

// One open, one close and one 200 ms sleep; the link's port and baud rate reach Open.
TEST_F(TransactionTest, StopRecordReplyIsAcceptedAtOnce) {
    port.SetResponder(FakeSerialPort::Always(kStopReply));
    EXPECT_EQ(Send(kStopRequest, 7), 0);
    EXPECT_EQ(reply, kStopReply);
    EXPECT_EQ(port.requests, std::vector<Bytes>{kStopRequest});
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.closes, 1);
    EXPECT_EQ(port.lastPort, 4);
    EXPECT_EQ(port.lastBaudRate, 115200);
    EXPECT_EQ(port.sleeps, std::vector<int>{200});
}

TEST_F(TransactionTest, ReplyInPiecesIsAssembledWithAPauseAfterEachPartialRead) {
    // Pieces of 2, 3 and 2 bytes, 50 ms apart: read 2, pause 50, read 3, pause 50, read the rest.
    port.SetResponder(FakeSerialPort::InPieces(kStopReply, {2, 3}, 200, 50));
    EXPECT_EQ(Send(kStopRequest, 7), 0);
    EXPECT_EQ(reply, kStopReply);
    EXPECT_EQ(port.sleeps, (std::vector<int>{200, 50, 50}));
    EXPECT_EQ(port.opens, 1);
}

// Traced: the write is at 0 and the first poll at 200 ms is empty (1). The poll at 300 gets two
// bytes, the one at 350 is empty (2), 450 gets one byte, and 500 is empty (3), so the attempt ends
// before the piece due at 600 ms.
TEST_F(TransactionTest, EmptyPollsCountOverTheWholeAttemptEvenWhenDataArrives) {
    // Three empty polls spread between pieces end the attempt although bytes keep coming.
    port.SetResponder([](const Bytes&) {
        return std::vector<FakeSerialPort::Arrival>{
            {300, {0x28, 0x00}}, {450, {0x1D}}, {600, {0x00, 0x02, 0x47, 0x29}}};
    });
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    EXPECT_EQ(port.opens, 3);
}

// One row of the rejection table: a label and the reply bytes to send.
struct RejectedReply {
    const char* name;
    Bytes reply;
};

// Each faulty reply is rejected in all three attempts; every attempt opens and closes the port,
// which ends closed.
TEST_F(TransactionTest, RejectedReplyFailsAfterRetriesEachOpeningAndClosingThePort) {
    Bytes offByOne = kStopReply;
    offByOne[5] += 1;
    Bytes wrongCommand = ReplyFrame(0x1E);
    Bytes refused = ReplyFrame(0x9D);
    // Replaces the last byte, index 6, the change the table names a wrong end character.
    Bytes noEnd = kStopReply;
    noEnd[6] = 0x3E;
    const RejectedReply cases[] = {
        {"checksum off by one", offByOne},         {"other command byte", wrongCommand},
        {"bit 7 of the command set", refused},     {"wrong end character", noEnd},
        {"short reply", {0x28, 0x00, 0x1D, 0x00}},
    };
    for (const auto& c : cases) {
        FakeSerialPort fresh(FakeSerialPort::Always(c.reply));
        Bytes buffer(7);
        EXPECT_EQ(SendCommand(fresh.Link(settings), kStopRequest.data(), 7, buffer.data(), 7), -3) << c.name;
        EXPECT_EQ(fresh.opens, 3) << c.name;
        EXPECT_EQ(fresh.closes, 3) << c.name;
        EXPECT_EQ(fresh.requests.size(), 3u) << c.name;
        EXPECT_FALSE(fresh.IsOpen()) << c.name;
    }
}

// Each of the three silent attempts records the 200 ms wait and three 100 ms polls, 12 sleeps in
// all.
TEST_F(TransactionTest, SilentDeviceEndsEachAttemptAfterItsEmptyPolls) {
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    std::vector<int> expected;
    for (int i = 0; i < 3; ++i) {
        const auto attempt = SilentAttempt(200);
        expected.insert(expected.end(), attempt.begin(), attempt.end());
    }
    EXPECT_EQ(port.sleeps, expected);
    EXPECT_EQ(port.closes, 3);
}

// Each call tries to open once and gives up at once: no write and no sleep.
TEST_F(TransactionTest, PortThatWillNotOpenEndsAtOnceWithMinusTwo) {
    port.openFails = true;
    EXPECT_EQ(Send(kStopRequest, 7), -2);
    EXPECT_EQ(SendVar(kStopRequest, 600), -2);
    EXPECT_EQ(port.opens, 2);  // one try per transaction
    EXPECT_TRUE(port.requests.empty());
    EXPECT_TRUE(port.sleeps.empty());
}

// Each write comes up one byte short, so every attempt fails before any wait and the three
// attempts take no sleep.
TEST_F(TransactionTest, ShortWriteFailsTheAttemptWithoutWaitingForAReply) {
    port.SetResponder(FakeSerialPort::Always(kStopReply));
    port.shortWriteBy = 1;
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    EXPECT_EQ(port.opens, 3);
    EXPECT_EQ(port.closes, 3);
    EXPECT_TRUE(port.sleeps.empty());
}

// Null request or reply buffers give -1 before any open, and the first call still sets the run
// flag back from 0 to 1.
TEST_F(TransactionTest, UnusableArgumentsGiveMinusOneAndStillRearmTheRunFlag) {
    Bytes buffer(7);
    port.RunFlag() = 0;
    const LoggerLink link = port.Link(settings);
    EXPECT_EQ(SendCommand(link, nullptr, 7, buffer.data(), 7), -1);
    EXPECT_EQ(port.RunFlag().load(), 1);
    EXPECT_EQ(SendCommand(link, kStopRequest.data(), 7, nullptr, 7), -1);
    EXPECT_EQ(SendCommandVar(link, 0, nullptr, 7, buffer.data(), 7), -1);
    EXPECT_EQ(SendCommandVar(link, 0, kStopRequest.data(), 7, nullptr, 600), -1);
    EXPECT_EQ(port.opens, 0);
}

// Zero retries means zero attempts, so the result is -3 with no open.
TEST_F(TransactionTest, ZeroRetriesFailWithoutOpeningThePort) {
    settings.retries = 0;
    port.SetResponder(FakeSerialPort::Always(kStopReply));
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    EXPECT_EQ(SendVar(kStopRequest, 600), -3);
    EXPECT_EQ(port.opens, 0);
}

// Five attempts, each with its first-read wait and five empty polls, make 5 × 6 sleeps.
TEST_F(TransactionTest, RetryCountIsReadFromTheLink) {
    settings.retries = 5;
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    EXPECT_EQ(port.opens, 5);
    // Five empty polls per attempt as well.
    EXPECT_EQ(port.sleeps.size(), 5u * 6u);
}

// Only the first reply is spoilt, so the second attempt, after a reopen, succeeds.
TEST_F(TransactionTest, FailedAttemptIsFollowedByASuccessfulOne) {
    int calls = 0;
    port.SetResponder([&calls](const Bytes&) {
        Bytes answer = kStopReply;
        if (calls++ == 0) answer[5] ^= 0x01;
        return std::vector<FakeSerialPort::Arrival>{{0, answer}};
    });
    EXPECT_EQ(Send(kStopRequest, 7), 0);
    EXPECT_EQ(reply, kStopReply);
    EXPECT_EQ(port.opens, 2);
}

// The run flag is cleared during the read that completes the reply. The bytes are still copied,
// yet the result is -3 and no retry follows.
TEST_F(TransactionTest, CancelWhileTheLastBytesAreReadGivesMinusThreeDespiteAValidReply) {
    port.SetResponder(FakeSerialPort::Always(kStopReply));
    port.onRead = [this] { CancelTransaction(port); };
    EXPECT_EQ(Send(kStopRequest, 7), -3);
    EXPECT_EQ(reply, kStopReply);
    EXPECT_EQ(port.opens, 1);
}

// Cancelling beforehand sets the flag to 0, but SendCommand sets it again as it starts, so the
// call succeeds.
TEST_F(TransactionTest, CancelBeforeATransactionIsUndoneByItsStart) {
    port.SetResponder(FakeSerialPort::Always(kStopReply));
    CancelTransaction(port);
    EXPECT_EQ(port.RunFlag().load(), 0);
    EXPECT_EQ(Send(kStopRequest, 7), 0);
}

TEST_F(TransactionTest, VariableReplyTakesItsLengthFromTheHeader) {
    // Two bytes beyond the announced total arrive in the same read and are ignored.
    Bytes arriving = kStopReply;
    arriving.push_back(0x28);
    arriving.push_back(0x00);
    port.SetResponder(FakeSerialPort::Always(arriving));
    EXPECT_EQ(SendVar(kStopRequest, 600, 40), 7);
    EXPECT_TRUE(std::equal(kStopReply.begin(), kStopReply.end(), reply.begin()));
    // The caller's 40 ms takes the place of the 200 ms first wait, and one 50 ms pause follows.
    EXPECT_EQ(port.sleeps, (std::vector<int>{40, 50}));
}

// The header is cut after byte 3, so the length is not yet known after the first piece; the body
// comes at 50 and 150 ms, and the result is the full page length.
TEST_F(TransactionTest, VariableReplyHeaderAndBodyArriveInPieces) {
    Bytes data(300);
    // i * 7 reduced to a byte gives a varied body, so bytes in the wrong place would fail the
    // comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    const Bytes page = ReplyFrame(0x1D, data);
    port.SetResponder([page](const Bytes&) {
        return std::vector<FakeSerialPort::Arrival>{{0, Bytes(page.begin(), page.begin() + 3)},
                                                    {50, Bytes(page.begin() + 3, page.begin() + 100)},
                                                    {150, Bytes(page.begin() + 100, page.end())}};
    });
    EXPECT_EQ(SendVar(kStopRequest, 600), static_cast<int>(page.size()));
    EXPECT_TRUE(std::equal(page.begin(), page.end(), reply.begin()));
}

// A frame with a 40-byte body is 47 bytes long, as the first check shows, so a capacity of 47 fits
// and 46 does not.
TEST_F(TransactionTest, VariableReplyWithAnImpossibleLengthFailsTheAttempt) {
    port.SetResponder(FakeSerialPort::Always(ReplyFrame(0x1D, Bytes(40, 0x11))));
    EXPECT_EQ(SendVar(kStopRequest, 47), 47);  // exactly the capacity fits

    const struct {
        const char* name;
        Bytes reply;
        int capacity;
    } cases[] = {
        {"longer than the capacity", ReplyFrame(0x1D, Bytes(40, 0x11)), 46},
        // Length 1 makes the length byte its own checksum; the frame would otherwise pass.
        {"length field below 2", {0x28, 0xBC, 0x1D, 0x00, 0x01, 0x29}, 600},
    };
    for (const auto& c : cases) {
        FakeSerialPort fresh(FakeSerialPort::Always(c.reply));
        Bytes buffer(static_cast<size_t>(c.capacity));
        EXPECT_EQ(SendCommandVar(fresh.Link(settings), 0, kStopRequest.data(), 7, buffer.data(), c.capacity),
                  -3)
            << c.name;
        EXPECT_EQ(fresh.opens, 3) << c.name;
        EXPECT_EQ(fresh.closes, 3) << c.name;
    }
}

// Only three bytes ever arrive, too few for a header, so each attempt runs out of polls and the
// call returns -3 after three opens.
TEST_F(TransactionTest, VariableReplyWithoutAHeaderFails) {
    port.SetResponder(FakeSerialPort::Always({0x28, 0x00, 0x1D}));
    EXPECT_EQ(SendVar(kStopRequest, 600), -3);
    EXPECT_EQ(port.opens, 3);
}

TEST_F(TransactionTest, CancelDuringAPageTransferEndsWithinOnePollInterval) {
    // The header comes, then the body trickles in; the user cancels part-way.
    const Bytes page = ReplyFrame(0x1D, Bytes(500, 0x42));
    port.SetResponder([page](const Bytes&) {
        std::vector<FakeSerialPort::Arrival> arrivals;
        for (size_t at = 0, k = 0; at < page.size(); at += 20, ++k) {
            const size_t end = std::min(page.size(), at + 20);
            arrivals.push_back({static_cast<int>(k) * 50, Bytes(page.begin() + at, page.begin() + end)});
        }
        return arrivals;
    });
    int cancelledAt = -1;
    // The flag is cleared once, at the first sleep at or after 400 ms. The transaction must stop
    // within one 100 ms poll, without retrying, and leave the port closed.
    port.onSleep = [this, &cancelledAt](int now) {
        if (cancelledAt < 0 && now >= 400) {
            cancelledAt = now;
            CancelTransaction(port);
        }
    };
    EXPECT_EQ(SendVar(kStopRequest, 600), -3);
    ASSERT_GE(cancelledAt, 0);
    EXPECT_LE(port.nowMs - cancelledAt, 100);
    EXPECT_EQ(port.opens, 1);
    EXPECT_FALSE(port.IsOpen());
}

}  // namespace
