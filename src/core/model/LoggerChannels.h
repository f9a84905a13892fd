#pragma once

#include <cstdint>
#include <string>

// What the logger itself sends follows its channel mask, whatever this edition's channel slots: every
// set bit of the mask byte (all eight) is one value in each record and each real-time reply, in
// ascending channel order. An edition with fewer slots keeps the channels that fit and skips the rest.

// Channels the logger has enabled: the bits set in the mask byte.
int LoggerChannelCount(uint8_t mask);
// Bytes of one history record the logger sends: the 6-byte time stamp and two bytes per channel.
int LoggerRecordSize(uint8_t mask);
// Position of device channel `channel` among the logger's values in a record or real-time reply, or -1
// when the mask does not enable it.
int LoggerValueIndex(uint8_t mask, int channel);
// True when the logger enables a channel that has no slot in an edition of `capacity` channels: such a
// logger's data can be shown only in part, and alarm limits cannot be written for every channel it has.
bool LoggerExceedsCapacity(uint8_t mask, int capacity);

// The notice for a logger whose mask exceeds the current edition's channel slots, or "" when every
// channel it enables has a slot. Shown once after a connect (window) or before a download (command line).
std::string LoggerBeyondEditionNotice(uint8_t mask);
