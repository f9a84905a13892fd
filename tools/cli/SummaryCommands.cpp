/*
 * Runs the summary command: it checks the options, loads one record file into a HistoryDataSet,
 * and analyses either the whole set or the records whose time stamps fall between --from and --to.
 * It then prints the analysis as text lines or as one JSON document. The JSON path runs
 * SummaryJson → WriteChannel → WriteSide / WriteExcursion. Each of these opens and closes its own
 * object or array on the shared JsonWriter, so the nesting stays balanced. The exit status
 * separates bad arguments (2), unreadable files, empty ranges and failed writes (1), and a
 * finished analysis with (3) or without (0) an excursion.
 */
#include "SummaryCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "CliOptions.h"
#include "JsonWriter.h"
#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"

namespace {

// A channel broke its alarm limits in the range: not a failure, but a script must be able to tell.
constexpr int kExitExcursion = 3;

// The exit statuses listed here must stay in step with the values RunSummaryCommand returns, since
// scripts gate on them.
const char kSummaryHelp[] =
    "usage: zorva-cli summary FILE.jc [--from T] [--to T] [--json] [--edition zh|en]\n"
    "\n"
    "Prints the recording analysis of a record file, as the history window's analysis shows it: the\n"
    "range (first and last time, records, interval, trip length, recording duration) and per channel\n"
    "the maximum and minimum with their first times, the average, valid and invalid samples, the\n"
    "excursions beyond the alarm limits (where the alarm is enabled) with their count, duration and\n"
    "longest, and the mean kinetic temperature of temperature channels.\n"
    "--from and --to (\"YYYY-MM-DD hh:mm:ss\", local time) analyse the records whose time stamps lie\n"
    "between them; without them, the whole file.\n"
    "--json prints one JSON document (UTF-8) with stable keys instead; see zorva-cli(1).\n"
    "Exit status: 0 no excursion, 3 at least one channel has an excursion, 1 unreadable file or no\n"
    "record in the range, 2 bad arguments.\n";

// Every time in the JSON and in the "no record lies between" message goes through this one call,
// so they all share one format.
std::string TimeText(int64_t seconds) {
    return FormatLocalDateTime(seconds, true);
}

// An excursion in the channel's list (with its side), or as a side's longest (key given, no side).
void WriteExcursion(JsonWriter& json, const char* key, const Excursion& excursion) {
    // A null key means an entry of the "excursions" array, which must name its side. A keyed call
    // writes a side's "longest", which already sits under "above" or "below", so it leaves the
    // side out.
    const bool withSide = key == nullptr;
    json.BeginObject(key);
    if (withSide) json.String("side", excursion.side == ExcursionSide::Above ? "above" : "below");
    json.String("start", TimeText(excursion.start));
    json.String("end", TimeText(excursion.end));
    json.Number("samples", excursion.Samples());
    json.Decimal("peak", AnalysisFigureText(excursion.peak));
    json.EndObject();
}

// Writes one side's totals. "first_start" is written only when the side counted at least one
// excursion, and is null otherwise.
void WriteSide(JsonWriter& json, const char* key, const SideSummary& side, const ChannelAnalysis& channel) {
    json.BeginObject(key);
    json.Number("count", side.count);
    json.Number("duration_s", side.durationSeconds);
    if (side.count > 0)
        json.String("first_start", TimeText(side.firstStart));
    else
        json.Null("first_start");
    // side.longest is an index into channel.excursions. A negative or out-of-range index (for
    // example -1 on a side with no excursion) writes null instead of reading past the vector.
    if (side.longest >= 0 && static_cast<size_t>(side.longest) < channel.excursions.size()) {
        WriteExcursion(json, "longest", channel.excursions[static_cast<size_t>(side.longest)]);
    } else {
        json.Null("longest");
    }
    json.EndObject();
}

// Writes one channel object. The key set is the same for every channel: figures that are absent
// become nulls rather than missing keys, so JSON readers can rely on every key being present.
void WriteChannel(JsonWriter& json, const ChannelAnalysis& channel, UnitTable& units) {
    json.BeginObject();
    // channelNumber counts from zero and the JSON counts from one, so channelNumber 0 is written
    // as "number": 1.
    json.Number("number", channel.channelNumber + 1);
    json.Number("type", channel.typeCode);
    json.String("type_name", ChannelTypeName(channel.typeCode));
    json.Number("unit", channel.unitCode);
    json.String("unit_text", units.Lookup(channel.unitCode));
    json.Number("valid_count", channel.validCount);
    json.Number("invalid_count", channel.invalidCount);
    if (channel.hasFigures) {
        json.Decimal("maximum", AnalysisFigureText(channel.maximum));
        json.String("maximum_time", TimeText(channel.maximumTime));
        json.Decimal("minimum", AnalysisFigureText(channel.minimum));
        json.String("minimum_time", TimeText(channel.minimumTime));
        json.Decimal("average", AnalysisFigureText(channel.average));
    } else {
        // Without figures (hasFigures false) the five keys are still written, each as null.
        for (const char* key : {"maximum", "maximum_time", "minimum", "minimum_time", "average"})
            json.Null(key);
    }
    json.Bool("alarm_enabled", channel.alarmEnabled);
    // Both alarm limits are written even when alarm_enabled is false, so a reader must check that
    // flag before treating them as limits.
    json.Decimal("alarm_lower", AnalysisFigureText(channel.alarmLower));
    json.Decimal("alarm_upper", AnalysisFigureText(channel.alarmUpper));
    // Both sides read the same excursions vector, through their longest indices, that the array
    // below lists in full.
    WriteSide(json, "above", channel.above, channel);
    WriteSide(json, "below", channel.below, channel);
    json.BeginArray("excursions");
    for (const Excursion& excursion : channel.excursions) WriteExcursion(json, nullptr, excursion);
    json.EndArray();
    // "mkt" is null when hasMkt is false.
    if (channel.hasMkt)
        json.Decimal("mkt", AnalysisFigureText(channel.mkt));
    else
        json.Null("mkt");
    json.EndObject();
}

// "edition" reflects the edition in force when this runs, which ApplyEditionOption set earlier in
// RunSummaryCommand. "any_excursion" uses the same AnyExcursion test as the exit status 3.
std::string SummaryJson(const RecordingAnalysis& analysis, UnitTable& units) {
    JsonWriter json;
    json.BeginObject();
    json.String("edition", CurrentEdition() == Edition::Chinese ? "zh" : "en");
    json.Bool("any_excursion", analysis.AnyExcursion());
    json.BeginObject("range");
    json.String("first_time", TimeText(analysis.firstTime));
    json.String("last_time", TimeText(analysis.lastTime));
    json.Number("record_count", analysis.recordCount);
    json.Number("record_interval_s", analysis.recordInterval);
    json.Number("trip_s", analysis.tripSeconds);
    json.Number("recording_s", analysis.recordingSeconds);
    json.EndObject();
    json.BeginArray("channels");
    for (const ChannelAnalysis& channel : analysis.channels) WriteChannel(json, channel, units);
    json.EndArray();
    json.EndObject();
    return json.Text();
}

}  // namespace

