// Two workstations share a lab server: each one's archive window lists the other's recordings as kept
// on the server, those both have as kept on both, and still lists its own when the server is away.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "core/history/RecordFile.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "store/AuditChain.h"
#include "support/EmulatorProcess.h"
#include "support/PgServer.h"
#include "support/SampleHistory.h"
#include "support/ShellRun.h"
#include "ui/app/AppFixture.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/skin/ShowMessage.h"

namespace {

// A small record file of the logger `serial`.
QByteArray RecordBytes(const std::string& serial) {
    SampleHistory sample;
    sample.channels = {{0, ChannelConfig{}}};
    sample.records = 12;
    sample.intervalSeconds = 60;
    sample.serial = serial;
    sample.time = [](int i) { return 1772409600 + 60 * int64_t{i}; };
    sample.value = [](int, int i) { return 4.0 + i / 10.0; };
    DeviceParameters history;
    HistoryDataSet set;
    sample.Build(history, set);
    const std::vector<uint8_t> bytes = RecordFile::Bytes(set, history);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

QString Tr(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// The list's row of the logger `serial`, or null.
QTreeWidgetItem* RowOf(const CArchiveDlg& window, const QString& serial) {
    for (int i = 0; i < window.RecordingList()->topLevelItemCount(); ++i)
        if (window.RecordingList()->topLevelItem(i)->text(CArchiveDlg::kSerial) == serial)
            return window.RecordingList()->topLevelItem(i);
    return nullptr;
}

}  // namespace

class ArchiveServerDlgQtTest : public QObject {
    Q_OBJECT

    struct Workstation {
        QTemporaryDir home;
        LoggerSession session;
    };

    AppFixture fixture_;
    std::unique_ptr<PgServer> server_;
    QString why_;
    int databases_ = 0;
    std::unique_ptr<QTemporaryDir> files_;
    std::unique_ptr<Workstation> a_, b_;
    ArchiveLocation at_;
    std::string url_;

    std::unique_ptr<Workstation> MakeWorkstation(const ArchiveLocation& server) {
        auto station = std::make_unique<Workstation>();
        fixture_.ResetContext(station->session);
        station->session.SetArchiveLocation(
            ArchiveLocation::SQLiteFile(station->home.filePath("archive.sqlite")));
        station->session.Syncer().SetBackOff(50, 400);
        station->session.SetArchiveServer(server);
        return station;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = files_->filePath(name);
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }
    // Waits until complete syncs sent at least `entries` audit entries in all; false when they did not.
    static bool WaitForEntriesSent(QSignalSpy& synced, qint64 entries) {
        for (int waited = 0; waited < 20000; waited += 50) {
            qint64 sent = 0;
            for (const QList<QVariant>& call : synced) {
                const SyncOutcome outcome = call[0].value<SyncOutcome>();
                if (outcome.status.Ok()) sent += outcome.entriesSent;
            }
            if (sent >= entries) return true;
            synced.wait(50);
        }
        return false;
    }

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        SetShowMessageHook([](const QString&) {});
        SetEdition(Edition::English);
        qRegisterMetaType<SyncOutcome>("SyncOutcome");
        server_ = std::make_unique<PgServer>();
        std::string why;
        if (!server_->Start(&why)) {
            why_ = QString::fromStdString(why);
            server_.reset();
        }
    }
    void init() {
        if (!server_) QSKIP(qPrintable(why_));
        const std::string database = "lab_" + std::to_string(++databases_);
        QVERIFY(server_->CreateDatabase(database));
        url_ = server_->Url(database);
        QVERIFY(ArchiveLocation::Parse(QString::fromStdString(url_), &at_));
        files_ = std::make_unique<QTemporaryDir>();
        a_ = MakeWorkstation(at_);
        b_ = MakeWorkstation(at_);
    }
    void cleanup() {
        a_.reset();
        b_.reset();
        files_.reset();
    }

    // A third workstation is another program with a home folder of its own: zorva-cli downloads the
    // logger there, keeps it in that home's archive and sends it to the server; this window lists it.
    void aDownloadInAnotherProcessAppearsThroughTheServer() {
        EmulatorProcess logger;
        QVERIFY(logger.start());
        QTemporaryDir homeC;
        const std::string out = files_->filePath("c.jc").toStdString();
        const ShellRun run = RunShell("XDG_DATA_HOME='" + homeC.path().toStdString() + "' " +
                                          ShellWords(ZORVA_CLI, {"download", "--device", logger.linkPath(),
                                                                 "--out", out, "--archive-url", url_}),
                                      files_->path().toStdString());
        QVERIFY2(run.exitCode == 0, run.err.c_str());
        QVERIFY(QFileInfo::exists(homeC.filePath("zorva-record/archive.sqlite")));
        QFile file(QString::fromStdString(out));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sha = AuditChain::Sha256Hex(file.readAll());

        CArchiveDlg windowB(b_->session);
        QCOMPARE(windowB.RecordingList()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = windowB.RecordingList()->topLevelItem(0);
        QCOMPARE(row->text(CArchiveDlg::kKept), Tr(TextId::ArwKeptServer));
        windowB.RecordingList()->setCurrentItem(row);
        const QString exported = files_->filePath("from-c.jc");
        QVERIFY2(windowB.ExportCurrent(exported), qPrintable(windowB.Outcome()->text()));
        QFile copy(exported);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(AuditChain::Sha256Hex(copy.readAll()), sha);
    }

    void theOtherWorkstationsRecordingIsReadFromTheServer() {
        const QByteArray onlyA = RecordBytes("WSA00001"), both = RecordBytes("WSAB0002");
        const QString onlyAFile = WriteFile("a.jc", onlyA), bothFile = WriteFile("both.jc", both);
        QVERIFY(b_->session.Archive()->ImportFile(bothFile).status.Ok());

        // Workstation A imports through its window, which hands the change to the syncer.
        QSignalSpy synced(&a_->session.Syncer(), &CArchiveSyncer::synced);
        QTRY_VERIFY_WITH_TIMEOUT(!synced.isEmpty(), 20000);  // the first sync, of nothing yet
        synced.clear();
        CArchiveDlg windowA(a_->session);
        QCOMPARE(windowA.ImportFiles({onlyAFile, bothFile}), 2);
        QVERIFY(WaitForEntriesSent(synced, 2));
        QVERIFY2(windowA.SyncLine()->text().contains(Tr(TextId::ArwSyncNothingPending)),
                 qPrintable(windowA.SyncLine()->text()));

        CArchiveDlg windowB(b_->session);
        QCOMPARE(windowB.RecordingList()->topLevelItemCount(), 2);
        QTreeWidgetItem* fromA = RowOf(windowB, "WSA00001");
        QTreeWidgetItem* shared = RowOf(windowB, "WSAB0002");
        QVERIFY(fromA && shared);
        QCOMPARE(fromA->text(CArchiveDlg::kKept), Tr(TextId::ArwKeptServer));
        QCOMPARE(shared->text(CArchiveDlg::kKept), Tr(TextId::ArwKeptBoth));
        QVERIFY(!windowB.RecordingList()->isColumnHidden(CArchiveDlg::kKept));

        // The server's copy is the one exported; its marks are A's to set.
        windowB.RecordingList()->setCurrentItem(fromA);
        QCOMPARE(windowB.CurrentRecording(), qint64{0});
        QVERIFY(!windowB.ReviewButton()->isEnabled());
        const QString exported = files_->filePath("exported.jc");
        QVERIFY2(windowB.ExportCurrent(exported), qPrintable(windowB.Outcome()->text()));
        QFile file(exported);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), onlyA);

        // The logger filter applies to the server's recordings too.
        windowB.LoggerEdit()->setText("WSA0");
        QCOMPARE(windowB.RecordingList()->topLevelItemCount(), 1);
        QCOMPARE(windowB.RecordingList()->topLevelItem(0)->text(CArchiveDlg::kKept),
                 Tr(TextId::ArwKeptServer));
    }

