#include <QTemporaryDir>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "store/ArchiveSync.h"
#include "store/AuditChain.h"
#include "store/ServerBytes.h"
#include "store/StoreFixture.h"
#include "support/PgServer.h"

namespace {

// One server for the suite (starting one takes a second or two); a database of its own for each test.
class ArchiveServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<PgServer>();
        if (!server_->Start(&why_)) server_.reset();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << why_;
        database_ = "archive_" + std::to_string(++databases_);
        ASSERT_TRUE(server_->CreateDatabase(database_));
        ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(server_->Url(database_)), &location_));
        const ArchiveStatus status = store_.Open(location_);
        ASSERT_TRUE(status.Ok()) << status.message.toStdString();
    }

    std::string Sql(const std::string& sql) {
        std::string out;
        EXPECT_TRUE(server_->Psql(database_, sql, &out)) << out;
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    // Every recording on the server: its bytes hash to its name, once per hash; and its verify passes.
    void ExpectServerWhole(size_t recordings, size_t entries) {
        std::vector<RecordingInfo> list;
        ASSERT_TRUE(store_.List({}, &list).Ok());
        EXPECT_EQ(list.size(), recordings);
        std::set<QString> hashes;
        for (const RecordingInfo& r : list) {
            hashes.insert(r.sha256);
            QByteArray bytes;
            ASSERT_TRUE(store_.Bytes(r.id, &bytes).Ok());
            EXPECT_EQ(AuditChain::Sha256Hex(bytes), r.sha256) << r.id;
        }
        EXPECT_EQ(hashes.size(), list.size());
        EXPECT_EQ(Sql("SELECT COUNT(*) FROM recording_bytes"), std::to_string(recordings));
        std::vector<AuditEntry> audit;
        ASSERT_TRUE(store_.Audit({}, &audit).Ok());
        EXPECT_EQ(audit.size(), entries);
        std::set<QString> origins;
        for (const AuditEntry& e : audit) origins.insert(e.origin);
        EXPECT_EQ(origins.size(), audit.size()) << "an entry copied twice";
        const VerifyReport report = store_.Verify();
        EXPECT_TRUE(report.Ok()) << (report.issues.empty() ? report.status.message.toStdString()
                                                           : report.issues[0].message.toStdString());
    }

    static inline std::unique_ptr<PgServer> server_;
    static inline std::string why_;
    static inline int databases_ = 0;
    std::string database_;
    ArchiveLocation location_;
    ArchiveStore store_;
};

// A recording's bytes go through libpq as they are, in the session Qt opened and so in its transaction:
// every byte value arrives, the session sees them before the commit, a rollback takes them back, and a
// refusal is worded as Qt's driver words one.
TEST_F(ArchiveServerTest, BytesGoAsBinaryInTheTransactionOfQtsSession) {
    QByteArray bytes;
    for (int i = 0; i < 3 * 256; ++i) bytes.append(static_cast<char>(i));
    const QString name = QStringLiteral("binary-bytes");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        location_.ApplyServerTo(db);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO recordings (sha256, model, serial, record_count, "
                                          "channel_count, byte_count, parameters,"
                                          " summary, origin, source, stored_at, stored_by, stored_host)"
                                          " VALUES ('x', 'ZR-8', 'A1', 0, 8, 768, '', '', 'download', '', 0, "
                                          "'test', 'here') RETURNING id")) &&
                    q.next())
            << q.lastError().text().toStdString();
        const qint64 id = q.value(0).toLongLong();
        q.finish();

        const ServerBytesInsert sent = InsertServerBytes(db, id, bytes);
        ASSERT_TRUE(sent.ran);
        EXPECT_TRUE(sent.error.isEmpty()) << sent.error.toStdString();
        ASSERT_TRUE(
            q.exec(QStringLiteral("SELECT bytes FROM recording_bytes WHERE recording_id = %1").arg(id)) &&
            q.next());
        EXPECT_EQ(q.value(0).toByteArray(), bytes);
        q.finish();

        const ServerBytesInsert again = InsertServerBytes(db, id, bytes);
        ASSERT_TRUE(again.ran);
        EXPECT_TRUE(again.error.contains(QStringLiteral("duplicate key")) && again.error.endsWith("(23505)"))
            << again.error.toStdString();
        EXPECT_TRUE(q.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM recording_bytes"), "0");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM recordings"), "0");
}

