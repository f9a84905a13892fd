// The wizard's Finish against the emulator: what the validation takes over and the exact bytes of
// the six write steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/config/WizardFinish.h"
#include "core/config/WizardPages.h"
#include "core/device/Commands.h"
#include "core/device/SerialPort.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "support/EditionScope.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each test gets its own emulator process, request-log file and serial port. The assertions read
// back the log file, so its name and lifetime are handled here rather than in the tests.
class WizardWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the log files of concurrent runs and of different
        // tests apart. A file left from an earlier run is removed, so the log starts empty.
        log_ = "/tmp/zorva-wizard-log-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::remove(log_.c_str());
    }
    void TearDown() override {
        // The emulator is stopped before its log is deleted. Tests that loop over cases stop it
        // themselves, so that the next Connect can start a fresh process.
        logger_.stop();
        std::remove(log_.c_str());
    }

    // Starts the emulator with a request log and reads the working copy as the wizard would.
    DeviceParameters Connect(std::vector<std::string> options = {}) {
        // The log option goes after the caller's options, so every start, whatever else it sets,
        // writes to this test's file.
        options.insert(options.end(), {"--request-log", log_});
        EXPECT_TRUE(logger_.start(options));
        logger_.attachToContext(context_, 5);
        context_.retryCount = 1;
        DeviceParameters copy;
        EXPECT_TRUE(ReadDeviceState(Link(), copy));
        // The enabled-channel list is rebuilt from the bytes just read, before any page is built
        // from the copy.
        copy.RebuildEnabledChannels();
        std::remove(log_.c_str());  // only what Finish sends is of interest
        return copy;
    }

    // The fixture's port on the context's port and line settings.
    LoggerLink Link() {
        // The port's device list is refreshed from the context on each call, so a link made after
        // a restart uses the context as it stands then.
        port_.SetComDevices(context_.comDevices);
        return LoggerLink(port_, LinkSettingsOf(context_));
    }

    std::string log_;
    EmulatorProcess logger_;
    DeviceContext context_;
    CSerialPort port_;
};

// This is the wizard's current time. Pages built with it take it as their default start and stop
// times, and the timed-stop doubt compares the stop time against it.
const WizardTime kNow{2026, 5, 20, 9, 30, 0};

TEST_F(WizardWriteTest, PagesOpenFromTheWorkingCopy) {
    DeviceParameters copy = Connect({"--set", "device.stop_count=40000", "--set", "device.interval=5",
                                     "--set", "device.start_mode=3", "--set", "device.stop_mode=5"});
    const WizardPages pages = PagesFromWorkingCopy(copy, kNow);
    EXPECT_EQ(pages.userName, "环境监测实验室");
    EXPECT_EQ(pages.title, "冷库温湿度记录");
    EXPECT_TRUE(pages.syncRefresh);
    EXPECT_EQ(pages.IntervalSeconds(), 10);  // a 5 s interval is lifted to 10 s while synchronous
    EXPECT_EQ(pages.recordMode, kRecordAuto);
    EXPECT_EQ(pages.startMode, kStartNone);  // manual start and stop are no items of the combos
    EXPECT_EQ(pages.stopMode, kStopNone);
    EXPECT_EQ(pages.startTime, kNow);
    EXPECT_EQ(pages.stopTime, kNow);
    EXPECT_EQ(pages.stopCount, 40000);
    ASSERT_EQ(pages.rows.size(), 6u);
    // The present rows follow the channel mask the emulator reports by default: slots 0, 1 and 3,
    // which are channels 1, 2 and 4.
    const bool present[] = {true, true, false, true, false, false};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(pages.rows[i].present, present[i]) << i;
    EXPECT_TRUE(pages.rows[1].enabled);
    EXPECT_DOUBLE_EQ(pages.rows[1].lower, 30.0);
    EXPECT_DOUBLE_EQ(pages.rows[1].upper, 90.0);
    EXPECT_FALSE(pages.rows[3].enabled);
    // Row 3's limits are shown as read even though its alarm is disabled.
    EXPECT_DOUBLE_EQ(pages.rows[3].upper, 105.0);
}