// Options are read from argv[2] on, since argv[1] is "summary". The checks run in order: the
// common option handling, then the edition, then the settings, then exactly one positional file.
// Every failure before the file is read returns kExitUsage.
int RunSummaryCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2,
                       {{"--from", true}, {"--to", true}, {"--json", false}, {"--edition", true}});
    // A non-negative code from FinishOptions ends the command at once with that code.
    if (int code = FinishOptions(options, "summary", kSummaryHelp); code >= 0) return code;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    if (!ApplySettingsOption(options, context)) return kExitUsage;
    if (options.Positionals().size() != 1) {
        CliError("summary needs one FILE.jc");
        return kExitUsage;
    }
    // Each time option given is parsed into its variable through the pointer in its tuple. A time
    // that does not parse is a usage error naming the option.
    int64_t from = 0, to = 0;
    const auto fromText = options.Value("--from");
    const auto toText = options.Value("--to");
    for (const auto& [name, text, value] :
         {std::tuple{"--from", fromText, &from}, std::tuple{"--to", toText, &to}}) {
        if (text && !ParseCliTime(*text, *value)) {
            CliError(std::string(name) + ": '" + *text + "' is not a time \"YYYY-MM-DD hh:mm:ss\"");
            return kExitUsage;
        }
    }
    // When both ends are given and they are reversed (for example --from 10:00 after --to 09:00),
    // it is treated as a usage error before the file is even loaded.
    if (fromText && toText && from > to) {
        std::fprintf(stderr, "%s\n", Tx(TextId::HistQueryStartAfterEnd));
        return kExitUsage;
    }

    const std::string& input = options.Positionals().front();
    HistoryDataSet set;
    if (const int code = LoadRecordFileArgument(input, set, context,
                                                [&input] { CliError(input, "the file holds no records"); }))
        return code;

    RecordingAnalysis analysis;
    if (fromText || toText) {
        // An open end reaches the farthest record, even where the logger's clock stepped back.
        const auto [earliest, latest] = std::minmax_element(set.timestamps.begin(), set.timestamps.end());
        // Example: with only --to given, from becomes the smallest time stamp in the file, not the
        // first record's.
        if (!fromText) from = *earliest;
        if (!toText) to = *latest;
        // RecordRangeOfTimes fills first and last with the record indices bounding the window.
        // from > to can still happen here when only one end was given, for example --from later
        // than the latest record. That case, like an empty window, is reported as failure (1), not
        // as a usage error.
        int first = 0, last = -1;
        if (from > to || !RecordRangeOfTimes(set, from, to, &first, &last)) {
            CliError(input, "no record lies between " + TimeText(from) + " and " + TimeText(to));
            return kExitFailure;
        }
        analysis = AnalyseRecording(set, first, last);
    } else {
        // Without --from and --to, the whole data set is analysed.
        analysis = AnalyseRecording(set);
    }

    // The whole output is built in memory and written with one fputs and one fflush. A failure of
    // either, such as a closed pipe or a full disk, becomes exit status 1 rather than a truncated
    // summary that reports success.
    std::string out;
    if (options.Has("--json")) {
        out = SummaryJson(analysis, context.units);
    } else {
        for (const std::string& line : AnalysisTextLines(analysis, context.units)) out += line + "\n";
    }
    if (std::fputs(out.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
        CliError("cannot write the summary to standard output");
        return kExitFailure;
    }
    // Exit 3 is returned only after the summary was fully written, so a script gating on it still
    // gets the printout.
    return analysis.AnyExcursion() ? kExitExcursion : kExitOk;
}
