#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "core/history/RecordFile.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "store/RecordingFiles.h"
#include "support/SampleHistory.h"
#include "ui/app/AppFixture.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/skin/ShowMessage.h"

namespace {
constexpr int64_t kStart = 1772409600;  // 2026-03-02 00:00 UTC
constexpr int kRecords = 37;

// A record file of a logger with serial number `serial`, written to path.
bool WriteRecordFile(const QString& path, const std::string& serial) {
    ChannelConfig config;
    config.rangeLower = -400;
    config.rangeUpper = 800;
    SampleHistory sample;
    sample.channels = {{0, config}, {1, config}};
    sample.records = kRecords;
    sample.intervalSeconds = 60;
    sample.serial = serial;
    sample.time = [](int i) { return kStart + 60 * int64_t{i}; };
    sample.value = [](int k, int i) { return 20.0 + k + (i % 7) / 10.0; };
    DeviceParameters history;
    HistoryDataSet set;
    sample.Build(history, set);
    const std::vector<uint8_t> bytes = RecordFile::Bytes(set, history);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(bytes.data()),
                                                         qint64(bytes.size())) == qint64(bytes.size());
}
}  // namespace

class ArchiveDlgQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<LoggerSession> session_;
    qint64 stored_ = 0;
    QString sha_;

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        SetShowMessageHook([](const QString&) {});
    }
    void init() {
        SetEdition(Edition::Chinese);
        temp_ = std::make_unique<QTemporaryDir>();
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(temp_->filePath("archive.sqlite")));
        const QString file = temp_->filePath("imported.jc");
        QVERIFY(WriteRecordFile(file, "AW123456"));
        ArchiveStatus status;
        ArchiveStore* store = session_->Archive(&status);
        QVERIFY2(store, qPrintable(status.message));
        const ArchiveStore::Stored stored = store->ImportFile(file);
        QVERIFY2(stored.status.Ok(), qPrintable(stored.status.message));
        stored_ = stored.id;
        sha_ = stored.sha256;
    }
    void cleanup() {
        session_.reset();
        temp_.reset();
    }

    void menuOpensTheListAndOpenLoadsTheHistoryWindow() {
        CPelnixDlg window(*session_);
        window.show();
        QVERIFY(!window.ArchiveWindow());
        window.DispatchMenuCommand(kCmdArchive);
        CArchiveDlg* archive = window.ArchiveWindow();
        QVERIFY(archive && archive->isVisible());
        QCOMPARE(archive->Title(), QStringLiteral("记录档案"));

        QCOMPARE(archive->RecordingList()->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = archive->RecordingList()->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("AW123456"));
        QCOMPARE(row->text(4), QString::number(kRecords));
        QCOMPARE(archive->CurrentRecording(), stored_);

        QVERIFY(archive->OpenCurrent());
        QVERIFY(window.historyFileLoaded);
        QVERIFY(window.HistoryWindow()->isVisible());
        QCOMPARE(session_->History().recordCount, kRecords);
        QCOMPARE(session_->History().timestamps.front(), kStart);
    }

    void archivedDownloadJoinsTheShownList() {
        CArchiveDlg archive(*session_);
        archive.show();
        const QString second = temp_->filePath("second.jc");
        QVERIFY(WriteRecordFile(second, "AW654321"));
        const ArchiveStore::Stored stored = session_->Archive()->ImportFile(second);
        QVERIFY(stored.status.Ok());
        QCOMPARE(archive.RecordingList()->topLevelItemCount(), 1);
        emit session_->downloadArchived(stored.id, stored.sha256);
        QCOMPARE(archive.RecordingList()->topLevelItemCount(), 2);
        QCOMPARE(archive.Recordings().size(), size_t(2));
    }

    // Each filter, set to miss the recording, hides it and its entries; set to meet it, shows it.
    void filtersHideAndShow() {
        CArchiveDlg archive(*session_);
        auto rows = [&] { return archive.RecordingList()->topLevelItemCount(); };
        auto entries = [&] { return archive.AuditList()->topLevelItemCount(); };
        QCOMPARE(rows(), 1);
        QVERIFY(entries() >= 1);

        archive.LoggerEdit()->setText("XY");
        QCOMPARE(rows(), 0);
        QCOMPARE(entries(), 0);
        archive.LoggerEdit()->setText("w123");
        QCOMPARE(rows(), 1);

        archive.TextEdit()->setText("no such text anywhere");
        QCOMPARE(rows(), 0);
        archive.TextEdit()->clear();
        QCOMPARE(rows(), 1);

        archive.ReviewBox()->setCurrentIndex(1);  // reviewed only
        QCOMPARE(rows(), 0);
        QCOMPARE(entries(), 0);
        archive.ReviewBox()->setCurrentIndex(2);  // not reviewed
        QCOMPARE(rows(), 1);
        archive.ReviewBox()->setCurrentIndex(0);

        const QDate day = QDateTime::fromSecsSinceEpoch(kStart).date();
        archive.FromDate()->setDate(day.addDays(3));
        archive.ToDate()->setDate(day.addDays(9));
        archive.DatesCheck()->setChecked(true);
        QCOMPARE(rows(), 0);
        archive.FromDate()->setDate(day.addDays(-1));
        QCOMPARE(rows(), 1);
    }

    void auditPaneShowsTheStoreEntryAndVerifyPasses() {
        SetEdition(Edition::English);
        CArchiveDlg archive(*session_);
        QCOMPARE(archive.Title(), QStringLiteral("Archive"));
        QCOMPARE(archive.Entries().size(), size_t(1));
        const AuditEntry& entry = archive.Entries().front();
        QCOMPARE(entry.action, QString::fromLatin1(AuditAction::RecordingImported));
        QCOMPARE(entry.recordingSha256, sha_);
        QCOMPARE(entry.logger.serial, QStringLiteral("AW123456"));
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 1);
        QCOMPARE(archive.AuditList()->topLevelItem(0)->text(3), entry.action);
        QVERIFY(archive.AuditList()->topLevelItem(0)->text(2).contains("AW123456"));

        QVERIFY(archive.VerifyArchive());
        QVERIFY(archive.Outcome()->text().contains("audit chain"));

        const QString out = temp_->filePath("out.jc");
        QVERIFY(archive.ExportCurrent(out));
        QFile exported(out), original(temp_->filePath("imported.jc"));
        QVERIFY(exported.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), original.readAll());
        QCOMPARE(archive.Entries().size(), size_t(2));  // the export is on the trail
        QCOMPARE(archive.Entries().back().action, QString::fromLatin1(AuditAction::RecordingExported));
    }

    void verifyNamesAChangedByte() {
        SetEdition(Edition::English);
        CArchiveDlg archive(*session_);
        {
            RecordingInfo info;
            QVERIFY(session_->Archive()->Find(stored_, &info).Ok());
            QFile file(RecordingFiles(temp_->filePath("archive.sqlite")).PathOf(info.sha256));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        QVERIFY(!archive.VerifyArchive());
        const QString shown = archive.Outcome()->text();
        QVERIFY2(shown.startsWith("Mismatches found: 1\n"), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Recording %1: its bytes do not match").arg(stored_)),
                 qPrintable(shown));
    }
};

QTEST_MAIN(ArchiveDlgQtTest)
#include "ArchiveDlgQtTest.moc"
