// zorva-cli archive: record files imported, listed, exported byte for byte, reviewed and verified,
// against a real SQLite archive in a temporary folder (built with the store tests: the tampering
// goes under the store with Qt SQL).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>
#include <vector>

#include "store/StoreFixture.h"
#include "support/ShellRun.h"
#include "support/TimeZoneScope.h"

namespace {

// Each test runs the real zorva-cli through a shell; dir and Path() come from StoreTest, giving
// the temporary folder and the archive file the test works on.
class CliArchiveTest : public StoreTest {
protected:
    // Held for the whole fixture, so the times zorva-cli lists come out in UTC; the expected
    // first_time and last_time strings depend on it.
    TimeZoneScope zone_{"UTC"};

    // zorva-cli archive ARGS on the test's archive, or on the default one under XDG_DATA_HOME=dir.
    ShellRun Archive(const std::vector<std::string>& args, bool defaultLocation = false) {
        std::vector<std::string> words{"archive"};
        words.insert(words.end(), args.begin(), args.end());
        // --archive goes after the caller's arguments; with defaultLocation it is left off, and
        // zorva-cli finds its archive under XDG_DATA_HOME, which the first test checks as
        // dir/zorva-record/archive.sqlite.
        if (!defaultLocation) words.push_back("--archive=" + Path().toStdString());
        // The folder is quoted in single quotes so a path with spaces stays one word in the shell
        // line.
        const std::string env = "XDG_DATA_HOME='" + dir.path().toStdString() + "' ";
        return RunShell(env + ShellWords(ZORVA_CLI, words), dir.path().toStdString());
    }

    // A record file of one logger in the folder; its path.
    std::string RecordFile(const std::string& name, const std::string& serial, int64_t start, int seed) {
        // 40 records; the first test expects record_count 40 and a last_time 39 minutes after the
        // first, one record a minute.
        const Download d("ZR-8", serial, start, 40, seed);
        const QString path = dir.filePath(QString::fromStdString(name));
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot return from a function that
        // returns a value; on failure the path is still returned.
        EXPECT_TRUE(WriteFileBytes(path, d.Bytes()));
        return path.toStdString();
    }

    static QJsonArray JsonArray(const ShellRun& run) {
        QJsonParseError error{};
        // Parses stdout as it is; a failed parse or a non-array is recorded, array() then gives an
        // empty array, and the caller's size check stops the test.
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out;
        EXPECT_TRUE(doc.isArray()) << run.out;
        return doc.array();
    }

    static std::vector<qint64> ListedIds(const ShellRun& run) {
        std::vector<qint64> ids;
        // Ids in the order zorva-cli printed them; the cases compare whole vectors, so the order
        // counts.
        for (const QJsonValue& v : JsonArray(run)) ids.push_back(v.toObject().value("id").toInteger());
        return ids;
    }

