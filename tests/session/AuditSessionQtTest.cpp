// What the program changes on a logger leaves an audit entry, written by the session where the
// command is issued: the wizard's write with the old and new value of each field it changed, the
// clock, the stop and the temperature unit.
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "core/device/Commands.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/EmulatorProcess.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/skin/ShowMessage.h"

Q_DECLARE_METATYPE(std::function<int(LoggerSession&)>)

class AuditSessionQtTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void WizardWriteKeepsOldAndNewValuesOfWhatChanged();
    void LoggerCommandsLeaveOneEntryEach_data();
    void LoggerCommandsLeaveOneEntryEach();
    void FailedCommandLeavesNoEntry();

private:
    bool StartLogger(const std::vector<std::string>& options = {});
    std::vector<AuditEntry> Entries();

    QTemporaryDir dir_;
    EmulatorProcess emulator_;
    std::unique_ptr<LoggerSession> session_;
    QStringList messages_;
};

bool AuditSessionQtTest::StartLogger(const std::vector<std::string>& options) {
    if (!emulator_.start(options)) return false;
    DeviceContext& context = session_->Context();
    emulator_.attachToContext(context, 3);
    session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(dir_.filePath("archive.sqlite")));
    session_->LinkSettingsChanged();
    if (!ReadDeviceState(session_->Link(), context.deviceParameters)) return false;
    context.deviceParameters.RebuildEnabledChannels();
    return true;
}

std::vector<AuditEntry> AuditSessionQtTest::Entries() {
    ArchiveStore store;
    std::vector<AuditEntry> entries;
    if (store.Open(ArchiveLocation::SQLiteFile(dir_.filePath("archive.sqlite"))).Ok())
        store.Audit({}, &entries);
    return entries;
}

void AuditSessionQtTest::init() {
    QVERIFY(dir_.isValid());
    SetEdition(Edition::Chinese);
    messages_.clear();
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    session_ = std::make_unique<LoggerSession>();
}

void AuditSessionQtTest::cleanup() {
    SetShowMessageHook({});
    session_.reset();
    emulator_.stop();
    QFile::remove(dir_.filePath("archive.sqlite"));
}

void AuditSessionQtTest::WizardWriteKeepsOldAndNewValuesOfWhatChanged() {
    QVERIFY(StartLogger({"--interval", "60", "--set", "device.work_status=0"}));
    CDevConfigDlg wizard(*session_, session_->Context().deviceParameters);
    wizard.show();
    auto* next = wizard.findChild<QPushButton*>("1039");
    QVERIFY(next != nullptr);
    next->click();
    wizard.findChild<QTimeEdit*>("1004")->setTime(QTime(0, 2, 0));
    next->click();
    next->click();
    QSignalSpy done(&wizard, &CDevConfigDlg::writeFinished);
    next->click();  // Finish
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toInt(), 0);
    QVERIFY(messages_.isEmpty());

    const std::vector<AuditEntry> entries = Entries();
    QCOMPARE(entries.size(), size_t{1});
    const AuditEntry& entry = entries[0];
    QCOMPARE(entry.action, QString(AuditAction::ConfigurationWritten));
    QCOMPARE(entry.logger.serial, QString("A1B2C3D4"));
    // Only what changed: the interval, not the fields the wizard wrote back as they were.
    QCOMPARE(entry.oldValue, QStringLiteral("记录间隔：00:01:00"));
    QCOMPARE(entry.newValue, QStringLiteral("记录间隔：00:02:00"));
    QVERIFY(entry.reason.isEmpty());
}

void AuditSessionQtTest::LoggerCommandsLeaveOneEntryEach_data() {
    QTest::addColumn<std::function<int(LoggerSession&)>>("command");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("oldValue");  // "*": any
    QTest::addColumn<QString>("newValue");
    QTest::newRow("stop") << std::function<int(LoggerSession&)>([](LoggerSession& s) {
        return s.StopRecording();
    }) << QString(AuditAction::RecordingStopped)
                          << QStringLiteral("工作状态：正在记录") << QStringLiteral("工作状态：停止状态");
    QTest::newRow("clock") << std::function<int(LoggerSession&)>(
                                  [](LoggerSession& s) { return s.SetLoggerClock(); })
                           << QString(AuditAction::ClockSet) << QString() << QStringLiteral("*");
    QTest::newRow("unit") << std::function<int(LoggerSession&)>([](LoggerSession& s) {
        return s.ChangeTemperatureType(kFahrenheit);
    }) << QString(AuditAction::TemperatureUnitChanged)
                          << QStringLiteral("℃") << QStringLiteral("℉");
}

void AuditSessionQtTest::LoggerCommandsLeaveOneEntryEach() {
    QFETCH(std::function<int(LoggerSession&)>, command);
    QFETCH(QString, action);
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QVERIFY(StartLogger({"--set", "device.work_status=1"}));
    QCOMPARE(command(*session_), 0);
    const std::vector<AuditEntry> entries = Entries();
    QCOMPARE(entries.size(), size_t{1});
    QCOMPARE(entries[0].action, action);
    QCOMPARE(entries[0].logger.serial, QString("A1B2C3D4"));
    QCOMPARE(entries[0].oldValue, oldValue);
    if (newValue == "*")
        QVERIFY(!entries[0].newValue.isEmpty());
    else
        QCOMPARE(entries[0].newValue, newValue);
}

void AuditSessionQtTest::FailedCommandLeavesNoEntry() {
    QVERIFY(StartLogger({"--set", "device.work_status=1"}));
    emulator_.stop();
    session_->SetSleep([](int) {});
    QVERIFY(session_->StopRecording() != 0);
    QVERIFY(Entries().empty());
}

QTEST_MAIN(AuditSessionQtTest)
#include "AuditSessionQtTest.moc"
