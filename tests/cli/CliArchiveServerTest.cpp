// zorva-cli on a lab server's archive: init makes the schema and prints the grants of the program's
// role, a role with just those grants syncs a workstation's archive and lists the server's, and a
// wrong location names its fault; against a PostgreSQL server of the test's own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "store/AuditChain.h"
#include "store/StoreFixture.h"
#include "support/EmulatorProcess.h"
#include "support/PgServer.h"
#include "support/ShellRun.h"

namespace {

// One PostgreSQL server serves the whole suite; if it cannot start, server_ stays null and every
// test skips with the reason kept in why_. Each test gets a fresh database named from a shared
// counter, cli_1, cli_2 and so on, so tests see no rows from each other.
class CliArchiveServerTest : public StoreTest {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<PgServer>();
        if (!server_->Start(&why_)) server_.reset();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        StoreTest::SetUp();
        // Skipping here stops the test before any database is created or used.
        if (!server_) GTEST_SKIP() << why_;
        database_ = "cli_" + std::to_string(++databases_);
        ASSERT_TRUE(server_->CreateDatabase(database_));
    }

    // zorva-cli archive ARGS, the messages in English.
    ShellRun Archive(const std::vector<std::string>& args) {
        std::vector<std::string> words{"archive"};
        words.insert(words.end(), args.begin(), args.end());
        // Appended last, so the English messages the tests search for hold whatever the args were.
        words.push_back("--edition=en");
        const std::string env = "XDG_DATA_HOME='" + dir.path().toStdString() + "' ";
        return RunShell(env + ShellWords(ZORVA_CLI, words), dir.path().toStdString());
    }

    // Runs as zorva unless another user is given; a failing statement is reported but the test
    // goes on. Trailing newlines are trimmed so a one-value query compares directly.
    std::string Sql(const std::string& sql, const std::string& user = "zorva") {
        std::string out;
        EXPECT_TRUE(server_->Psql(database_, sql, &out, user)) << sql << ": " << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    static QJsonDocument Json(const ShellRun& run) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        // A parse error is reported; the document returned is then null and reads as empty.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        return doc;
    }

    // Static inline members are shared by all tests of the suite and live until TearDownTestSuite.
    static inline std::unique_ptr<PgServer> server_;
    static inline std::string why_;
    static inline int databases_ = 0;
    std::string database_;
};

// The lines of text that are no SQL comment.
std::vector<std::string> Statements(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.rfind("--", 0) != 0) out.push_back(line);
    return out;
}

TEST_F(CliArchiveServerTest, InitPrintsGrantsThatLetAProgramRoleSyncAndListAndNoMore) {
    const ShellRun init =
        Archive({"init", "--archive-url", server_->Url(database_), "--role", "lab_station"});
    ASSERT_EQ(init.exitCode, 0) << init.err;
    EXPECT_NE(init.out.find("holds schema version " + std::to_string(ArchiveSchema::kCurrentVersion) + "."),
              std::string::npos)
        << init.out;
    // The identity column's own sequence, as the server names it.
    const std::string sequence = Sql("SELECT pg_get_serial_sequence('recordings', 'id')");
    EXPECT_EQ(Statements(init.out),
              (std::vector<std::string>{
                  "GRANT CONNECT ON DATABASE " + database_ + " TO lab_station;",
                  "GRANT USAGE ON SCHEMA public TO lab_station;",
                  "GRANT SELECT, INSERT ON public.recordings, public.recording_bytes, public.audit, "
                  "public.schema_version TO lab_station;",
                  "GRANT USAGE ON SEQUENCE " + sequence + " TO lab_station;",
              }));
    // Created as zorva and given exactly the printed grants, so the role holds nothing else.
    Sql("CREATE ROLE lab_station LOGIN");
    for (const std::string& grant : Statements(init.out)) Sql(grant);
    // Nothing beyond reading and appending: the trail cannot be rewritten with this role.
    std::string refused;
    // Each rewrite of the trail or its tables must be refused for the program's role.
    for (const char* change :
         {"DELETE FROM audit", "UPDATE recordings SET summary = 'x'", "DROP TABLE audit"})
        EXPECT_FALSE(server_->Psql(database_, change, &refused, "lab_station")) << change;
    const std::string url = server_->Url(database_, "lab_station");
    const ShellRun empty = Archive({"list", "--archive-url", url});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    // An empty server lists nothing at all, not even a notice on stderr.
    EXPECT_EQ(empty.out + empty.err, "");

    // A workstation's archive with one imported recording, sent with the program's role.
    const Download d("ZR-8", "LAB00001", kMarch2026, 30, 1);
    {
        ArchiveStore workstation;
        OpenStore(workstation);
        ASSERT_TRUE(workstation.ImportBytes(d.Bytes(), QStringLiteral("/media/a.jc")).status.Ok());
    }
    const std::string local = Path().toStdString();
    const ShellRun sync = Archive({"sync", "--archive", local, "--archive-url", url, "--json"});
    ASSERT_EQ(sync.exitCode, 0) << sync.err;
    const QJsonObject sent = Json(sync).object();
    EXPECT_TRUE(sent.value("complete").toBool());
    EXPECT_EQ(sent.value("recordings_sent").toInteger(), 1);
    // The import left one audit entry, and it travels with the recording.
    EXPECT_EQ(sent.value("entries_sent").toInteger(), 1);
    EXPECT_EQ(sent.value("already_there").toInteger(), 0);
    // A second sync finds nothing new to send.
    const ShellRun again = Archive({"sync", "--archive", local, "--archive-url", url});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "sent 0 recordings and 0 audit entries; 0 already on the server\n");

    const ShellRun list = Archive({"list", "--archive-url", url, "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const QJsonArray listed = Json(list).array();
    ASSERT_EQ(listed.size(), 1);
    // The server holds the very bytes imported on the workstation.
    EXPECT_EQ(listed[0].toObject().value("sha256").toString(), AuditChain::Sha256Hex(d.Bytes()));
}

TEST_F(CliArchiveServerTest, ListAndVerifyRunOnTheServerAlone) {
    ArchiveLocation location;
    ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(server_->Url(database_)), &location));
    std::vector<qint64> stored;
    {
        ArchiveStore store;
        ASSERT_TRUE(store.Open(location).Ok());
        for (int seed : {1, 2}) {
            // Each seed gives its own serial and a start one day apart (seed × 86400 seconds), so
            // the two recordings differ.
            const Download d("ZR-6", "SRV0000" + std::to_string(seed), kMarch2026 + seed * 86400, 20, seed);
            const ArchiveStore::Stored s = store.ImportBytes(d.Bytes(), QStringLiteral("/media/s.jc"));
            ASSERT_TRUE(s.status.Ok()) << s.status.message.toStdString();
            stored.push_back(s.id);
        }
    }
    const ShellRun list = Archive({"list", "--archive-url", server_->Url(database_), "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.err, "");  // no notice of the server's on the way
    std::vector<qint64> ids;
    for (const QJsonValue& v : Json(list).array()) ids.push_back(v.toObject().value("id").toInteger());
    // The listed ids match the stored ones in import order.
    EXPECT_EQ(ids, stored);
    // No local archive was made or read.
    EXPECT_FALSE(QFile::exists(dir.filePath("zorva-record/archive.sqlite")));
    const ShellRun verify = Archive({"verify", "--archive-url", server_->Url(database_)});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("2 recordings, 2 audit entries checked, 0 mismatches"), std::string::npos)
        << verify.out;
}

