#pragma once

#include <cstdint>
#include <vector>

class HistoryDataSet;

// What an auditor asks of a recording beyond maximum, minimum and average: when each channel broke
// its alarm limits, how often and for how long, and the mean kinetic temperature. Pure functions over
// a data set; any thread, holding the set's lock while a download may run.

enum class ExcursionSide { Above, Below };

// A run of consecutive valid samples strictly beyond one limit. A break point or an invalid sample
// ends a run.
struct Excursion {
    ExcursionSide side = ExcursionSide::Above;
    int first = 0;  // record index of the first sample of the run
    int last = 0;   // record index of the last sample (inclusive)
    int64_t start = 0;  // time stamps of first and last
    int64_t end = 0;
    double peak = 0;  // the sample farthest beyond the limit
    int Samples() const { return last - first + 1; }
};

// The excursions of one side of one channel.
struct SideSummary {
    int count = 0;
    int64_t durationSeconds = 0;  // samples beyond the limit x the record interval
    int longest = -1;             // index into ChannelAnalysis::excursions; -1 when count is 0
    int64_t firstStart = 0;       // start of the first excursion (when count > 0)
};

struct ChannelAnalysis {
    int channelNumber = 0;  // 0-based device channel
    int typeCode = 0;
    int unitCode = 0;
    int validCount = 0;
    int invalidCount = 0;
    // Figures exist only with at least one valid sample.
    bool hasFigures = false;
    double maximum = 0;
    double minimum = 0;
    double average = 0;
    int64_t maximumTime = 0;  // first occurrence
    int64_t minimumTime = 0;  // first occurrence
    // Excursions are looked for only when the channel's alarm is enabled.
    bool alarmEnabled = false;
    double alarmUpper = 0;
    double alarmLower = 0;
    SideSummary above;
    SideSummary below;
    std::vector<Excursion> excursions;  // both sides, in time order
    // Mean kinetic temperature of a temperature channel (unit ℃ or ℉, in that unit) with valid
    // samples: dH = 83.14472 kJ/mol, R = 8.3144 J/(mol K).
    bool hasMkt = false;
    double mkt = 0;
};

struct RecordingAnalysis {
    int first = 0;   // record range analysed (inclusive); empty when last < first
    int last = -1;
    int recordCount = 0;  // last - first + 1, or 0
    int recordInterval = 0;
    int64_t firstTime = 0;
    int64_t lastTime = 0;
    int64_t tripSeconds = 0;       // lastTime - firstTime
    int64_t recordingSeconds = 0;  // recordCount x recordInterval
    std::vector<ChannelAnalysis> channels;  // the set's channels, in order
    bool AnyExcursion() const;
};

// One pass over records first..last (clamped to the set) of every channel.
RecordingAnalysis AnalyseRecording(const HistoryDataSet& set, int first, int last);
// The whole set.
RecordingAnalysis AnalyseRecording(const HistoryDataSet& set);
// The records whose time stamps lie in from..to (inclusive): false when none does.
bool RecordRangeOfTimes(const HistoryDataSet& set, int64_t from, int64_t to, int* first, int* last);

// Mean kinetic temperature of Celsius values (invalid samples already left out); 0 for none.
double MeanKineticTemperatureCelsius(const std::vector<double>& celsius);
// Whether a unit code is a temperature (℃ 1, ℉ 32) and whether it is Fahrenheit.
bool IsTemperatureUnit(int unitCode);
bool IsFahrenheitUnit(int unitCode);
