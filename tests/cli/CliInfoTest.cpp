/*
 * Runs zorva-cli info against the emulator and against ports that fail in different ways, and
 * checks the exact text it prints. RunCli joins standard output and standard error with "||", so
 * one string checks both, and a trailing "||" means stderr was empty. Each test starts its own
 * EmulatorProcess and passes its link path as --device. The cases cover both editions, the JSON
 * keys, silent, missing and non-serial ports, a port held through a DeviceContext, a port the user
 * may not open, and bad arguments, which exit with 2.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "core/model/DeviceContext.h"
#include "support/EmulatorProcess.h"
#include "support/PortHolder.h"
#include "support/ShellRun.h"

namespace {

// Starts at -1, a value no process exit status takes, so it is never mistaken for success.
struct CommandResult {
    int exitCode = -1;
    std::string out;
};

// Runs zorva-cli with the arguments, stdout captured and stderr folded into it after "||".
// A prefix runs it through another program (for example as another user).
CommandResult RunCli(const std::string& args, const std::string& prefix = "") {
    // The prefix goes before the program path, so a wrapper such as setpriv runs zorva-cli itself;
    // the working directory is gtest's temporary folder.
    const ShellRun run = RunShell(prefix + std::string(ZORVA_CLI) + " " + args, testing::TempDir());
    return {run.exitCode, run.out + "||" + run.err};
}

TEST(CliInfo, PrintsThePanelTreeAndDeviceLinesInBothEditions) {
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start());
    struct Case {
        const char* edition;
        const char* expectedLines[6];
    } cases[] = {
        {"zh",
         {"工作属性\n", "  用 户 名：环境监测实验室\n", "  记录间隔：00:01:00\n",
          "通道属性\n  启动通道：1，2，4\n", "  通道4单位：KPa\n",
          "设备型号：ZR-TH3000\n序 列 号：A1B2C3D4\n存储容量：60000\n固件版本：2.3\n"}},
        {"en",
         {"Device\n", "  Log interval：00:01:00\n", "  Device status：Recording\n",
          "Channel\n  Channel active：1，2，4\n", "  Channel 1 type：Temperature\n",
          "Device model：ZR-TH3000\nSerial number：A1B2C3D4\nCapacity：60000\nFirmware version：2.3\n"}},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunCli("info --device " + logger.linkPath() + " --edition " + c.edition);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        // rfind with position 0 only matches at the start, so this holds only when the output
        // begins with the edition's first root line.
        EXPECT_EQ(r.out.rfind(c.expectedLines[0], 0), 0u) << r.out;  // the first root stands first
        for (const char* line : c.expectedLines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
        // The trailing "||" shows the stderr half after the separator is empty.
        EXPECT_EQ(r.out.substr(r.out.size() - 2), "||");  // nothing on stderr
    }
}

TEST(CliInfo, SilentOrMissingPortFailsWithTheConnectMessage) {
    EmulatorProcess silent;
    ASSERT_TRUE(silent.start({"--stop-after", "0"}));
    struct Case {
        std::string device, edition, message;
    } cases[] = {
        {silent.linkPath(), "zh",
         "设备联机失败，请检查通信情况\nzorva-cli: " + silent.linkPath() + ": 设备无应答或应答无效\n"},
        {"/nonexistent/ttyZorva", "en",
         "Connecting device fails, check the communication situation\n"
         "zorva-cli: /nonexistent/ttyZorva: no such device (not plugged in, or a wrong path)\n"},
        {"/dev/null", "en",
         "Connecting device fails, check the communication situation\nzorva-cli: /dev/null: not a serial "
         "port\n"},
    };
    for (const auto& c : cases) {
        const CommandResult r = RunCli("info --device " + c.device + " --edition " + c.edition);
        EXPECT_EQ(r.exitCode, 1);
        // A leading "||" shows nothing reached stdout; the connect message and the reason both go
        // to stderr.
        EXPECT_EQ(r.out, "||" + c.message);
    }
}

TEST(CliInfo, JsonHasStableKeysForScripts) {
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start());
    // The "--device=PATH" form is used here, where the other tests pass the path as a separate
    // word.
    const CommandResult r = RunCli("info --json --device=" + logger.linkPath());
    EXPECT_EQ(r.exitCode, 0) << r.out;
    // Each part is matched as a substring, so the key order inside a part is fixed while the parts
    // may sit anywhere; the last part ends with a newline and "||", so stderr is empty.
    for (const char* part :
         {"{\"edition\":\"zh\",\"user_name\":\"环境监测实验室\",", "\"record_interval_seconds\":60,",
          "\"channel_mask\":11,\"channels\":[{\"number\":1,\"type\":1,\"type_name\":\"温度\",\"unit\":1,"
          "\"unit_text\":\"℃\",\"alarm_enabled\":true,\"alarm_lower\":-10.0,\"alarm_upper\":35.0,",
          "{\"number\":4,", "\"device\":{\"model\":\"ZR-TH3000\",\"serial_number\":\"A1B2C3D4\",",
          "\"firmware\":2.3}", "}\n||"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

TEST(CliInfo, PortHeldByAnotherProgramIsNamedAsBusy) {
    EmulatorProcess logger;
    ASSERT_TRUE(logger.start());
    DeviceContext context;
    // The context attached to port 7 is held open through PortHolder, so zorva-cli finds the port
    // taken and must name it as busy.
    logger.attachToContext(context, 7);
    PortHolder holder(context, 7);
    ASSERT_TRUE(holder.Holds());
    const CommandResult r = RunCli("info --device " + logger.linkPath() + " --edition en");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "||Connecting device fails, check the communication situation\nzorva-cli: " +
                         logger.linkPath() + ": the port is held by another program\n");
    // Released at the end so the emulator's port is free for the next test.
    holder.Release();
}

TEST(CliInfo, PortThisUserMayNotOpenSaysHowToJoinDialout) {
    // Only root can switch to another user, and setpriv is what switches; otherwise the test is
    // skipped.
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root to run zorva-cli as another user";
    char folder[] = "/tmp/zorva-cli-perm-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // The folder must be enterable by uid 65534, or the error would concern the folder rather than
    // the device file.
    ASSERT_EQ(::chmod(folder, 0755), 0);
    const std::string device = std::string(folder) + "/ttyLocked";
    ::close(::open(device.c_str(), O_CREAT | O_WRONLY, 0600));
    const CommandResult r = RunCli("info --device " + device + " --edition en",
                                   "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "||Connecting device fails, check the communication situation\nzorva-cli: " + device +
                  ": permission denied. Join the dialout group: sudo usermod -aG dialout $USER, then log in "
                  "again\n");
    ::unlink(device.c_str());
    ::rmdir(folder);
}

TEST(CliInfo, BadArgumentsAreRefused) {
    // Every one of these is a usage error and must exit with 2, apart from any connect failure,
    // which exits with 1.
    for (const char* args : {"info", "info --port 0", "info --port 300", "info --device", "frobnicate",
                             "info --device /dev/null --edition fr"}) {
        EXPECT_EQ(RunCli(args).exitCode, 2) << args;
    }
}

}  // namespace
