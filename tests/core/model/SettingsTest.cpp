#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/device/SerialPorts.h"
#include "core/model/DeviceContext.h"
#include "core/model/Settings.h"
#include "support/ChildRun.h"
#include "support/FileText.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorva-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = std::string(pattern) + "/";
        path_ = dir_ + kSettingsFileName;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& content) { WriteFileText(path_, content); }
    std::string Content() const { return ReadFileText(path_); }

    std::string dir_, path_;
};

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndFixedLineSettings) {
    DeviceContext context;
    context.portNumber = 9;
    context.baudRate = 9600;
    context.parity = 'e';
    context.dataBits = 7;
    context.stopBits = 2;
    context.retryCount = 1;
    context.onlineInterval = 5;
    context.comDevices[3] = "/dev/stale";
    LoadSettings(path_, context);
    EXPECT_EQ(context.portNumber, 0);
    EXPECT_EQ(context.onlineInterval, 60);
    EXPECT_EQ(context.temperatureType, kCelsius);
    EXPECT_EQ(context.downloadWait, 300);
    EXPECT_EQ(context.skinFolder, "SkinConfig");
    EXPECT_EQ(context.mainBkColor, 0u);  // the initial grey is replaced
    EXPECT_EQ(context.dialogBkColor, 0u);
    EXPECT_EQ(context.autoSearch, 0);
    EXPECT_EQ(context.baudRate, 115200);
    EXPECT_EQ(context.parity, 'n');
    EXPECT_EQ(context.dataBits, 8);
    EXPECT_EQ(context.stopBits, 1);
    EXPECT_EQ(context.retryCount, 3);
    EXPECT_TRUE(context.comDevices.empty());
    EXPECT_TRUE(context.portList.empty());
}

TEST_F(SettingsTest, ReadsEveryKeyOfTheFile) {
    Write(
        "[Skin_Info]\r\nSkin_Path=BlueSkin\r\n[Main_Info]\r\nMain_Bk_Color=255,128,0\r\n"
        "Dialog_Bk_Color=1,2,3\r\n[Com_Parameter]\r\nCom_Port=4\r\n[System]\r\nSystem_Auto_Search=0\r\n"
        "System_Download_Timeout=50\r\n[Real_Interval]\r\nReal_time=15\r\n[Config]\r\nTemperature_Type="
        "170\r\n");
    DeviceContext context;
    LoadSettings(path_, context);
    EXPECT_EQ(context.skinFolder, "BlueSkin");
    EXPECT_EQ(context.mainBkColor, 255u + 256u * 128u);
    EXPECT_EQ(context.dialogBkColor, 1u + 256u * 2u + 65536u * 3u);
    EXPECT_EQ(context.portNumber, 4);
    EXPECT_EQ(context.downloadWait, 50);
    EXPECT_EQ(context.onlineInterval, 15);
    EXPECT_EQ(context.temperatureType, kFahrenheit);
}

TEST(SettingsColor, ColourTextRules) {
    struct Case {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"255,128,0", 255u + 256u * 128u},
        {"200", 0},  // no comma: black
        {"", 0},
        {"10,20", 10},                   // one comma: red alone
        {"300,x,5", 44u + 65536u * 5u},  // modulo 256, non-digits read as 0
        {" 1 , 2 , 3", 1u + 256u * 2u + 65536u * 3u},
        {",,7", 65536u * 7u},  // empty parts are 0
        {"12abc,34def,56", 12u + 256u * 34u + 65536u * 56u},
        {"-1,0,0", 255},
        {"256,512,99999999999999999999", 65536u * 255u},  // the whole number modulo 256, no overflow
        {"1,2,3,4", 1u + 256u * 2u + 65536u * 3u},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseColorText(c.text), c.expected) << "'" << c.text << "'";
}

TEST_F(SettingsTest, ComDevicesMapPortNumbersToPaths) {
    Write(
        "[Com_Devices]\nCOM7=/dev/pts/3\ncom12 = /dev/serial/by-id/usb-logger\nCOMX=/dev/x\nCOM0=/dev/zero\n"
        "COM257=/dev/high\nCOM9=\nCOM256=/dev/last\n");
    DeviceContext context;
    LoadSettings(path_, context);
    const std::map<int, std::string> expected{
        {7, "/dev/pts/3"}, {12, "/dev/serial/by-id/usb-logger"}, {256, "/dev/last"}};
    EXPECT_EQ(context.comDevices, expected);
    EXPECT_TRUE(context.portList.empty());  // no search without System_Auto_Search=1
}