// A name longer than 15 characters is shown whole: the wizard once cut it and wrote the cut one back.
TEST_F(WizardWriteTest, NamesOpenWholeWithoutTrailingBlanks) {
    DeviceParameters copy;
    // Both name fields are 30 bytes, as the padded expectations below show. The user name fills 20
    // of them, and the title ends in blanks and a tab.
    copy.SetNameBytes(DeviceParameters::kUserName, "ABCDEFGHIJKLMNOPQRST");
    copy.SetNameBytes(DeviceParameters::kTitle, "Lab 3   \t ");
    WizardPages pages = PagesFromWorkingCopy(copy, kNow);
    EXPECT_EQ(pages.userName, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(pages.title, "Lab 3");
    pages.intervalSeconds = 30;
    WritePlan plan;
    // An empty result means validation passed. A name the user did not edit keeps its bytes as
    // read, so the title trimmed for display is not written back trimmed.
    ASSERT_EQ(ValidatePages(pages, copy, plan), "");
    EXPECT_EQ(plan.userNameBytes, std::string("ABCDEFGHIJKLMNOPQRST") + std::string(10, '\0'));
    EXPECT_EQ(plan.titleBytes, std::string("Lab 3   \t ") + std::string(20, '\0'));  // untouched: as read
}

// What the logger would take but cannot do what the user meant is named, not refused: the window
// asks, zorva-cli wants --force. A disabled alarm, an unknown range and manual recording raise none.
TEST_F(WizardWriteTest, DoubtsNameWhatTheRecordingWouldDo) {
    struct Case {
        const char* name;
        // The change gets the working copy as well as the pages, so a case can alter what was
        // read, such as a channel's range.
        std::function<void(WizardPages&, DeviceParameters&)> change;
        std::vector<std::string> doubts;
    } cases[] = {
        {"nothing changed", [](WizardPages&, DeviceParameters&) {}, {}},
        {"upper beyond the range",
         [](WizardPages& p, DeviceParameters&) { p.rows[0].enabled = true, p.rows[0].upper = 200.0; },
         {"通道1的报警限值200.0超出该通道的量程（-40.0至125.0）"}},
        {"both beyond, cut to tenths",
         [](WizardPages& p, DeviceParameters&) {
             // Limits are compared after being cut to tenths toward zero. 125.05 becomes 125.0,
             // which is inside the range, while -40.19 becomes -40.1, which is below -40.0, so
             // only the lower limit is named.
             p.rows[0].enabled = true, p.rows[0].upper = 125.05, p.rows[0].lower = -40.19;
         },
         {"通道1的报警限值-40.1超出该通道的量程（-40.0至125.0）"}},
        {"disabled alarm",
         [](WizardPages& p, DeviceParameters&) { p.rows[0].enabled = false, p.rows[0].upper = 200; },
         {}},
        {"no range known",
         [](WizardPages& p, DeviceParameters& d) {
             ChannelConfig c = d.Channel(0);
             // With both range bounds at zero the range counts as unknown, so a limit of 200
             // raises nothing.
             c.rangeLower = c.rangeUpper = 0;
             d.SetChannel(0, c);
             p.rows[0].enabled = true, p.rows[0].upper = 200.0;
         },
         {}},
        {"count 0",
         [](WizardPages& p, DeviceParameters&) {
             p.recordMode = kRecordAuto, p.stopMode = kStopByCount, p.stopCount = 0;
         },
         {"停止次数为0：记录仪记录一条后即停止"}},
        {"count 0 while another stop mode is chosen",
         [](WizardPages& p, DeviceParameters&) {
             // A stop count of 0 is named only when stopping by count is the chosen stop mode.
             p.recordMode = kRecordAuto, p.stopMode = kStopFifo, p.stopCount = 0;
         },
         {}},
        {"stop before start, recorded by hand",
         [](WizardPages& p, DeviceParameters&) {
             // With manual recording the timed stop plays no part, so a stop time before the start
             // time raises no doubt.
             p.recordMode = kRecordManual, p.stopMode = kStopTimed, p.stopTime = {2026, 5, 1, 0, 0, 0};
         },
         {}},
        {"stop before start and count 0 elsewhere, with a limit beyond",
         [](WizardPages& p, DeviceParameters&) {
             // The start time defaults to kNow, so a stop on 1 May lies before it. Slot 1 is
             // channel 2 with range 0 to 100, so -5.0 is named. The time doubt comes before the
             // alarm doubt.
             p.recordMode = kRecordAuto, p.stopMode = kStopTimed, p.stopTime = {2026, 5, 1, 0, 0, 0};
             p.rows[1].enabled = true, p.rows[1].lower = -5.0;
         },
         {"停止时间2026-05-01 00:00:00不晚于启动时间2026-05-20 09:30:00：记录时长为零",
          "通道2的报警限值-5.0超出该通道的量程（0.0至100.0）"}},
    };
    DeviceParameters logger = Connect();
    for (const Case& c : cases) {
        // Each case starts from an unchanged copy of the state read once from the emulator.
        DeviceParameters copy = logger;
        WizardPages pages = PagesFromWorkingCopy(copy, kNow);
        c.change(pages, copy);
        WritePlan plan;
        // Doubts never make validation fail: the message stays empty and the doubts land in the
        // plan.
        EXPECT_EQ(ValidatePages(pages, copy, plan), "") << c.name;
        EXPECT_EQ(plan.doubts, c.doubts) << c.name;
    }
}

TEST_F(WizardWriteTest, ValidationStopsAtTheFirstFailingPage) {
    struct Case {
        Edition edition;
        std::function<void(WizardPages&)> change;
        std::string message;
    } cases[] = {
        {Edition::Chinese, [](WizardPages& p) { p.syncRefresh = true, p.intervalSeconds = 5; },
         "“显示刷新”为记录同步时记录间隔不能小于10秒"},
        {Edition::English, [](WizardPages& p) { p.syncRefresh = true, p.intervalSeconds = 9; },
         "When \"Refresh\" is \"synchronization\",Log interval can not be less than 10 seconds"},
        {Edition::Chinese, [](WizardPages& p) { p.syncRefresh = true, p.intervalSeconds = 10; }, ""},
        {Edition::Chinese, [](WizardPages& p) { p.syncRefresh = false, p.intervalSeconds = 1; }, ""},
        // Interval 0 never reaches the logger.
        {Edition::Chinese, [](WizardPages& p) { p.syncRefresh = false, p.intervalSeconds = 0; },
         "记录间隔应大于0"},
        {Edition::English, [](WizardPages& p) { p.syncRefresh = false, p.intervalSeconds = 0; },
         "Recording interval should be greater than zero"},
        {Edition::Chinese, [](WizardPages& p) { p.stopMode = kStopByCount, p.stopCount = 65536; },
         "停止次数不能超过65535"},
        {Edition::English, [](WizardPages& p) { p.stopMode = kStopByCount, p.stopCount = 65536; },
         "The number to stop is not more than 65535"},
        {Edition::Chinese, [](WizardPages& p) { p.stopMode = kStopTimed, p.stopCount = 65536; }, ""},
        {Edition::Chinese, [](WizardPages& p) { p.rows[1].lower = 30.0, p.rows[1].upper = 20.0; },
         "通道2报警下限不能大于上限"},
        {Edition::English, [](WizardPages& p) { p.rows[1].lower = 30.0, p.rows[1].upper = 20.0; },
         "Channel2 AlarmUp is not greater than AlarmDown"},
        // Rows of channels that are not enabled are not checked.
        {Edition::Chinese, [](WizardPages& p) { p.rows[2].lower = 30.0, p.rows[2].upper = 20.0; }, ""},
        {Edition::Chinese, [](WizardPages& p) { p.rows[0].lower = p.rows[0].upper = 12.5; }, ""},
    };
    for (const Case& c : cases) {
        EditionScope edition(c.edition);
        DeviceParameters copy;
        // Mask 0x03 enables channels 1 and 2 only. That gives two present rows, and validation
        // skips the limits of the other rows.
        copy.SetByte(DeviceParameters::kChannelMask, 0x03);
        copy.RebuildEnabledChannels();
        WizardPages pages = PagesFromWorkingCopy(copy, kNow);
        pages.recordMode = kRecordAuto;
        // A valid 30 s interval means each case can fail only on what its own change touches.
        pages.intervalSeconds = 30;
        c.change(pages);
        WritePlan plan;
        EXPECT_EQ(ValidatePages(pages, copy, plan), c.message);
        if (c.message.empty()) {
            EXPECT_EQ(plan.presentRows, 2);
        }
        // Outside stop-by-count, a count above 65535 is not refused. It is written into the
        // working copy as 65535.
        if (c.message.empty() && pages.stopCount > 65535) {
            EXPECT_EQ(copy.StopCount(), 65535);
        }
    }
}

TEST_F(WizardWriteTest, LoggerWithChannelsBeyondTheEditionIsRefusedBeforeAnyStep) {
    struct Case {
        Edition edition;
        uint8_t mask;
        std::string message;
    } cases[] = {
        {Edition::Chinese, 0xC3,
         "记录仪启用了本版本没有的通道（第6通道以后），本版本不能配置它，请使用英文版"},
        {Edition::Chinese, 0x23, ""},  // channel 6 is the last slot of this edition
        {Edition::English, 0xC3, ""},
    };
    for (const Case& c : cases) {
        EditionScope edition(c.edition);
        DeviceParameters copy;
        // 0xC3 sets bits 0, 1, 6 and 7, enabling channels 1, 2, 7 and 8. 0x23 sets bits 0, 1 and
        // 5, so its highest channel is 6. The Chinese edition refuses only the first mask, and the
        // English edition takes 0xC3.
        copy.SetByte(DeviceParameters::kChannelMask, c.mask);
        copy.RebuildEnabledChannels();
        WizardPages pages = PagesFromWorkingCopy(copy, kNow);
        pages.recordMode = kRecordAuto;
        pages.intervalSeconds = 30;
        WritePlan plan;
        EXPECT_EQ(ValidatePages(pages, copy, plan), c.message) << int(c.mask);
    }
}

// Holds the exact payloads expected for the start command 0x14 and the stop command 0x15.
struct WriteCase {
    const char* name;
    std::function<void(WizardPages&)> change;
    Bytes startPayload, stopPayload;
};

TEST_F(WizardWriteTest, RecordPageBytesOnTheWire) {
    const WriteCase cases[] = {
        // Manual recording sends one-byte modes whatever the other controls show.
        {"manual",
         [](WizardPages& p) {
             // These are the same one-byte payloads, 3 and 5, that the "nothing selected" case
             // sends.
             p.recordMode = kRecordManual, p.startMode = kStartTimed, p.stopMode = kStopByCount,
             p.stopCount = 9;
         },
         {3},
         {5}},
        {"timed stop before timed start sends the start time",
         [](WizardPages& p) {
             p.recordMode = kRecordAuto, p.startMode = kStartTimed, p.stopMode = kStopTimed;
             p.startTime = {2026, 6, 1, 8, 0, 0};
             // The timed start is mode byte 2, then the year minus 2000, month, day, hour, minute
             // and second: 2, 26, 6, 1, 8, 0, 0. The stop is earlier than the start, so the stop
             // is sent with the start's time.
             p.stopTime = {2026, 5, 31, 23, 59, 59};
         },
         {2, 26, 6, 1, 8, 0, 0},
         {2, 26, 6, 1, 8, 0, 0}},
        {"count",
         [](WizardPages& p) { p.recordMode = kRecordAuto, p.stopMode = kStopByCount, p.stopCount = 300; },
         {1},
         {4, 0x01, 0x2C}},
        {"nothing selected",
         [](WizardPages& p) { p.recordMode = kRecordAuto, p.startMode = kStartNone, p.stopMode = kStopNone; },
         {3},
         {5}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads a freshly started emulator, and the stop at the end of the case lets the
        // next Connect start another one.
        DeviceParameters copy = Connect();
        WizardPages pages = PagesFromWorkingCopy(copy, kNow);
        c.change(pages);
        WritePlan plan;
        ASSERT_EQ(ValidatePages(pages, copy, plan), "");
        EXPECT_EQ(RunWriteSequence(Link(), plan, copy), kWriteOk);
        const bool manual = pages.recordMode == kRecordManual;
        // Command 0x21 carries 0 for manual and 1 for automatic recording. Each of the three
        // commands must appear exactly once.
        EXPECT_EQ(LoggedPayloads(log_, 0x21), std::vector<Bytes>{{static_cast<uint8_t>(manual ? 0 : 1)}});
        EXPECT_EQ(LoggedPayloads(log_, 0x14), std::vector<Bytes>{c.startPayload});
        EXPECT_EQ(LoggedPayloads(log_, 0x15), std::vector<Bytes>{c.stopPayload});
        logger_.stop();
    }
}

TEST_F(WizardWriteTest, SixStepsInOrderWithThreeAlarmRecords) {
    DeviceParameters copy = Connect();
    WizardPages pages = PagesFromWorkingCopy(copy, kNow);
    pages.userName = "冷库 2";
    pages.title = "Line";
    pages.syncRefresh = false;
    pages.intervalHours = 1, pages.intervalMinutes = 2, pages.intervalSeconds = 3;
    // The fields are, in order: present, enabled, upper, lower, as the alarm bytes below bear out.
    pages.rows[0] = {true, true, 4.35, -4.35};
    pages.rows[1] = {true, false, 99.99, 0.0};
    pages.rows[3] = {true, true, 105.0, 95.0};
    pages.rows[2] = {false, true, 7.0, 1.0};  // not enabled: never sent
    context_.temperatureType = kFahrenheit;
    WritePlan plan;
    ASSERT_EQ(ValidatePages(pages, copy, plan), "");
    // The plan is set after validation, so the temperature step sends the Fahrenheit unit the plan
    // carries.
    plan.temperatureType = kFahrenheit;
    ASSERT_EQ(RunWriteSequence(Link(), plan, copy), kWriteOk);

    const auto frames = ReadRequestLog(log_);
    std::vector<int> commands;
    // Byte 2 of each logged frame is the command. The expected order forms the six steps: names
    // 0x11; monitoring 0x20 and 0x16; record 0x21, 0x14 and 0x15; alarms 0x1F; clock 0x13;
    // temperature 0x23.
    for (const Bytes& f : frames) commands.push_back(f[2]);
    const std::vector<int> expected{0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F, 0x13, 0x23};
    EXPECT_EQ(commands, expected);

    // The payload is two 30-byte name fields with zero padding: the user name at offset 0 and the
    // title at offset 30.
    Bytes names(60, 0);
    const Bytes user{0xC0, 0xE4, 0xBF, 0xE2, ' ', '2'};  // "冷库 2" in code page 936
    std::copy(user.begin(), user.end(), names.begin());
    std::copy_n("Line", 4, names.begin() + 30);
    EXPECT_EQ(LoggedPayloads(log_, 0x11), std::vector<Bytes>{names});
    EXPECT_EQ(LoggedPayloads(log_, 0x20), std::vector<Bytes>{{1}});
    // 1 h 2 min 3 s = 3600 + 120 + 3 = 3723 = 0x0E8B, sent as four bytes, high byte first.
    const Bytes interval{0, 0, 0x0E, 0x8B};  // 3723 s
    EXPECT_EQ(LoggedPayloads(log_, 0x16), std::vector<Bytes>{interval});
    // Each present row gives five bytes: its enabled flag, then lower and upper as signed 16-bit
    // tenths, high byte first. Row 1 is present but not enabled, so its flag is 0. Values are cut
    // toward zero, so 99.99 gives 999. rows[2] is not present, which leaves three records.
    const Bytes alarms{
        1, 0xFF, 0xD5, 0x00, 0x2B,  // slot 0: lower -4.35 -> -43, upper 4.35 -> 43
        0, 0x00, 0x00, 0x03, 0xE7,  // slot 1: 0.0, 99.99 -> 999
        1, 0x03, 0xB6, 0x04, 0x1A,  // slot 3: 95.0, 105.0
    };
    EXPECT_EQ(LoggedPayloads(log_, 0x1F), std::vector<Bytes>{alarms});
    EXPECT_EQ(LoggedPayloads(log_, 0x23), std::vector<Bytes>{{0xAA}});
    // The working copy carries what was written.
    EXPECT_EQ(copy.RecordInterval(), 3723u);
    EXPECT_EQ(copy.NameBytes(DeviceParameters::kTitle), "Line");
}

TEST_F(WizardWriteTest, SilentLoggerAfterStepThreeKeepsWhatWasWritten) {
    // Steps 1 to 3 are six requests; from the seventh on the logger says nothing.
    DeviceParameters copy = Connect();
    logger_.stop();
    // The emulator answers six requests and then stays silent. The seventh request, alarms 0x1F,
    // is still logged but gets no answer, and no clock or temperature request follows.
    EXPECT_TRUE(logger_.start({"--stop-after", "6", "--request-log", log_}));
    WizardPages pages = PagesFromWorkingCopy(copy, kNow);
    WritePlan plan;
    ASSERT_EQ(ValidatePages(pages, copy, plan), "");
    // Steps one to three are not undone. The result code names the step that went unanswered.
    EXPECT_EQ(RunWriteSequence(Link(), plan, copy), kWriteAlarmsFailed);
    EXPECT_STREQ(WriteResultMessage(kWriteAlarmsFailed), "报警属性配置失败");
    std::vector<int> commands;
    for (const Bytes& f : ReadRequestLog(log_)) commands.push_back(f[2]);
    const std::vector<int> expected{0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F};
    EXPECT_EQ(commands, expected);
}

TEST_F(WizardWriteTest, EachStepHasItsOwnCode) {
    const std::pair<const char*, int> cases[] = {{"11", kWriteNamesFailed},  {"16", kWriteMonitoringFailed},
                                                 {"15", kWriteRecordFailed}, {"1F", kWriteAlarmsFailed},
                                                 {"13", kWriteClockFailed},  {"23", kWriteTemperatureFailed}};
    for (const auto& [command, code] : cases) {
        // In each run the emulator is told to treat one command, given in hex, differently. The
        // result code must be the one for the step that sends that command, such as 0x16 for
        // monitoring or 0x15 for record.
        DeviceParameters copy = Connect({"--bit7-to", command});
        WizardPages pages = PagesFromWorkingCopy(copy, kNow);
        WritePlan plan;
        ASSERT_EQ(ValidatePages(pages, copy, plan), "");
        EXPECT_EQ(RunWriteSequence(Link(), plan, copy), code) << command;
        logger_.stop();
    }
    // The result messages follow the edition in scope, and success maps to an empty message.
    EditionScope english(Edition::English);
    EXPECT_STREQ(WriteResultMessage(kWriteTemperatureFailed), "Fails to config the type of temperature");
    EXPECT_STREQ(WriteResultMessage(kWriteOk), "");
}

}  // namespace