TEST_F(ArchiveServerTest, TheArchiveWorksOnTheServerAsOnAFile) {
    EXPECT_EQ(store_.Version(), ArchiveSchema::kCurrentVersion);
    const Download a("ZR-8", "SRV00001", kMarch2026, 300, 1);
    const Download b("ZR-6", "SRV00002", kMarch2026 + 86400, 200, 2, 3);
    const ArchiveStore::Stored first = store_.StoreDownload(a.set, a.history, QStringLiteral("no excursion"));
    ASSERT_TRUE(first.status.Ok()) << first.status.message.toStdString();
    EXPECT_TRUE(first.added);
    EXPECT_EQ(first.sha256, AuditChain::Sha256Hex(a.Bytes()));
    const ArchiveStore::Stored again = store_.StoreDownload(a.set, a.history);
    EXPECT_FALSE(again.added);
    EXPECT_EQ(again.id, first.id);
    const ArchiveStore::Stored second = store_.ImportBytes(b.Bytes(), QStringLiteral("/media/b.jc"));
    ASSERT_TRUE(second.status.Ok()) << second.status.message.toStdString();

    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store_.List({}, &list).Ok());
    ASSERT_EQ(Ids(list), (std::vector<qint64>{first.id, second.id}));
    EXPECT_EQ(list[0].logger.serial, QStringLiteral("SRV00001"));
    EXPECT_EQ(list[0].recordCount, 300);
    EXPECT_EQ(list[1].channelCount, 3);
    RecordingFilter text;
    text.text = QStringLiteral("EXCURSION");
    ASSERT_TRUE(store_.List(text, &list).Ok());
    EXPECT_EQ(Ids(list), std::vector<qint64>{first.id});

    QByteArray bytes;
    ASSERT_TRUE(store_.Bytes(second.id, &bytes).Ok());
    EXPECT_EQ(bytes, b.Bytes());
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("a.jc"));
    ASSERT_TRUE(store_.ExportToFile(first.id, exported).Ok());
    EXPECT_EQ(ReadFileBytes(exported), a.Bytes());
    ASSERT_TRUE(store_.Review(first.id, QLatin1String(ReviewVerdict::Approved), QStringLiteral("ok")).Ok());
    ASSERT_TRUE(store_.Delete(second.id, QStringLiteral("test run")).Ok());
    ASSERT_TRUE(store_.Find(first.id, &list.emplace_back()).Ok());
    EXPECT_EQ(list.back().verdict, QLatin1String(ReviewVerdict::Approved));

    std::vector<AuditEntry> audit;
    ASSERT_TRUE(store_.Audit({}, &audit).Ok());
    ASSERT_EQ(audit.size(), size_t(5));  // stored, imported, exported, reviewed, deleted
    EXPECT_EQ(audit[4].action, QLatin1String(AuditAction::RecordingDeleted));
    EXPECT_EQ(audit[4].prevHash, audit[3].hash);
    const VerifyReport clean = store_.Verify();
    EXPECT_TRUE(clean.Ok()) << (clean.issues.empty() ? "" : clean.issues[0].message.toStdString());
    EXPECT_EQ(clean.recordings, 2);
    EXPECT_EQ(clean.entries, 5);

    // A byte changed on the server under the program is named.
    Sql("UPDATE recording_bytes SET bytes = set_byte(bytes, 1000, (get_byte(bytes, 1000) + 1) % 256)"
        " WHERE recording_id = " +
        std::to_string(first.id));
    const VerifyReport tampered = store_.Verify();
    ASSERT_EQ(tampered.issues.size(), size_t(1));
    EXPECT_EQ(tampered.issues[0].kind, VerifyIssue::Kind::BytesChanged);
    EXPECT_EQ(tampered.issues[0].recording, first.id);
}

