/*
 * Copies one slot of the parameter block into a ChannelDescription, turning the stored tenths into
 * values.
 */
#include "core/model/ChannelDescription.h"

#include "core/model/DeviceParameters.h"

void DescribeChannel(const DeviceParameters& parameters, int channel, ChannelDescription& out) {
    out.channelNumber = channel;
    // Outside the capacity only the number is set.
    if (channel < 0 || channel >= parameters.Capacity()) return;
    const ChannelConfig config = parameters.Channel(channel);
    out.typeCode = config.type;
    out.unitCode = config.unit;
    out.alarmEnabled = config.alarmEnabled == 1;
    // The block holds tenths: 255 becomes 25.5.
    out.alarmUpper = config.alarmUpper / 10.0;
    out.alarmLower = config.alarmLower / 10.0;
    out.rangeUpper = config.rangeUpper / 10.0;
    out.rangeLower = config.rangeLower / 10.0;
}
