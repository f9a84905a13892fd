#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LoggerLink;

#include "core/config/WizardPages.h"
#include "core/device/Commands.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Texts.h"

// Finish: the validation of the four pages into the working copy, and the six-step write to the
// logger. Validation runs on the thread that owns the pages; the write blocks its thread for the
// length of its transactions (the window runs it on a worker) and touches only the plan and the
// working copy it is given.

// What the write sends besides the working copy's own bytes.
struct WritePlan {
    std::string userNameBytes;  // code-page texts of page 1 (an untouched name: its 30 bytes as read)
    std::string titleBytes;
    uint32_t interval = 0;              // seconds, page 2
    std::vector<ChannelLimits> limits;  // page 4, indexed by channel slot
    int presentRows = 0;
    int temperatureType = 17;  // the program's setting, written as step 6
    // Values the logger takes but that make a recording other than the user likely meant (current
    // edition, one message each): the window asks before writing, zorva-cli wants --force.
    std::vector<std::string> doubts;
};

// Result codes of the write: 0 success, otherwise the failing step.
enum WriteResult {
    kWriteOk = 0,
    kWriteNamesFailed = 1,
    kWriteMonitoringFailed = 2,
    kWriteRecordFailed = 3,
    kWriteAlarmsFailed = 4,
    kWriteClockFailed = 5,
    kWriteTemperatureFailed = 6,
};

// Takes the pages over into the working copy and the plan, page by page, and stops at the first
// page that fails: its message (current edition) comes back, "" when every page passed. Pages
// before the failing one stay taken over, as they do in the window. The one set of rules of the
// wizard and zorva-cli configure: a name must fit its field and code page unless it is the one
// shown on opening, an interval of 0 is refused with the system dialog's message, a timed start or
// stop must be a time the logger holds, a limit its 16-bit tenths. When every page passed,
// plan.doubts lists what needs the user's yes.
std::string ValidatePages(const WizardPages& pages, DeviceParameters& working, WritePlan& plan);

// "" when a name given for page 1 fits its 30-byte field in the edition's code page; otherwise the
// message (current edition) naming the first character the code page lacks, or the length in bytes.
// field is CfgUserNameField or CfgTitleField.
std::string CheckNameText(TextId field, const std::string& utf8);

// Names, monitoring, record and alarm properties, the clock (the PC's time at that moment) and the
// temperature type, in this order; stops at the first failing step and returns its code. Steps the
// logger accepted before are not undone. The names and the interval go into the working copy.
int RunWriteSequence(const LoggerLink& link, const WritePlan& plan, DeviceParameters& working);

// The message of a failing step (1..6), current edition; "" for 0.
const char* WriteResultMessage(int result);
