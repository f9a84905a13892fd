/*
 * Converts between the logger's working copy and the wizard's page values, and holds WizardTime's
 * calendar rules. PagesFromWorkingCopy decodes the names, splits the record interval into picker
 * fields, maps mode bytes to combo items through StartItem and StopItem, and builds one alarm row
 * per channel slot. ApplySyncIntervalRule then runs once, so the pages open already obeying the
 * sync minimum. The *Shown copies made here are what ValidatePages compares against later.
 */
#include "core/config/WizardPages.h"

#include <cstdio>
#include <tuple>

#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"

namespace {
// Byte 1 and any value other than 2 or 3 select the immediate item.
int StartItem(uint8_t startMode) {
    switch (startMode) {
        case 2:
            return kStartTimed;
        case 3:
            return kStartNone;  // "手动启动" is not an item of the combo
        default:
            return kStartImmediate;
    }
}

int StopItem(uint8_t stopMode) {
    switch (stopMode) {
        case 1:
            return kStopMemoryFull;
        case 2:
            return kStopTimed;
        case 3:
            return kStopFifo;
        case 4:
            return kStopByCount;
        default:
            return kStopNone;  // 5 ("手动停止") and anything unknown select nothing
    }
}
}  // namespace

WizardTime WizardTime::FromEpoch(int64_t seconds) {
    const LocalDateTime f = LocalDateTimeOf(seconds);
    return {static_cast<int>(f.year), f.month, f.day, f.hour, f.minute, f.second};
}

bool WizardTime::operator<(const WizardTime& other) const {
    // Field-by-field comparison, year first: 2024-12-31 23:59:59 is before 2025-01-01 00:00:00.
    return std::tie(year, month, day, hour, minute, second) <
           std::tie(other.year, other.month, other.day, other.hour, other.minute, other.second);
}

bool WizardTime::FitsLogger() const {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year bounds are those of the logger's year byte; the day's upper bound waits for the
    // leap test below.
    if (year < 2000 || year > 2207 || month < 1 || month > 12 || day < 1) return false;
    // Gregorian rule: 2000 is a leap year and 2100 is not, so 2100-02-29 is refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

std::string WizardTime::Text() const {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

std::string NameForEdit(const std::string& codePageBytes) {
    std::string text = DecodeAnsi(codePageBytes);
    // Only the end is trimmed; leading spaces stay part of the name, and a field of nothing but
    // white space gives an empty name.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '\v' || text.back() == '\f'))
        text.pop_back();
    return text;
}

WizardPages PagesFromWorkingCopy(const DeviceParameters& copy, const WizardTime& now) {
    WizardPages pages;
    pages.userName = NameForEdit(copy.NameBytes(DeviceParameters::kUserName));
    pages.title = NameForEdit(copy.NameBytes(DeviceParameters::kTitle));
    // Because the shown copies equal the decoded names, a name left alone is later sent as the
    // logger's original bytes rather than re-encoded.
    pages.userNameShown = pages.userName;
    pages.titleShown = pages.title;

    pages.syncRefresh = copy.DisplayRefresh() == kSyncRefreshByte;
    const uint32_t interval = copy.RecordInterval();
    // Example: 3725 seconds gives 1 hour, 2 minutes, 5 seconds.
    pages.intervalHours = static_cast<int>((interval / 3600) % 24);
    pages.intervalMinutes = static_cast<int>((interval / 60) % 60);
    pages.intervalSeconds = static_cast<int>(interval % 60);
    // This runs after the interval fields are set: a sync logger holding 5 s opens showing
    // 00:00:10.
    ApplySyncIntervalRule(pages);

    pages.recordMode = copy.RecordMode() != 0 ? kRecordAuto : kRecordManual;
    pages.startMode = StartItem(copy.StartMode());
    pages.stopMode = StopItem(copy.StopMode());
    // The stored start and stop times are not shown: every picker starts at the PC's time.
    pages.startTime = now;
    pages.stopTime = now;
    pages.stopCount = copy.StopCount();

    // Every slot gets a row; rows of channels the logger does not enable keep present = false.
    // Each slot from EnabledChannels must be below Capacity to index this vector.
    pages.rows.assign(static_cast<size_t>(copy.Capacity()), AlarmRow{});
    for (int slot : copy.EnabledChannels()) {
        const ChannelConfig channel = copy.Channel(slot);
        AlarmRow& row = pages.rows[static_cast<size_t>(slot)];
        row.present = true;
        // Only the byte value 1 ticks the box.
        row.enabled = channel.alarmEnabled == 1;
        // Limits are stored in tenths: 253 shows as 25.3.
        row.upper = channel.alarmUpper / 10.0;
        row.lower = channel.alarmLower / 10.0;
    }
    return pages;
}

bool ApplySyncIntervalRule(WizardPages& pages) {
    // Fast refresh, or sync with 10 s or more, leaves the pages unchanged.
    if (!pages.syncRefresh || pages.IntervalSeconds() >= kShortestSyncInterval) return false;
    pages.intervalHours = 0;
    pages.intervalMinutes = 0;
    pages.intervalSeconds = kShortestSyncInterval;
    return true;
}
