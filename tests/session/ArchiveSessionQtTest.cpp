// The session keeps every complete download in the archive before a window shows it, and a refused
// archive leaves the download shown with one message.
#include <sys/resource.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/device/Commands.h"
#include "core/history/RecordFile.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/EmulatorProcess.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/skin/ShowMessage.h"

namespace {

constexpr int kPort = 240;

// Connects as the title bar does and makes the history parameters the logger's.
bool Connect(LoggerSession& session, const EmulatorProcess& emulator) {
    DeviceContext& context = session.Context();
    emulator.attachToContext(context, kPort);
    context.baudRate = 115200;
    context.downloadWait = 0;
    session.LinkSettingsChanged();
    if (!ReadDeviceState(session.Link(), context.deviceParameters)) return false;
    context.deviceParameters.RebuildEnabledChannels();
    context.historyParameters = context.deviceParameters;
    return true;
}

QByteArray SavedBytes(LoggerSession& session) {
    const std::vector<uint8_t> bytes =
        RecordFile::Bytes(session.History(), session.Context().historyParameters);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// No file of this process grows beyond a few bytes while it lives: writes fail as on a full disk.
class FileSizeLimit {
public:
    FileSizeLimit() {
        getrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit tiny{1024, kept_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &kept_);
        std::signal(SIGXFSZ, SIG_DFL);
    }

private:
    rlimit kept_{};
};

}  // namespace

class ArchiveSessionQtTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void CompleteDownloadIsArchivedBeforeTheWindowShowsIt();
    void RefusedArchiveLeavesTheDownloadShownWithOneMessage_data();
    void RefusedArchiveLeavesTheDownloadShownWithOneMessage();
    void UnarchivedRecordsAreThoseOfTheCurrentRecordingNoDownloadHolds_data();
    void UnarchivedRecordsAreThoseOfTheCurrentRecordingNoDownloadHolds();

private:
    // Starts the emulator with a short plain history and connects a session archiving into dir_.
    bool StartLogger(const QString& archivePath);

    QTemporaryDir dir_;
    EmulatorProcess emulator_;
    std::unique_ptr<LoggerSession> session_;
    QStringList messages_;
};

bool ArchiveSessionQtTest::StartLogger(const QString& archivePath) {
    if (!emulator_.start({"--records", "490", "--plain-history"})) return false;
    session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(archivePath));
    return Connect(*session_, emulator_);
}

void ArchiveSessionQtTest::init() {
    QVERIFY(dir_.isValid());
    messages_.clear();
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    session_ = std::make_unique<LoggerSession>();
}

void ArchiveSessionQtTest::cleanup() {
    SetShowMessageHook({});
    session_.reset();
    emulator_.stop();
}

void ArchiveSessionQtTest::CompleteDownloadIsArchivedBeforeTheWindowShowsIt() {
    const QString path = dir_.filePath("archive.sqlite");
    QVERIFY(StartLogger(path));
    CHisdataDlg dlg(*session_);
    // What another reader of the archive finds at the moment the window hears of the download.
    std::vector<RecordingInfo> seenWhenShown;
    connect(session_.get(), &LoggerSession::downloadEnded, this, [&] {
        ArchiveStore reader;
        QVERIFY(reader.Open(ArchiveLocation::SQLiteFile(path)).Ok());
        QVERIFY(reader.List({}, &seenWhenShown).Ok());
    });
    QSignalSpy failed(session_.get(), &LoggerSession::archiveFailed);
    dlg.StartDownload();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() == 490, 30000);

    QCOMPARE(failed.count(), 0);
    QCOMPARE(seenWhenShown.size(), size_t{1});
    // A copy: the reader above fills the list again when the next download ends.
    const RecordingInfo info = seenWhenShown[0];
    QCOMPARE(info.recordCount, 490);
    QCOMPARE(info.origin, QString(RecordingOrigin::Download));
    QCOMPARE(info.logger.serial, QString("A1B2C3D4"));
    std::string summary;
    for (const std::string& line :
         AnalysisTextLines(AnalyseRecording(dlg.DataSet()), session_->Context().units))
        summary += line + "\n";
    QCOMPARE(info.summary, QString::fromStdString(summary));

    ArchiveStore store;
    QVERIFY(store.Open(ArchiveLocation::SQLiteFile(path)).Ok());
    QByteArray stored;
    QVERIFY(store.Bytes(info.id, &stored).Ok());
    QCOMPARE(stored, SavedBytes(*session_));

    // The same records downloaded again are the same bytes: kept once.
    QSignalSpy archived(session_.get(), &LoggerSession::downloadArchived);
    dlg.StartDownload();
    QTRY_VERIFY_WITH_TIMEOUT(archived.count() == 1, 30000);
    QCOMPARE(archived.at(0).at(0).toLongLong(), info.id);
    std::vector<RecordingInfo> after;
    QVERIFY(store.List({}, &after).Ok());
    QCOMPARE(after.size(), size_t{1});
}

