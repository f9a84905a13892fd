#pragma once

#include <cstdint>

#include "core/history/SampleAllocator.h"
#include "core/model/ChannelDescription.h"
#include "core/model/SampleValue.h"

// Curve and list-row colour (0x00BBGGRR) of a device channel number.
uint32_t ChannelColour(int channelNumber);

// One channel of the history: its description from the parameter block, its samples (one per record,
// contiguous, same index as the time stamps) and the statistics of the range shown.
struct ChannelSeries : ChannelDescription {
    double maximum = 0;
    double minimum = 0;
    double average = 0;
    SampleVector values;
    double displayTop = 0;
    double displayBottom = 0;
    int validCount = 0;
    // Statistics of the print range, written and read by the printing code.
    double reportMaximum = 0;
    double reportMinimum = 0;
    double reportAverage = 0;
    int reportValidCount = 0;
};
