// zorva-cli summary: the recording analysis of a record file as text and JSON, its range options, its
// exit status for scripts (3 when a channel broke its limits), and an excursion the emulator placed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceParameters.h"
#include "core/model/SampleValue.h"
#include "core/model/UnitTable.h"
#include "support/EmulatorProcess.h"
#include "support/FileText.h"
#include "support/SampleHistory.h"
#include "support/ShellRun.h"
#include "support/TimeZoneScope.h"

namespace {

// Device channel 1, a ℃ temperature with its alarm at -10.0..30.0: three samples above (peak 32.0),
// one touching the upper limit, two below (peak -12.0), an invalid one. Device channel 3, humidity
// with its alarm off, once beyond its upper limit. One record a minute from 2015-03-01 12:00:00.
double Temperature(int i, bool excursions) {
    // Record 16 carries no value in both variants, so channel 1 always has 19 valid samples and 1
    // invalid one out of 20.
    if (i == 16) return InvalidSample;
    // Record 8 sits exactly on the upper limit in both variants. Being equal, it never extends the
    // above run, which therefore stops at record 7.
    if (i == 8) return 30.0;
    if (excursions) {
        // Indexed by i - 5 for records 5..13. A 0 entry means no planned value and falls through
        // to 20.0, so records 5..7 form the above run (peak 32.0 at record 6) and records 12..13
        // form the below run (peak -12.0 at record 12).
        static const double runs[] = {31.5, 32.0, 30.5, 0, 0, 0, 0, -12.0, -11.0};
        if (i >= 5 && i <= 13 && runs[i - 5] != 0) return runs[i - 5];
    } else if (i == 12) {
        // Without excursions, record 12 touches the lower limit instead, so the minimum is -10.0
        // with no run below.
        return -10.0;
    }
    return 20.0;
}

// The figures of the excursion file, worked out by hand. The mean kinetic temperature is checked on
// its own and stands as "MKT" here.
const char kExcursionJson[] =
    R"({"edition":"zh","any_excursion":true,)"
    R"("range":{"first_time":"2015-03-01 12:00:00","last_time":"2015-03-01 12:19:00","record_count":20,)"
    R"("record_interval_s":60,"trip_s":1140,"recording_s":1200},"channels":[)"
    R"({"number":1,"type":1,"type_name":"温度","unit":1,"unit_text":"℃","valid_count":19,"invalid_count":1,)"
    R"("maximum":32.0,"maximum_time":"2015-03-01 12:06:00","minimum":-12.0,)"
    R"("minimum_time":"2015-03-01 12:12:00","average":19.0,"alarm_enabled":true,"alarm_lower":-10.0,)"
    R"("alarm_upper":30.0,"above":{"count":1,"duration_s":180,"first_start":"2015-03-01 12:05:00",)"
    R"("longest":{"start":"2015-03-01 12:05:00","end":"2015-03-01 12:07:00","samples":3,"peak":32.0}},)"
    R"("below":{"count":1,"duration_s":120,"first_start":"2015-03-01 12:12:00",)"
    R"("longest":{"start":"2015-03-01 12:12:00","end":"2015-03-01 12:13:00","samples":2,"peak":-12.0}},)"
    R"("excursions":[)"
    R"({"side":"above","start":"2015-03-01 12:05:00","end":"2015-03-01 12:07:00","samples":3,"peak":32.0},)"
    R"({"side":"below","start":"2015-03-01 12:12:00","end":"2015-03-01 12:13:00","samples":2,"peak":-12.0}],)"
    R"("mkt":MKT},)"
    R"({"number":3,"type":2,"type_name":"湿度","unit":4,"unit_text":"%RH","valid_count":20,"invalid_count":0,)"
    R"("maximum":96.0,"maximum_time":"2015-03-01 12:03:00","minimum":50.0,)"
    R"("minimum_time":"2015-03-01 12:00:00","average":52.3,"alarm_enabled":false,"alarm_lower":10.0,)"
    R"("alarm_upper":90.0,"above":{"count":0,"duration_s":0,"first_start":null,"longest":null},)"
    R"("below":{"count":0,"duration_s":0,"first_start":null,"longest":null},"excursions":[],"mkt":null}]})"
    "\n";

// The side object of a channel with no excursion on that side. It is matched for channel 1 in
// narrowed ranges and is also what channel 3, whose alarm is off, always shows.
const char kNoSide[] = R"({"count":0,"duration_s":0,"first_start":null,"longest":null})";

class CliSummaryTest : public ::testing::Test {
protected:
    // Records are built, and --from/--to are read, in local time, so every expected time in the
    // JSON depends on this zone.
    TimeZoneScope zone_{"Asia/Shanghai"};
    void SetUp() override {
        char pattern[] = "/tmp/zorva-cli-summary-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX in the buffer and creates the directory; all files
        // of one test go there.
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        // Stopped here as well, so a test ending early on a failed ASSERT does not leave an
        // emulator running.
        emulator_.stop();
        // The path is single-quoted for the shell, and the removal must succeed.
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }

    // Runs the built command line tool with these arguments, handing dir_ to the shell helper, and
    // returns its exit code with the captured stdout and stderr.
    ShellRun Cli(const std::vector<std::string>& args) { return RunShell(ShellWords(ZORVA_CLI, args), dir_); }

    void Build(bool excursions, DeviceParameters& history, HistoryDataSet& set) const {
        // Record times start at 12:00:00 local time and step by 60 s, so record 19 falls at
        // 12:19:00.
        const int64_t t0 = LocalToEpoch(2015, 3, 1, 12, 0, 0);
        SampleHistory sample;
        // Device channels 0 and 2 appear as numbers 1 and 3 in the output. The config fields are
        // type, unit, alarm switch, upper and lower limit in tenths, then the measuring range.
        // Channel 1 therefore alarms outside -10.0..30.0, and channel 3 has its alarm off with
        // limits 10.0..90.0.
        sample.channels = {{0, ChannelConfig{1, 1, 1, 300, -100, 800, -400}},
                           {2, ChannelConfig{2, 4, 0, 900, 100, 1000, 0}}};
        sample.records = 20;
        sample.time = [t0](int i) { return t0 + 60 * int64_t{i}; };
        sample.value = [excursions](int k, int i) {
            // The humidity channel reads 50.0 except 96.0 at record 3. That is beyond its 90.0
            // limit but is no excursion, because its alarm is off.
            return k == 0 ? Temperature(i, excursions) : i == 3 ? 96.0 : 50.0;
        };
        sample.intervalSeconds = 60;
        sample.Build(history, set);
    }

    std::string WriteRecordFile(const std::string& name, bool excursions) {
        DeviceParameters history;
        HistoryDataSet set;
        Build(excursions, history, set);
        const std::string path = dir_ + "/" + name;
        // A failed save is reported, but the path is still returned and the test goes on.
        EXPECT_EQ(RecordFile::Save(path, set, history), RecordFileStatus::Ok);
        return path;
    }