    void aMarkMadeInTheWindowReachesTheServer_data() {
        QTest::addColumn<bool>("review");
        QTest::newRow("review") << true;
        QTest::newRow("delete") << false;
    }
    void aMarkMadeInTheWindowReachesTheServer() {
        QFETCH(bool, review);
        QSignalSpy synced(&a_->session.Syncer(), &CArchiveSyncer::synced);
        const QString file = WriteFile("a.jc", RecordBytes("WSA00004"));
        QVERIFY(a_->session.Archive()->ImportFile(file).status.Ok());
        a_->session.ArchiveChanged();
        QVERIFY(WaitForEntriesSent(synced, 1));
        synced.clear();

        CArchiveDlg window(a_->session);
        window.askReview = [](const RecordingInfo&, ReviewAnswer* answer) {
            answer->verdict = QLatin1String(ReviewVerdict::Approved);
            return true;
        };
        window.askDeleteReason = [](const RecordingInfo&, QString* reason) {
            *reason = QStringLiteral("Test trip");
            return true;
        };
        QCOMPARE(window.RecordingList()->topLevelItem(0)->text(CArchiveDlg::kKept), Tr(TextId::ArwKeptBoth));
        QVERIFY(review ? window.ReviewCurrent() : window.DeleteCurrent());
        QVERIFY(WaitForEntriesSent(synced, 1));
        // The server's trail holds the mark as the window made it.
        ArchiveStore server;
        QVERIFY(server.Open(at_).Ok());
        AuditFilter filter;
        filter.recordingSha256 = window.Recordings()[0].sha256;
        filter.action =
            QLatin1String(review ? AuditAction::RecordingReviewed : AuditAction::RecordingDeleted);
        std::vector<AuditEntry> marks;
        QVERIFY(server.Audit(filter, &marks).Ok());
        QCOMPARE(marks.size(), size_t{1});
        if (review)
            QCOMPARE(marks[0].newValue, QLatin1String(ReviewVerdict::Approved));
        else
            QCOMPARE(marks[0].reason, QStringLiteral("Test trip"));
    }

    void aServerOutOfReachLeavesTheLocalListWorking() {
        QVERIFY(b_->session.Archive()->ImportFile(WriteFile("b.jc", RecordBytes("WSB00003"))).status.Ok());
        QVERIFY(server_->StopServer());
        QSignalSpy failed(&b_->session.Syncer(), &CArchiveSyncer::syncFailed);
        CArchiveDlg window(b_->session);
        b_->session.ArchiveChanged();
        const QString said = window.Outcome()->text();
        QVERIFY2(said.contains(QString::fromUtf8(Tx(TextId::ArwServerUnreadable)).section("%s", 0, 0)),
                 qPrintable(said));
        QCOMPARE(window.RecordingList()->topLevelItemCount(), 1);
        QCOMPARE(window.RecordingList()->topLevelItem(0)->text(CArchiveDlg::kKept), Tr(TextId::ArwKeptLocal));
        // On a failure the sync line says what the syncer last did.
        QTRY_VERIFY2_WITH_TIMEOUT(!failed.isEmpty(), qPrintable(window.SyncLine()->text()), 20000);
        QVERIFY2(window.SyncLine()->text().contains(failed.last()[0].toString().trimmed()),
                 qPrintable(window.SyncLine()->text()));
        QVERIFY(server_->StartServer());
    }
};

QTEST_MAIN(ArchiveServerDlgQtTest)
#include "ArchiveServerDlgQtTest.moc"