TEST_F(CliArchiveServerTest, AWrongLocationNamesItsFault) {
    const std::string password = "n0t-for-logs";
    const std::string folder = server_->Folder();
    // Exit code 1 is a fault found on the way to the server; 2 is a wrong command line, caught
    // before any connection. Each case names the words its message must contain.
    const struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{"list", "--archive-url",
          "postgresql://zorva:" + password + "@/" + database_ + "?host=" + folder + "/x"},
         1,
         "Cannot reach the archive's server"},
        {{"list", "--archive-url", "postgresql://nobody:" + password + "@/" + database_ + "?host=" + folder},
         1,
         "refused the login"},
        {{"init", "--archive-url", "postgresql://zorva:" + password + "@/nodb?host=" + folder},
         1,
         "has no database of the name"},
        {{"list", "--archive-url", Path().toStdString()}, 2, "is no server location"},
        {{"list", "--archive-url", server_->Url(database_), "--archive", Path().toStdString()},
         2,
         "not both"},
        {{"sync", "--archive", Path().toStdString()}, 2, "needs --archive-url"},
        {{"init", "--archive-url", server_->Url(database_), "--role", "Lab Station"},
         2,
         "no plain role name"},
        {{"list", "--archive-url", "postgresql://zorva:" + password + "@localhost:54x/" + database_},
         2,
         "--archive-url"},
    };
    // Every message, whatever the fault, must keep the password out of stderr.
    for (const Case& c : cases) {
        const ShellRun run = Archive(c.args);
        // The third word is printed to tell the cases apart on failure.
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[2] << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(password), std::string::npos) << run.err;
    }
}

TEST_F(CliArchiveServerTest, ADownloadTheServerMissedIsSentWithTheNextOne) {
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.start({"--records", "30", "--plain-history"}));
    const std::string settings = Path("settings.ini").toStdString();
    ASSERT_TRUE(WriteFileBytes(Path("settings.ini"), "[System]\nSystem_Download_Timeout=10\n"));
    // Each call downloads into the same file and local archive, with the given server location
    // added.
    auto download = [&](const std::string& url) {
        return RunShell(
            ShellWords(ZORVA_CLI, {"download", "--device", emulator.linkPath(), "--settings", settings,
                                   "--out", Path("d.jc").toStdString(), "--archive", Path().toStdString(),
                                   "--archive-url", url, "--edition", "en"}),
            dir.path().toStdString());
    };
    // The server is away: the file and the archive have the download, and the user is warned.
    const ShellRun away = download(server_->Url(database_) + "/nowhere");
    // A server that cannot be reached does not fail the download: exit 0, with a warning on
    // stderr.
    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_NE(away.err.find("warning: the archive keeps the download"), std::string::npos) << away.err;
    EXPECT_NE(away.err.find("Cannot reach the archive's server"), std::string::npos) << away.err;
    EXPECT_TRUE(QFile::exists(Path("d.jc")));
    ArchiveStore workstation;
    // The local archive already holds the download despite the server being away.
    OpenStore(workstation);
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(workstation.List({}, &list).Ok());
    ASSERT_EQ(list.size(), 1u);

    // Back again: the next download, the same recording, sends what the server missed.
    const ShellRun back = download(server_->Url(database_));
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(back.err.find("warning"), std::string::npos) << back.err;
    ArchiveLocation lab;
    ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(server_->Url(database_)), &lab));
    ArchiveStore server;
    ASSERT_TRUE(server.Open(lab).Ok());
    std::vector<RecordingInfo> onServer;
    ASSERT_TRUE(server.List({}, &onServer).Ok());
    ASSERT_EQ(onServer.size(), 1u);
    // The server's copy carries the same hash as the one the workstation kept.
    EXPECT_EQ(onServer[0].sha256, list[0].sha256);
}

}  // namespace