    std::string dir_;
    EmulatorProcess emulator_;
};

// Worked out here from the definition: dH / R over minus the log of the mean of exp(-dH / (R T)).
double IndependentMkt(const std::vector<double>& celsius) {
    // dH / R folded into one constant in kelvin, from dH = 83144.72 J/mol and R = 8.3144 J/(mol
    // K).
    const double dHOverR = 83144.72 / 8.3144;
    double sum = 0;
    for (double c : celsius) sum += std::exp(-dHOverR / (c + 273.15));
    return dHOverR / -std::log(sum / static_cast<double>(celsius.size())) - 273.15;
}

TEST_F(CliSummaryTest, JsonOfAKnownExcursionHasEveryFigureAndExitsThree) {
    const std::string file = WriteRecordFile("excursion.jc", true);
    const ShellRun run = Cli({"summary", file, "--json"});
    // Channel 1 has runs on both sides, so the exit status must be 3 with nothing on stderr.
    EXPECT_EQ(run.exitCode, 3) << run.err;
    EXPECT_EQ(run.err, "");

    // The 19 valid temperatures, record 16 skipped, feed the independent MKT.
    std::vector<double> valid;
    for (int i = 0; i < 20; ++i)
        if (!IsInvalidSample(Temperature(i, true))) valid.push_back(Temperature(i, true));
    const size_t at = run.out.find("\"mkt\":");
    ASSERT_NE(at, std::string::npos) << run.out;
    // The offset 6 skips the key "mkt": itself. The first '}' after it closes channel 1's object,
    // because mkt is that object's last member.
    const size_t numberStart = at + 6;
    const size_t numberEnd = run.out.find('}', numberStart);
    const std::string mkt = run.out.substr(numberStart, numberEnd - numberStart);
    // The tolerance is half of the last printed decimal, since the figure is rounded to one
    // decimal, plus a small margin for floating error.
    EXPECT_NEAR(std::strtod(mkt.c_str(), nullptr), IndependentMkt(valid), 0.05 + 1e-9) << mkt;
    // The decimal point must be second to last, so exactly one decimal is printed.
    ASSERT_EQ(mkt.find('.'), mkt.size() - 2) << "one decimal: " << mkt;

    std::string expected = kExcursionJson;
    // Splicing the printed figure into the template lets the rest of the output be compared
    // exactly.
    expected.replace(expected.find("MKT"), 3, mkt);
    // Byte for byte, trailing newline included. The average 19.0 is (13 × 20.0 + 31.5 + 32.0 +
    // 30.5 + 30.0 − 12.0 − 11.0) / 19 = 361 / 19. Humidity's 52.3 is (19 × 50.0 + 96.0) / 20. The
    // 180 s above is 3 samples × 60 s. trip_s counts 19 intervals (1140 s), while recording_s
    // counts all 20 records (1200 s).
    EXPECT_EQ(run.out, expected);
}

TEST_F(CliSummaryTest, TextIsTheAnalysisTextAndExitsThreeOnlyWithAnExcursion) {
    for (const bool excursions : {true, false}) {
        SCOPED_TRACE(excursions ? "with excursions" : "within the limits");
        // Both variants use one file name, so the second iteration overwrites the first.
        const std::string file = WriteRecordFile("history.jc", excursions);
        DeviceParameters history;
        HistoryDataSet set;
        // The same samples are built again in memory and turned into text by the library with a
        // default unit table. The command's text must be exactly those lines, each ended by a
        // newline.
        Build(excursions, history, set);
        UnitTable units;
        std::string expected;
        for (const std::string& line : AnalysisTextLines(AnalyseRecording(set), units))
            expected += line + "\n";

        const ShellRun text = Cli({"summary", file});
        // Status 3 only when channel 1 has a run; 0 when every sample lies within or on the
        // limits.
        EXPECT_EQ(text.exitCode, excursions ? 3 : 0) << text.err;
        EXPECT_FALSE(text.out.empty());
        EXPECT_EQ(text.out, expected);

        const ShellRun json = Cli({"summary", file, "--json"});
        EXPECT_EQ(json.exitCode, excursions ? 3 : 0) << json.err;
        EXPECT_NE(json.out.find(excursions ? R"("any_excursion":true)" : R"("any_excursion":false)"),
                  std::string::npos);
        if (!excursions) {
            // Samples exactly on a limit are no excursion.
            EXPECT_NE(json.out.find(std::string(R"("above":)") + kNoSide + R"(,"below":)" + kNoSide +
                                    R"(,"excursions":[])"),
                      std::string::npos)
                << json.out;
            // Record 12 touching the lower limit is still the channel's minimum.
            EXPECT_NE(json.out.find(R"("minimum":-10.0)"), std::string::npos) << json.out;
        }
    }
}

TEST_F(CliSummaryTest, FromAndToNarrowTheAnalysedRecords) {
    const std::string file = WriteRecordFile("excursion.jc", true);
    struct Case {
        // Each case narrows the excursion file. range, above and below are fragments looked for in
        // the JSON.
        const char* from;  // "" leaves the option out
        const char* to;
        int exitCode;
        const char* range;  // first_time .. record_count
        const char* above;
        const char* below;
    } cases[] = {
        {"2015-03-01 12:08:00", "2015-03-01 12:15:00", 3,
         R"("first_time":"2015-03-01 12:08:00","last_time":"2015-03-01 12:15:00","record_count":8)", kNoSide,
         R"({"count":1,"duration_s":120,"first_start":"2015-03-01 12:12:00")"},
        // Between two records: the nearest records inside.
        {"2015-03-01 12:06:30", "", 3,
         R"("first_time":"2015-03-01 12:07:00","last_time":"2015-03-01 12:19:00","record_count":13)",
         R"({"count":1,"duration_s":60,"first_start":"2015-03-01 12:07:00","longest":{"start":"2015-03-01 )"
         R"(12:07:00","end":"2015-03-01 12:07:00","samples":1,"peak":30.5}})",
         R"({"count":1,"duration_s":120,)"},
        {"", "2015-03-01 12:06:00", 3,
         R"("first_time":"2015-03-01 12:00:00","last_time":"2015-03-01 12:06:00","record_count":7)",
         R"({"count":1,"duration_s":120,"first_start":"2015-03-01 12:05:00","longest":{"start":"2015-03-01 )"
         R"(12:05:00","end":"2015-03-01 12:06:00","samples":2,"peak":32.0}})",
         kNoSide},
        {"2015-03-01 12:14:00", "", 0,
         R"("first_time":"2015-03-01 12:14:00","last_time":"2015-03-01 12:19:00","record_count":6)", kNoSide,
         kNoSide},
    };
    // Worked: 12:08..12:15 keeps records 8..15, so the above run 5..7 is gone and the below run
    // 12..13 stays at 120 s. Starting at 12:06:30 begins at record 7, leaving only its 30.5 above.
    // Ending at 12:06 cuts the above run to records 5..6, 120 s. Starting at 12:14 leaves no run,
    // so the status is 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        std::vector<std::string> args = {"summary", file, "--json"};
        // An empty string leaves the option out, and that end then falls on the file's first or
        // last record.
        if (*c.from) args.insert(args.end(), {"--from", c.from});
        if (*c.to) args.insert(args.end(), {"--to", c.to});
        const ShellRun run = Cli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(c.range), std::string::npos) << run.out;
        // The first channel's sides stand before the second channel's.
        const size_t above = run.out.find(std::string(R"("above":)") + c.above);
        const size_t below = run.out.find(std::string(R"("below":)") + c.below);
        EXPECT_NE(above, std::string::npos) << run.out;
        EXPECT_NE(below, std::string::npos) << run.out;
        EXPECT_LT(above, run.out.find(R"("number":3)"));
        EXPECT_LT(below, run.out.find(R"("number":3)"));
    }

    const ShellRun none = Cli({"summary", file, "--from", "2015-03-01 13:00:00"});
    // After the last record at 12:19:00 nothing is left. The status is 1 with no output, and the
    // message uses the last record's time as the end.
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no record lies between 2015-03-01 13:00:00 and 2015-03-01 12:19:00"),
              std::string::npos)
        << none.err;
    const ShellRun reversed =
        Cli({"summary", file, "--from", "2015-03-01 12:10:00", "--to", "2015-03-01 12:00:00"});
    // A start after the end is refused with a different status, 2, and again nothing on stdout.
    EXPECT_EQ(reversed.exitCode, 2);
    EXPECT_EQ(reversed.out, "");
    EXPECT_NE(reversed.err, "");
}

