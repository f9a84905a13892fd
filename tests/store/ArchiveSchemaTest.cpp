#include <QDir>
#include <QFileInfo>

#include "store/StoreFixture.h"

namespace {

using ArchiveSchemaTest = StoreTest;

QStringList Indexes(RawArchive& raw) {
    QStringList names;
    for (const char* name : {"recordings_logger", "recordings_time", "audit_recording", "audit_logger"})
        if (raw.Value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                      {QString::fromLatin1(name)})
                .toInt() == 1)
            names << QString::fromLatin1(name);
    return names;
}

TEST_F(ArchiveSchemaTest, FirstUseCreatesFolderAndDatabaseAtTheCurrentVersionInWalMode) {
    const QString path = dir.filePath(QStringLiteral("data/zorva-record/archive.sqlite"));
    ArchiveStore store;
    const ArchiveStatus status = store.Open(ArchiveLocation::SQLiteFile(path));
    ASSERT_TRUE(status.Ok()) << status.message.toStdString();
    EXPECT_EQ(store.Version(), ArchiveSchema::kCurrentVersion);
    EXPECT_TRUE(QFileInfo(path).isFile());
    RawArchive raw(path);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT version FROM schema_version")).toInt(),
              ArchiveSchema::kCurrentVersion);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(), 1);
    EXPECT_EQ(raw.Value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    EXPECT_EQ(Indexes(raw).size(), 4);
}

TEST_F(ArchiveSchemaTest, AnOlderArchiveIsMigratedForwardWithItsRecordings) {
    const Download d("ZR-8", "OLD00001", kMarch2026, 30, 2);
    qint64 id = 0;
    {
        ArchiveStore old;
        ASSERT_TRUE(old.Open(Location(), 1).Ok());
        EXPECT_EQ(old.Version(), 1);
        const ArchiveStore::Stored stored = old.StoreDownload(d.set, d.history);
        ASSERT_TRUE(stored.status.Ok());
        id = stored.id;
    }
    {
        RawArchive raw(Path());
        EXPECT_EQ(raw.Value(QStringLiteral("SELECT version FROM schema_version")).toInt(), 1);
        EXPECT_TRUE(Indexes(raw).isEmpty());
    }
    ArchiveStore store;
    OpenStore(store);
    EXPECT_EQ(store.Version(), ArchiveSchema::kCurrentVersion);
    RawArchive raw(Path());
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT version FROM schema_version")).toInt(),
              ArchiveSchema::kCurrentVersion);
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(), 1);
    EXPECT_EQ(Indexes(raw).size(), 4);
    QByteArray bytes;
    ASSERT_TRUE(store.Bytes(id, &bytes).Ok());
    EXPECT_EQ(bytes, d.Bytes());
    EXPECT_TRUE(store.Verify().Ok());
}

TEST_F(ArchiveSchemaTest, AnArchiveOfANewerProgramIsRefusedAndLeftAsItIs) {
    {
        ArchiveStore store;
        OpenStore(store);
    }
    {
        RawArchive raw(Path());
        raw.Exec(QStringLiteral("UPDATE schema_version SET version = 9"));
        raw.Exec(QStringLiteral("CREATE TABLE from_the_future (x INTEGER)"));
    }
    ArchiveStore store;
    const ArchiveStatus status = store.Open(Location());
    EXPECT_EQ(status.error, ArchiveError::NewerFormat);
    EXPECT_TRUE(status.message.contains(Path())) << status.message.toStdString();
    EXPECT_TRUE(status.message.contains(QStringLiteral("9"))) << status.message.toStdString();
    EXPECT_FALSE(store.IsOpen());
    RawArchive raw(Path());
    EXPECT_EQ(raw.Value(QStringLiteral("SELECT version FROM schema_version")).toInt(), 9);
}

// Sets an environment variable for one test and restores it.
class EnvScope {
public:
    EnvScope(const char* name, const QByteArray* value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~EnvScope() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST(ArchiveLocationTest, TheDefaultArchiveLiesUnderTheXdgDataHome) {
    const QByteArray absolute = "/srv/data", relative = "relative/data";
    const QString fallback = QDir::homePath() + QStringLiteral("/.local/share/zorva-record/archive.sqlite");
    const struct {
        const QByteArray* value;
        QString expected;
    } cases[] = {
        {&absolute, QStringLiteral("/srv/data/zorva-record/archive.sqlite")},
        {&relative, fallback},
        {nullptr, fallback},
    };
    for (const auto& c : cases) {
        EnvScope xdg("XDG_DATA_HOME", c.value);
        EXPECT_EQ(ArchiveLocation::DefaultPath(), c.expected);
        EXPECT_EQ(ArchiveLocation::Default().path, c.expected);
        EXPECT_EQ(ArchiveLocation::Default().kind, ArchiveLocation::Kind::SQLite);
    }
}

TEST(ArchiveLocationTest, ConnectionStringsNameAFileOrAServer) {
    using Kind = ArchiveLocation::Kind;
    const struct {
        const char* text;
        bool ok;
        Kind kind;
        const char* path;
        const char* host;
        int port;
        const char* database;
        const char* user;
        const char* password;
        const char* options;
        const char* shown;
    } cases[] = {
        {"/var/lib/a.sqlite", true, Kind::SQLite, "/var/lib/a.sqlite", "", -1, "", "", "", "",
         "/var/lib/a.sqlite"},
        {"sqlite:/var/lib/a.sqlite", true, Kind::SQLite, "/var/lib/a.sqlite", "", -1, "", "", "", "",
         "/var/lib/a.sqlite"},
        {"sqlite:///var/lib/a.sqlite", true, Kind::SQLite, "/var/lib/a.sqlite", "", -1, "", "", "", "",
         "/var/lib/a.sqlite"},
        {"postgresql://lab:s3cret@db.lab:5433/archive?sslmode=require", true, Kind::PostgreSQL, "", "db.lab",
         5433, "archive", "lab", "s3cret", "sslmode=require;connect_timeout=10",
         "postgresql://lab@db.lab:5433/archive"},
        {"postgres:///archive?host=/tmp/pg&connect_timeout=5", true, Kind::PostgreSQL, "", "/tmp/pg", -1,
         "archive", "", "", "connect_timeout=5", "postgresql:///archive?host=/tmp/pg"},
        {"postgresql://db.lab/", false, Kind::PostgreSQL, "", "", -1, "", "", "", "", ""},
        {"postgresql://lab:s3cret@db.lab:54x/archive", false, Kind::PostgreSQL, "", "", -1, "", "", "", "",
         ""},
        {"mysql://db.lab/archive", false, Kind::SQLite, "", "", -1, "", "", "", "", ""},
        {"  ", false, Kind::SQLite, "", "", -1, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ArchiveLocation l;
        QString error;
        ASSERT_EQ(ArchiveLocation::Parse(QString::fromLatin1(c.text), &l, &error), c.ok);
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.contains(QLatin1String("s3cret"))) << error.toStdString();
            continue;
        }
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.path, QString::fromLatin1(c.path));
        EXPECT_EQ(l.host, QString::fromLatin1(c.host));
        EXPECT_EQ(l.port, c.port);
        EXPECT_EQ(l.database, QString::fromLatin1(c.database));
        EXPECT_EQ(l.user, QString::fromLatin1(c.user));
        EXPECT_EQ(l.password, QString::fromLatin1(c.password));
        EXPECT_EQ(l.options, QString::fromLatin1(c.options));
        EXPECT_EQ(l.Display(), QString::fromLatin1(c.shown));
    }
}

}  // namespace
