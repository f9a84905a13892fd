/*
 * Runs the built command-line tool as a child process and checks its export, report, print and
 * download commands against the library code that the history window uses. Each test gets its own
 * temporary folder. WriteRecordFile writes a known record file there, and WindowExport reproduces
 * the window's save of it, so the tool's output can be compared line for line apart from the
 * export-time line. The download tests drive an emulated logger through EmulatorProcess, which the
 * derived fixture stops before the folder is removed. Failure cases check the exit code, the
 * message on stderr and that no output file is left.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/CodePage.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "core/reports/HistoryExport.h"
#include "support/EmulatorProcess.h"
#include "support/FileText.h"
#include "support/SampleHistory.h"
#include "support/ShellRun.h"
#include "support/TimeZoneScope.h"

namespace {

using CliRun = ShellRun;

// Runs zorva-cli with the arguments; its output is collected through files of the folder.
CliRun RunCli(const std::string& folder, const std::vector<std::string>& args) {
    return RunShell(ShellWords(ZORVA_CLI, args), folder);
}

class HistoryCliTest : public ::testing::Test {
protected:
    TimeZoneScope zone_{"Asia/Shanghai"};  // the child inherits it
    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so the pattern has to be a writable
        // array, not a string literal.
        char pattern[] = "/tmp/zorva-cli-XXXXXX";
        dir_ = mkdtemp(pattern);
    }
    void TearDown() override {
        SetEdition(Edition::Chinese);
        // An assertion here fails the test if the folder could not be removed.
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }

    // A record file of 200 records 10 s apart from 2015-03-01 12:00:00 on device channels 1 and 3;
    // channel 3 has no valid sample from record 100 on.
    // queryTo > 0: saved after a query of the first queryTo records, so the file's stored figures
    // describe that range only.
    // badValueAt >= 0: that record of channel 1 holds a value that is not a number.
    std::string WriteRecordFile(int queryTo = 0, int badValueAt = -1) {
        const int64_t t0 = LocalToEpoch(2015, 3, 1, 12, 0, 0);
        SampleHistory sample;
        // The limits in ChannelConfig are in tenths: the humidity channel's 900 and 100 come out
        // as the alarm limits 90.0 and 10.0 checked in late.csv below.
        sample.channels = {{0, ChannelConfig{1, 1, 1, 300, -100, 800, -400}},  // temperature
                           {2, ChannelConfig{2, 4, 0, 900, 100, 1000, 0}}};    // humidity
        sample.records = 200;
        sample.time = [t0](int i) { return t0 + 10 * i; };
        sample.value = [](int k, int i) {
            // Channel 1 is invalid (-1000.0) on every record with i % 7 == 3 and otherwise rises
            // from -20.0 by 0.35. For example, 198 % 7 is 2, so record 198 is valid at -20 + 69.3
            // = 49.3, while record 199 is invalid.
            if (k == 0) return i % 7 == 3 ? -1000.0 : -20.0 + i * 0.35;
            // Channel 3 cycles through 40 to 50 until record 100 and is invalid from there on.
            return i >= 100 ? -1000.0 : 40.0 + i % 11;
        };
        sample.intervalSeconds = 10;
        sample.serial = "ZV001234";
        DeviceParameters history;
        HistoryDataSet set;
        sample.Build(history, set);
        // The NaN is put into the value array after Build, so the saved file carries it in that
        // record of channel 1.
        if (badValueAt >= 0) set.channels[0].values[static_cast<size_t>(badValueAt)] = std::nan("");
        // The query times are those of record 0 and record queryTo - 1, so exactly the first
        // queryTo records are selected before saving.
        if (queryTo > 0) set.ApplyQuery(t0, t0 + 10 * (queryTo - 1));
        const std::string path = dir_ + "/history.jc";
        EXPECT_EQ(RecordFile::Save(path, set, history), RecordFileStatus::Ok);
        return path;
    }

    // What the history window's save writes for the file and the query (from, to), minus the
    // export-time line.
    std::vector<std::string> WindowExport(const std::string& file, bool csv, const char* from,
                                          const char* to) {
        HistoryDataSet set;
        DeviceParameters history;
        EXPECT_EQ(RecordFile::Load(file, set, history), RecordFileStatus::Ok);
        set.FitToAllRecords();  // as the window does on opening a file
        // With no query, missing statistics read as zeros; once a query is applied they read as
        // empty cells.
        NoValidStatistics noValid = NoValidStatistics::ShowZero;
        if (from) {
            int y, mo, d, h, mi, s;
            // Each time string must parse as six numbers, which are then converted in the pinned
            // local zone.
            EXPECT_EQ(std::sscanf(from, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
            const int64_t start = LocalToEpoch(y, mo, d, h, mi, s);
            EXPECT_EQ(std::sscanf(to, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
            set.ApplyQuery(start, LocalToEpoch(y, mo, d, h, mi, s));
            noValid = NoValidStatistics::ShowEmpty;
        }
        const std::string path = dir_ + "/window-export";
        UnitTable units;
        const auto rows = MakeChannelListRows(set, units, noValid);
        // The serial passes through DeviceNumberText, which keeps all eight bytes as the export
        // tests show.
        const std::string number = DeviceNumberText(history.SerialNumber());
        // The export time is 0 because its line is dropped below anyway.
        EXPECT_TRUE(
            (csv ? WriteCsvExport(path, set, rows, number, 0) : WriteTextExport(path, set, rows, number, 0))
                .Succeeded());
        std::vector<std::string> lines = CrLfLines(DecodeCp936(ReadFileText(path)));
        // Drops the first line, which holds the export time and so cannot match the tool's run.
        if (!lines.empty()) lines.erase(lines.begin());
        return lines;
    }

    std::string dir_;
};

TEST_F(HistoryCliTest, ExportWritesWhatTheWindowSaves) {
    const std::string file = WriteRecordFile();
    struct Case {
        const char* out;
        const char* from;
        const char* to;
        size_t dataLines;
        const char* countLine;
    };
    // Records are 10 s apart from 12:00:00. So 12:20:00 to 12:21:40 covers records 120 to 130,
    // which is 11 records. 12:25:00 to 13:00:00 runs from record 150 to the last record 199, which
    // is 50 records.
    const Case cases[] = {
        {"all.txt", nullptr, nullptr, 200, "设备号：ZV001234\t数据条数：200\t"},
        {"q.txt", "2015-03-01 12:20:00", "2015-03-01 12:21:40", 11, "设备号：ZV001234\t数据条数：11\t"},
        {"q.csv", "2015-03-01 12:20:00", "2015-03-01 12:21:40", 11, "设备号：,ZV001234,数据条数：,11,"},
        {"late.csv", "2015-03-01 12:25:00", "2015-03-01 13:00:00", 50, "设备号：,ZV001234,数据条数：,50,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir_ + "/" + c.out;
        std::vector<std::string> args = {"export", file, "--out", out};
        if (c.from) args.insert(args.end(), {"--from", c.from, "--to", c.to});
        const CliRun run = RunCli(dir_, args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines = CrLfLines(DecodeCp936(ReadFileText(out)));
        // Every export has five lines before the data: the time line, the device and count line,
        // one line for each of the two channels, and the title line.
        ASSERT_EQ(lines.size(), 5 + c.dataLines);
        // rfind from position 0 tests only that the line starts with the expected prefix.
        EXPECT_EQ(lines[1].rfind(c.countLine, 0), 0u) << lines[1];
        lines.erase(lines.begin());
        // The tool picks the format from the output file's extension, so the comparison does the
        // same.
        const bool csv = std::string(c.out).find(".csv") != std::string::npos;
        EXPECT_EQ(lines, WindowExport(file, csv, c.from, c.to));
    }
    // The query from 12:20:00 starts at record 120; channel 3 has no valid sample after 12:25:00.
    const auto q = CrLfLines(DecodeCp936(ReadFileText(dir_ + "/q.txt")));
    // q[5] is the first data line after the five header lines.
    EXPECT_EQ(q[5].rfind("120\t2015-03-01 12:20:00\t", 0), 0u) << q[5];
    EXPECT_EQ(q.back().rfind("130\t", 0), 0u) << q.back();
    const auto late = CrLfLines(DecodeCp936(ReadFileText(dir_ + "/late.csv")));
    // late.csv covers records 150 on, where channel 3 has no valid sample. After a query its
    // statistics fields are therefore empty, while the alarm limits stay.
    EXPECT_EQ(late[3],
              "通道3,类型：,湿度,单位：,%RH,最大值：,,最小值：,,平均值：,,报警上限：,90.0,报警下限：,10.0");
}

TEST_F(HistoryCliTest, FileSavedAfterAQueryIsDescribedByAllItsRecords) {
    // Channel 1 rises by 0.35 per record: the first 20 records end at -13.35, the whole file's last
    // valid one (record 198) is 49.3.
    const std::string file = WriteRecordFile(20);
    const std::string out = dir_ + "/all.txt";
    const CliRun run = RunCli(dir_, {"export", file, "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = CrLfLines(DecodeCp936(ReadFileText(out)));
    ASSERT_GT(lines.size(), 3u);
    // lines[2] is channel 1's statistics line. It must show the whole file's figures (maximum 49.3
    // at record 198, minimum -20.0 at record 0), not the stored 20-record query's maximum of
    // -13.35.
    EXPECT_NE(lines[2].find("最大值：49.3，最小值：-20.0，"), std::string::npos) << lines[2];
}

TEST_F(HistoryCliTest, DamagedRecordIsNamedInsteadOfExported) {
    // Index 41 is zero-based, and the message names it as record 42.
    const std::string file = WriteRecordFile(0, 41);
    const std::vector<std::vector<std::string>> commands = {
        {"export", file, "--out", dir_ + "/out.txt"},
        {"report", file, "--out", dir_ + "/out.pdf"},
        {"print", file, "--data", "--out", dir_ + "/out.pdf"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const CliRun run = RunCli(dir_, args);
        // All three commands must exit with 1, name the bad record and create no output file.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("第42条记录中通道1的数值无效"), std::string::npos) << run.err;
        EXPECT_NE(access(args.back().c_str(), F_OK), 0);
    }
}

TEST_F(HistoryCliTest, ExportRefusesBadInputWithTheEditionsMessage) {
    const std::string file = WriteRecordFile();
    const std::string bytes = ReadFileText(file);
    const std::string damaged = dir_ + "/damaged.jc";
    // Drops the last three bytes, so the file is shorter than a complete record file.
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() - 3);
    const std::string wrongName = dir_ + "/history.dat";
    // The same bytes under another name, so only the extension is wrong.
    std::ofstream(wrongName, std::ios::binary) << bytes;
    struct Case {
        std::vector<std::string> args;
        const char* message;  // expected on stderr
    };
    const std::string out = dir_ + "/out.txt";
    // The last case puts --from one second after --to.
    const Case cases[] = {
        {{"export", dir_ + "/missing.jc", "--out", out}, "无法打开数据记录文件"},
        {{"export", dir_ + "/missing.jc", "--out", out, "--edition", "en"}, "Cannot open the data file"},
        {{"export", damaged, "--out", out}, "数据记录文件已损坏"},
        {{"export", wrongName, "--out", out}, "请选择扩展名为jc的文件"},
        // The English edition's files are longer: a Chinese-edition file is recognised as such.
        {{"export", file, "--out", out, "--edition", "en"}, "saved by the Chinese edition"},
        {{"export", file, "--out", out, "--from", "2015-03-01 12:00:10", "--to", "2015-03-01 12:00:09"},
         "起始时间不能大于结束时间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.message);
        const CliRun run = RunCli(dir_, c.args);
        // Any non-zero exit is accepted, but the message has to be in the chosen edition.
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(access(out.c_str(), F_OK), 0) << "no export written";
    }
}

class HistoryCliDownloadTest : public HistoryCliTest {
protected:
    // A settings file with a short wait before each page, so long histories download quickly.
    std::string QuickSettings() const {
        const std::string path = dir_ + "/quick.ini";
        // System_Download_Timeout in the [System] section is read from the file given with
        // --settings.
        std::ofstream(path) << "[System]\nSystem_Download_Timeout=10\n";
        return path;
    }
    void TearDown() override {
        // Stops the emulator before the base fixture removes the folder.
        emulator_.stop();
        HistoryCliTest::TearDown();
    }
    EmulatorProcess emulator_;
};

TEST_F(HistoryCliDownloadTest, DownloadWritesRecordFileThatExportReads) {
    ASSERT_TRUE(emulator_.start({"--records", "150", "--plain-history", "--mask", "05", "--interval", "10",
                                 "--history-start", "2015-03-01 12:00:00"}));
    const std::string file = dir_ + "/down.jc";
    const CliRun run = RunCli(dir_, {"download", "--device", emulator_.linkPath(), "--out", file});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("数据开始下载"), std::string::npos) << run.err;

    HistoryDataSet set;
    DeviceParameters history;
    ASSERT_EQ(RecordFile::Load(file, set, history), RecordFileStatus::Ok);
    EXPECT_EQ(set.recordCount, 150);
    EXPECT_EQ(set.channelCount, 2);
    ASSERT_EQ(set.timestamps.size(), 150u);
    // 150 records 10 s apart span 149 intervals.
    EXPECT_EQ(set.timestamps.back() - set.timestamps.front(), 149 * 10);

    const std::string out = dir_ + "/down.csv";
    ASSERT_EQ(RunCli(dir_, {"export", file, "--out", out}).exitCode, 0);
    // Five header lines for the two channels, plus one line per record.
    EXPECT_EQ(CrLfLines(DecodeCp936(ReadFileText(out))).size(), 5u + 150u);
}

TEST_F(HistoryCliDownloadTest, DownloadFailureLeavesNoFile) {
    // With this emulator setting the download has to fail, and no partial record file may remain.
    ASSERT_TRUE(emulator_.start({"--records", "50", "--plain-history", "--no-reply-to", "1A"}));
    const std::string file = dir_ + "/fail.jc";
    const CliRun run = RunCli(dir_, {"download", "--device", emulator_.linkPath(), "--out", file});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("数据下载失败"), std::string::npos) << run.err;
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

// Ctrl-C while a page is outstanding ends the download at once: no file, a non-zero exit.
TEST_F(HistoryCliDownloadTest, InterruptCancelsCleanly) {
    ASSERT_TRUE(emulator_.start({"--records", "50", "--plain-history", "--no-reply-to", "1A"}));
    const std::string file = dir_ + "/cancel.jc";
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    // The tool is forked directly rather than through RunShell, so the test can read its stderr
    // while it runs and send it SIGINT.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // In the child, stderr goes to the pipe, and the unused read end is closed.
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        execl(ZORVA_CLI, ZORVA_CLI, "download", "--device", emulator_.linkPath().c_str(), "--out",
              file.c_str(), "--edition", "en", static_cast<char*>(nullptr));
        // If execl fails, _exit leaves the child without running the test process's exit handlers
        // or flushing its buffers.
        _exit(127);
    }
    // The parent closes its write end, so read returns 0 once the child has exited.
    close(errPipe[1]);
    std::string err;
    char buffer[256];
    // The start line comes once the page count is read, just before the first (unanswered) page.
    while (err.find("Data start to download") == std::string::npos) {
        const ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        // End of file or a read error ends the wait, and the assertion below then shows what was
        // read.
        if (n <= 0) break;
        err.append(buffer, static_cast<size_t>(n));
    }
    ASSERT_NE(err.find("Data start to download"), std::string::npos) << err;
    // The signal arrives while the first page is waiting for its reply.
    kill(child, SIGINT);
    // Drains stderr until the child closes it, so nothing printed after the signal is missed.
    for (ssize_t n; (n = read(errPipe[0], buffer, sizeof buffer)) > 0;)
        err.append(buffer, static_cast<size_t>(n));
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 130 is 128 plus SIGINT's number 2, the usual exit status for an interrupted command.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    // A cancelled download must not be reported as a failed one.
    EXPECT_EQ(err.find("Data fail to download"), std::string::npos) << err;
    EXPECT_NE(access(file.c_str(), F_OK), 0);
}

TEST_F(HistoryCliDownloadTest, LoggerWithChannelsBeyondTheEditionDownloadsTheChannelsThatFit) {
    // Channels 1, 7 and 8: the Chinese edition keeps channel 1 and says how to read the others.
    ASSERT_TRUE(emulator_.start({"--records", "600", "--plain-history", "--mask", "C1", "--interval", "10",
                                 "--history-start", "2015-03-01 12:00:00"}));
    const std::string file = dir_ + "/wide.jc";
    const std::string settings = QuickSettings();
    const CliRun run =
        RunCli(dir_, {"download", "--device", emulator_.linkPath(), "--out", file, "--settings", settings});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("记录仪启用了本版本没有的通道（第6通道以后）"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--edition en"), std::string::npos) << run.err;

    HistoryDataSet set;
    DeviceParameters history;
    ASSERT_EQ(RecordFile::Load(file, set, history), RecordFileStatus::Ok);
    EXPECT_EQ(set.recordCount, 600);
    // Only channel 1 fits the Chinese edition, so exactly one channel is stored.
    ASSERT_EQ(set.channelCount, 1);
    EXPECT_EQ(set.timestamps.front(), LocalToEpoch(2015, 3, 1, 12, 0, 0));
    EXPECT_EQ(set.timestamps.back() - set.timestamps.front(), 599 * 10);
    EXPECT_TRUE(set.breakPoints.empty());
    // The values are those of channel 1 in its measuring range, not bytes of other channels.
    const ChannelSeries& c = set.channels[0];
    EXPECT_EQ(c.validCount, 600);
    EXPECT_GE(c.minimum, c.rangeLower);
    EXPECT_LE(c.maximum, c.rangeUpper);

    // The English edition has a slot for every channel and says nothing.
    const CliRun english = RunCli(dir_, {"download", "--device", emulator_.linkPath(), "--out",
                                         dir_ + "/all.jc", "--edition", "en", "--settings", settings});
    ASSERT_EQ(english.exitCode, 0) << english.err;
    EXPECT_EQ(english.err.find("--edition en"), std::string::npos) << english.err;
}

TEST_F(HistoryCliDownloadTest, DownloadTakesThePortsOfTheSettingsFile) {
    ASSERT_TRUE(emulator_.start({"--records", "20", "--plain-history"}));
    const std::string settings = dir_ + "/settings.ini";
    {
        std::ofstream out(settings);
        // The entry COM200 in [Com_Devices] maps port 200 to the emulator's link path.
        out << "[Com_Devices]\nCOM200=" << emulator_.linkPath() << "\n[System]\nSystem_Download_Timeout=10\n";
    }
    const CliRun run =
        RunCli(dir_, {"download", "--port", "200", "--out", dir_ + "/set.jc", "--settings", settings});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Without the file, port 200 has no device.
    EXPECT_NE(RunCli(dir_, {"download", "--port", "200", "--out", dir_ + "/none.jc"}).exitCode, 0);

    const CliRun missing = RunCli(
        dir_, {"download", "--port", "200", "--out", dir_ + "/x.jc", "--settings", dir_ + "/no-such.ini"});
    // A settings file that cannot be opened gives exit code 2 along with the system's error text.
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("no-such.ini: No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace

namespace {
// Compares a CSV the tool writes to disk with the same export sent to stdout in UTF-8.
TEST_F(HistoryCliTest, ExportToStandardOutputInUtf8IsTheCodePageFileConverted) {
    const std::string file = WriteRecordFile();
    const CliRun onDisk = RunCli(dir_, {"export", file, "--out", dir_ + "/disk.csv"});
    ASSERT_EQ(onDisk.exitCode, 0) << onDisk.err;
    // --out=- sends the export to stdout, and --encoding utf-8 writes it as UTF-8 instead of code
    // page 936.
    const CliRun piped = RunCli(dir_, {"export", file, "--out=-", "--format=csv", "--encoding", "utf-8"});
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    // Apart from the export-time line, the UTF-8 text on stdout is the code-page file decoded.
    std::vector<std::string> expected = CrLfLines(DecodeCp936(ReadFileText(dir_ + "/disk.csv")));
    std::vector<std::string> actual = CrLfLines(piped.out);
    // More than 200 lines are expected: five header lines plus 200 records.
    ASSERT_GT(expected.size(), 200u);
    ASSERT_EQ(actual.size(), expected.size());
    // Both first lines hold an export time and so are dropped before comparing.
    expected.erase(expected.begin());
    actual.erase(actual.begin());
    EXPECT_EQ(actual, expected);
    EXPECT_NE(piped.out.find("设备号：,ZV001234"), std::string::npos);
    // No temporary file is left behind beside the output or in the working folder.
    EXPECT_EQ(std::system(
                  ("test -z \"$(ls '" + dir_ + "' | grep -v -e history.jc -e disk.csv -e stdout -e stderr)\"")
                      .c_str()),
              0);
}
}  // namespace