TEST_F(SettingsTest, AutomaticSearchListsTheConfiguredDevices) {
    const std::string device = dir_ + "fake-tty";
    std::ofstream(device) << "";
    Write("[System]\nSystem_Auto_Search=1\n[Com_Devices]\nCOM200=" + device + "\nCOM201=" + dir_ +
          "absent\n");
    DeviceContext context;
    LoadSettings(path_, context);
    EXPECT_EQ(context.autoSearch, 1);
    EXPECT_TRUE(context.portList.empty());  // the start-up enumerates, once the settings are in
    EnumerateSerialPorts(context);
    const auto& ports = context.portList;
    EXPECT_NE(std::find(ports.begin(), ports.end(), 200), ports.end());
    EXPECT_EQ(std::find(ports.begin(), ports.end(), 201), ports.end());
}

TEST_F(SettingsTest, LinkPacingIsEventDrivenUnlessTurnedOff) {
    const struct {
        const char* file;
        int pacing;
    } cases[] = {
        {"", 1},
        {"[System]\nSystem_Link_Pacing=0\n", 0},
        {"[System]\nSystem_Link_Pacing=1\n", 1},
        {"[System]\nSystem_Link_Pacing=7\n", 1},
    };
    for (const auto& c : cases) {
        Write(c.file);
        DeviceContext context;
        context.linkPacing = -1;
        LoadSettings(path_, context);
        EXPECT_EQ(context.linkPacing, c.pacing) << c.file;
    }
}

// Every number of the file against its range: text keeps the default, a quantity is clamped, a
// choice outside its values gives the default, a leading number followed by text is read.
TEST_F(SettingsTest, NumbersOutsideTheirRangeOrWithoutDigitsAreTamed) {
    const struct {
        const char* section;
        const char* key;
        const char* value;
        int DeviceContext::*field;
        int expected;
    } cases[] = {
        {"System", "System_Download_Timeout", "2147483647", &DeviceContext::downloadWait, 10000},
        {"System", "System_Download_Timeout", "99999999999999", &DeviceContext::downloadWait, 10000},
        {"System", "System_Download_Timeout", "-5", &DeviceContext::downloadWait, 0},
        {"System", "System_Download_Timeout", "zz", &DeviceContext::downloadWait, 300},
        {"System", "System_Download_Timeout", "-", &DeviceContext::downloadWait, 300},
        {"System", "System_Download_Timeout", "", &DeviceContext::downloadWait, 300},
        {"System", "System_Download_Timeout", "250ms", &DeviceContext::downloadWait, 250},
        {"System", "System_Download_Timeout", "10000", &DeviceContext::downloadWait, 10000},
        {"System", "System_Link_Pacing", "zz", &DeviceContext::linkPacing, 1},
        {"System", "System_Link_Pacing", "-1", &DeviceContext::linkPacing, 1},
        {"System", "System_Link_Pacing", "0", &DeviceContext::linkPacing, 0},
        {"System", "System_Link_Pacing", " 0 ", &DeviceContext::linkPacing, 0},
        {"Real_Interval", "Real_time", "0", &DeviceContext::onlineInterval, 1},
        {"Real_Interval", "Real_time", "-60", &DeviceContext::onlineInterval, 1},
        {"Real_Interval", "Real_time", "2147483647", &DeviceContext::onlineInterval, 86399},
        {"Real_Interval", "Real_time", "abc", &DeviceContext::onlineInterval, 60},
        {"Real_Interval", "Real_time", "15s", &DeviceContext::onlineInterval, 15},
        {"Real_Interval", "Real_time", "86399", &DeviceContext::onlineInterval, 86399},
        {"Com_Parameter", "Com_Port", "257", &DeviceContext::portNumber, 0},
        {"Com_Parameter", "Com_Port", "-3", &DeviceContext::portNumber, 0},
        {"Com_Parameter", "Com_Port", "COM3", &DeviceContext::portNumber, 0},
        {"Com_Parameter", "Com_Port", "256", &DeviceContext::portNumber, 256},
        {"Config", "Temperature_Type", "5", &DeviceContext::temperatureType, kCelsius},
        {"Config", "Temperature_Type", "100", &DeviceContext::temperatureType, kCelsius},
        {"Config", "Temperature_Type", "F", &DeviceContext::temperatureType, kCelsius},
        {"Config", "Temperature_Type", "170", &DeviceContext::temperatureType, kFahrenheit},
        {"System", "System_Auto_Search", "2", &DeviceContext::autoSearch, 0},
        {"System", "System_Auto_Search", "yes", &DeviceContext::autoSearch, 0},
        {"System", "System_Auto_Search", "1", &DeviceContext::autoSearch, 1},
    };
    for (const auto& c : cases) {
        Write(std::string("[") + c.section + "]\n" + c.key + "=" + c.value + "\n");
        DeviceContext context;
        context.*c.field = -12345;
        LoadSettings(path_, context);
        EXPECT_EQ(context.*c.field, c.expected) << c.key << "=" << c.value;
    }
}

