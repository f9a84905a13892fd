/*
 * Turns the wizard pages into logger parameter bytes in a DeviceParameters working copy and a
 * WritePlan, then sends them in six steps. ValidatePages fills both and must run first, because
 * RunWriteSequence reads the plan's name bytes, interval and limits and the working copy's mode
 * bytes. Validation stops at the first failing page and returns its message. The write stops at
 * the first failing step and returns that step's code. WriteResultMessage maps the code to its
 * text.
 */
#include "config/WizardFinish.h"

#include <algorithm>

#include "model/CodePage.h"
#include "model/DateTimeField.h"
#include "model/LoggerChannels.h"
#include "model/Texts.h"

namespace {
// The stop count goes out through SetBigEndian16, so 65535 is the largest value it can carry.
constexpr int64_t kLargestStopCount = 65535;

// Logger date bytes of a picker time; the year byte is (year + 48) mod 256.
DateTimeField FieldOf(const WizardTime& t) {
    DateTimeField field;
    // For example, 2024 gives (2024 + 48) mod 256 = 2072 - 2048 = 24.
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
            // Any other item gets 3, the same byte that manual recording writes.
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
            // Any other item gets 5, the same byte that manual recording writes.
            return 5;
    }
}

// Page 3 into the working copy; "" or the page's message.
std::string TakeRecordPage(const WizardPages& pages, DeviceParameters& working) {
    // Every mode other than auto counts as manual. The timed start and stop times and the stop
    // count are then left as they are in the working copy.
    if (pages.recordMode != kRecordAuto) {
        // Manual recording: the logger is started and stopped by hand, whatever the other controls show.
        working.SetByte(DeviceParameters::kRecordMode, 0);
        working.SetByte(DeviceParameters::kStartMode, 3);
        working.SetByte(DeviceParameters::kStopMode, 5);
        return "";
    }
    working.SetByte(DeviceParameters::kRecordMode, 1);
    working.SetByte(DeviceParameters::kStartMode, StartModeByte(pages.startMode));
    working.SetDateTime(DeviceParameters::kTimedStartTime, FieldOf(pages.startTime));
    working.SetByte(DeviceParameters::kStopMode, StopModeByte(pages.stopMode));
    // A negative count becomes 0. A count above 65535 is refused only when the stop mode is by
    // count; otherwise it is capped, so 70000 with a timed stop sends 65535.
    int64_t count = std::max<int64_t>(pages.stopCount, 0);
    if (count > kLargestStopCount) {
        if (pages.stopMode == kStopByCount) return Tx(TextId::CfgStopCountTooLarge);
        count = kLargestStopCount;
    }
    // A stop before the start could never be reached: the logger gets the start time instead.
    const WizardTime stop = pages.stopTime < pages.startTime ? pages.startTime : pages.stopTime;
    working.SetDateTime(DeviceParameters::kTimedStopTime, FieldOf(stop));
    working.SetBigEndian16(DeviceParameters::kStopCount, static_cast<uint16_t>(count));
    return "";
}
}  // namespace

std::string ValidatePages(const WizardPages& pages, DeviceParameters& working, WritePlan& plan) {
    // The alarm write carries one record per channel the logger enables; channels beyond this
    // edition's slots have no row here, so the logger would take a short or shifted write.
    if (LoggerExceedsCapacity(working.ChannelMask(), working.Capacity()))
        return FormatText(Tx(TextId::CfgLoggerBeyondEdition), working.Capacity());
    // Names are cut to kNameCharacters characters before code-page encoding, so the plan holds
    // bytes.
    plan.userNameBytes = EncodeAnsi(FirstCharacters(pages.userName, kNameCharacters));
    plan.titleBytes = EncodeAnsi(FirstCharacters(pages.title, kNameCharacters));

    // The refresh byte is set before the interval checks, so it stays in the working copy even if
    // those checks refuse the page.
    working.SetByte(DeviceParameters::kDisplayRefresh,
                    pages.syncRefresh ? kSyncRefreshByte : kFastRefreshByte);
    const int interval = pages.IntervalSeconds();
    if (pages.syncRefresh && interval < kShortestSyncInterval) return Tx(TextId::CfgSyncIntervalTooShort);
    // A logger cannot record every 0 seconds; refuse it before the names are written, not at step 2.
    if (interval <= 0) return Tx(TextId::CfgIntervalZero);
    plan.interval = static_cast<uint32_t>(std::max(interval, 0));

    // A record-page message ends validation before any alarm row is taken.
    if (std::string message = TakeRecordPage(pages, working); !message.empty()) return message;

    // limits has one entry per row. Rows that are not present keep a default ChannelLimits, and
    // presentRows counts only the present ones.
    plan.limits.assign(pages.rows.size(), ChannelLimits{});
    plan.presentRows = 0;
    for (size_t slot = 0; slot < pages.rows.size(); ++slot) {
        const AlarmRow& row = pages.rows[slot];
        if (!row.present) continue;
        // Equal limits are allowed. The message names the channel one-based, so slot 0 is reported
        // as 1.
        if (row.lower > row.upper)
            return FormatText(Tx(TextId::CfgLowerAboveUpper), static_cast<int>(slot) + 1);
        plan.limits[slot] = ChannelLimits{row.enabled, row.lower, row.upper};
        ++plan.presentRows;
    }
    return "";
}

int RunWriteSequence(const WritePlan& plan, DeviceParameters& working) {
    // The working copy gets the names cut to kNameLength before WriteNames runs, so it holds them
    // even when the write fails.
    working.SetNameBytes(DeviceParameters::kUserName,
                         plan.userNameBytes.substr(0, DeviceParameters::kNameLength));
    working.SetNameBytes(DeviceParameters::kTitle, plan.titleBytes.substr(0, DeviceParameters::kNameLength));
    if (WriteNames(plan.userNameBytes, plan.titleBytes) != 0) return kWriteNamesFailed;

    if (WriteDisplayRefresh(working.DisplayRefresh()) != 0) return kWriteMonitoringFailed;
    // The interval enters the working copy before it is sent.
    working.SetBigEndian32(DeviceParameters::kRecordInterval, plan.interval);
    if (WriteRecordInterval(plan.interval) != 0) return kWriteMonitoringFailed;

    // The three record writes short-circuit: a failed record mode skips the start and stop writes,
    // and all three report code 3.
    if (WriteRecordMode(working.RecordMode()) != 0 || WriteStartMode(working) != 0 ||
        WriteStopMode(working) != 0)
        return kWriteRecordFailed;

    if (WriteAlarms(working, plan.limits) != 0) return kWriteAlarmsFailed;
    if (SetClockToNow() != 0) return kWriteClockFailed;
    if (WriteTemperatureType(plan.temperatureType) != 0) return kWriteTemperatureFailed;
    return kWriteOk;
}

// kWriteOk and any unknown code map to "".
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
