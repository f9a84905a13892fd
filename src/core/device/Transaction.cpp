#include "core/device/Transaction.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/device/Frame.h"
#include "core/device/LinkFailure.h"
#include "core/device/LoggerLink.h"
#include "core/device/SerialTransport.h"

namespace {
constexpr int kFirstReadWaitMs = 200;
constexpr int kIdlePollMs = 100;
constexpr int kPartialReadMs = 50;
constexpr int kAfterHeaderMs = 50;
constexpr int kHeaderLength = 5;
constexpr int kShortestFrame = 7;
// A half-duplex RS-485 adapter needs a few character times to turn its line around after a reply.
constexpr int64_t kTurnaroundMicroseconds = 2000;
// The longest event-driven wait between looks at the run flag, so a cancel ends a transaction
// within one poll interval.
constexpr int kRunFlagLookMs = 50;
constexpr int64_t kMicrosecondsPerMs = 1000;

bool Running(SerialTransport& port) {
    return port.RunFlag().load(std::memory_order_relaxed) != 0;
}

// How an attempt knows where the reply ends: a length given in advance (knownLength > 0), or the
// length the reply's header announces, at most capacity.
struct ReplyShape {
    int knownLength;
    int capacity;
    int Room() const { return knownLength > 0 ? knownLength : capacity; }
};

// Fixed pacing: collects bytes until target are in, retries empty polls are spent or the run flag
// clears. Empty polls count over the whole phase and are not reset when data arrives.
void Collect(const LoggerLink& link, uint8_t* buffer, int& received, int target, int readLimit, int retries,
             int& idle) {
    SerialTransport& port = link.Transport();
    while (received < target) {
        if (idle >= retries || !Running(port)) return;
        if (port.BytesAvailable() <= 0) {
            ++idle;
            link.Pause(kIdlePollMs);
            continue;
        }
        const int got = port.Read(readLimit - received, buffer + received);
        if (got <= 0) {
            // Queued bytes that cannot be read must not spin the poll forever.
            ++idle;
            link.Pause(kIdlePollMs);
            continue;
        }
        received += got;
        if (received >= target) return;
        link.Pause(kPartialReadMs);
    }
}

// The length of a header's whole frame when it fits the shape, else 0 (treated like a malformed
// reply; a length field below 2 cannot hold its own checksum and end character).
int AnnouncedLength(const uint8_t* reply, const ReplyShape& shape) {
    const int total = static_cast<int>(FrameTotalLength(reply));
    return (total > shape.capacity || total < kShortestFrame) ? 0 : total;
}

// One attempt's reading with the fixed sleeps. Returns the length of the frame to check, or 0.
int ReadWithFixedPacing(const LoggerLink& link, const ReplyShape& shape, int waitMs, int retries,
                        uint8_t* reply) {
    SerialTransport& port = link.Transport();
    link.Pause(waitMs);
    int received = 0;
    int idle = 0;
    if (shape.knownLength > 0) {
        Collect(link, reply, received, shape.knownLength, shape.knownLength, retries, idle);
        return received >= shape.knownLength ? shape.knownLength : 0;
    }
    Collect(link, reply, received, kHeaderLength, shape.capacity, retries, idle);
    if (received < kHeaderLength || !Running(port)) return 0;
    const int total = AnnouncedLength(reply, shape);
    if (total == 0) return 0;
    link.Pause(kAfterHeaderMs);
    idle = 0;
    Collect(link, reply, received, total, total, retries, idle);
    return received >= total ? total : 0;
}

// One attempt's reading driven by the port's readiness. Its deadline is never earlier than the
// moment the fixed schedule would give up on the same bytes: the first-read wait plus the empty
// polls, one partial-read pause for every read that brought bytes, and for an announced length
// the after-header pause and a fresh set of empty polls. Returns the frame length to check, or 0.
int ReadEventDriven(const LoggerLink& link, const ReplyShape& shape, int waitMs, int retries,
                    uint8_t* reply) {
    SerialTransport& port = link.Transport();
    const int64_t emptyPolls = int64_t{retries} * kIdlePollMs * kMicrosecondsPerMs;
    int64_t deadline =
        port.NowMicroseconds() + int64_t{std::max(0, waitMs)} * kMicrosecondsPerMs + emptyPolls;
    bool lengthKnown = shape.knownLength > 0;
    int target = lengthKnown ? shape.knownLength : kHeaderLength;
    int readLimit = shape.Room();
    int received = 0;
    for (;;) {
        if (received >= target) {
            if (lengthKnown) return target;
            const int total = AnnouncedLength(reply, shape);
            if (total == 0) return 0;
            lengthKnown = true;
            target = readLimit = total;
            deadline += kAfterHeaderMs * kMicrosecondsPerMs + emptyPolls;
            continue;
        }
        if (!Running(port)) return 0;
        const int64_t left = deadline - port.NowMicroseconds();
        if (left <= 0) return 0;
        const int64_t leftMs = (left + kMicrosecondsPerMs - 1) / kMicrosecondsPerMs;
        if (!port.WaitReadable(static_cast<int>(std::min<int64_t>(kRunFlagLookMs, leftMs)))) continue;
        const int got = port.Read(readLimit - received, reply + received);
        if (got <= 0) {
            // Readable without bytes (a hung-up line): do not spin until the deadline.
            link.Pause(1);
            continue;
        }
        received += got;
        port.lastReceiveMicroseconds = port.NowMicroseconds();
        deadline += kPartialReadMs * kMicrosecondsPerMs;
    }
}

// Before a request, the line must have been quiet since the previous reply for the turnaround time.
// Looked at once the port is open, just before the write: opening the port is part of the quiet
// time instead of coming on top of it, and the pause ends when the time is up, not at a whole
// millisecond.
void KeepTurnaround(const LoggerLink& link) {
    SerialTransport& port = link.Transport();
    const int64_t quiet = port.NowMicroseconds() - port.lastReceiveMicroseconds;
    if (quiet >= kTurnaroundMicroseconds) return;
    link.PauseMicroseconds(kTurnaroundMicroseconds - quiet);
}

LinkFailure FailureOf(LinkFailureKind kind, int error, const LinkSettings& link, std::string path) {
    LinkFailure failure;
    failure.kind = kind;
    failure.error = error;
    failure.port = link.port;
    failure.path = std::move(path);
    return failure;
}

int NoValidReply(const LinkSettings& link) {
    SetLastLinkFailure(FailureOf(LinkFailureKind::NoValidReply, 0, link, link.devicePath));
    return kLinkNoValidReply;
}

// The retry skeleton both transactions share; they differ only in the reply's shape. Returns
// kLinkOk for a known length, the reply's length for an announced one, or a negative result.
int RunTransaction(const LoggerLink& connection, int waitMs, const uint8_t* request, int requestLength,
                   uint8_t* reply, const ReplyShape& shape) {
    const LinkSettings& link = connection.Settings();
    SerialTransport& port = connection.Transport();
    port.RunFlag().store(1, std::memory_order_relaxed);
    // A request too short to carry a command byte, or a reply too short to be a frame, is unusable.
    if (request == nullptr || reply == nullptr || requestLength < 3 || shape.Room() < kHeaderLength) {
        SetLastLinkFailure({});
        return kLinkUnusableArguments;
    }
    const int retries = link.retries;
    if (retries <= 0) return NoValidReply(link);
    const bool eventDriven = link.pacing != kPacingFixed;

    int failed = 0;
    int length = 0;
    bool accepted = false;
    while (failed < retries && Running(port)) {
        std::memset(reply, 0, static_cast<size_t>(std::min(shape.Room(), 4)));
        if (!port.OpenLink(link)) {
            const int error = port.OpenError();
            const LinkFailureKind kind = LinkFailureKindOf(error);
            SetLastLinkFailure(FailureOf(kind == LinkFailureKind::None ? LinkFailureKind::Other : kind, error,
                                         link, port.OpenErrorPath()));
            return kLinkPortUnavailable;
        }
        if (eventDriven) KeepTurnaround(connection);
        if (port.Write(request, requestLength) < requestLength) {
            port.Close();
            ++failed;
            continue;
        }
        length = eventDriven ? ReadEventDriven(connection, shape, waitMs, retries, reply)
                             : ReadWithFixedPacing(connection, shape, waitMs, retries, reply);
        port.Close();
        if (length > 0 && IsValidReply(reply, static_cast<size_t>(length), request[2])) {
            accepted = true;
            break;
        }
        ++failed;
    }
    // A cancel that arrives while the last bytes are read still fails the transaction.
    if (!accepted || !Running(port)) return NoValidReply(link);
    SetLastLinkFailure({});
    return shape.knownLength > 0 ? kLinkOk : length;
}
}  // namespace

int SendCommand(const LoggerLink& link, const uint8_t* request, int requestLength, uint8_t* reply,
                int replyLength) {
    return RunTransaction(link, kFirstReadWaitMs, request, requestLength, reply,
                          ReplyShape{std::max(replyLength, 0), 0});
}

int SendCommandVar(const LoggerLink& link, int waitMs, const uint8_t* request, int requestLength,
                   uint8_t* reply, int capacity) {
    return RunTransaction(link, waitMs, request, requestLength, reply, ReplyShape{0, std::max(capacity, 0)});
}

void CancelTransaction(SerialTransport& transport) {
    transport.RunFlag().store(0, std::memory_order_relaxed);
}
