// The session copies its archive to a lab server in the background: every change reaches the server
// without the user waiting for it, and a server that is down is asked again, later each time, until it
// takes everything.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/PgServer.h"

class ArchiveSyncSessionQtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void ChangesReachTheServerInTheBackground();
    void AServerThatIsDownIsAskedAgainUntilItTakesEverything();

private:
    AuditEvent Event(const QString& newValue) const;
    std::vector<AuditEntry> ServerEntries();
    // Waits for a complete sync; false when none came.
    bool WaitForCompleteSync(QSignalSpy& synced);

    std::unique_ptr<PgServer> server_;
    QString why_;
    int databases_ = 0;
    ArchiveLocation serverAt_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<LoggerSession> session_;
};

void ArchiveSyncSessionQtTest::initTestCase() {
    qRegisterMetaType<SyncOutcome>("SyncOutcome");
    server_ = std::make_unique<PgServer>();
    std::string why;
    if (!server_->Start(&why)) {
        why_ = QString::fromStdString(why);
        server_.reset();
    }
}

void ArchiveSyncSessionQtTest::init() {
    if (!server_) QSKIP(qPrintable(why_));
    const std::string database = "session_" + std::to_string(++databases_);
    QVERIFY(server_->CreateDatabase(database));
    QVERIFY(ArchiveLocation::Parse(QString::fromStdString(server_->Url(database)), &serverAt_));
    home_ = std::make_unique<QTemporaryDir>();
    session_ = std::make_unique<LoggerSession>();
    session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(home_->filePath("archive.sqlite")));
    session_->Syncer().SetBackOff(50, 400);
}

void ArchiveSyncSessionQtTest::cleanup() {
    session_.reset();
    home_.reset();
}

AuditEvent ArchiveSyncSessionQtTest::Event(const QString& newValue) const {
    AuditEvent event;
    event.logger = {QStringLiteral("ZR-8"), QStringLiteral("SYNC0001")};
    event.action = QLatin1String(AuditAction::ClockSet);
    event.newValue = newValue;
    return event;
}

std::vector<AuditEntry> ArchiveSyncSessionQtTest::ServerEntries() {
    ArchiveStore store;
    std::vector<AuditEntry> entries;
    if (store.Open(serverAt_).Ok()) store.Audit({}, &entries);
    return entries;
}

bool ArchiveSyncSessionQtTest::WaitForCompleteSync(QSignalSpy& synced) {
    for (int waited = 0; waited < 20000; waited += 50) {
        for (const QList<QVariant>& call : synced)
            if (call[0].value<SyncOutcome>().status.Ok()) return true;
        synced.wait(50);
    }
    return false;
}

void ArchiveSyncSessionQtTest::ChangesReachTheServerInTheBackground() {
    QSignalSpy synced(&session_->Syncer(), &CArchiveSyncer::synced);
    // Made before a server was set: sent when one is.
    QVERIFY(session_->RecordAudit(Event(QStringLiteral("08:00:00"))));
    session_->SetArchiveServer(serverAt_);
    QVERIFY(WaitForCompleteSync(synced));
    synced.clear();
    QVERIFY(session_->RecordAudit(Event(QStringLiteral("09:00:00"))));
    QVERIFY(WaitForCompleteSync(synced));

    std::vector<AuditEntry> local;
    QVERIFY(session_->Archive()->Audit({}, &local).Ok());
    const std::vector<AuditEntry> remote = ServerEntries();
    QCOMPARE(remote.size(), size_t(2));
    for (size_t i = 0; i < remote.size(); ++i) {
        QCOMPARE(remote[i].origin, local[i].hash);
        QCOMPARE(remote[i].newValue, local[i].newValue);
        QCOMPARE(remote[i].at, local[i].at);
    }
}

void ArchiveSyncSessionQtTest::AServerThatIsDownIsAskedAgainUntilItTakesEverything() {
    QSignalSpy synced(&session_->Syncer(), &CArchiveSyncer::synced);
    QSignalSpy failed(&session_->Syncer(), &CArchiveSyncer::syncFailed);
    QVERIFY(server_->StopServer());
    session_->SetArchiveServer(serverAt_);
    // The program goes on with its own archive meanwhile.
    QVERIFY(session_->RecordAudit(Event(QStringLiteral("10:00:00"))));
    QVERIFY(session_->RecordAudit(Event(QStringLiteral("10:05:00"))));
    QTRY_VERIFY_WITH_TIMEOUT(failed.size() >= 3, 10000);
    // Each wait longer than the one before, up to the longest.
    QVERIFY(failed[1][1].toInt() > failed[0][1].toInt());
    QVERIFY(!failed[0][0].toString().isEmpty());
    QVERIFY(server_->StartServer());
    QVERIFY(WaitForCompleteSync(synced));
    const std::vector<AuditEntry> remote = ServerEntries();
    QCOMPARE(remote.size(), size_t(2));
    QCOMPARE(remote[1].newValue, QStringLiteral("10:05:00"));
}

QTEST_GUILESS_MAIN(ArchiveSyncSessionQtTest)
#include "ArchiveSyncSessionQtTest.moc"