// Paths that are not a settings file of sane size give the defaults at once: a FIFO nobody writes to
// (it used to block every command), a link to /dev/zero (it used to grow without end), a file beyond
// the size cap. Each runs in a child with a deadline and a memory cap, so a regression fails here
// instead of hanging or exhausting the machine.
TEST_F(SettingsTest, FifoDeviceAndOversizedFilesGiveTheDefaultsWithoutBlocking) {
    const std::string padding(kProfileFileMax, ';');
    const std::string settings = "[Com_Parameter]\nCom_Port=5\n[Real_Interval]\nReal_time=15\n";
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        ProfileFile::Status status;
    } cases[] = {
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         ProfileFile::Status::NotRegular},
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
         ProfileFile::Status::NotRegular},
        {"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); },
         ProfileFile::Status::NotRegular},
        {"one byte beyond the cap",
         [&](const std::string& p) { WriteFileText(p, settings + padding.substr(settings.size() - 1)); },
         ProfileFile::Status::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path_);
        c.make(path_);
        const ChildOutcome outcome = RunInChild(
            [&] {
                DeviceContext context;
                const ProfileFile::Status status = LoadSettings(path_, context);
                return status == c.status && context.portNumber == 0 && context.onlineInterval == 60 &&
                               context.skinFolder == "SkinConfig"
                           ? 0
                           : 1;
            },
            10, int64_t{256} << 20);
        EXPECT_TRUE(outcome.Returned(0)) << outcome.Describe();
    }

    // At the cap the file is still read.
    std::filesystem::remove_all(path_);
    Write(settings + padding.substr(settings.size()));
    ASSERT_EQ(std::filesystem::file_size(path_), static_cast<uintmax_t>(kProfileFileMax));
    DeviceContext context;
    EXPECT_EQ(LoadSettings(path_, context), ProfileFile::Status::Read);
    EXPECT_EQ(context.portNumber, 5);
    EXPECT_EQ(context.onlineInterval, 15);
}