// Two workstations with archives of their own, each with recordings of its own and one both
// downloaded, sync at once: every recording arrives once, every entry of both trails once.
TEST_F(ArchiveServerTest, TwoWorkstationsSyncingAtOnceLoseAndDuplicateNothing) {
    QTemporaryDir home;
    const QString url = QString::fromStdString(server_->Url(database_));
    Helper a({QStringLiteral("sync"), home.filePath(QStringLiteral("a.sqlite")), url, QStringLiteral("100"),
              QStringLiteral("12"), QStringLiteral("400")});
    Helper b({QStringLiteral("sync"), home.filePath(QStringLiteral("b.sqlite")), url, QStringLiteral("200"),
              QStringLiteral("12"), QStringLiteral("400")});
    for (Helper* h : {&a, &b})
        ASSERT_EQ(ReadLine(*h), QStringLiteral("ready")) << h->readAllStandardError().toStdString();
    for (Helper* h : {&a, &b}) h->write("go\n"), h->closeWriteChannel();
    qint64 recordingsSent = 0, alreadyThere = 0;
    for (Helper* h : {&a, &b}) {
        const QStringList words = ReadLine(*h).split(QLatin1Char(' '));
        ASSERT_EQ(words.size(), 5) << h->readAllStandardError().toStdString();
        recordingsSent += words[1].toLongLong();
        EXPECT_EQ(words[2].toLongLong(), 13);  // every entry of its own trail
        alreadyThere += words[3].toLongLong();
        EXPECT_EQ(words[4].toLongLong(), 0);
        ASSERT_TRUE(h->waitForFinished(60000));
        EXPECT_EQ(h->exitCode(), 0) << h->readAllStandardError().toStdString();
    }
    EXPECT_EQ(recordingsSent, 25) << "the shared recording is sent once";
    EXPECT_EQ(alreadyThere, 0);
    ExpectServerWhole(25, 26);

    // A second sync of a workstation has nothing left to send.
    ArchiveStore local;
    ASSERT_TRUE(local.Open(ArchiveLocation::SQLiteFile(home.filePath(QStringLiteral("a.sqlite")))).Ok());
    const SyncOutcome again = SyncToServer(local, store_);
    EXPECT_TRUE(again.status.Ok());
    EXPECT_EQ(again.entriesSent + again.alreadyThere + again.pending, 0);
}

