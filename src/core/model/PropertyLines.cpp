/*
 * Builds the property panel's tree from a logger parameter block, with every text taken from the
 * current edition through Tx and FormatText. BuildPropertyTree chooses between a label-only tree,
 * whose children mirror the value lines in order, and two value roots: the work settings and the
 * enabled channels. Mode 1 tags three work lines with roles; the three public single-line builders
 * produce those same texts again so the panel can rewrite them in place. RenderPropertyTree
 * flattens any tree into indented text.
 */
#include "core/model/PropertyLines.h"

#include "core/model/ChannelTypeTable.h"
#include "core/model/CodePage.h"
#include "core/model/Texts.h"

namespace {

PropertyLine Line(std::string text, PropertyLine::Role role = PropertyLine::Role::None) {
    PropertyLine line;
    line.text = std::move(text);
    line.role = role;
    return line;
}

std::string DateTimeLine(TextId format, const DateTimeField& t) {
    // The block keeps the year as an offset from 2000, so a stored 24 is shown as 2024.
    return FormatText(Tx(format), t.year + 2000, t.month, t.day, t.hour, t.minute, t.second);
}

// The 13 work labels and 8 channel labels follow the same order as the lines WorkRoot and
// ChannelRoot produce.
std::vector<PropertyLine> LabelTree() {
    static const TextId kWork[] = {
        TextId::PanelLabelStartTime,  TextId::PanelLabelUserName,    TextId::PanelLabelTitle,
        TextId::PanelLabelCapacity,   TextId::PanelLabelWorkStatus,  TextId::PanelLabelStartMode,
        TextId::PanelLabelStopMode,   TextId::PanelLabelRefresh,     TextId::PanelLabelInterval,
        TextId::PanelLabelRecordMode, TextId::PanelLabelRecordCount, TextId::PanelLabelRemaining,
        TextId::PanelLabelStopCause,
    };
    static const TextId kChannel[] = {
        TextId::PanelLabelActive,      TextId::PanelLabelType,       TextId::PanelLabelUnit,
        TextId::PanelLabelAlarmEnable, TextId::PanelLabelAlarmUpper, TextId::PanelLabelAlarmLower,
        TextId::PanelLabelRangeUpper,  TextId::PanelLabelRangeLower,
    };
    PropertyLine work = Line(Tx(TextId::PanelWorkRoot));
    for (TextId id : kWork) work.children.push_back(Line(Tx(id)));
    PropertyLine channel = Line(Tx(TextId::PanelChannelRoot));
    for (TextId id : kChannel) channel.children.push_back(Line(Tx(id)));
    return {work, channel};
}

// Mode 2 is a timed start with its start time as a child line, mode 3 is manual, and any other
// value is shown as an immediate start.
PropertyLine StartModeLine(const DeviceParameters& block) {
    switch (block.StartMode()) {
        case 2: {
            PropertyLine line = Line(Tx(TextId::PanelStartTimed));
            line.children.push_back(Line(DateTimeLine(TextId::PanelTimedStartTime,
                                                      block.DateTime(DeviceParameters::kTimedStartTime))));
            // Expanded so that the timed start's date line is visible without a click.
            line.expanded = true;
            return line;
        }
        case 3:
            return Line(Tx(TextId::PanelStartManual));
        default:
            return Line(Tx(TextId::PanelStartImmediate));
    }
}

PropertyLine StopModeLine(const DeviceParameters& block) {
    // Declared before the switch so that cases 2 and 4 can fill it without a braced scope of their
    // own.
    PropertyLine line;
    // Mode 1 is memory full, 2 is timed with its stop time, 3 is FIFO, 4 stops by count, and any
    // other value is shown as manual.
    switch (block.StopMode()) {
        case 1:
            return Line(Tx(TextId::PanelStopMemoryFull));
        case 2:
            line = Line(Tx(TextId::PanelStopTimed));
            line.children.push_back(Line(
                DateTimeLine(TextId::PanelTimedStopTime, block.DateTime(DeviceParameters::kTimedStopTime))));
            line.expanded = true;
            return line;
        case 3:
            return Line(Tx(TextId::PanelStopFifo));
        case 4:
            line = Line(Tx(TextId::PanelStopByCount));
            line.children.push_back(Line(FormatText(Tx(TextId::PanelStopCount), int{block.StopCount()})));
            line.expanded = true;
            return line;
        default:
            return Line(Tx(TextId::PanelStopManual));
    }
}

std::string StopCauseLine(const DeviceParameters& block) {
    // Codes 1 to 6 and 0x88 have their own texts; every other code, 0 included, reads as not
    // stopped.
    switch (block.StopCause()) {
        case 1:
            return Tx(TextId::PanelCauseManual);
        case 2:
            return Tx(TextId::PanelCauseMemoryFull);
        case 3:
            return Tx(TextId::PanelCauseTimed);
        case 4:
            return Tx(TextId::PanelCausePc);
        case 5:
            return Tx(TextId::PanelCauseStartPending);
        case 6:
            return Tx(TextId::PanelCauseCountReached);
        case 0x88:
            return Tx(TextId::PanelCauseNotStarted);
        default:
            return Tx(TextId::PanelCauseNotStopped);
    }
}

std::string IntervalLine(const DeviceParameters& block) {
    const uint32_t s = block.RecordInterval();  // whole days are not shown
    // 90061 s, which is 1 day and 3661 s, shows as hours 1, minutes 1, seconds 1.
    return FormatText(Tx(TextId::PanelInterval), int(s / 3600 % 24), int(s / 60 % 60), int(s % 60));
}

PropertyLine WorkRoot(int mode, const DeviceParameters& block) {
    using Role = PropertyLine::Role;
    // Roles are set only for the connected logger, so the history panel's lines are never
    // rewritten by a running connection.
    const bool device = mode == kPanelDevice;
    PropertyLine root = Line(Tx(TextId::PanelWorkRoot));
    root.expanded = true;
    auto& c = root.children;
    c.push_back(
        Line(DateTimeLine(TextId::PanelStartTime, block.DateTime(DeviceParameters::kRecordStartTime))));
    c.push_back(Line(FormatText(Tx(TextId::PanelUserName),
                                DecodeAnsi(block.NameBytes(DeviceParameters::kUserName)).c_str())));
    c.push_back(Line(
        FormatText(Tx(TextId::PanelTitle), DecodeAnsi(block.NameBytes(DeviceParameters::kTitle)).c_str())));
    c.push_back(Line(FormatText(Tx(TextId::PanelCapacity), unsigned{block.StorageCapacity()})));
    c.push_back(Line(WorkStatusLine(block), device ? Role::WorkStatus : Role::None));
    c.push_back(StartModeLine(block));
    c.push_back(StopModeLine(block));
    c.push_back(
        Line(Tx(block.DisplayRefresh() == 0x80 ? TextId::PanelRefreshSync : TextId::PanelRefreshFast)));
    c.push_back(Line(IntervalLine(block)));
    c.push_back(
        Line(Tx(block.RecordMode() != 0 ? TextId::PanelRecordModeAuto : TextId::PanelRecordModeManual)));
    c.push_back(Line(RecordCountLine(block), device ? Role::RecordCount : Role::None));
    c.push_back(Line(RemainingTimeLine(block), device ? Role::RemainingTime : Role::None));
    c.push_back(Line(StopCauseLine(block)));
    return root;
}

PropertyLine ChannelRoot(DeviceParameters& block, UnitTable& units) {
    // Rebuilt before it is read, so the list matches the block's current channel settings; other
    // parts rely on the rebuilt list afterwards.
    block.RebuildEnabledChannels();
    const std::vector<int> channels = block.EnabledChannels();
    PropertyLine root = Line(Tx(TextId::PanelChannelRoot));
    root.expanded = true;
    std::string list;
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i > 0) list += Tx(TextId::PanelListSeparator);
        // Channel indices are zero-based in the block but shown from 1: channels {0, 2} give "1",
        // the separator, then "3".
        list += std::to_string(channels[i] + 1);
    }
    auto& c = root.children;
    c.push_back(Line(FormatText(Tx(TextId::PanelActive), list.c_str())));
    for (int index : channels) {
        // Seven lines per channel, in the same order as the channel labels that follow "active".
        const ChannelConfig ch = block.Channel(index);
        const int n = index + 1;
        c.push_back(Line(FormatText(Tx(TextId::PanelChannelType), n, ChannelTypeName(ch.type).c_str())));
        // Lookup may add an unknown unit code to the table, which is why the table is taken
        // non-const.
        c.push_back(Line(FormatText(Tx(TextId::PanelChannelUnit), n, units.Lookup(ch.unit).c_str())));
        // Only exactly 1 means the alarm is on.
        c.push_back(
            Line(FormatText(Tx(ch.alarmEnabled == 1 ? TextId::PanelAlarmOn : TextId::PanelAlarmOff), n)));
        // Limits and ranges are stored in tenths: 255 shows as 25.5.
        c.push_back(Line(FormatText(Tx(TextId::PanelAlarmUpper), n, ch.alarmUpper / 10.0)));
        c.push_back(Line(FormatText(Tx(TextId::PanelAlarmLower), n, ch.alarmLower / 10.0)));
        c.push_back(Line(FormatText(Tx(TextId::PanelRangeUpper), n, ch.rangeUpper / 10.0)));
        c.push_back(Line(FormatText(Tx(TextId::PanelRangeLower), n, ch.rangeLower / 10.0)));
    }
    return root;
}

