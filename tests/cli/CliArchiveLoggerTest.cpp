// zorva-cli's logger commands and the archive: a download is stored before its file is written, and
// configure, clock, temperature and stop leave the window's audit entries; against the emulator and a
// temporary SQLite archive, read back through "zorva-cli archive".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <string>
#include <vector>

#include "store/StoreFixture.h"
#include "support/EmulatorProcess.h"
#include "support/ShellRun.h"

namespace {

// StoreTest supplies the temporary folder dir and Path(); Path(name) is a file in that folder, and
// Path() with no name serves as the archive file the tests pass with --archive.
class CliArchiveLoggerTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Settings are rewritten before every test so a command that changes them, such as the
        // temperature unit, cannot leak into the next.
        ResetSettings();
    }
    // A short wait before each page; Temperature_Type left at its default, Celsius.
    void ResetSettings() const { std::ofstream(Settings()) << "[System]\nSystem_Download_Timeout=10\n"; }
    // Stopping the emulator here also covers tests that leave early through a failed ASSERT.
    void TearDown() override { emulator_.stop(); }

    std::string Settings() const { return Path("settings.ini").toStdString(); }

    // zorva-cli ARGS against the emulator, with the default archive under XDG_DATA_HOME=dir.
    ShellRun Cli(std::vector<std::string> args) {
        // The device link and the settings file go after the caller's words, so every command
        // talks to this test's emulator; XDG_DATA_HOME keeps any default archive inside the
        // temporary folder, never the user's own.
        args.insert(args.end(), {"--device", emulator_.linkPath(), "--settings", Settings()});
        return RunShell("XDG_DATA_HOME='" + dir.path().toStdString() + "' " + ShellWords(ZORVA_CLI, args),
                        dir.path().toStdString());
    }

    // zorva-cli archive ARGS --json on the archive at path, parsed.
    QJsonDocument ArchiveJson(const QString& path, const std::vector<std::string>& args) const {
        // A failed run only records an expectation failure; its empty output parses to a null
        // document, whose array() and object() are empty, so callers see no rows and ok reads
        // false.
        std::vector<std::string> words{"archive"};
        words.insert(words.end(), args.begin(), args.end());
        words.insert(words.end(), {"--json", "--archive", path.toStdString()});
        const ShellRun run = RunShell(ShellWords(ZORVA_CLI, words), dir.path().toStdString());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(run.out));
    }

    bool Verified(const QString& path) const {
        // The verify report's ok field; a missing field reads as false.
        return ArchiveJson(path, {"verify"}).object().value("ok").toBool();
    }

    static std::string Sha256(const QString& path) {
        // Lower-case hex, the same form as the archive's sha256 field.
        return QCryptographicHash::hash(ReadFileBytes(path), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }

    EmulatorProcess emulator_;
};

TEST_F(CliArchiveLoggerTest, ADownloadIsStoredWithTheBytesOfItsFile) {
    ASSERT_TRUE(emulator_.start({"--records", "60", "--plain-history"}));
    const QString file = Path("down.jc");
    // The archive is named explicitly, so the list below reads the very file the download wrote
    // to.
    const ShellRun run = Cli({"download", "--out", file.toStdString(), "--archive", Path().toStdString()});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const QJsonArray list = ArchiveJson(Path(), {"list"}).array();
    ASSERT_EQ(list.size(), 1);
    const QJsonObject r = list[0].toObject();
    const std::string sha = Sha256(file);
    EXPECT_EQ(r.value("sha256").toString().toStdString(), sha);
    EXPECT_EQ(r.value("origin").toString(), "download");
    EXPECT_EQ(r.value("serial").toString(), "A1B2C3D4");
    // 60 matches the --records 60 given to the emulator.
    EXPECT_EQ(r.value("record_count").toInteger(), 60);
    EXPECT_FALSE(r.value("summary").toString().isEmpty());
    // The notice on stderr carries the new recording's number and the same hash as the file.
    EXPECT_NE(run.err.find("as recording 1, SHA-256 " + sha), std::string::npos) << run.err;
    EXPECT_TRUE(Verified(Path()));
}

