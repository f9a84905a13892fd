// The whole program as a user drives it, with the real windows wired in: connect to the logger
// emulator, download the history through the title bar, save it as a record file, and open that
// file again with no logger attached.
#include <QtTest>
#include <memory>

#include "AppFixture.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/PropertyLines.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/EmulatorProcess.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinWarning.h"

Q_DECLARE_METATYPE(Edition)

class ProgramFlowQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    std::unique_ptr<LoggerSession> session_;
    QStringList messages_;

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        SetSkinWarningHook([](const QString&, const QString&) {});
        CPelnixApp::SetRunning(true);  // failure messages are shown only while the program runs
    }
    void init() { session_ = std::make_unique<LoggerSession>(); }
    void cleanup() {
        SetEdition(Edition::Chinese);
        session_.reset();
    }

    void downloadSaveAndReopenWithoutLogger_data() {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("zh") << Edition::Chinese;
        QTest::newRow("en") << Edition::English;
    }
    void downloadSaveAndReopenWithoutLogger() {
        QFETCH(Edition, edition);
        SetEdition(edition);
        fixture_.ResetContext(*session_);
        messages_.clear();

        EmulatorProcess emulator;
        QVERIFY(emulator.start());
        emulator.attachToContext(session_->Context(), 5);
        QTemporaryDir archiveDir;
        const QString archive = archiveDir.filePath(QStringLiteral("archive.sqlite"));
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(archive));
        DeviceContext& context = session_->Context();
        context.retryCount = 3;  // the program's own setting: a page may need more than one poll
        const int baud = context.baudRate = 9600;  // the download runs at 115200 and restores it

        CPelnixDlg window(*session_);
        window.show();
        auto* history = qobject_cast<CHisdataDlg*>(window.HistoryWindow());
        QVERIFY(history != nullptr);

        window.TitleBar()->OnCommand(kBtnDeviceConnect);
        QVERIFY(window.TitleBar()->Flags().connected);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);

        window.TitleBar()->OnCommand(kBtnHisdataDownload);
        QVERIFY(history->isVisible());
        QVERIFY(!window.TitleBar()->Flags().downloadIdle);
        QTRY_VERIFY_WITH_TIMEOUT(window.TitleBar()->Flags().downloadIdle, 60000);
        QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('|')));
        HistoryDataSet& set = history->DataSet();
        // The emulator serves 1500 records; one carries an impossible date and is dropped.
        QCOMPARE(set.recordCount, 1499);
        QCOMPARE(set.channelCount, 3);
        QCOMPARE(context.baudRate, baud);
        QVERIFY(window.TitleBar()->Button(kBtnHisdataDownload)->isEnabled());

        // Save, then open the file with the logger gone: same records, panel shows the file's block.
        const QString path = fixture_.Directory() + QStringLiteral("flow.jc");
        QCOMPARE(RecordFile::Save(path.toStdString(), set, context.historyParameters, nullptr),
                 RecordFileStatus::Ok);
        const std::vector<int64_t> times(set.timestamps.begin(), set.timestamps.end());
        // Kept in the archive without the save: the very bytes the save wrote.
        {
            ArchiveStore store;
            QVERIFY(store.Open(ArchiveLocation::SQLiteFile(archive)).Ok());
            std::vector<RecordingInfo> kept;
            QVERIFY(store.List({}, &kept).Ok());
            QCOMPARE(kept.size(), size_t{1});
            QByteArray bytes;
            QVERIFY(store.Bytes(kept[0].id, &bytes).Ok());
            QFile saved(path);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            QCOMPARE(bytes, saved.readAll());
        }
        emulator.stop();
        window.PropertyBar()->ShowProperties(kPanelLabels);
        history->ClearData();
        QCOMPARE(history->LoadRecordFile(path), 1);
        QCOMPARE(set.recordCount, 1499);
        QVERIFY(set.timestamps == times);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelHistory);
        QVERIFY(messages_.isEmpty());
    }

    void refusedArchiveShowsTheDownloadAndOneMessage() {
        fixture_.ResetContext(*session_);
        messages_.clear();
        EmulatorProcess emulator;
        QVERIFY(emulator.start());
        emulator.attachToContext(session_->Context(), 5);
        session_->Context().retryCount = 3;
        // The archive's folder is a file: no archive can be made there.
        QTemporaryDir archiveDir;
        QFile blocker(archiveDir.filePath(QStringLiteral("zorva-record")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString archive = blocker.fileName() + QStringLiteral("/archive.sqlite");
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(archive));

        CPelnixDlg window(*session_);
        window.show();
        auto* history = qobject_cast<CHisdataDlg*>(window.HistoryWindow());
        window.TitleBar()->OnCommand(kBtnDeviceConnect);
        window.TitleBar()->OnCommand(kBtnHisdataDownload);
        QTRY_VERIFY_WITH_TIMEOUT(window.TitleBar()->Flags().downloadIdle && history->DataSet().dataValid,
                                 60000);
        QCOMPARE(history->DataSet().recordCount, 1499);
        QVERIFY(history->isVisible());
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].contains(archive), qPrintable(messages_[0]));
    }
};

QTEST_MAIN(ProgramFlowQtTest)
#include "ProgramFlowQtTest.moc"
