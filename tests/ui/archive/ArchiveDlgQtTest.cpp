/*
 * Checks the archive window, CArchiveDlg, and its question dialog against a SQLite archive in a
 * temporary directory. init() imports one generated record file (serial AW123456) through the
 * store, so each test starts with one recording and its import entry on the trail; its id and hash
 * are kept in stored_ and sha_. Sample builds two-channel histories whose alarm excursions are
 * known in advance. WriteRecordFile serializes those histories into record files, and Drop sends
 * drag and drop events. The tests replace the window's question hooks (askReview, askDeleteReason,
 * chooseImportFiles, openRecordFile) with lambdas, then read the recording list, the audit list
 * and the Outcome label. Messages are silenced.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "core/analysis/RecordingAnalysis.h"
#include "core/history/RecordFile.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "store/AuditChain.h"
#include "store/RecordingFiles.h"
#include "support/SampleHistory.h"
#include "ui/app/AppFixture.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/archive/CArchiveAskDlg.h"
#include "ui/archive/CArchiveDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/skin/ShowMessage.h"

namespace {
// Record i is stamped kStart + 60·i, so all 37 records fall within 36 minutes of this second.
constexpr int64_t kStart = 1772409600;  // 2026-03-02 00:00 UTC
// Values repeat every 7 records, so 37 records give five full cycles plus two records.
constexpr int kRecords = 37;

// Channels at 20.0..20.6 and 21.0..21.6 (a week of tenths); with its alarm on, the upper limit 21.3 is
// broken by the second channel in 5 runs (records 4-6, 11-13, ..., 32-34) and the first stays within.
SampleHistory Sample(const std::string& serial, bool alarm) {
    ChannelConfig config;
    // Limits are in tenths, the same scale as the alarm limits: -400 and 800 stand for -40.0 and
    // 80.0.
    config.rangeLower = -400;
    config.rangeUpper = 800;
    if (alarm) {
        config.alarmEnabled = 1;
        // Channel 1 reads 21.0 + (i % 7)/10, so it exceeds 21.3 when i % 7 is 4, 5 or 6. That
        // gives 5 runs in i = 0..36, because records 35 and 36 have i % 7 of 0 and 1 and start no
        // sixth run. Channel 0 tops out at 20.6.
        config.alarmUpper = 213;
        config.alarmLower = -100;
    }
    SampleHistory sample;
    sample.channels = {{0, config}, {1, config}};
    sample.records = kRecords;
    sample.intervalSeconds = 60;
    sample.serial = serial;
    sample.time = [](int i) { return kStart + 60 * int64_t{i}; };
    // Channel k adds k·1.0; for example, k = 1 and i = 12 give 21.0 + 5/10 = 21.5.
    sample.value = [](int k, int i) { return 20.0 + k + (i % 7) / 10.0; };
    return sample;
}
// Matches the five runs of channel 1 worked out in Sample.
constexpr long long kExcursions = 5;

// A record file of a logger with serial number `serial`, written to path.
bool WriteRecordFile(const QString& path, const std::string& serial, bool alarm = false) {
    DeviceParameters history;
    HistoryDataSet set;
    Sample(serial, alarm).Build(history, set);
    // The file counts as written only if every byte is written, so a short write returns false.
    const std::vector<uint8_t> bytes = RecordFile::Bytes(set, history);
    QFile file(path);
    // The && skips the write when open fails, and the function returns false.
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(bytes.data()),
                                                         qint64(bytes.size())) == qint64(bytes.size());
}
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The text Tx gives for id, as UTF-8, so that expected texts come from the same table the window
// uses.
QString Tr(TextId id) {
    return QString::fromUtf8(Tx(id));
}

// Drags data onto widget and drops it there, as the window system delivers it; whether the drag was
// taken.
bool Drop(QWidget* widget, const QStringList& paths) {
    // The mime data lives on the stack across both events, which is enough because sendEvent
    // delivers them synchronously.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    // As the window system does, a drop is sent only after the enter event is accepted; a refused
    // enter returns false.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}
}  // namespace

class ArchiveDlgQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    // cleanup resets session_ before temp_, so the session is destroyed while the archive file and
    // its directory still exist.
    std::unique_ptr<QTemporaryDir> temp_;
    std::unique_ptr<LoggerSession> session_;
    // Id and SHA-256 of the recording init imports, which every test starts from.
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
        // A fresh SQLite file per test, so rows and audit entries from one test never reach the
        // next.
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(temp_->filePath("archive.sqlite")));
        const QString file = temp_->filePath("imported.jc");
        QVERIFY(WriteRecordFile(file, "AW123456"));
        ArchiveStatus status;
        // Returns null when the archive cannot be opened, and the status carries the reason for
        // the failure text.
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
        // The archive window is created only by the archive command.
        QVERIFY(!window.ArchiveWindow());
        window.DispatchMenuCommand(kCmdArchive);
        CArchiveDlg* archive = window.ArchiveWindow();
        QVERIFY(archive && archive->isVisible());
        QCOMPARE(archive->Title(), QStringLiteral("记录档案"));

        QCOMPARE(archive->RecordingList()->topLevelItemCount(), 1);
        const QTreeWidgetItem* row = archive->RecordingList()->topLevelItem(0);
        QCOMPARE(row->text(0), QStringLiteral("AW123456"));
        // Column 4 holds the recording's record count.
        QCOMPARE(row->text(4), QString::number(kRecords));
        QCOMPARE(archive->CurrentRecording(), stored_);

        // OpenCurrent loads the current recording into the session's history and shows the history
        // window.
        QVERIFY(archive->OpenCurrent());
        QVERIFY(window.historyFileLoaded);
        QVERIFY(window.HistoryWindow()->isVisible());
        QCOMPARE(session_->History().recordCount, kRecords);
        QCOMPARE(session_->History().timestamps.front(), kStart);
    }

    // A file archive's recording opens from its file: the history holds the imported file's records,
    // a second open gives them again, and the archive's file keeps its bytes; the opened copy stays
    // readable when the recording is deleted.
    void openFromFileArchiveGivesTheStoredRecords() {
        QString stored;
        // BytesFile gives the path of the archive's own copy of the recording's bytes.
        QVERIFY(session_->Archive()->BytesFile(stored_, &stored).Ok());
        QVERIFY(!stored.isEmpty());
        HistoryDataSet expected;
        DeviceParameters history;
        // The reference is loaded straight from the imported file, so the archive's load must
        // match it record for record.
        QCOMPARE(RecordFile::Load(temp_->filePath("imported.jc").toStdString(), expected, history),
                 RecordFileStatus::Ok);
        QStringList opened;
        CArchiveDlg archive(*session_);
        // The hook records each path it is given and loads it into the session, as the window's
        // own open does.
        archive.openRecordFile = [&](const QString& path) {
            opened << path;
            RecordFile::LoadFailure failure;
            return session_->LoadRecordFile(path.toStdString(), &failure) == RecordFileStatus::Ok;
        };
        // Two passes: a second open must give the same records again, and the path check below
        // shows it uses the same file.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(archive.OpenCurrent());
            const HistoryDataSet& loaded = session_->History();
            QCOMPARE(loaded.recordCount, expected.recordCount);
            QVERIFY(loaded.timestamps == expected.timestamps);
            QCOMPARE(loaded.channels.size(), expected.channels.size());
            for (size_t k = 0; k < expected.channels.size(); ++k)
                QVERIFY(loaded.channels[k].values == expected.channels[k].values);
        }
        QCOMPARE(opened.size(), 2);
        // The opened copy is named after the recording id.
        QCOMPARE(QFileInfo(opened[0]).fileName(), QStringLiteral("recording-%1.jc").arg(stored_));
        QCOMPARE(opened[1], opened[0]);
        // The stored copy still hashes to the import's SHA-256. After the recording is deleted,
        // the opened copy does too.
        QCOMPARE(AuditChain::FileSha256Hex(stored), sha_);
        QVERIFY(session_->Archive()->Delete(stored_, QStringLiteral("test")).Ok());
        QCOMPARE(AuditChain::FileSha256Hex(opened[0]), sha_);
    }

    void archivedDownloadJoinsTheShownList() {
        CArchiveDlg archive(*session_);
        archive.show();
        const QString second = temp_->filePath("second.jc");
        QVERIFY(WriteRecordFile(second, "AW654321"));
        const ArchiveStore::Stored stored = session_->Archive()->ImportFile(second);
        QVERIFY(stored.status.Ok());
        // Importing through the store alone leaves the shown list unchanged; only the
        // downloadArchived signal adds the row.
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

        // Matching is case-insensitive on a part of the serial: "XY" misses AW123456 while "w123"
        // meets it. A hidden recording also hides its audit entries.
        archive.LoggerEdit()->setText("XY");
        QCOMPARE(rows(), 0);
        QCOMPARE(entries(), 0);
        archive.LoggerEdit()->setText("w123");
        QCOMPARE(rows(), 1);

        archive.TextEdit()->setText("no such text anywhere");
        QCOMPARE(rows(), 0);
        archive.TextEdit()->clear();
        QCOMPARE(rows(), 1);

        // The new recording is not reviewed, so "reviewed only" hides it. Resetting to index 0
        // keeps this filter from affecting the date checks.
        archive.ReviewBox()->setCurrentIndex(1);  // reviewed only
        QCOMPARE(rows(), 0);
        QCOMPARE(entries(), 0);
        archive.ReviewBox()->setCurrentIndex(2);  // not reviewed
        QCOMPARE(rows(), 1);
        archive.ReviewBox()->setCurrentIndex(0);

        // The recording's local day. All its records lie within 36 minutes of kStart, so a range
        // from day+3 to day+9 misses it and one starting at day-1 covers it.
        const QDate day = QDateTime::fromSecsSinceEpoch(kStart).date();
        archive.FromDate()->setDate(day.addDays(3));
        archive.ToDate()->setDate(day.addDays(9));
        // The dates take effect only once their check box is set.
        archive.DatesCheck()->setChecked(true);
        QCOMPARE(rows(), 0);
        archive.FromDate()->setDate(day.addDays(-1));
        QCOMPARE(rows(), 1);
    }

    void auditPaneShowsTheStoreEntryAndVerifyPasses() {
        // English, so titles and outcome texts can be compared with English literals.
        SetEdition(Edition::English);
        CArchiveDlg archive(*session_);
        QCOMPARE(archive.Title(), QStringLiteral("Archive"));
        QCOMPARE(archive.Entries().size(), size_t(1));
        const AuditEntry& entry = archive.Entries().front();
        QCOMPARE(entry.action, QString::fromLatin1(AuditAction::RecordingImported));
        QCOMPARE(entry.recordingSha256, sha_);
        QCOMPARE(entry.logger.serial, QStringLiteral("AW123456"));
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 1);
        // Column 3 shows the action in the edition's words, and its tooltip shows the stored
        // action name.
        QCOMPARE(archive.AuditList()->topLevelItem(0)->text(3), Tr(TextId::ArwActionImported));
        QCOMPARE(archive.AuditList()->topLevelItem(0)->toolTip(3), entry.action);
        QVERIFY(archive.AuditList()->topLevelItem(0)->text(2).contains("AW123456"));

        QVERIFY(archive.VerifyArchive());
        QVERIFY(archive.Outcome()->text().contains("audit chain"));

        const QString out = temp_->filePath("out.jc");
        // The export must reproduce the imported bytes exactly, and it adds its own entry to the
        // trail.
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
            // The block closes the file, flushing the changed byte, before VerifyArchive reads it.
            RecordingInfo info;
            QVERIFY(session_->Archive()->Find(stored_, &info).Ok());
            // The archive keeps its bytes in files found by hash beside the database file.
            QFile file(RecordingFiles(temp_->filePath("archive.sqlite")).PathOf(info.sha256));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // Flipping the low bit of the middle byte keeps the size the same, so only the content
            // check can catch it.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
            QVERIFY(file.seek(0));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        QVERIFY(!archive.VerifyArchive());
        const QString shown = archive.Outcome()->text();
        // Exactly one mismatch is reported, and it names the recording by id.
        QVERIFY2(shown.startsWith("Mismatches found: 1\n"), qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("Recording %1: its bytes do not match").arg(stored_)),
                 qPrintable(shown));
    }

    // Reviewed, then approved: the row and the trail show the latest mark, who made it and the comment.
    void reviewMarksTheRowAndTheTrail() {
        SetEdition(Edition::English);
        CArchiveDlg archive(*session_);
        int asked = 0;
        // The answer the hook gives; it is changed between the first and second review.
        ReviewAnswer next{ReviewVerdict::Reviewed, "Checked"};
        archive.askReview = [&](const RecordingInfo& r, ReviewAnswer* answer) {
            ++asked;
            // Refuses any recording but the imported one, so a review of the wrong row would fail
            // the test.
            if (r.id != stored_) return false;
            *answer = next;
            return true;
        };
        QTreeWidget* list = archive.RecordingList();
        // No mark is shown before any review.
        QCOMPARE(list->topLevelItem(0)->text(CArchiveDlg::kMark), QString());
        QVERIFY(archive.ReviewButton()->isEnabled());
        // The button and ReviewCurrent both ask through askReview; the first review goes through
        // the button.
        archive.ReviewButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(archive.Outcome()->text(), Tr(TextId::ArwReviewSaved));
        next = {ReviewVerdict::Approved, "Shipment 7 in range"};
        QVERIFY(archive.ReviewCurrent());

        const QTreeWidgetItem* row = list->topLevelItem(0);
        QCOMPARE(row->text(CArchiveDlg::kMark), Tr(TextId::ArwVerdictApproved));
        // The mark records the login of the process's actor.
        QCOMPARE(row->text(CArchiveDlg::kMarkBy), Actor::OfThisProcess().login);
        QVERIFY(!row->text(CArchiveDlg::kMarkAt).isEmpty());
        QCOMPARE(row->text(CArchiveDlg::kComment), QStringLiteral("Shipment 7 in range"));
        const RecordingInfo& shown = archive.Recordings().front();
        QCOMPARE(shown.verdict, QString::fromLatin1(ReviewVerdict::Approved));
        QVERIFY2(row->toolTip(CArchiveDlg::kMark).startsWith("Approved by " + shown.reviewedBy + " on "),
                 qPrintable(row->toolTip(CArchiveDlg::kMark)));

        QCOMPARE(archive.Entries().size(), size_t(3));  // imported, reviewed, approved
        const AuditEntry& entry = archive.Entries().back();
        QCOMPARE(entry.action, QString::fromLatin1(AuditAction::RecordingReviewed));
        QCOMPARE(entry.recordingSha256, sha_);
        QCOMPARE(entry.reason, QStringLiteral("Shipment 7 in range"));
        // The third entry shows the mark before the change in column 4 and the mark set in column
        // 5.
        const QTreeWidgetItem* line = archive.AuditList()->topLevelItem(2);
        QCOMPARE(line->text(3), Tr(TextId::ArwActionReviewed));
        QCOMPARE(line->text(4), Tr(TextId::ArwVerdictReviewed));
        QCOMPARE(line->text(5), Tr(TextId::ArwVerdictApproved));
        // Now that it is reviewed, the "reviewed only" filter lists it.
        archive.ReviewBox()->setCurrentIndex(1);  // reviewed only: now it is listed
        QCOMPARE(list->topLevelItemCount(), 1);

        // A cancelled question changes nothing.
        archive.askReview = [](const RecordingInfo&, ReviewAnswer*) { return false; };
        // A refused question returns false and adds no entry.
        QVERIFY(!archive.ReviewCurrent());
        QCOMPARE(archive.Entries().size(), size_t(3));
    }

    // An empty reason and a reason of spaces only must both be refused.
    void deleteNeedsAReason_data() {
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
    }
    void deleteNeedsAReason() {
        QFETCH(QString, reason);
        CArchiveDlg archive(*session_);
        QString given = reason;
        archive.askDeleteReason = [&](const RecordingInfo&, QString* out) {
            *out = given;
            return true;
        };
        // The reason is refused before anything is stored: the recording is not deleted and the
        // trail still has only the import.
        QVERIFY(!archive.DeleteCurrent());
        QCOMPARE(archive.Outcome()->text(), Tr(TextId::ArchiveReasonRequired));
        QVERIFY(!archive.Recordings().front().deleted);
        QCOMPARE(archive.Entries().size(), size_t(1));

        given = QStringLiteral("Duplicate of shipment 7");
        QVERIFY(archive.DeleteCurrent());
        // Deletion keeps the recording in the list, marked and carrying the reason as its comment.
        QCOMPARE(archive.RecordingList()->topLevelItemCount(), 1);  // the row stays, marked
        const QTreeWidgetItem* row = archive.RecordingList()->topLevelItem(0);
        QCOMPARE(row->text(CArchiveDlg::kMark), Tr(TextId::ArwDeleted));
        QCOMPARE(row->text(CArchiveDlg::kComment), given);
        QVERIFY(archive.Recordings().front().deleted);
        QCOMPARE(archive.Entries().back().action, QString::fromLatin1(AuditAction::RecordingDeleted));
        QCOMPARE(archive.Entries().back().reason, given);
        QCOMPARE(archive.AuditList()->topLevelItem(1)->text(3), Tr(TextId::ArwActionDeleted));
        // Nothing more is done to a deleted recording: no question, no entry.
        QVERIFY(!archive.ReviewButton()->isEnabled());
        bool asked = false;
        // The assignment sets asked and returns true. asked must stay false because a deleted
        // recording is never asked about.
        archive.askReview = [&](const RecordingInfo&, ReviewAnswer*) { return asked = true; };
        QVERIFY(!archive.ReviewCurrent());
        QVERIFY(!asked);
        QVERIFY(!archive.OpenCurrent());
        QCOMPARE(archive.Entries().size(), size_t(2));
        // The trail stays consistent after a deletion, so verification still passes.
        QVERIFY(archive.VerifyArchive());
    }

    // The reason dialog itself: OK on an empty reason says why and stays open.
    void reasonDialogRefusesAnEmptyReason() {
        RecordingInfo recording;
        session_->Archive()->Find(stored_, &recording);
        CArchiveAskDlg dialog(CArchiveAskDlg::Kind::Delete, recording);
        dialog.show();
        // The OK button is found by its object name.
        auto* ok = dialog.findChild<QPushButton*>("ok");
        ok->click();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Problem()->isVisible());
        QCOMPARE(dialog.Problem()->text(), Tr(TextId::ArchiveReasonRequired));
        // The reason is trimmed: "  wrong logger " is accepted as "wrong logger".
        dialog.TextEdit()->setText(QStringLiteral("  wrong logger "));
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.Reason(), QStringLiteral("wrong logger"));

        // A review dialog gives its verdict and comment from its controls, without being shown or
        // accepted.
        CArchiveAskDlg review(CArchiveAskDlg::Kind::Review, recording);
        review.ApprovedButton()->setChecked(true);
        review.TextEdit()->setText(QStringLiteral("fine"));
        QCOMPARE(review.Review().verdict, QString::fromLatin1(ReviewVerdict::Approved));
        QCOMPARE(review.Review().comment, QStringLiteral("fine"));
    }

    // Record files come in through the button's file choice and by a drop on the window; each file's
    // outcome is listed, a failure with its reason.
    void importByButtonAndByDrop() {
        SetEdition(Edition::English);
        CArchiveDlg archive(*session_);
        QVERIFY(archive.acceptDrops());
        const QString second = temp_->filePath("second.jc"), third = temp_->filePath("third.jc");
        const QString damaged = temp_->filePath("damaged.jc"), notes = temp_->filePath("notes.txt");
        QVERIFY(WriteRecordFile(second, "AW000002", true));
        QVERIFY(WriteRecordFile(third, "AW000003"));
        // Damaged has the record-file extension but 300 bytes of 'x', so it fails to import and
        // its line carries the absolute path. Notes has the wrong extension.
        QVERIFY(WriteBytes(damaged, QByteArray(300, 'x')));
        QVERIFY(WriteBytes(notes, "not a recording"));

        // The button imports the chosen files in order: one row is added, there is one outcome
        // line per file, and the new recording becomes current.
        archive.chooseImportFiles = [&] { return QStringList{second, damaged}; };
        archive.ImportButton()->click();
        QCOMPARE(archive.RecordingList()->topLevelItemCount(), 2);
        QStringList lines = archive.Outcome()->text().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("Imported second.jc"));
        QVERIFY2(lines[1].startsWith("Cannot import " + QFileInfo(damaged).absoluteFilePath()),
                 qPrintable(lines[1]));
        // The current row's index into Recordings() must name the newly imported logger.
        QCOMPARE(archive
                     .Recordings()[size_t(archive.RecordingList()->indexOfTopLevelItem(
                         archive.RecordingList()->currentItem()))]
                     .logger.serial,
                 QStringLiteral("AW000002"));
        QCOMPARE(archive.Entries().back().action, QString::fromLatin1(AuditAction::RecordingImported));

        // With no record file among the URLs, the drag enter is refused, so nothing is dropped.
        QVERIFY(!Drop(&archive, {notes}));  // nothing to import: the drag is refused
        // In drop order, third is imported, notes is skipped for its extension, and second is
        // already archived. That adds one row and one entry, for three entries in all: the init
        // import and the imports of second and third.
        QVERIFY(Drop(&archive, {third, notes, second}));
        QCOMPARE(archive.RecordingList()->topLevelItemCount(), 3);
        lines = archive.Outcome()->text().split('\n');
        QCOMPARE(lines, QStringList({"Imported third.jc", "notes.txt is no record file (*.jc): not imported",
                                     "second.jc is already in the archive"}));
        QCOMPARE(archive.Entries().size(), size_t(3));
    }

    // The list's excursion column, from the summary the window stores with an import, else from the
    // bytes (an import without one).
    void excursionColumn() {
        // Alarm goes through the window's ImportFiles, which stores a summary with it. Bare goes
        // straight to the store without one, so its column must come from the bytes.
        const QString alarm = temp_->filePath("alarm.jc"), bare = temp_->filePath("bare.jc");
        QVERIFY(WriteRecordFile(alarm, "AW000010", true));
        QVERIFY(WriteRecordFile(bare, "AW000011", true));
        QVERIFY(session_->Archive()->ImportFile(bare).status.Ok());
        CArchiveDlg archive(*session_);
        // ImportFiles returns the number of files imported.
        QCOMPARE(archive.ImportFiles({alarm}), 1);
        auto column = [&](const QString& serial) {
            for (int i = 0; i < archive.RecordingList()->topLevelItemCount(); ++i)
                if (archive.RecordingList()->topLevelItem(i)->text(CArchiveDlg::kSerial) == serial)
                    return archive.RecordingList()->topLevelItem(i)->text(CArchiveDlg::kExcursions);
            return QStringLiteral("<no row>");
        };
        const QString five = QString::fromStdString(FormatText(Tx(TextId::ArwExcursionsSome), kExcursions));
        QCOMPARE(column("AW000010"), five);
        QCOMPARE(column("AW000011"), five);
        // The init recording was written with its alarm off.
        QCOMPARE(column("AW123456"), Tr(TextId::ArwExcursionsAlarmOff));
        // Only the recording imported through the window has a stored summary.
        for (const RecordingInfo& r : archive.Recordings())
            QCOMPARE(r.summary.isEmpty(), r.logger.serial != QLatin1String("AW000010"));
    }

    // A summary written in either edition reads the same in either: as the analysis it was made of.
    void excursionsFromASummaryOfEitherEdition_data() {
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<int>("upper");  // tenths
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("state");
        // Each of the three outcomes is checked for all four pairs of writing and reading edition.
        for (int w : {0, 1})
            for (int r : {0, 1}) {
                const QByteArray tag = QByteArray(w ? "en" : "zh") + " read in " + (r ? "en" : "zh");
                // With the alarm off the limit does not matter; 300 tenths (30.0) lies above every
                // value, and 213 gives the five runs.
                QTest::newRow("alarm off, " + tag)
                    << false << 0 << w << r << int(ArchiveMarks::Excursions::State::AlarmOff);
                QTest::newRow("within, " + tag)
                    << true << 300 << w << r << int(ArchiveMarks::Excursions::State::None);
                QTest::newRow("5 above, " + tag)
                    << true << 213 << w << r << int(ArchiveMarks::Excursions::State::Some);
            }
    }
    void excursionsFromASummaryOfEitherEdition() {
        QFETCH(bool, alarm);
        QFETCH(int, upper);
        QFETCH(int, written);
        QFETCH(int, read);
        QFETCH(int, state);
        SampleHistory sample = Sample("AW000020", alarm);
        // The row's limit replaces the one Sample set, on both channels.
        for (auto& [number, config] : sample.channels) config.alarmUpper = static_cast<int16_t>(upper);
        DeviceParameters history;
        HistoryDataSet set;
        sample.Build(history, set);
        // The analysis of the data itself is the reference every parsed summary must match.
        const ArchiveMarks::Excursions analysed = ArchiveMarks::FromAnalysis(AnalyseRecording(set));
        QCOMPARE(int(analysed.state), state);
        SetEdition(written ? Edition::English : Edition::Chinese);
        // Written under one edition and parsed under the other, it must still give the same state
        // and count.
        const QString summary = ArchiveMarks::SummaryOf(set, session_->Context().units);
        SetEdition(read ? Edition::English : Edition::Chinese);
        const ArchiveMarks::Excursions parsed = ArchiveMarks::FromSummary(summary);
        QCOMPARE(int(parsed.state), state);
        QCOMPARE(parsed.count, analysed.count);
        QCOMPARE(parsed.count, state == int(ArchiveMarks::Excursions::State::Some) ? kExcursions : 0);
        // An empty summary gives Unknown rather than any count.
        QCOMPARE(int(ArchiveMarks::FromSummary(QString()).state),
                 int(ArchiveMarks::Excursions::State::Unknown));
    }

    // Actions read in the edition's words, the stored name in the tip; the text filter finds an entry by
    // either.
    void auditActionsInTheEditionsWords_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void auditActionsInTheEditionsWords() {
        QFETCH(bool, english);
        const Edition edition = english ? Edition::English : Edition::Chinese;
        SetEdition(edition);
        // Done through the store before the window opens, so the trail holds three entries in the
        // order imported, reviewed, exported.
        QVERIFY(session_->Archive()->Review(stored_, ReviewVerdict::Reviewed, "ok").Ok());
        QVERIFY(session_->Archive()->ExportToFile(stored_, temp_->filePath("copy.jc")).Ok());
        CArchiveDlg archive(*session_);
        const struct {
            const char* action;
            TextId text;
        } expected[] = {{AuditAction::RecordingImported, TextId::ArwActionImported},
                        {AuditAction::RecordingReviewed, TextId::ArwActionReviewed},
                        {AuditAction::RecordingExported, TextId::ArwActionExported}};
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 3);
        for (int i = 0; i < 3; ++i) {
            const QTreeWidgetItem* line = archive.AuditList()->topLevelItem(i);
            QCOMPARE(line->text(3), QString::fromUtf8(TxIn(edition, expected[i].text)));
            QCOMPARE(line->toolTip(3), QString::fromLatin1(expected[i].action));
        }
        // The two editions' words for the action differ, so matching them shows the edition is
        // honoured.
        QVERIFY(QString::fromUtf8(TxIn(Edition::Chinese, TextId::ArwActionReviewed)) !=
                QString::fromUtf8(TxIn(Edition::English, TextId::ArwActionReviewed)));

        // The text filter finds the export by the edition's words and the review by its stored
        // name; Entries() then holds only what is shown.
        archive.TextEdit()->setText(QString::fromUtf8(TxIn(edition, TextId::ArwActionExported)));
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 1);
        QCOMPARE(archive.Entries().front().action, QString::fromLatin1(AuditAction::RecordingExported));
        archive.TextEdit()->setText(QStringLiteral("recording-reviewed"));
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 1);
        QCOMPARE(archive.Entries().front().action, QString::fromLatin1(AuditAction::RecordingReviewed));
        // With the logger filter missing the recording, the action text still matches but nothing
        // is shown.
        archive.LoggerEdit()->setText("XY");  // the other filters still apply to what the name found
        archive.TextEdit()->setText(QString::fromUtf8(TxIn(edition, TextId::ArwActionExported)));
        QCOMPARE(archive.AuditList()->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(ArchiveDlgQtTest)
#include "ArchiveDlgQtTest.moc"
