#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/WizardPages.h"
#include "device/Commands.h"
#include "model/DeviceParameters.h"

// Finish: the validation of the four pages into the working copy, and the six-step write to the
// logger. Validation runs on the thread that owns the pages; the write blocks its thread for the
// length of its transactions (the window runs it on a worker) and touches only the plan and the
// working copy it is given.

// What the write sends besides the working copy's own bytes.
struct WritePlan {
    std::string userNameBytes;  // code-page texts of page 1
    std::string titleBytes;
    uint32_t interval = 0;              // seconds, page 2
    std::vector<ChannelLimits> limits;  // page 4, indexed by channel slot
    int presentRows = 0;
    int temperatureType = 17;  // the program's setting, written as step 6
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
// before the failing one stay taken over, as they do in the window. A record interval of 0 is
// refused on page 2 with the system dialog's message.
std::string ValidatePages(const WizardPages& pages, DeviceParameters& working, WritePlan& plan);

// Names, monitoring, record and alarm properties, the clock (the PC's time at that moment) and the
// temperature type, in this order; stops at the first failing step and returns its code. Steps the
// logger accepted before are not undone. The names and the interval go into the working copy.
int RunWriteSequence(const WritePlan& plan, DeviceParameters& working);

// The message of a failing step (1..6), current edition; "" for 0.
const char* WriteResultMessage(int result);
