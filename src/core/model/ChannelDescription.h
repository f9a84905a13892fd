#pragma once

#include <cstdint>

class DeviceParameters;

// What the history and the real-time window both know of an enabled channel: its description from
// the parameter block, its colour (0x00BBGGRR) and whether it is shown. Each window's palette stays
// its own; the fill from the block is shared.
struct ChannelDescription {
    int channelNumber = 0;  // 0-based device channel number; shown as number + 1
    int typeCode = 0;       // index into ChannelTypeTable
    int unitCode = 0;       // key into UnitTable
    double alarmUpper = 0;
    double alarmLower = 0;
    double rangeUpper = 0;
    double rangeLower = 0;
    uint32_t colour = 0xFF0000;
    int visible = 1;
    bool alarmEnabled = false;  // the block's alarm switch is 1 (as the device panel reads it)
};

// Sets the channel number and, when the block has a slot for it, the type, unit, alarm switch and
// limits and measuring range of device channel `channel`; a channel beyond the block keeps zero limits rather
// than reading outside it. Colour and visibility are left as they are.
void DescribeChannel(const DeviceParameters& parameters, int channel, ChannelDescription& out);
