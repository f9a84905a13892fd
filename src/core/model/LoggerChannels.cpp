/*
 * Derives the logger's record layout from bit counts of its channel mask.
 */
#include "core/model/LoggerChannels.h"

#include <bit>

#include "core/model/Edition.h"
#include "core/model/Texts.h"

int LoggerChannelCount(uint8_t mask) {
    return std::popcount(mask);
}

int LoggerRecordSize(uint8_t mask) {
    return 6 + 2 * LoggerChannelCount(mask);
}

int LoggerValueIndex(uint8_t mask, int channel) {
    if (channel < 0 || channel > 7 || !(mask & (1u << channel))) return -1;
    // The index counts the enabled channels below this one: mask 0b00101101 and channel 3 give 2
    // (channels 0 and 2).
    return std::popcount(static_cast<uint8_t>(mask & ((1u << channel) - 1)));
}

bool LoggerExceedsCapacity(uint8_t mask, int capacity) {
    if (capacity >= 8) return false;
    if (capacity <= 0) return mask != 0;
    // Any set bit at or above the capacity is a channel without a slot: mask 0x40 with capacity 6
    // gives true.
    return (mask >> capacity) != 0;
}

std::string LoggerBeyondEditionNotice(uint8_t mask) {
    const int capacity = ChannelCapacity();
    if (!LoggerExceedsCapacity(mask, capacity)) return "";
    return FormatText(Tx(TextId::LoggerBeyondEdition), capacity);
}
