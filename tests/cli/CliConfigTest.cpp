// zorva-cli configure, clock, temperature and stop against the emulator, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/EmulatorProcess.h"
#include "support/FileText.h"
#include "support/RequestLog.h"
#include "support/ShellRun.h"

namespace {

using Bytes = std::vector<uint8_t>;

using CommandResult = ShellRun;

// The exchanges of the command itself, without the read that names the logger in an audit entry.
#ifdef ZORVA_CLI_ARCHIVE
const std::string kNoArchive = " --no-archive";
#else
const std::string kNoArchive;
#endif

CommandResult RunCli(const std::string& args) {
    return RunShell(std::string(ZORVA_CLI) + " " + args, testing::TempDir());
}

std::vector<int> Commands(const std::string& log) {
    std::vector<int> commands;
    for (const Bytes& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
    return commands;
}

class CliConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string stem = "/tmp/zorva-cli-config-" + std::to_string(getpid());
        log_ = stem + ".log";
        file_ = stem + ".txt";
        settings_ = stem + ".ini";
        std::remove(log_.c_str());
        std::ofstream(settings_) << "[Real_Interval]\nReal_time=60\n";
    }
    void TearDown() override {
        logger_.stop();
        std::remove(log_.c_str());
        std::remove(file_.c_str());
        std::remove(settings_.c_str());
    }
    void Start(std::vector<std::string> options = {}) {
        std::remove(log_.c_str());
        options.insert(options.end(), {"--request-log", log_});
        ASSERT_TRUE(logger_.start(options));
    }
    void WriteFile(const std::string& text) { std::ofstream(file_) << text; }
    std::string Device() const { return " --device " + logger_.linkPath(); }

    std::string Settings() const { return " --settings " + settings_; }

    std::string log_, file_, settings_;
    EmulatorProcess logger_;
};