TEST_F(CliArchiveLoggerTest, NoArchiveLeavesEveryArchiveAlone) {
    ASSERT_TRUE(emulator_.start({"--records", "20", "--plain-history"}));
    const QString file = Path("down.jc");
    // Both a download and a logger command are tried, as each could otherwise archive something;
    // stderr must not mention an archive at all.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"download", "--out", file.toStdString(), "--no-archive"},
          {"stop", "--no-archive"}}) {
        const ShellRun run = Cli(args);
        ASSERT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
        EXPECT_EQ(run.err.find("archive"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(QFile::exists(file));
    // Neither the default archive nor any other was made.
    EXPECT_FALSE(QFile::exists(Path("zorva-record")));
    EXPECT_FALSE(QFile::exists(Path()));
    // Asking for no archive and an archive at once is a usage error, exit code 2, before anything
    // is done.
    const ShellRun both = Cli({"stop", "--no-archive", "--archive", Path().toStdString()});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
}

// An archive that cannot be written loses nothing: the file is written, the logger is stopped; the
// reason is on stderr, and only the download says so in its exit status.
TEST_F(CliArchiveLoggerTest, AnArchiveThatCannotBeWrittenStopsNothing) {
    // A read-only folder; root writes into one, so for root the "folder" is a plain file.
    const QString folder = Path("read-only");
    // Root ignores the 0555 mode, so for root a plain file takes the folder's place and makes
    // creating archive.sqlite beneath it fail as well.
    if (geteuid() == 0)
        ASSERT_TRUE(WriteFileBytes(folder, "no folder"));
    else
        ASSERT_EQ(mkdir(folder.toUtf8().constData(), 0555), 0);
    const std::string archive = folder.toStdString() + "/archive.sqlite";
    ASSERT_TRUE(emulator_.start({"--records", "20", "--plain-history"}));
    const QString file = Path("kept.jc");
    const ShellRun download = Cli({"download", "--out", file.toStdString(), "--archive", archive});
    // Exit code 4 marks only the archive failure; the file is still written and stdout still
    // prints its path and record count.
    EXPECT_EQ(download.exitCode, 4);
    // This run has no --edition, so the archive's reason comes in the default edition's wording.
    EXPECT_NE(download.err.find("the download is not in the archive: 无法在 " + archive + " 创建档案库"),
              std::string::npos)
        << download.err;
    EXPECT_EQ(download.out, file.toStdString() + "\t20\n");
    HistoryDataSet set;
    DeviceParameters history;
    // The kept file loads back whole: all 20 records are in it.
    EXPECT_EQ(RecordFile::Load(file.toStdString(), set, history), RecordFileStatus::Ok);
    EXPECT_EQ(set.recordCount, 20);

    const ShellRun stop = Cli({"stop", "--archive", archive, "--edition", "en"});
    // The stop succeeds with exit 0 even though its audit entry could not be stored; stderr says
    // so instead.
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_NE(stop.err.find("the logger took the change, but the audit trail has no entry of it"),
              std::string::npos)
        << stop.err;
    // Neither command left a half-made archive behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(archive)));
}

TEST_F(CliArchiveLoggerTest, LoggerCommandsLeaveTheWindowsEntries) {
    const std::string keys = Path("keys.txt").toStdString();
    std::ofstream(keys) << "record_interval = 00:02:00\n";
    // One row per command: the emulator's flags, the CLI's words, the expected exit code and the
    // expected single audit entry. An empty action means the archive must stay empty; a newValue
    // of "*" accepts any clock time.
    const struct Case {
        const char* name;
        std::vector<std::string> emulator, args;
        int exitCode;
        const char* action;  // "": no entry
        const char* oldValue;
        const char* newValue;  // "*": any time
        const char* reason;
    } cases[] = {
        {"stop",
         {"--set", "device.work_status=1"},
         {"stop"},
         0,
         AuditAction::RecordingStopped,
         "工作状态：正在记录",
         "工作状态：停止状态",
         ""},
        {"refused stop", {"--bit7-to", "1D"}, {"stop"}, 1, "", "", "", ""},
        {"clock", {}, {"clock"}, 0, AuditAction::ClockSet, "", "*", ""},
        // Set, though the restart failed: the clock is the logger's now.
        {"clock, no restart", {"--bit7-to", "1E"}, {"clock"}, 1, AuditAction::ClockSet, "", "*", ""},
        {"temperature",
         {},
         {"temperature", "fahrenheit"},
         0,
         AuditAction::TemperatureUnitChanged,
         "℃",
         "℉",
         ""},
        {"configure",
         {"--interval", "60", "--set", "device.work_status=0"},
         {"configure", "--from", keys},
         0,
         AuditAction::ConfigurationWritten,
         "记录间隔：00:01:00",
         "记录间隔：00:02:00",
         ""},
        // The alarm step failed: the interval before it reached the logger; the reason names the step.
        {"configure, part-way",
         {"--interval", "60", "--set", "device.work_status=0", "--bit7-to", "1F"},
         {"configure", "--from", keys, "--edition", "en"},
         1,
         AuditAction::ConfigurationWritten,
         "Log interval：00:01:00",
         "Log interval：00:02:00",
         "Fails to config alarm attribute"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own archive, row1.sqlite, row2.sqlite and so on, so every row must
        // find exactly one entry of its own.
        const QString archive = Path(QStringLiteral("row%1.sqlite").arg(++row));
        // The temperature row changes the settings; resetting keeps later rows on Celsius and the
        // short timeout.
        ResetSettings();
        ASSERT_TRUE(emulator_.start(c.emulator));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--archive", archive.toStdString()});
        const ShellRun run = Cli(args);
        // Stopped before the checks, so the next row's start begins from no running emulator.
        emulator_.stop();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Every row, failed ones included, must have stored its entry without the audit-trail
        // warning.
        EXPECT_EQ(run.err.find("audit trail"), std::string::npos) << run.err;

        const QJsonArray entries = ArchiveJson(archive, {"audit"}).array();
        // The refused stop is the only row with no action: the logger rejected the change, so
        // nothing is logged.
        if (*c.action == '\0') {
            EXPECT_TRUE(entries.isEmpty());
            continue;
        }
        ASSERT_EQ(entries.size(), 1);
        const QJsonObject e = entries[0].toObject();
        EXPECT_EQ(e.value("action").toString(), c.action);
        EXPECT_EQ(e.value("model").toString(), "ZR-TH3000");
        EXPECT_EQ(e.value("serial").toString(), "A1B2C3D4");
        EXPECT_EQ(e.value("old_value").toString(), QString::fromUtf8(c.oldValue));
        // The clock's new value is the time it was set to, unknown in advance, so only its leading
        // "20" is checked.
        if (std::string(c.newValue) == "*")
            EXPECT_TRUE(e.value("new_value").toString().startsWith("20"))
                << e.value("new_value").toString().toStdString();
        else
            EXPECT_EQ(e.value("new_value").toString(), QString::fromUtf8(c.newValue));
        EXPECT_EQ(e.value("reason").toString(), QString::fromUtf8(c.reason));
        // The chain must still verify after each entry is added.
        EXPECT_TRUE(Verified(archive));
    }
}

}  // namespace