// Saving a setting into a FIFO at the settings path neither blocks nor replaces it, also when a
// shipped template would be copied there first.
TEST_F(SettingsTest, SavingIntoAFifoReturnsAtOnceAndLeavesItAlone) {
    const std::string shipped = dir_ + "template.ini";
    WriteFileText(shipped, "[Com_Parameter]\nCom_Port=2\n");
    ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    const ChildOutcome outcome = RunInChild(
        [&] {
            DeviceContext context;
            context.programDirectory = dir_;
            context.settingsTemplate = shipped;
            return SaveSetting(context, kSaveRealTime) ? 1 : 0;
        },
        10);
    EXPECT_TRUE(outcome.Returned(0)) << outcome.Describe();
    struct stat st {};
    ASSERT_EQ(::lstat(path_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file of 100,000 keys is read once per load, not once per key: the bytes the process reads
// (/proc/self/io) during the load stay near the file's size.
TEST_F(SettingsTest, ALoadReadsTheFileOnce) {
    std::string content =
        "[Skin_Info]\nSkin_Path=Blue\n[System]\nSystem_Download_Timeout=50\n[Com_Devices]\n";
    for (int port = 1; port <= kHighestPort; ++port)
        content += "COM" + std::to_string(port) + "=/dev/p" + std::to_string(port) + "\n";
    for (int i = 0; i < 100000 - kHighestPort - 2; ++i) content += "K" + std::to_string(i) + "=1\n";
    ASSERT_LE(static_cast<int64_t>(content.size()), kProfileFileMax);
    Write(content);

    auto bytesRead = [] {
        std::ifstream io("/proc/self/io");
        for (std::string word; io >> word;) {
            int64_t value = 0;
            if (word == "rchar:" && io >> value) return value;
        }
        return int64_t{-1};
    };
    const int64_t before = bytesRead();
    if (before < 0) GTEST_SKIP() << "no /proc/self/io to count the bytes read";
    DeviceContext context;
    EXPECT_EQ(LoadSettings(path_, context), ProfileFile::Status::Read);
    const int64_t read = bytesRead() - before;
    EXPECT_EQ(context.skinFolder, "Blue");
    EXPECT_EQ(context.downloadWait, 50);
    EXPECT_EQ(context.comDevices.size(), static_cast<size_t>(kHighestPort));
    EXPECT_EQ(context.comDevices[kHighestPort], "/dev/p256");
    EXPECT_GE(read, static_cast<int64_t>(content.size()));
    EXPECT_LT(read, 2 * static_cast<int64_t>(content.size()));
}

TEST_F(SettingsTest, SavingTheSystemSettingsLeavesEverythingElseAlone) {
    const std::string before =
        "[Com_Parameter]\r\nCom_Port=5\r\n[Real_Interval]\r\nReal_time=60\r\n"
        "[Main_Info]\r\nMain_Bk_Color=1,2,3\r\n";
    Write(before);
    DeviceContext context;
    context.programDirectory = dir_;
    context.portNumber = 8;  // changed in memory only: must not reach the file
    context.onlineInterval = 15;
    context.temperatureType = kFahrenheit;
    EXPECT_TRUE(SaveSetting(context, kSaveRealTime));
    EXPECT_TRUE(SaveSetting(context, kSaveTemperatureType));
    EXPECT_FALSE(SaveSetting(context, 0));
    EXPECT_FALSE(SaveSetting(context, 4));
    EXPECT_EQ(Content(),
              "[Com_Parameter]\r\nCom_Port=5\r\n[Real_Interval]\r\nReal_time=15\r\n"
              "[Main_Info]\r\nMain_Bk_Color=1,2,3\r\n\r\n[Config]\r\nTemperature_Type=170\r\n");

    EXPECT_TRUE(SaveSetting(context, kSaveComPort));
    DeviceContext reloaded;
    LoadSettings(path_, reloaded);
    EXPECT_EQ(reloaded.portNumber, 8);
    EXPECT_EQ(reloaded.onlineInterval, 15);
    EXPECT_EQ(reloaded.temperatureType, kFahrenheit);
}

TEST_F(SettingsTest, UnknownSaveWritesNoFile) {
    DeviceContext context;
    context.programDirectory = dir_;
    EXPECT_FALSE(SaveSetting(context, 7));
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST(SettingsProgramDirectory, IsTheFolderOfTheRunningExecutable) {
    const std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(directory + "zorva_core_tests"));
}

}  // namespace

// The lab server's address is kept, never its password (libpq reads that from ~/.pgpass).
TEST_F(SettingsTest, TheArchiveServerIsSavedWithoutItsPassword) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"postgresql://lab:s3cret@db.lab:5433/zorva?sslmode=require",
         "postgresql://lab@db.lab:5433/zorva?sslmode=require"},
        {"postgresql://lab@db.lab/zorva?password=s3cret&sslmode=require",
         "postgresql://lab@db.lab/zorva?sslmode=require"},
        {"postgres:///zorva?host=/run/postgresql&password=x", "postgres:///zorva?host=/run/postgresql"},
        {"postgresql://db.lab/zorva", "postgresql://db.lab/zorva"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(WithoutPassword(c.given), c.kept);
    }
    Write("[Com_Parameter]\r\nCom_Port=5\r\n");
    DeviceContext context;
    context.programDirectory = dir_;
    context.archiveServer = cases[0].given;
    ASSERT_TRUE(SaveArchiveServer(context));
    EXPECT_EQ(Content().find("s3cret"), std::string::npos) << Content();
    DeviceContext reloaded;
    LoadSettings(path_, reloaded);
    EXPECT_EQ(reloaded.archiveServer, cases[0].kept);
    EXPECT_EQ(reloaded.portNumber, 5);
}