TEST_F(CliConfigTest, ConfigureWithEveryKey) {
    Start();
    WriteFile(
        "# a lab's standard setup\n"
        "user_name = 冷链车 3 号\n"
        "title = Truck three    # trailing comment\n"
        "\n"
        "display_refresh = fast\n"
        "record_interval = 01:00:05\n"
        "record_mode = auto\n"
        "start_mode = timed\n"
        "start_time = 2030-07-01 08:00:00\n"
        "stop_mode = timed\n"
        "stop_time = 2030-06-30 08:00:00\n"  // earlier than the start: the start time is sent
        "stop_count = 500\n"
        "alarm.1 = on, -20.5, 8.25\n"
        "alarm.2 = off, 10, 95\n"
        "alarm.4 = on, 90, 110\n");
    // The stop before the start is a recording of no length: named, and written only with --force.
    const std::string doubt = "停止时间2030-06-30 08:00:00不晚于启动时间2030-07-01 08:00:00：记录时长为零\n";
    CommandResult r = RunCli("configure" + Device() + " --from " + file_ + " --temperature fahrenheit");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, doubt + "zorva-cli: nothing was written; give --force to write it as it is\n");
    EXPECT_EQ(Commands(log_), (std::vector<int>{0x01, 0x02, 0x02, 0x02, 0x06}));
    Start();
    r = RunCli("configure" + Device() + " --from " + file_ + " --temperature fahrenheit --force");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, doubt);
    const std::vector<int> expected{0x01, 0x02, 0x02, 0x02, 0x06,                          // connect
                                    0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F, 0x13, 0x23,  // six steps
                                    0x1E, 0x01, 0x02, 0x02, 0x02, 0x06};                   // start, read back
    EXPECT_EQ(Commands(log_), expected);
    Bytes names(60, 0);
    const Bytes user{0xC0, 0xE4, 0xC1, 0xB4, 0xB3, 0xB5, ' ', '3', ' ', 0xBA, 0xC5};  // code page 936
    std::copy(user.begin(), user.end(), names.begin());
    std::copy_n("Truck three", 11, names.begin() + 30);
    EXPECT_EQ(LoggedPayloads(log_, 0x11), std::vector<Bytes>{names});
    EXPECT_EQ(LoggedPayloads(log_, 0x20), std::vector<Bytes>{{0x01}});
    EXPECT_EQ(LoggedPayloads(log_, 0x16), std::vector<Bytes>{Bytes({0, 0, 0x0E, 0x15})});  // 3605 s
    EXPECT_EQ(LoggedPayloads(log_, 0x21), std::vector<Bytes>{{0x01}});
    const Bytes timed{2, 30, 7, 1, 8, 0, 0};
    EXPECT_EQ(LoggedPayloads(log_, 0x14), std::vector<Bytes>{timed});
    EXPECT_EQ(LoggedPayloads(log_, 0x15), std::vector<Bytes>{timed});
    const Bytes alarms{1, 0xFF, 0x33, 0x00, 0x52, 0, 0x00, 0x64, 0x03, 0xB6, 1, 0x03, 0x84, 0x04, 0x4C};
    EXPECT_EQ(LoggedPayloads(log_, 0x1F), std::vector<Bytes>{alarms});
    EXPECT_EQ(LoggedPayloads(log_, 0x23), std::vector<Bytes>{{0xAA}});
    for (const char* line : {"  用 户 名：冷链车 3 号\n", "  记录间隔：01:00:05\n", "  通道2报警下限：10.0\n",
                             "固件版本：2.3\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(CliConfigTest, RefusedFilesSendNoWrite) {
    struct Case {
        const char* file;
        const char* message;       // on stderr
        std::string options = "";  // after the command line
    } cases[] = {
        {"title = ok\ncolour = blue\n", "line 2: unknown key colour"},
        {"record_interval = 1:00\n", "line 1: record_interval must be hh:mm:ss"},
        {"user_name = 一二三四五六七八九十一二三四五六\n",
         "line 1: 用户名太长：在记录仪的代码页中占32字节，最多30字节"},
        {"stop_count = -4\n", "line 1: stop_count must be a whole number of 0 or more"},
        {"start_time = 2026-02-30 08:00:00\n", "line 1: start_time must be YYYY-MM-DD hh:mm:ss"},
        {"alarm.1 = maybe, 1, 2\n", "line 1: alarm.1 must be on|off, LOWER, UPPER"},
        {"alarm.7 = on, 1, 2\n", "line 1: channel 7 is not enabled in the logger"},
        {"alarm.1 = on, 0x10, 20\n", "line 1: alarm.1 must be on|off, LOWER, UPPER"},
        {"alarm.1 = on, 1e1, 20\n", "line 1: alarm.1 must be on|off, LOWER, UPPER"},
        {"alarm.1 = on, ., 20\n", "line 1: alarm.1 must be on|off, LOWER, UPPER"},
        {"alarm.1 = on, -10, 3276.8\n", "line 1: alarm.1 limits must lie between -3276.8 and 3276.7"},
        {"alarm.1 = on, -3276.9, 20\n", "line 1: alarm.1 limits must lie between -3276.8 and 3276.7"},
        // "冷库" saved as GBK rather than UTF-8 would reach the logger as question marks.
        {"title = ok\nuser_name = \xC0\xE4\xBF\xE2\n", "line 2: not UTF-8 text"},
        {"user_name = \xED\xA0\x80\n", "line 1: not UTF-8 text"},  // a lone surrogate
        // A byte-order mark before the first key is no part of it.
        {"\xEF\xBB\xBFtitle = ok\ncolour = blue\n", "line 2: unknown key colour"},
        {"just words\n", "line 1: expected key = value"},
        // Texts outside the edition's code page would reach the logger as question marks.
        {"title = 冷库\n",
         "line 1: Title: the character \"冷\" (U+51B7) is not in the logger's code page 1252 and cannot be "
         "stored",
         " --edition en"},
        {"user_name = Lab \xF0\x9F\x98\x80\n",
         "line 1: 用户名中的字符“\xF0\x9F\x98\x80”（U+1F600）不在记录仪的代码页936中，无法保存"},
        {"start_time = 1999-12-31 23:59:59\n", "line 1: start_time must lie in the years 2000 to 2207"},
        {"alarm.1 = on, -10, 3276.75\n", "line 1: alarm.1 limits must lie between -3276.8 and 3276.7"},
    };
    Start();
    for (const Case& c : cases) {
        std::remove(log_.c_str());
        WriteFile(c.file);
        const CommandResult r = RunCli("configure" + Device() + " --from " + file_ + c.options);
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_EQ(r.err, "zorva-cli: " + file_ + ": " + c.message + "\n");
        EXPECT_TRUE(ReadRequestLog(log_).empty()) << c.file;  // refused before the logger hears anything
    }
    // A channel the logger has not enabled is found after the connect; still nothing is written.
    struct AfterConnect {
        const char* file;
        std::string message;
    } after[] = {
        {"alarm.3 = on, 1, 2\n",
         "zorva-cli: " + file_ + ": line 1: channel 3 is not enabled in the logger\n"},
        {"display_refresh = sync\nrecord_interval = 00:00:05\n",
         "“显示刷新”为记录同步时记录间隔不能小于10秒\n"},
        {"alarm.2 = on, 30, 20\n", "通道2报警下限不能大于上限\n"},
        {"display_refresh = fast\nrecord_interval = 00:00:00\n", "记录间隔应大于0\n"},
    };
    for (const AfterConnect& c : after) {
        std::remove(log_.c_str());
        WriteFile(c.file);
        const CommandResult r = RunCli("configure" + Device() + " --from " + file_);
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(Commands(log_), (std::vector<int>{0x01, 0x02, 0x02, 0x02, 0x06})) << c.file;
    }
}

TEST_F(CliConfigTest, FailingStepExitsWithItsMessage) {
    Start({"--bit7-to", "1F"});
    WriteFile("record_mode = manual\n");
    const CommandResult r = RunCli("configure" + Device() + " --from " + file_ + " --edition en");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Fails to config alarm attribute\n");
    EXPECT_EQ(LoggedPayloads(log_, 0x21), std::vector<Bytes>{{0}});
    EXPECT_EQ(LoggedPayloads(log_, 0x14), std::vector<Bytes>{{3}});
    EXPECT_EQ(LoggedPayloads(log_, 0x15), std::vector<Bytes>{{5}});
    EXPECT_TRUE(LoggedPayloads(log_, 0x13).empty());  // nothing after the failing step
}

TEST_F(CliConfigTest, ClockTemperatureAndStop) {
    struct Case {
        std::vector<std::string> emulator;
        std::string args;
        int exitCode;
        std::string out, err;
        std::vector<int> commands;
    } cases[] = {
        // A refused reply is retried as often as the device context says (3 times by default).
        {{}, "clock", 0, "时间校准成功\n", "", {0x13, 0x1E}},
        {{"--bit7-to", "13"}, "clock", 1, "", "时钟校准失败，请检查通信状况\n", {0x13, 0x13, 0x13}},
        // The clock is set; only the restart failed, and the message says so.
        {{"--bit7-to", "1E"},
         "clock",
         1,
         "",
         "时钟已校准，但记录仪重新启动记录失败，请检查通信情况\n",
         {0x13, 0x1E, 0x1E, 0x1E}},
        {{"--bit7-to", "1E"},
         "clock --edition en",
         1,
         "",
         "The clock was set, but the logger did not restart its recording; check the communication\n",
         {0x13, 0x1E, 0x1E, 0x1E}},
        {{}, "clock --edition en", 0, "Success to calibrate time\n", "", {0x13, 0x1E}},
        {{}, "temperature fahrenheit", 0, "温度类型配置成功，请重新进行设备联机\n", "", {0x23, 0x1E}},
        {{"--bit7-to", "23"},
         "temperature celsius",
         1,
         "",
         "温度类型配置失败，请检查通信情况\n",
         {0x23, 0x23, 0x23}},
        {{"--bit7-to", "1E"},
         "temperature fahrenheit",
         1,
         "",
         "温度类型已写入记录仪，但记录仪重新启动记录失败，请检查通信情况\n",
         {0x23, 0x1E, 0x1E, 0x1E}},
        {{}, "stop", 0, "设备停止记录成功\n", "", {0x1D}},
        {{"--bit7-to", "1D"}, "stop --edition en", 1, "", "Fails to stop record\n", {0x1D, 0x1D, 0x1D}},
    };
    for (const Case& c : cases) {
        Start(c.emulator);
        const CommandResult r = RunCli(c.args + Device() + Settings() + kNoArchive);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(r.out, c.out) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(Commands(log_), c.commands) << c.args;
    }
    Start();
    RunCli("temperature fahrenheit" + Device() + Settings());
    EXPECT_EQ(LoggedPayloads(log_, 0x23), std::vector<Bytes>{{0xAA}});
    EXPECT_EQ(RunCli("temperature kelvin" + Device() + Settings()).exitCode, 2);
}

// The system dialog keeps the type in the settings file, so that the wizard's step 6 writes it again;
// zorva-cli temperature writes the same key through the same writer, and configure then takes it.
TEST_F(CliConfigTest, TemperatureTypeIsKeptInTheSettingsFile) {
    const std::string kept = "[Real_Interval]\nReal_time=60\n\n[Config]\nTemperature_Type=170\n";
    struct Case {
        std::vector<std::string> emulator;
        std::string word;
        std::string settings;  // afterwards
    } cases[] = {
        {{}, "fahrenheit", kept},
        {{"--bit7-to", "1E"}, "fahrenheit", kept},  // the logger holds it, only the restart failed
        {{"--bit7-to", "23"}, "fahrenheit", "[Real_Interval]\nReal_time=60\n"},  // refused: nothing kept
    };
    for (const Case& c : cases) {
        std::ofstream(settings_) << "[Real_Interval]\nReal_time=60\n";
        Start(c.emulator);
        RunCli("temperature " + c.word + Device() + Settings());
        EXPECT_EQ(ReadFileText(settings_), c.settings) << c.emulator.size();
    }
    // configure without --temperature writes what the settings hold, as the wizard does.
    std::ofstream(settings_) << kept;
    Start();
    WriteFile("record_mode = manual\n");
    const CommandResult r = RunCli("configure" + Device() + " --from " + file_ + Settings());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LoggedPayloads(log_, 0x23), std::vector<Bytes>{{0xAA}});
    // A settings file that cannot be written is reported; the logger's type is written all the same.
    if (geteuid() != 0) {
        chmod(settings_.c_str(), 0444);
        Start();
        const CommandResult denied = RunCli("temperature celsius" + Device() + Settings());
        EXPECT_EQ(denied.exitCode, 1);
        EXPECT_NE(denied.err.find("Temperature_Type not saved"), std::string::npos) << denied.err;
        EXPECT_EQ(LoggedPayloads(log_, 0x23), std::vector<Bytes>{{0x11}});
    }
}

