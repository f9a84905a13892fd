#pragma once

#include <cstdint>

#include "core/device/LoggerLink.h"

class SerialTransport;

// Request/reply transactions with retries over a link's transport, with the link's line settings,
// retry count and pacing. Both block the calling thread; callers never run two at once on one
// transport. CancelTransaction may come from any thread. A failed transaction leaves its cause in
// LastLinkFailure() of the calling thread.

// The fixed results. A successful SendCommandVar returns the reply's length instead of kLinkOk.
inline constexpr int kLinkOk = 0;
inline constexpr int kLinkUnusableArguments = -1;  // null or unusable request or reply buffer
inline constexpr int kLinkPortUnavailable = -2;    // the port would not open; no retry
inline constexpr int kLinkNoValidReply = -3;       // no valid reply within the retries, or cancelled

// Waits for a reply of exactly replyLength bytes; its first-read wait is 200 ms (slept with fixed
// pacing, a bound on the first byte with event-driven pacing).
int SendCommand(const LoggerLink& link, const uint8_t* request, int requestLength, uint8_t* reply,
                int replyLength);
// Takes the reply's total length from its own header; waitMs is the first-read wait (fixed pacing)
// or how long the first byte may take beyond the empty polls (event-driven). A header announcing
// more than capacity bytes fails the attempt.
int SendCommandVar(const LoggerLink& link, int waitMs, const uint8_t* request, int requestLength,
                   uint8_t* reply, int capacity);
// Clears the run flag: the transaction running on this transport ends with kLinkNoValidReply at
// its next check.
void CancelTransaction(SerialTransport& transport);
