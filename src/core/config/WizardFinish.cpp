#include "core/config/WizardFinish.h"

#include <algorithm>
#include <cstdio>

#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/LoggerChannels.h"
#include "core/model/Texts.h"

namespace {
constexpr int64_t kLargestStopCount = 65535;

// Logger date bytes of a picker time; the year byte is (year + 48) mod 256.
DateTimeField FieldOf(const WizardTime& t) {
    DateTimeField field;
    field.year = static_cast<uint8_t>((t.year + 48) % 256);
    field.month = static_cast<uint8_t>(t.month);
    field.day = static_cast<uint8_t>(t.day);
    field.hour = static_cast<uint8_t>(t.hour);
    field.minute = static_cast<uint8_t>(t.minute);
    field.second = static_cast<uint8_t>(t.second);
    return field;
}

uint8_t StartModeByte(int item) {
    switch (item) {
        case kStartImmediate:
            return 1;
        case kStartTimed:
            return 2;
        default:
            return 3;
    }
}

uint8_t StopModeByte(int item) {
    switch (item) {
        case kStopMemoryFull:
            return 1;
        case kStopTimed:
            return 2;
        case kStopFifo:
            return 3;
        case kStopByCount:
            return 4;
        default:
            return 5;
    }
}

// Page 3 into the working copy; "" or the page's message. Doubts go to the plan.
std::string TakeRecordPage(const WizardPages& pages, DeviceParameters& working, WritePlan& plan) {
    if (pages.recordMode != kRecordAuto) {
        // Manual recording: the logger is started and stopped by hand, whatever the other controls show.
        working.SetByte(DeviceParameters::kRecordMode, 0);
        working.SetByte(DeviceParameters::kStartMode, 3);
        working.SetByte(DeviceParameters::kStopMode, 5);
        return "";
    }
    // Only a time that is sent must be one the logger can hold; the pickers cannot show another.
    if (pages.startMode == kStartTimed && !pages.startTime.FitsLogger())
        return FormatText(Tx(TextId::CfgTimeBeyondLogger), Tx(TextId::CfgStartTimeField),
                          pages.startTime.Text().c_str());
    if (pages.stopMode == kStopTimed && !pages.stopTime.FitsLogger())
        return FormatText(Tx(TextId::CfgTimeBeyondLogger), Tx(TextId::CfgStopTimeField),
                          pages.stopTime.Text().c_str());
    working.SetByte(DeviceParameters::kRecordMode, 1);
    working.SetByte(DeviceParameters::kStartMode, StartModeByte(pages.startMode));
    working.SetDateTime(DeviceParameters::kTimedStartTime, FieldOf(pages.startTime));
    working.SetByte(DeviceParameters::kStopMode, StopModeByte(pages.stopMode));
    int64_t count = std::max<int64_t>(pages.stopCount, 0);
    if (count > kLargestStopCount) {
        if (pages.stopMode == kStopByCount) return Tx(TextId::CfgStopCountTooLarge);
        count = kLargestStopCount;
    }
    if (pages.stopMode == kStopByCount && count == 0) plan.doubts.push_back(Tx(TextId::CfgStopCountZero));
    // A stop before the start could never be reached: the logger gets the start time instead, a
    // recording of no length at all.
    if (pages.stopMode == kStopTimed && !(pages.startTime < pages.stopTime))
        plan.doubts.push_back(FormatText(Tx(TextId::CfgStopNotAfterStart), pages.stopTime.Text().c_str(),
                                         pages.startTime.Text().c_str()));
    const WizardTime stop = pages.stopTime < pages.startTime ? pages.startTime : pages.stopTime;
    working.SetDateTime(DeviceParameters::kTimedStopTime, FieldOf(stop));
    working.SetBigEndian16(DeviceParameters::kStopCount, static_cast<uint16_t>(count));
    return "";
}

// The bytes page 1 sends for one name field: the field as read while the text is the one shown on
// opening, else the text in the code page; "" or the refusal.
std::string TakeName(const std::string& text, const std::string& shown, TextId field, int offset,
                     const DeviceParameters& working, std::string& bytes) {
    if (text == shown) {
        bytes.assign(reinterpret_cast<const char*>(working.Data()) + offset, DeviceParameters::kNameLength);
        return "";
    }
    if (std::string message = CheckNameText(field, text); !message.empty()) return message;
    bytes = EncodeAnsi(text);
    return "";
}

// A limit with the channel's measuring range; only a range the logger reports (lower below upper).
void CheckAgainstRange(int slot, double limit, const ChannelConfig& channel, WritePlan& plan) {
    if (channel.rangeLower >= channel.rangeUpper) return;
    const double written = LimitToTenths(limit) / 10.0;
    if (written >= channel.rangeLower / 10.0 && written <= channel.rangeUpper / 10.0) return;
    plan.doubts.push_back(FormatText(Tx(TextId::CfgLimitOutsideRange), slot + 1, written,
                                     channel.rangeLower / 10.0, channel.rangeUpper / 10.0));
}

// The first code point of UTF-8 text at i (the text is well-formed) and its length.
char32_t CodePointAt(const std::string& text, size_t i, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    length = std::min(length, text.size() - i);
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return code;
}
}  // namespace

