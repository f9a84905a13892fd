/*
 * Builds request and reply frames on one layout and reads replies back from it. BuildFrame writes
 * start byte, byte1, command, a big-endian length L (body plus 2), the body, an 8-bit sum of all
 * bytes before it, and the end byte. CommandFrame and ReplyFrame differ only in delimiters and
 * byte1, and IsValidReply and FrameTotalLength check and measure that same layout.
 */
#include "core/device/Frame.h"

namespace {
std::vector<uint8_t> BuildFrame(uint8_t start, uint8_t byte1, uint8_t command,
                                const std::vector<uint8_t>& body, uint8_t end) {
    // A 1-byte body gives L = 3 and an 8-byte frame: checksum at index 6 over bytes 0-5, end byte
    // at 7.
    const size_t length = body.size() + 2;
    // Sized once and filled by index: growing a five-byte vector trips a false bounds warning in GCC 12.
    std::vector<uint8_t> frame(length + 5);
    frame[0] = start;
    frame[1] = byte1;
    frame[2] = command;
    frame[3] = static_cast<uint8_t>(length >> 8);
    frame[4] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < body.size(); ++i) frame[5 + i] = body[i];
    frame[length + 3] = FrameChecksum(frame.data(), length + 3);
    frame[length + 4] = end;
    return frame;
}
}  // namespace

uint8_t FrameChecksum(const uint8_t* bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::vector<uint8_t> CommandFrame(uint8_t command, const std::vector<uint8_t>& payload) {
    return BuildFrame(kRequestStart, 0x00, command, payload, kRequestEnd);
}

std::vector<uint8_t> ReplyFrame(uint8_t command, const std::vector<uint8_t>& data, uint8_t byte1) {
    return BuildFrame(kReplyStart, byte1, command, data, kReplyEnd);
}

bool IsValidReply(const uint8_t* reply, size_t n, uint8_t command) {
    // The n < 5 guard keeps the reads at n - 1 and n - 2 inside the reply.
    if (reply == nullptr || n < 5) return false;
    return reply[0] == kReplyStart && reply[n - 1] == kReplyEnd && reply[2] == command &&
           FrameChecksum(reply, n - 2) == reply[n - 2] && (reply[2] & 0x80) == 0;
}

size_t FrameTotalLength(const uint8_t* header) {
    // The header needs five bytes; L = 0x0018 gives 24 + 5 = 29.
    return static_cast<size_t>(header[3]) * 256 + header[4] + 5;
}
