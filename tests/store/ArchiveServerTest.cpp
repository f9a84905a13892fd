#include <QTemporaryDir>
#include <memory>
#include <string>

#include "store/AuditChain.h"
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

    static inline std::unique_ptr<PgServer> server_;
    static inline std::string why_;
    static inline int databases_ = 0;
    std::string database_;
    ArchiveLocation location_;
    ArchiveStore store_;
};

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

}  // namespace
