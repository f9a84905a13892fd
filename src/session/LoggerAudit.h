#pragma once

#include <cstdint>
#include <optional>

#include "store/ArchiveTypes.h"

class DeviceParameters;
class HistoryDataSet;
class UnitTable;
struct WritePlan;

// The audit entries of what the program changes on a logger, made in one place so that the window
// and zorva-cli record the same action, the same old and new value text and the same logger (the
// model and serial number of the device parameters read from it).

// The recording stopped: the work status line before and after.
AuditEvent StoppedEvent(const DeviceParameters& before, const DeviceParameters& after);
// The logger's clock was set to time (seconds since 1970), written as local time.
AuditEvent ClockSetEvent(const DeviceParameters& logger, int64_t time);
// The temperature unit (kCelsius or kFahrenheit) changed from oldType to newType.
AuditEvent TemperatureUnitEvent(const DeviceParameters& logger, int oldType, int newType);
// The wizard's plan was written up to result: the old and new panel lines of every field that changed
// between before and what reached the logger, the step's message as the reason when it stopped
// part-way. None when not even the first step was written.
std::optional<AuditEvent> ConfigurationWrittenEvent(const DeviceParameters& before,
                                                    const DeviceParameters& working, const WritePlan& plan,
                                                    int result, UnitTable& units);

// The analysis summary the archive keeps beside a downloaded recording: the analysis window's text
// of the whole set, a line each.
QString RecordingSummary(const HistoryDataSet& set, UnitTable& units);