    static std::string Sha256(const QString& path) {
        // Lower-case hex, the form the listing's "sha256" and the audit's "recording_sha256"
        // fields are compared against.
        return QCryptographicHash::hash(ReadFileBytes(path), QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    }
};

TEST_F(CliArchiveTest, AnImportedFileIsListedOnceAndExportedByteForByte) {
    const std::string file = RecordFile("first.jc", "CLI00001", kMarch2026, 1);
    // The same file is imported twice: added is true the first time and false the second, and the
    // listing below still holds one recording.
    for (bool added : {true, false}) {
        const ShellRun run = Archive({"import", file, "--json"}, true);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const QJsonArray imported = JsonArray(run);
        ASSERT_EQ(imported.size(), 1);
        EXPECT_EQ(imported[0].toObject().value("added").toBool(), added);
    }
    // The default archive, created on first use.
    EXPECT_TRUE(QFile::exists(dir.filePath("zorva-record/archive.sqlite")));

    const ShellRun list = Archive({"list", "--json"}, true);
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const QJsonArray recordings = JsonArray(list);
    ASSERT_EQ(recordings.size(), 1);
    const QJsonObject r = recordings[0].toObject();
    EXPECT_EQ(r.value("sha256").toString().toStdString(), Sha256(QString::fromStdString(file)));
    EXPECT_EQ(r.value("model").toString(), "ZR-8");
    EXPECT_EQ(r.value("serial").toString(), "CLI00001");
    EXPECT_EQ(r.value("first_time").toString(), "2026-03-02 00:00:00");
    EXPECT_EQ(r.value("last_time").toString(), "2026-03-02 00:39:00");
    EXPECT_EQ(r.value("record_count").toInteger(), 40);
    EXPECT_EQ(r.value("origin").toString(), "import");
    // Never reviewed, so the review field is JSON null rather than a string.
    EXPECT_TRUE(r.value("review").isNull());

    // The id is read from the listing instead of being taken as 1.
    const std::string id = std::to_string(r.value("id").toInteger());
    const QString out = dir.filePath("out.jc");
    const ShellRun exported = Archive({"export", id, "--out", out.toStdString()}, true);
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The export must equal the imported file byte for byte.
    EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(QString::fromStdString(file)));
}

TEST_F(CliArchiveTest, ListFiltersByLoggerTimeAndReview) {
    // File B starts 86400 s, one day, after A, so its first_time is 2026-03-03 00:00:00; the cases
    // expect A as id 1 and B as id 2, in import order.
    const ShellRun imported = Archive({"import", RecordFile("a.jc", "CLI0000A", kMarch2026, 1),
                                       RecordFile("b.jc", "CLI0000B", kMarch2026 + 86400, 2)});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    // Only recording 2 is marked, so --reviewed and --unreviewed each select one.
    ASSERT_EQ(Archive({"review", "2", "--mark", "reviewed"}).exitCode, 0);
    // The --to bound equals A's last_time exactly and still lists A, so the bound is inclusive;
    // --text matches the upper-case serial given in lower case.
    const struct Case {
        std::vector<std::string> filter;
        std::vector<qint64> ids;
    } cases[] = {
        {{}, {1, 2}},
        {{"--logger", "CLI0000B"}, {2}},
        {{"--from", "2026-03-03 00:00:00"}, {2}},
        {{"--to", "2026-03-02 00:39:00"}, {1}},
        {{"--text", "cli0000a"}, {1}},
        {{"--reviewed"}, {2}},
        {{"--unreviewed"}, {1}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"list", "--json"};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        const ShellRun run = Archive(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The first filter word names the failing case; the no-filter case prints nothing.
        EXPECT_EQ(ListedIds(run), c.ids) << (c.filter.empty() ? "" : c.filter[0]);
    }
    // The text listing: one line per recording with its mark.
    const ShellRun text = Archive({"list"});
    // Tab-separated fields, with "-" for a recording that has no mark.
    EXPECT_EQ(text.out,
              "1\tZR-8\tCLI0000A\t2026-03-02 00:00:00\t2026-03-02 00:39:00\t40\t-\n"
              "2\tZR-8\tCLI0000B\t2026-03-03 00:00:00\t2026-03-03 00:39:00\t40\treviewed\n");
}

TEST_F(CliArchiveTest, AReviewIsInTheAuditTrailBoundToTheRecording) {
    const std::string file = RecordFile("r.jc", "CLI00003", kMarch2026, 3);
    ASSERT_EQ(Archive({"import", file}).exitCode, 0);
    const ShellRun review = Archive({"review", "1", "--mark", "approved", "--comment", "checked by QA"});
    ASSERT_EQ(review.exitCode, 0) << review.err;

    const ShellRun audit = Archive({"audit", "--json", "--action", "recording-reviewed"});
    ASSERT_EQ(audit.exitCode, 0) << audit.err;
    const QJsonArray entries = JsonArray(audit);
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject e = entries[0].toObject();
    // Seq 2 because the import is entry 1 of the trail, as the last test shows.
    EXPECT_EQ(e.value("seq").toInteger(), 2);
    EXPECT_EQ(e.value("serial").toString(), "CLI00003");
    EXPECT_EQ(e.value("new_value").toString(), "approved");
    EXPECT_EQ(e.value("reason").toString(), "checked by QA");
    // The entry carries the file's SHA-256, which binds the review to those bytes.
    EXPECT_EQ(e.value("recording_sha256").toString().toStdString(), Sha256(QString::fromStdString(file)));

    const ShellRun all = Archive({"audit", "--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const QJsonArray chain = JsonArray(all);
    ASSERT_EQ(chain.size(), 2);
    // Each entry's prev_hash is the hash of the entry before it, which chains the trail.
    EXPECT_EQ(chain[1].toObject().value("prev_hash"), chain[0].toObject().value("hash"));

    const ShellRun show = Archive({"show", "1", "--json"});
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const QJsonObject shown = QJsonDocument::fromJson(QByteArray::fromStdString(show.out)).object();
    EXPECT_EQ(shown.value("review").toString(), "approved");
    EXPECT_EQ(shown.value("review_comment").toString(), "checked by QA");
}

TEST_F(CliArchiveTest, VerifyNamesAChangedByteAndExitsThree) {
    ASSERT_EQ(Archive({"import", RecordFile("v.jc", "CLI00004", kMarch2026, 4)}).exitCode, 0);
    const ShellRun clean = Archive({"verify", "--edition", "en"});
    EXPECT_EQ(clean.exitCode, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("1 recordings, 1 audit entries checked, 0 mismatches"), std::string::npos)
        << clean.out;
    {
        // In its own block so the raw handle is destroyed before zorva-cli runs verify again.
        RawArchive raw(Path());
        QByteArray bytes = ReadFileBytes(raw.BytesFile(1));
        // An empty file would give index 0 of nothing; the check keeps bytes.size() / 2 valid.
        ASSERT_FALSE(bytes.isEmpty());
        // Flipping the lowest bit of the middle byte changes one byte and keeps the size, so only
        // the SHA-256 check can find it.
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
        ASSERT_TRUE(WriteFileBytes(raw.BytesFile(1), bytes));
    }
    const ShellRun text = Archive({"verify", "--edition", "en"});
    // Exit 3 reports a mismatch, apart from 2 for bad usage and 1 for a failed command.
    EXPECT_EQ(text.exitCode, 3);
    EXPECT_NE(text.out.find("bytes-changed\tRecording 1: its bytes do not match its SHA-256"),
              std::string::npos)
        << text.out;

    const ShellRun json = Archive({"verify", "--json"});
    EXPECT_EQ(json.exitCode, 3);
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    // The default true makes a missing "ok" key fail the check too.
    EXPECT_FALSE(report.value("ok").toBool(true));
    const QJsonArray issues = report.value("issues").toArray();
    ASSERT_EQ(issues.size(), 1) << json.out;
    EXPECT_EQ(issues[0].toObject().value("kind").toString(), "bytes-changed");
    EXPECT_EQ(issues[0].toObject().value("recording").toInteger(), 1);
}

// Usage errors caught before the archive is looked up exit 2; a missing recording or a file that
// cannot be imported exits 1.
TEST_F(CliArchiveTest, MistakesAreRefusedWithTheirExitStatus) {
    ASSERT_EQ(Archive({"import", RecordFile("m.jc", "CLI00005", kMarch2026, 5)}).exitCode, 0);
    WriteFileBytes(dir.filePath("junk.jc"), "not a record file");
    const struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"rename"}, 2, "unknown archive subcommand 'rename'"},
        {{"list", "--out", "x"}, 2, "unrecognized option '--out'"},
        {{"list", "--reviewed", "--unreviewed"}, 2, "not both"},
        {{"list", "--from", "2026-02-30 00:00:00"}, 2, "--from"},
        {{"show"}, 2, "needs one recording ID"},
        {{"show", "x1"}, 2, "'x1' is no recording id"},
        {{"export", "1"}, 2, "needs --out"},
        {{"review", "1", "--mark", "fine"}, 2, "--mark reviewed or --mark approved"},
        {{"show", "9", "--edition", "en"}, 1, "The archive holds no recording 9"},
        {{"export", "9", "--out", "x.jc", "--edition", "en"}, 1, "The archive holds no recording 9"},
        {{"import", dir.filePath("junk.jc").toStdString(), "--edition", "en"}, 1, "Cannot import"},
    };
    for (const Case& c : cases) {
        const ShellRun run = Archive(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << ": " << run.err;
        // Each message is matched as a substring of stderr; none of these runs may add an audit
        // entry, so the trail is left with the import alone.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // None of them changed the archive: the import alone is in the trail.
    EXPECT_EQ(JsonArray(Archive({"audit", "--json"})).size(), 1);
}

}  // namespace