std::string CheckNameText(TextId field, const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        size_t length = 0;
        const char32_t code = CodePointAt(utf8, i, length);
        const std::string character = utf8.substr(i, length);
        // What the code page lacks comes back as '?' (or not at all): it would not be the typed name.
        if (DecodeAnsi(EncodeAnsi(character)) != character)
            return FormatText(Tx(TextId::CfgNameCharacter), Tx(field), character.c_str(),
                              static_cast<unsigned>(code));
        i += length;
    }
    const size_t bytes = EncodeAnsi(utf8).size();
    if (bytes > static_cast<size_t>(DeviceParameters::kNameLength))
        return FormatText(Tx(TextId::CfgNameTooLong), Tx(field), static_cast<int>(bytes),
                          DeviceParameters::kNameLength);
    return "";
}

std::string ValidatePages(const WizardPages& pages, DeviceParameters& working, WritePlan& plan) {
    plan.doubts.clear();
    // The alarm write carries one record per channel the logger enables; channels beyond this
    // edition's slots have no row here, so the logger would take a short or shifted write.
    if (LoggerExceedsCapacity(working.ChannelMask(), working.Capacity()))
        return FormatText(Tx(TextId::CfgLoggerBeyondEdition), working.Capacity());
    if (std::string message = TakeName(pages.userName, pages.userNameShown, TextId::CfgUserNameField,
                                       DeviceParameters::kUserName, working, plan.userNameBytes);
        !message.empty())
        return message;
    if (std::string message = TakeName(pages.title, pages.titleShown, TextId::CfgTitleField,
                                       DeviceParameters::kTitle, working, plan.titleBytes);
        !message.empty())
        return message;

    working.SetByte(DeviceParameters::kDisplayRefresh,
                    pages.syncRefresh ? kSyncRefreshByte : kFastRefreshByte);
    const int interval = pages.IntervalSeconds();
    if (pages.syncRefresh && interval < kShortestSyncInterval) return Tx(TextId::CfgSyncIntervalTooShort);
    // A logger cannot record every 0 seconds; refuse it before the names are written, not at step 2.
    if (interval <= 0) return Tx(TextId::CfgIntervalZero);
    plan.interval = static_cast<uint32_t>(std::max(interval, 0));

    if (std::string message = TakeRecordPage(pages, working, plan); !message.empty()) return message;

    plan.limits.assign(pages.rows.size(), ChannelLimits{});
    plan.presentRows = 0;
    for (size_t slot = 0; slot < pages.rows.size(); ++slot) {
        const AlarmRow& row = pages.rows[slot];
        if (!row.present) continue;
        const int number = static_cast<int>(slot) + 1;
        for (double limit : {row.upper, row.lower}) {
            if (!LimitFitsLogger(limit)) {
                char shown[64];
                std::snprintf(shown, sizeof shown, "%g", limit);
                return FormatText(Tx(TextId::CfgLimitBeyondLogger), number, shown);
            }
        }
        if (row.lower > row.upper) return FormatText(Tx(TextId::CfgLowerAboveUpper), number);
        // A disabled alarm's limits do nothing, whatever they are.
        if (row.enabled) {
            const ChannelConfig channel = working.Channel(static_cast<int>(slot));
            CheckAgainstRange(static_cast<int>(slot), row.upper, channel, plan);
            CheckAgainstRange(static_cast<int>(slot), row.lower, channel, plan);
        }
        plan.limits[slot] = ChannelLimits{row.enabled, row.lower, row.upper};
        ++plan.presentRows;
    }
    return "";
}

int RunWriteSequence(const LoggerLink& link, const WritePlan& plan, DeviceParameters& working) {
    working.SetNameBytes(DeviceParameters::kUserName,
                         plan.userNameBytes.substr(0, DeviceParameters::kNameLength));
    working.SetNameBytes(DeviceParameters::kTitle, plan.titleBytes.substr(0, DeviceParameters::kNameLength));
    if (WriteNames(link, plan.userNameBytes, plan.titleBytes) != 0) return kWriteNamesFailed;

    if (WriteDisplayRefresh(link, working.DisplayRefresh()) != 0) return kWriteMonitoringFailed;
    working.SetBigEndian32(DeviceParameters::kRecordInterval, plan.interval);
    if (WriteRecordInterval(link, plan.interval) != 0) return kWriteMonitoringFailed;

    if (WriteRecordMode(link, working.RecordMode()) != 0 || WriteStartMode(link, working) != 0 ||
        WriteStopMode(link, working) != 0)
        return kWriteRecordFailed;

    if (WriteAlarms(link, working, plan.limits) != 0) return kWriteAlarmsFailed;
    if (SetClockToNow(link) != 0) return kWriteClockFailed;
    if (WriteTemperatureType(link, plan.temperatureType) != 0) return kWriteTemperatureFailed;
    return kWriteOk;
}

const char* WriteResultMessage(int result) {
    switch (result) {
        case kWriteNamesFailed:
            return Tx(TextId::CfgStep1Failed);
        case kWriteMonitoringFailed:
            return Tx(TextId::CfgStep2Failed);
        case kWriteRecordFailed:
            return Tx(TextId::CfgStep3Failed);
        case kWriteAlarmsFailed:
            return Tx(TextId::CfgStep4Failed);
        case kWriteClockFailed:
            return Tx(TextId::CfgStep5Failed);
        case kWriteTemperatureFailed:
            return Tx(TextId::CfgStep6Failed);
        default:
            return "";
    }
}