// A file the command cannot read fails as export fails on it: same message, same exit status.
TEST_F(CliSummaryTest, UnreadableFilesFailAsExportFails) {
    const std::string good = ReadFileText(WriteRecordFile("good.jc", true));
    // The inputs are the good file cut short by 5 bytes, the same bytes under a .txt name, and a
    // path never written.
    WriteFileText(dir_ + "/damaged.jc", good.substr(0, good.size() - 5));
    WriteFileText(dir_ + "/history.txt", good);
    for (const std::string name : {"damaged.jc", "missing.jc", "history.txt"}) {
        SCOPED_TRACE(name);
        const std::string file = dir_ + "/" + name;
        const ShellRun summary = Cli({"summary", file, "--json"});
        // export writes into the test directory. Only its status and stderr are compared with
        // summary's.
        const ShellRun exported = Cli({"export", file, "--out", dir_ + "/out.txt"});
        EXPECT_EQ(summary.exitCode, 1);
        EXPECT_EQ(summary.exitCode, exported.exitCode);
        EXPECT_EQ(summary.out, "");
        EXPECT_NE(summary.err, "");
        // Both commands must fail with status 1, summary must print nothing on stdout, and the two
        // error texts must be identical.
        EXPECT_EQ(summary.err, exported.err);
    }
}

