/*
 * Tests that event-driven pacing of SendCommand and SendCommandVar takes each reply as soon as its
 * last byte is in, while keeping the fixed schedule's deadlines, attempt counts and results. The
 * tests run against a FakeSerialPort on a virtual millisecond clock. Each test builds a responder
 * that turns a written request into timed arrivals and runs transactions through the fixture's
 * Send or SendVar. It then reads the fake's counters: opens, closes, requests, sleeps, waits,
 * writeTimes and nowMs. Several tests replay the same arrivals under fixed and event-driven pacing
 * and compare the two, and the last-failure checks read the state left by the call just before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/device/Frame.h"
#include "core/device/LinkFailure.h"
#include "core/device/Transaction.h"
#include "support/FakeSerialPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Arrivals = std::vector<FakeSerialPort::Arrival>;

// The 7-byte reply matches Send's default replyLength, so Send(port) expects exactly this frame.
const Bytes kStopRequest{0x3C, 0x00, 0x1D, 0x00, 0x02, 0x5B, 0x3E};
const Bytes kStopReply{0x28, 0x00, 0x1D, 0x00, 0x02, 0x47, 0x29};

class EventPacingTest : public ::testing::Test {
protected:
    // Every test starts on port 4 with three attempts under event-driven pacing; tests that switch
    // pacing change settings before the next Send, because Link(settings) is built anew at each
    // call.
    void SetUp() override {
        settings.port = 4;
        settings.retries = 3;
        settings.pacing = kPacingEventDriven;
    }

    // Fills reply with 0xEE first, so bytes the transaction never wrote stay recognisable. Returns
    // SendCommand's code: 0 on success, -2 when the port would not open, -3 when no valid reply
    // came within the attempts.
    int Send(FakeSerialPort& on, const Bytes& request = kStopRequest, int replyLength = 7) {
        reply.assign(static_cast<size_t>(replyLength), 0xEE);
        return SendCommand(on.Link(settings), request.data(), static_cast<int>(request.size()), reply.data(),
                           replyLength);
    }
    // The variable-length counterpart; a capacity of 600 leaves room for the test pages, and
    // success returns the reply's length rather than 0.
    int SendVar(FakeSerialPort& on, int waitMs, int capacity = 600) {
        reply.assign(static_cast<size_t>(capacity), 0xEE);
        return SendCommandVar(on.Link(settings), waitMs, kStopRequest.data(), 7, reply.data(), capacity);
    }
    // Ignores the request and replays the same arrivals at each attempt; the list is captured by
    // value so it outlives the caller's temporary.
    static FakeSerialPort::Responder Answer(Arrivals arrivals) {
        return [arrivals](const Bytes&) { return arrivals; };
    }

    LinkSettings settings;
    // Buffer that Send and SendVar refill, so it always holds the bytes of the latest call.
    Bytes reply;
};

// The fake splits the reply into 2, 3 and the remaining 2 bytes, the first at 4 ms and then every
// 3 ms. Event pacing is therefore done at 10 ms without one sleep, where fixed pacing would first
// sleep 200 ms.
TEST_F(EventPacingTest, ReplyIsTakenTheMomentItsLastByteIsIn) {
    FakeSerialPort port(FakeSerialPort::InPieces(kStopReply, {2, 3}, 4, 3));
    EXPECT_EQ(Send(port), 0);
    EXPECT_EQ(reply, kStopReply);
    EXPECT_EQ(port.nowMs, 10);  // pieces at 4, 7 and 10 ms: no pause after any of them
    EXPECT_TRUE(port.sleeps.empty());
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(port.closes, 1);
    // The run flag is looked at no less often than every 50 ms.
    EXPECT_LE(*std::max_element(port.waits.begin(), port.waits.end()), 50);
}

// For each schedule that the fixed pacing accepts, the event-driven run must return the same
// result, send the same requests and finish exactly when the last piece arrives, never later than
// the fixed run.
TEST_F(EventPacingTest, EveryArrivalTheFixedScheduleAcceptsIsAcceptedNoLater) {
    const Bytes page = ReplyFrame(0x1D, Bytes(120, 0x5A));
    // Slices page into consecutive pieces with the given due times; a size that runs past the end
    // is clipped to what remains. Example: {{490,5},{740,200}} gives the first five bytes at 490
    // ms and the rest of the page at 740 ms.
    auto cut = [&page](std::vector<std::pair<int, size_t>> pieces) {
        Arrivals arrivals;
        size_t at = 0;
        for (auto [due, size] : pieces) {
            const size_t end = std::min(page.size(), at + size);
            arrivals.push_back({due, Bytes(page.begin() + at, page.begin() + end)});
            at = end;
        }
        // Bytes the listed pieces did not cover are appended at the last due time, or at 0 when
        // nothing was listed, so every case delivers the whole page.
        if (at < page.size())
            arrivals.push_back(
                {arrivals.empty() ? 0 : arrivals.back().afterMs, Bytes(page.begin() + at, page.end())});
        return arrivals;
    };
    // waitMs is the caller's first-read wait handed to SendCommandVar.
    const struct {
        const char* name;
        Arrivals arrivals;
        int waitMs;
    } cases[] = {
        {"at once", cut({{0, page.size()}}), 0},
        {"after the wait", cut({{250, page.size()}}), 250},
        {"header late, body later", cut({{490, 5}, {740, 200}}), 300},
        {"trickle", cut({{10, 3}, {60, 20}, {120, 20}, {200, 20}, {260, 20}, {330, 20}}), 0},
        {"header in pieces", cut({{0, 2}, {130, 2}, {260, 1}, {360, 200}}), 0},
        {"long silence after the header", cut({{0, 5}, {250, 200}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed run comes first and the event run second on a fresh fake, so reply holds the
        // event run's bytes when it is compared below.
        settings.pacing = kPacingFixed;
        FakeSerialPort fixed(Answer(c.arrivals));
        const int fixedResult = SendVar(fixed, c.waitMs);
        settings.pacing = kPacingEventDriven;
        FakeSerialPort event(Answer(c.arrivals));
        const int eventResult = SendVar(event, c.waitMs);
        // Guards the table itself: a case that the fixed schedule rejects would prove nothing
        // about event pacing.
        ASSERT_EQ(fixedResult, static_cast<int>(page.size())) << "the case must suit the fixed schedule";
        EXPECT_EQ(eventResult, fixedResult);
        EXPECT_TRUE(std::equal(page.begin(), page.end(), reply.begin()));
        EXPECT_EQ(event.requests, fixed.requests);
        EXPECT_LE(event.nowMs, fixed.nowMs);
        // Finishing exactly at the final piece's due time means no idle time is spent after the
        // last byte.
        EXPECT_EQ(event.nowMs, c.arrivals.back().afterMs);
    }
}

// Worked deadlines: 200 + 3 × 100 = 500 ms for SendCommand and 1000 + 300 = 1300 ms for a page
// with a 1000 ms wait, so first bytes at 499 and 1299 ms are in, at 501 and 1301 ms out.
TEST_F(EventPacingTest, FirstByteMayComeUntilTheWaitPlusTheEmptyPolls) {
    // SendCommand waits 200 ms, SendCommandVar the caller's wait; then three empty polls of 100 ms.
    const struct {
        const char* name;
        int firstByteMs;
        bool variable;
        int waitMs;
        bool accepted;
    } cases[] = {
        {"fixed length, just before", 499, false, 0, true},
        {"fixed length, after", 501, false, 0, false},
        {"page, just before", 1299, true, 1000, true},
        {"page, after", 1301, true, 1000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the first byte arrives at firstByteMs and the rest one millisecond later, so the
        // first byte's time alone decides.
        FakeSerialPort port(Answer({{c.firstByteMs, Bytes(kStopReply.begin(), kStopReply.begin() + 1)},
                                    {c.firstByteMs + 1, Bytes(kStopReply.begin() + 1, kStopReply.end())}}));
        const int result = c.variable ? SendVar(port, c.waitMs) : Send(port);
        // Acceptance gives 0 from SendCommand and the length 7 from SendCommandVar; a refusal
        // gives -3 once all attempts are spent.
        EXPECT_EQ(result, c.accepted ? (c.variable ? 7 : 0) : -3);
        // A silent attempt ends at its deadline, the same number of attempts as the fixed schedule.
        EXPECT_EQ(port.opens, c.accepted ? 1 : 3);
        if (!c.accepted) {
            // Each of the three attempts runs to its full deadline: 3 × 500 = 1500 ms, or 3 × 1300
            // = 3900 ms for the page.
            EXPECT_EQ(port.nowMs, 3 * (c.variable ? c.waitMs + 300 : 500));
        }
    }
}

// Every faulty responder must end with -3 after exactly three requests and three closes, under
// both SendCommand and SendCommandVar.
TEST_F(EventPacingTest, SilentAndSpoiltRepliesFailAfterTheSameAttempts) {
    Bytes offByOne = kStopReply;
    // Raising byte 5 by one is the change this table names "checksum off by one".
    offByOne[5] += 1;
    const struct {
        const char* name;
        FakeSerialPort::Responder responder;
    } cases[] = {
        {"silence", FakeSerialPort::Silent()},
        {"checksum off by one", FakeSerialPort::Always(offByOne)},
        {"other command", FakeSerialPort::Always(ReplyFrame(0x1E))},
        {"short reply", FakeSerialPort::Always({0x28, 0x00, 0x1D, 0x00})},
        {"header only", FakeSerialPort::Always({0x28, 0x00, 0x1D, 0x00, 0x09})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSerialPort fixedLength(c.responder);
        EXPECT_EQ(Send(fixedLength), -3);
        EXPECT_EQ(fixedLength.requests, std::vector<Bytes>(3, kStopRequest));
        EXPECT_EQ(fixedLength.closes, 3);
        EXPECT_FALSE(fixedLength.IsOpen());
        // The failure kind is read right after the fixed-length run, before the page run can
        // change it.
        EXPECT_EQ(LastLinkFailure().kind, LinkFailureKind::NoValidReply);

        FakeSerialPort page(c.responder);
        // Runs with a first-read wait of 300 ms.
        EXPECT_EQ(SendVar(page, 300), -3);
        EXPECT_EQ(page.requests.size(), 3u);
        EXPECT_EQ(page.closes, 3);
    }
}

// A page with a 500-byte body arrives in 20-byte pieces every 50 ms. The run flag is cleared once
// virtual time reaches 400 ms, and the transaction must then return -3 within 100 ms, in a single
// attempt, leaving the port closed.
TEST_F(EventPacingTest, CancelMidPageEndsWithinOnePollInterval) {
    const Bytes page = ReplyFrame(0x1A, Bytes(500, 0x42));
    FakeSerialPort port([page](const Bytes&) {
        Arrivals arrivals;
        for (size_t at = 0, k = 0; at < page.size(); at += 20, ++k) {
            const size_t end = std::min(page.size(), at + 20);
            arrivals.push_back({static_cast<int>(k) * 50, Bytes(page.begin() + at, page.begin() + end)});
        }
        return arrivals;
    });
    int cancelledAt = -1;
    // The hook receives the virtual time; cancelledAt makes the cancel happen only once.
    port.onSleep = [&port, &cancelledAt](int now) {
        if (cancelledAt < 0 && now >= 400) {
            cancelledAt = now;
            CancelTransaction(port);
        }
    };
    EXPECT_EQ(SendVar(port, 300), -3);
    ASSERT_GE(cancelledAt, 0);
    EXPECT_LE(port.nowMs - cancelledAt, 100);
    // A cancelled transaction is not retried.
    EXPECT_EQ(port.opens, 1);
    EXPECT_FALSE(port.IsOpen());
}

// Each reply arrives 3 ms after its write, and every write must come at least 2 ms after the
// previous reply ended. The retry after the spoilt reply therefore lands at writeTimes[0] + 5 or
// later, and the next transaction writes in the window [replyEnd + 2, replyEnd + 4).
TEST_F(EventPacingTest, EachRequestWaitsTheTurnaroundAfterThePreviousReply) {
    // The first attempt's reply is spoilt; the retry and the next transaction follow at once.
    int calls = 0;
    FakeSerialPort port([&calls](const Bytes&) {
        Bytes answer = kStopReply;
        // Only the first call flips bit 0 of byte 5, so the retry receives a good reply.
        if (calls++ == 0) answer[5] ^= 0x01;
        return Arrivals{{3, answer}};
    });
    {
        // Both transactions use one link on one fake, so the second transaction's write can be
        // timed against the first one's reply.
        const LoggerLink link = port.Link(settings);
        Bytes buffer(7);
        ASSERT_EQ(SendCommand(link, kStopRequest.data(), 7, buffer.data(), 7), 0);
        // Taken between the transactions, this is when the first transaction's good reply ended.
        const int replyEnd = port.lastArrivalMs;
        ASSERT_EQ(SendCommand(link, kStopRequest.data(), 7, buffer.data(), 7), 0);
        // The three writes are the spoilt attempt, its retry and the second transaction.
        ASSERT_EQ(port.writeTimes.size(), 3u);
        EXPECT_GE(port.writeTimes[1], port.writeTimes[0] + 3 + 2);  // retry after the spoilt reply
        EXPECT_GE(port.writeTimes[2], replyEnd + 2);
        EXPECT_LT(port.writeTimes[2], replyEnd + 4);  // and not much more
    }
}

// A port whose opening takes a millisecond of the virtual clock, as a real open and configure does.
class SlowOpeningPort : public FakeSerialPort {
public:
    using FakeSerialPort::FakeSerialPort;
    // Spends 1 ms of virtual time, then opens as usual.
    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override {
        Sleep(1);
        return FakeSerialPort::Open(port, baudRate, parity, dataBits, stopBits);
    }
};

// Opening takes 1 ms here, yet the second write must come exactly 2 ms after the reply: the open's
// time counts towards the gap instead of being added on top.
TEST_F(EventPacingTest, OpeningThePortCountsTowardsTheTurnaround) {
    SlowOpeningPort port(FakeSerialPort::Always(kStopReply));
    ASSERT_EQ(Send(port), 0);
    const int replyEnd = port.lastArrivalMs;
    ASSERT_EQ(Send(port), 0);
    ASSERT_EQ(port.writeTimes.size(), 2u);
    EXPECT_EQ(port.writeTimes[1], replyEnd + 2);  // the open's millisecond and one more, not three
}

// Under fixed pacing a good reply costs exactly one 200 ms sleep and no event waits.
TEST_F(EventPacingTest, FixedPacingKeepsItsSleepsAndNeedsNoWaits) {
    settings.pacing = kPacingFixed;
    FakeSerialPort port(FakeSerialPort::Always(kStopReply));
    EXPECT_EQ(Send(port), 0);
    EXPECT_EQ(port.sleeps, std::vector<int>{200});
    EXPECT_TRUE(port.waits.empty());
}

// Each open errno must map to its LinkFailureKind, keep the errno and the fake's path, and give a
// line that starts with the path. A later successful transaction resets the state to None with an
// empty line.
TEST_F(EventPacingTest, FailureKeepsTheCauseUntilTheNextSuccess) {
    const struct {
        int error;
        LinkFailureKind kind;
    } cases[] = {{EACCES, LinkFailureKind::NoPermission},
                 {ENOENT, LinkFailureKind::Missing},
                 {EBUSY, LinkFailureKind::Busy},
                 {ENOTTY, LinkFailureKind::NotSerialPort},
                 {EIO, LinkFailureKind::Other}};
    for (const auto& c : cases) {
        FakeSerialPort port;
        port.openFails = true;
        port.openError = c.error;
        // An open failure ends at once with -2 after a single open, with no retries.
        EXPECT_EQ(Send(port), -2);
        EXPECT_EQ(port.opens, 1);
        const LinkFailure failure = LastLinkFailure();
        EXPECT_EQ(failure.kind, c.kind) << c.error;
        EXPECT_EQ(failure.error, c.error);
        EXPECT_EQ(failure.path, "/dev/fake");
        // rfind with start position 0 equals 0 only when the line begins with the prefix.
        EXPECT_EQ(LinkFailureLine(failure).rfind("/dev/fake: ", 0), 0u) << LinkFailureLine(failure);
    }
    FakeSerialPort answering(FakeSerialPort::Always(kStopReply));
    EXPECT_EQ(Send(answering), 0);
    EXPECT_EQ(LastLinkFailure().kind, LinkFailureKind::None);
    EXPECT_EQ(LinkFailureLine(LastLinkFailure()), "");
}

}  // namespace
