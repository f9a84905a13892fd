/*
 * Builds the audit events for changes made to a logger. Each public function fills an AuditEvent
 * through EventAbout, with the logger's identity, the action and old and new value text.
 * ConfigurationWrittenEvent applies the plan's alarm limits to a copy of the working parameters
 * once the alarm step has passed. It then renders both sides as panel lines and records only the
 * lines that differ. RecordingSummary joins the analysis text of a set.
 */
#include "session/LoggerAudit.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/config/WizardFinish.h"
#include "core/device/Commands.h"
#include "core/history/HistoryDataSet.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/PropertyLines.h"
#include "store/RecordingFacts.h"

namespace {

AuditEvent EventAbout(const DeviceParameters& logger, const char* action, const QString& oldValue,
                      const QString& newValue, const QString& reason = {}) {
    AuditEvent event;
    event.logger = IdentityOf(logger);
    event.action = action;
    event.oldValue = oldValue;
    event.newValue = newValue;
    event.reason = reason;
    return event;
}

QString TemperatureTypeName(int type) {
    // Any type other than kFahrenheit reads as Celsius.
    return type == kFahrenheit ? QStringLiteral("℉") : QStringLiteral("℃");
}

// The panel's lines of a block, without those that change while the logger records.
std::vector<std::string> FieldLines(DeviceParameters block, UnitTable& units) {
    std::vector<std::string> lines;
    std::function<void(const std::vector<PropertyLine>&)> add = [&](const std::vector<PropertyLine>& tree) {
        for (const PropertyLine& line : tree) {
            // Only lines with Role::None are kept, but the children of every line are still
            // walked.
            if (line.role == PropertyLine::Role::None) lines.push_back(line.text);
            add(line.children);
        }
    };
    add(BuildPropertyTree(kPanelDevice, block, units));
    return lines;
}

// The lines of from that to lacks, one a line, in from's order.
QString LinesMissingIn(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    QStringList out;
    // Order-kept difference: from {a, b, c} and to {b} give "a\nc"; a line repeated in from
    // appears each time.
    for (const std::string& line : from)
        if (std::find(to.begin(), to.end(), line) == to.end()) out << QString::fromStdString(line);
    return out.join(QLatin1Char('\n'));
}

}  // namespace

AuditEvent StoppedEvent(const DeviceParameters& before, const DeviceParameters& after) {
    // The event names the logger by the parameters read after the stop.
    return EventAbout(after, AuditAction::RecordingStopped, QString::fromStdString(WorkStatusLine(before)),
                      QString::fromStdString(WorkStatusLine(after)));
}

AuditEvent ClockSetEvent(const DeviceParameters& logger, int64_t time) {
    return EventAbout(logger, AuditAction::ClockSet, {}, QString::fromStdString(FormatLocalDateTime(time)));
}

AuditEvent TemperatureUnitEvent(const DeviceParameters& logger, int oldType, int newType) {
    return EventAbout(logger, AuditAction::TemperatureUnitChanged, TemperatureTypeName(oldType),
                      TemperatureTypeName(newType));
}

std::optional<AuditEvent> ConfigurationWrittenEvent(const DeviceParameters& before,
                                                    const DeviceParameters& working, const WritePlan& plan,
                                                    int result, UnitTable& units) {
    // The first step failed: nothing reached the logger, so no event.
    if (result == kWriteNamesFailed) return std::nullopt;
    DeviceParameters written = working;
    // The alarm limits travel in the plan; once their step passed, they are the logger's.
    if (result == kWriteOk || result > kWriteAlarmsFailed) {
        for (int slot : written.EnabledChannels()) {
            // A slot with no entry in plan.limits keeps its working limits.
            if (slot < 0 || static_cast<size_t>(slot) >= plan.limits.size()) continue;
            const ChannelLimits& limits = plan.limits[static_cast<size_t>(slot)];
            ChannelConfig channel = written.Channel(slot);
            channel.alarmEnabled = limits.alarmEnabled ? 1 : 0;
            channel.alarmLower = LimitToTenths(limits.lower);
            channel.alarmUpper = LimitToTenths(limits.upper);
            written.SetChannel(slot, channel);
        }
    }
    // Whole lines are compared, so a changed field shows its old line in oldValue and its new line
    // in newValue, and unchanged fields show in neither.
    const std::vector<std::string> old = FieldLines(before, units);
    const std::vector<std::string> now = FieldLines(written, units);
    // A write that stopped part-way says so where the user gives reasons.
    return EventAbout(before, AuditAction::ConfigurationWritten, LinesMissingIn(old, now),
                      LinesMissingIn(now, old),
                      result == kWriteOk ? QString() : QString::fromUtf8(WriteResultMessage(result)));
}

QString RecordingSummary(const HistoryDataSet& set, UnitTable& units) {
    std::string summary;
    // Every line, the last included, ends with "\n"; no lines give "".
    for (const std::string& line : AnalysisTextLines(AnalyseRecording(set), units)) summary += line + "\n";
    return QString::fromStdString(summary);
}