void ArchiveSessionQtTest::RefusedArchiveLeavesTheDownloadShownWithOneMessage_data() {
    QTest::addColumn<QString>("archive");  // relative to the temporary folder
    QTest::addColumn<bool>("full");
    // A plain file where the archive's folder should be refuses even the superuser.
    QTest::newRow("folder is a file") << "taken/archive.sqlite" << false;
    QTest::newRow("full disk") << "archive.sqlite" << true;
}

void ArchiveSessionQtTest::RefusedArchiveLeavesTheDownloadShownWithOneMessage() {
    QFETCH(QString, archive);
    QFETCH(bool, full);
    QFile taken(dir_.filePath("taken"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString path = dir_.filePath(archive);
    QVERIFY(StartLogger(path));
    CHisdataDlg dlg(*session_);
    QSignalSpy failed(session_.get(), &LoggerSession::archiveFailed);
    QSignalSpy archived(session_.get(), &LoggerSession::downloadArchived);
    {
        std::unique_ptr<FileSizeLimit> limit(full ? new FileSizeLimit : nullptr);
        dlg.StartDownload();
        QTRY_VERIFY_WITH_TIMEOUT(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() == 490, 30000);
    }
    QCOMPARE(archived.count(), 0);
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.at(0).at(0).toString().contains(path), qPrintable(failed.at(0).at(0).toString()));
    // Still there to be saved by hand.
    QCOMPARE(SavedBytes(*session_).isEmpty(), false);
    QCOMPARE(dlg.DataSet().recordCount, 490);
}

// The logger's block as the session last read it, changed the way another state of the logger reads.
using BlockChange = std::function<void(DeviceParameters&)>;
Q_DECLARE_METATYPE(BlockChange)

void ArchiveSessionQtTest::UnarchivedRecordsAreThoseOfTheCurrentRecordingNoDownloadHolds_data() {
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QString>("archive");  // relative to the temporary folder
    QTest::addColumn<BlockChange>("change");
    QTest::addColumn<qint64>("expected");
    const BlockChange same = [](DeviceParameters&) {};
    QTest::newRow("nothing downloaded") << false << "archive.sqlite" << same << qint64{490};
    QTest::newRow("downloaded") << true << "archive.sqlite" << same << qint64{0};
    QTest::newRow("recorded on since") << true << "archive.sqlite" << BlockChange([](DeviceParameters& b) {
        b.SetBigEndian32(DeviceParameters::kRecordCount, 497);
    }) << qint64{7};
    QTest::newRow("a new recording") << true << "archive.sqlite" << BlockChange([](DeviceParameters& b) {
        DateTimeField start = b.DateTime(DeviceParameters::kRecordStartTime);
        ++start.day;
        b.SetDateTime(DeviceParameters::kRecordStartTime, start);
    }) << qint64{490};
    QTest::newRow("another logger") << true << "archive.sqlite" << BlockChange([](DeviceParameters& b) {
        b.SetByte(b.Offsets().deviceInfo + DeviceParameters::kInfoSerial, 'Z');
    }) << qint64{490};
    QTest::newRow("no records") << false << "archive.sqlite" << BlockChange([](DeviceParameters& b) {
        b.SetBigEndian32(DeviceParameters::kRecordCount, 0);
    }) << qint64{0};
    // A plain file where the archive's folder should be: the archive cannot answer.
    QTest::newRow("no archive") << false << "taken/archive.sqlite" << same << qint64{490};
}

void ArchiveSessionQtTest::UnarchivedRecordsAreThoseOfTheCurrentRecordingNoDownloadHolds() {
    QFETCH(bool, downloaded);
    QFETCH(QString, archive);
    QFETCH(BlockChange, change);
    QFETCH(qint64, expected);
    QFile taken(dir_.filePath("taken"));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    for (const char* file : {"archive.sqlite", "archive.sqlite-wal", "archive.sqlite-shm"})
        QFile::remove(dir_.filePath(file));
    QVERIFY(StartLogger(dir_.filePath(archive)));
    if (downloaded) {
        CHisdataDlg dlg(*session_);
        QSignalSpy archived(session_.get(), &LoggerSession::downloadArchived);
        dlg.StartDownload();
        QTRY_VERIFY_WITH_TIMEOUT(archived.count() == 1, 30000);
    }
    change(session_->Context().deviceParameters);
    QCOMPARE(session_->UnarchivedRecordCount(), expected);
    QCOMPARE(session_->HoldsUnarchivedRecords(), expected > 0);
}

QTEST_MAIN(ArchiveSessionQtTest)
#include "ArchiveSessionQtTest.moc"
