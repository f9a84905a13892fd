#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/DeviceParameters.h"
#include "core/model/SampleValue.h"

// The four pages of the parameter wizard as plain values: what the controls show and what the user
// changed. The window and zorva-cli both fill one of these, validate it and write it with the same
// code. Plain data, no thread rule of its own.

// A local date and time as a date picker and a time picker show it.
struct WizardTime {
    int year = 2000, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;

    static WizardTime FromEpoch(int64_t seconds);
    // A real calendar time in the years the logger's date byte holds (2000 to 2207), the pickers' range.
    bool FitsLogger() const;
    // "YYYY-MM-DD hh:mm:ss", for messages.
    std::string Text() const;
    bool operator<(const WizardTime& other) const;
    bool operator==(const WizardTime& other) const = default;
};

// Combo selections; -1 stands for a mode the combo has no item for (it then selects nothing).
enum RecordModeItem { kRecordManual = 0, kRecordAuto = 1 };
enum StartModeItem { kStartNone = -1, kStartImmediate = 0, kStartTimed = 1 };
enum StopModeItem { kStopNone = -1, kStopMemoryFull = 0, kStopTimed = 1, kStopFifo = 2, kStopByCount = 3 };

struct AlarmRow {
    bool present = false;  // the channel is enabled in the logger
    bool enabled = false;  // the "开启" box
    double upper = 0.0;
    double lower = 0.0;
};

struct WizardPages {
    // Page 1 (UTF-8), and what it showed on opening: a name still equal to that is written back as
    // the logger's own bytes, so that a name nobody touched never changes.
    std::string userName;
    std::string title;
    std::string userNameShown;
    std::string titleShown;
    // Page 2.
    bool syncRefresh = false;  // "记录同步" rather than "快速"
    int intervalHours = 0, intervalMinutes = 0, intervalSeconds = 0;
    // Page 3.
    int recordMode = kRecordManual;
    int startMode = kStartImmediate;
    int stopMode = kStopMemoryFull;
    WizardTime startTime;
    WizardTime stopTime;
    int64_t stopCount = 0;  // the edit takes more than 16 bits; Finish checks it
    // Page 4: one row per channel slot.
    std::vector<AlarmRow> rows;

    int IntervalSeconds() const { return intervalHours * 3600 + intervalMinutes * 60 + intervalSeconds; }
};

// An alarm limit the logger can hold: its signed 16-bit tenths, as the edits show them.
inline constexpr double kLowestLimit = kLowestTenthsValue;
inline constexpr double kHighestLimit = kHighestTenthsValue;
inline bool LimitFitsLogger(double value) {
    return FitsTenths(value);
}
// The shortest record interval while the display refreshes with each record.
inline constexpr int kShortestSyncInterval = 10;
inline constexpr uint8_t kSyncRefreshByte = 0x80;
inline constexpr uint8_t kFastRefreshByte = 1;

// The pages as the wizard shows them on opening, from the working copy (its enabled-channel list
// must be current) and the PC's time, which all four pickers show.
WizardPages PagesFromWorkingCopy(const DeviceParameters& copy, const WizardTime& now);

// The page-2 rule: with "记录同步" an interval under 10 s becomes 00:00:10. True when it changed.
bool ApplySyncIntervalRule(WizardPages& pages);

// A name field decoded from the code page with trailing white space removed, whole: cutting it
// here would write the cut name back although the user never touched it.
std::string NameForEdit(const std::string& codePageBytes);