// The server goes down half-way through a sync and comes back: the next sync sends the rest, and what
// was sent before the cut is neither lost nor doubled, even where the workstation had not noted it.
TEST_F(ArchiveServerTest, AServerStoppedMidSyncGetsTheRestOnceItIsBack) {
    QTemporaryDir home;
    const ArchiveLocation localAt = ArchiveLocation::SQLiteFile(home.filePath(QStringLiteral("w.sqlite")));
    constexpr int kRecordings = 40;
    {
        ArchiveStore local;
        ASSERT_TRUE(local.Open(localAt).Ok());
        for (int i = 1; i <= kRecordings; ++i) {
            const Download d("ZR-8", "CUT00001", kMarch2026 + 86400 * i, 60000, i, 4);
            ASSERT_TRUE(local.StoreDownload(d.set, d.history).status.Ok());
        }
    }
    SyncOutcome cut;
    std::thread syncing([&] {
        ArchiveStore local, server;
        if (!local.Open(localAt).Ok() || !server.Open(location_).Ok()) return;
        cut = SyncToServer(local, server);
    });
    // Stopped once a few recordings are in.
    for (int tries = 0; tries < 3000 && std::atoi(Sql("SELECT COUNT(*) FROM recordings").c_str()) < 3;
         ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(server_->StopServer());
    syncing.join();
    ASSERT_TRUE(server_->StartServer());
    EXPECT_FALSE(cut.status.Ok()) << "the sync ended before the server stopped";
    EXPECT_GT(cut.pending, 0);
    EXPECT_GT(cut.recordingsSent, 0);

    ArchiveStore local, server;
    ASSERT_TRUE(local.Open(localAt).Ok());
    ASSERT_TRUE(server.Open(location_).Ok());
    const SyncOutcome rest = SyncToServer(local, server);
    ASSERT_TRUE(rest.status.Ok()) << rest.status.message.toStdString();
    EXPECT_EQ(cut.recordingsSent + rest.recordingsSent, kRecordings);
    EXPECT_EQ(rest.pending, 0);
    store_.Close();
    ASSERT_TRUE(store_.Open(location_).Ok());
    ExpectServerWhole(kRecordings, kRecordings);
}

// A server made by an older program is taken forward on first connect and keeps what it had.
TEST_F(ArchiveServerTest, AServerOfAnOlderSchemaIsMigratedWithItsRecordings) {
    const std::string older = database_ + "_v2";
    ASSERT_TRUE(server_->CreateDatabase(older));
    ArchiveLocation at;
    ASSERT_TRUE(ArchiveLocation::Parse(QString::fromStdString(server_->Url(older)), &at));
    const Download d("ZR-8", "OLD00002", kMarch2026, 100, 3);
    {
        ArchiveStore old;
        ASSERT_TRUE(old.Open(at, 2).Ok());
        ASSERT_TRUE(old.StoreDownload(d.set, d.history).status.Ok());
    }
    ArchiveStore store;
    ASSERT_TRUE(store.Open(at).Ok());
    EXPECT_EQ(store.Version(), ArchiveSchema::kCurrentVersion);
    std::string version;
    ASSERT_TRUE(server_->Psql(older, "SELECT version FROM schema_version", &version));
    EXPECT_EQ(std::atoi(version.c_str()), ArchiveSchema::kCurrentVersion);
    std::vector<RecordingInfo> list;
    ASSERT_TRUE(store.List({}, &list).Ok());
    ASSERT_EQ(list.size(), 1u);
    QByteArray bytes;
    ASSERT_TRUE(store.Bytes(list[0].id, &bytes).Ok());
    EXPECT_EQ(bytes, d.Bytes());
    EXPECT_TRUE(store.Verify().Ok());
}

// Four workstations of 250 recordings each sync at once; then every row is counted and hashed.
TEST_F(ArchiveServerTest, LoadFourWorkstationsOf250RecordingsSyncAtOnce) {
    QTemporaryDir home;
    const QString url = QString::fromStdString(server_->Url(database_));
    std::vector<std::unique_ptr<Helper>> helpers;
    for (int w = 0; w < 4; ++w)
        helpers.push_back(std::make_unique<Helper>(
            QStringList{QStringLiteral("sync"), home.filePath(QStringLiteral("w%1.sqlite").arg(w)), url,
                        QString::number(1000 * (w + 1)), QStringLiteral("249"), QStringLiteral("50")}));
    for (auto& h : helpers)
        ASSERT_EQ(ReadLine(*h), QStringLiteral("ready")) << h->readAllStandardError().toStdString();
    for (auto& h : helpers) h->write("go\n"), h->closeWriteChannel();
    for (auto& h : helpers) {
        ASSERT_TRUE(h->waitForFinished(240000));
        EXPECT_EQ(h->exitCode(), 0) << h->readAllStandardError().toStdString();
    }
    // Each stored 249 of its own and the shared one: 4 x 249 + 1 recordings, 4 x 250 entries.
    ExpectServerWhole(4 * 249 + 1, 4 * 250);
}

}  // namespace