// Depth-first and pre-order: each line comes before its children, indented two spaces per level.
void Render(const std::vector<PropertyLine>& lines, int depth, std::string& out) {
    for (const PropertyLine& line : lines) {
        out.append(static_cast<size_t>(2 * depth), ' ');
        out += line.text;
        out += '\n';
        Render(line.children, depth + 1, out);
    }
}

}  // namespace

std::vector<PropertyLine> BuildPropertyTree(int mode, DeviceParameters& block, UnitTable& units) {
    // Any mode below 1, negative ones included, gives the label tree and leaves the block
    // untouched.
    if (mode < kPanelDevice) return LabelTree();
    return {WorkRoot(mode, block), ChannelRoot(block, units)};
}

std::string WorkStatusLine(const DeviceParameters& block) {
    return Tx(block.WorkStatus() == 1 ? TextId::PanelStatusRecording : TextId::PanelStatusStopped);
}

std::string RecordCountLine(const DeviceParameters& block) {
    return FormatText(Tx(TextId::PanelRecordCount), unsigned{block.RecordCount()});
}

std::string RemainingTimeLine(const DeviceParameters& block) {
    // Unsigned 64 bits: a full 32-bit capacity times a 32-bit interval still fits.
    const uint64_t capacity = block.StorageCapacity(), count = block.RecordCount();
    // When the count has reached or passed the capacity, the result is 0 and never wraps. Capacity
    // 1000, count 400 and interval 60 give 36000 s, shown as 0 days 10 h 0 min 0 s.
    const uint64_t seconds = capacity > count ? (capacity - count) * block.RecordInterval() : 0;
    const std::string value =
        FormatText(Tx(TextId::PanelRemainingValue), static_cast<unsigned long long>(seconds / 86400),
                   unsigned(seconds / 3600 % 24), unsigned(seconds / 60 % 60), unsigned(seconds % 60));
    return FormatText(Tx(TextId::PanelRemaining), value.c_str());
}

std::string RenderPropertyTree(const std::vector<PropertyLine>& tree) {
    std::string out;
    Render(tree, 0, out);
    return out;
}