// The emulator's placed excursions come through a download: channel 1 above its 35.0 ℃ limit in
// records 50..59 split by a no-value sample at 55, channel 2 below its 30.0 %RH in records 120..122.
TEST_F(CliSummaryTest, ExcursionsPlacedByTheEmulatorAppearInTheDownloadedHistory) {
    // Every case asks the emulator for 200 records, which the record_count check below relies on
    // together with the 60 s interval.
    const std::vector<std::string> plain = {"--records", "200", "--plain-history"};
    struct Case {
        std::vector<std::string> placed;
        int exitCode;
        std::vector<std::string> fragments;
    } cases[] = {
        {{}, 0, {R"("any_excursion":false)"}},
        {{"--excursion", "1 50 10 412", "--set", "history.invalid=1 55 1", "--excursion", "2 120 3 250"},
         3,
         {R"("any_excursion":true)",
          R"("number":1,"type":1,"type_name":"温度","unit":1,"unit_text":"℃","valid_count":199,)"
          R"("invalid_count":1,"maximum":41.2,"maximum_time":"2026-03-02 08:50:00",)",
          R"("above":{"count":2,"duration_s":540,"first_start":"2026-03-02 08:50:00",)"
          R"("longest":{"start":"2026-03-02 08:50:00","end":"2026-03-02 08:54:00","samples":5,"peak":41.2}},)"
          R"("below":{"count":0,"duration_s":0,"first_start":null,"longest":null},"excursions":[)"
          R"({"side":"above","start":"2026-03-02 08:50:00","end":"2026-03-02 08:54:00","samples":5,"peak":41.2},)"
          R"({"side":"above","start":"2026-03-02 08:56:00","end":"2026-03-02 08:59:00","samples":4,"peak":41.2}],)",
          R"("below":{"count":1,"duration_s":180,"first_start":"2026-03-02 10:00:00",)"
          R"("longest":{"start":"2026-03-02 10:00:00","end":"2026-03-02 10:02:00","samples":3,"peak":25.0}},)"
          R"("excursions":[{"side":"below","start":"2026-03-02 10:00:00","end":"2026-03-02 10:02:00",)"
          R"("samples":3,"peak":25.0}],)"}},
    };
    // Worked from the fragments: record 0 is at 08:00, so record 50 is at 08:50 and record 120 at
    // 10:00. The invalid sample at 55 splits 50..59 into 5 and 4 samples, 9 × 60 = 540 s above.
    // Three records below give 180 s. The values 412 and 250 come back as peaks 41.2 and 25.0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placed.empty() ? "no excursion placed" : "excursions placed");
        std::vector<std::string> args = plain;
        args.insert(args.end(), c.placed.begin(), c.placed.end());
        // A fresh emulator is started for each case with that case's placement options.
        ASSERT_TRUE(emulator_.start(args));
        const std::string file = dir_ + "/logger.jc";
        // The history reaches the summary only through a real download over the emulator's link
        // into logger.jc.
        const ShellRun download = Cli({"download", "--device", emulator_.linkPath(), "--out", file});
        // Stopped right after the download, so the next case can start a new one.
        emulator_.stop();
        ASSERT_EQ(download.exitCode, 0) << download.err;
        const ShellRun run = Cli({"summary", file, "--json"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.out.find(R"("record_count":200,"record_interval_s":60)"), std::string::npos) << run.out;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment << "\n" << run.out;
    }
}

}  // namespace