// A folder, a FIFO, a device or a missing file named by --from once read as an empty key file: the
// logger was rewritten with what the wizard shows, restarted, and its history was gone.
TEST_F(CliConfigTest, FromThatIsNoReadableRegularFileSendsNothing) {
    const std::string folder = testing::TempDir() + "/zorva-from-folder-" + std::to_string(getpid());
    const std::string fifo = folder + "/fifo";
    const std::string link = folder + "/link-to-folder";
    mkdir(folder.c_str(), 0755);
    mkfifo(fifo.c_str(), 0644);
    symlink(folder.c_str(), link.c_str());
    const std::string big = folder + "/big.txt";
    std::ofstream(big) << std::string((1 << 20) + 1, '#');
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder, "Is a directory"},
        {link, "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {"/dev/null", "not a regular file"},
        {folder + "/missing.txt", "No such file or directory"},
        {big, "larger than 1 MiB, not a key file"},
    };
    Start();
    for (const Case& c : cases) {
        std::remove(log_.c_str());
        const CommandResult r = RunCli("configure" + Device() + " --from '" + c.path + "'" + Settings());
        EXPECT_EQ(r.exitCode, 2) << c.path;
        EXPECT_EQ(r.err, "zorva-cli: " + c.path + ": " + c.reason + "\n");
        EXPECT_TRUE(ReadRequestLog(log_).empty()) << c.path;  // not a byte, not even the connect
    }
    std::remove(big.c_str());
    std::remove(link.c_str());
    std::remove(fifo.c_str());
    rmdir(folder.c_str());
}

}  // namespace
