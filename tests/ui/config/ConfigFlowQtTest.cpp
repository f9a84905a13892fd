// The title bar and menu commands through the real configuration dialogs: the modal dialogs are
// answered the way a user would answer them, and the logger is the emulator.
#include <QAbstractButton>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "core/model/Edition.h"
#include "core/model/ProfileFile.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"
#include "ui/app/AppFixture.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

namespace {
// Presses the buttons (by control id) of whichever modal dialog is open, one press per poll, in order.
class ModalClicker : public QObject {
public:
    explicit ModalClicker(QStringList presses) : presses_(std::move(presses)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || presses_.isEmpty()) return;
            if (auto* wizard = qobject_cast<CDevConfigDlg*>(modal); wizard && wizard->Writing()) return;
            if (auto* button = modal->findChild<QAbstractButton*>(presses_.first())) {
                presses_.removeFirst();
                // Queued: a press that opens another modal box must not hold this timer's slot, or
                // the timer could not fire again to answer it.
                QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            }
        });
        timer_.start(30);
    }
    bool Done() const { return presses_.isEmpty(); }

private:
    QStringList presses_;
    QTimer timer_;
};

std::vector<int> Commands(const std::string& log) {
    std::vector<int> commands;
    for (const auto& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
    return commands;
}
}  // namespace

Q_DECLARE_METATYPE(Edition)
Q_DECLARE_METATYPE(std::vector<int>)

class ConfigFlowQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    QStringList messages_;
    EmulatorProcess logger_;
    std::string log_;
    std::unique_ptr<LoggerSession> session_;  // a fresh one for each test

    DeviceContext& Context() { return session_->Context(); }

private slots:
    void initTestCase() {
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        log_ = fixture_.Directory().toStdString() + "requests.log";
    }
    void init() {
        SetEdition(Edition::Chinese);
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        // Nothing is downloaded here: the archive stays empty, and the logger's records are not in it.
        session_->SetArchiveLocation(ArchiveLocation::SQLiteFile(fixture_.Directory() + "archive.sqlite"));
        messages_.clear();
        std::remove(log_.c_str());
    }
    void cleanup() {
        logger_.stop();
        session_.reset();
    }

    void startRecordGoesThroughPromptAndWizard_data() {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("zh") << Edition::Chinese;
        QTest::newRow("en") << Edition::English;
    }
    void startRecordGoesThroughPromptAndWizard() {
        QFETCH(Edition, edition);
        SetEdition(edition);
        fixture_.ResetContext(*session_);
        QVERIFY(logger_.start({"--set", "device.work_status=0", "--request-log", log_}));
        logger_.attachToContext(Context(), 2);
        CPelnixDlg window(*session_);
        CTitlebarDlg* title = window.TitleBar();
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        QVERIFY(title->Button(1144)->isHidden());
        std::remove(log_.c_str());

        // Without archiving (the archive question's 1112), 进入, then Next x3 and Finish.
        ModalClicker clicker({"1112", "1007", "1039", "1039", "1039", "1039"});
        title->OnCommand(1143);
        QVERIFY(clicker.Done());
        QVERIFY(messages_.isEmpty());
        const std::vector<int> expected{0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F, 0x13, 0x23,  // wizard
                                        0x1E,                                                  // StartRecord
                                        0x01, 0x02, 0x02, 0x02, 0x06};                         // reconnect
        QCOMPARE(Commands(log_), expected);
        QVERIFY(title->Flags().connected);
        QVERIFY(title->Button(1143)->isHidden());  // the logger now records
        QVERIFY(!title->Button(1144)->isHidden());
    }

    void cancelledPromptSendsNothing() {
        QVERIFY(logger_.start({"--request-log", log_}));
        logger_.attachToContext(Context(), 2);
        CPelnixDlg window(*session_);
        // Never connected: no records are known, and the prompt comes first.
        ModalClicker clicker({"1008"});
        window.TitleBar()->OnCommand(1143);
        QVERIFY(clicker.Done());
        QVERIFY(Commands(log_).empty());
    }

    void clockCalibrationRestartsTheLogger_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("presses");  // 校准, without archiving, the answer to the question
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<std::vector<int>>("expectedCommands");
        const std::vector<int> restartAndRead{0x13, 0x1E, 0x01, 0x02, 0x02, 0x02, 0x06};
        QTest::newRow("started") << QString() << QStringList{"1031", "1112", "1106"}
                                 << QStringList{QStringLiteral("时间校准成功")} << restartAndRead;
        QTest::newRow("start refused")
            << QStringLiteral("1E:1") << QStringList{"1031", "1112", "1106"}
            << QStringList{QStringLiteral("时间校准失败，请检查通信情况")} << restartAndRead;
        // No, then the dialog's close button: not a byte reaches the logger.
        QTest::newRow("declined") << QString() << QStringList{"1031", "1112", "1107", "11025"} << QStringList{}
                                  << std::vector<int>{};
    }
    void clockCalibrationRestartsTheLogger() {
        QFETCH(QString, fault);
        QFETCH(QStringList, presses);
        QFETCH(QStringList, expectedMessages);
        QFETCH(std::vector<int>, expectedCommands);
        std::vector<std::string> options{"--request-log", log_};
        if (!fault.isEmpty()) options.insert(options.end(), {"--bit7-to", fault.toStdString()});
        QVERIFY(logger_.start(options));
        logger_.attachToContext(Context(), 2);
        CPelnixDlg window(*session_);
        window.TitleBar()->OnCommand(1141);
        QVERIFY(window.TitleBar()->Flags().connected);
        std::remove(log_.c_str());
        ModalClicker clicker(presses);
        window.DispatchMenuCommand(1006);
        QVERIFY(clicker.Done());
        QCOMPARE(messages_, expectedMessages);
        QCOMPARE(Commands(log_), expectedCommands);
    }

    void temperatureTypeAsksThenShowsTheConvertedChannels() {
        QVERIFY(logger_.start({"--request-log", log_}));
        logger_.attachToContext(Context(), 2);
        CPelnixDlg window(*session_);
        window.TitleBar()->OnCommand(1141);
        QVERIFY(window.TitleBar()->Flags().connected);
        std::remove(log_.c_str());
        ModalClicker answer({"1112", "1106"});  // without archiving, then Yes once the question is up
        QTimer::singleShot(50, [] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog) return;
            dialog->findChild<QComboBox*>(QStringLiteral("1046"))->setCurrentIndex(1);  // ℉
            dialog->findChild<QPushButton*>(QStringLiteral("1007"))->click();
        });
        window.DispatchMenuCommand(1005);
        QVERIFY(answer.Done());
        QCOMPARE(messages_, QStringList{QStringLiteral("温度类型配置成功，请重新进行设备联机")});
        QCOMPARE(Commands(log_), (std::vector<int>{0x23, 0x1E, 0x01, 0x02, 0x02, 0x02, 0x06}));
        // The panel shows the logger as it is now, without the reconnect the message asks for.
        QCOMPARE(window.PropertyBar()->Tree()->topLevelItem(1)->child(2)->text(0),
                 QStringLiteral("通道1单位：℉"));
        QCOMPARE(window.PropertyBar()->Tree()->topLevelItem(0)->child(10)->text(0),
                 QStringLiteral("记录次数：1"));
    }

    void wizardCancelledAfterAFailedStepReadsTheLoggerAgain() {
        QVERIFY(logger_.start({"--set", "device.work_status=0", "--bit7-to", "1F", "--request-log", log_}));
        logger_.attachToContext(Context(), 2);
        CPelnixDlg window(*session_);
        window.TitleBar()->OnCommand(1141);
        std::remove(log_.c_str());
        // Without archiving, 进入, Next x3, Finish (the alarms step fails), then Cancel on page 4.
        ModalClicker clicker({"1112", "1007", "1039", "1039", "1039", "1039", "1008"});
        window.TitleBar()->OnCommand(1143);
        QVERIFY(clicker.Done());
        QCOMPARE(messages_, QStringList{QStringLiteral("报警属性配置失败")});
        // The steps before the failing one stay written: no StartRecord, but the state is read again.
        QCOMPARE(Commands(log_), (std::vector<int>{0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F,  // wizard
                                                   0x01, 0x02, 0x02, 0x02, 0x06}));
        QVERIFY(window.TitleBar()->Flags().connected);
    }

    void chosenPortShowsInTheBottomBarAtOnce() {
        DeviceContext& context = Context();
        context.comDevices[21] = "/tmp/no-such-logger";
        context.portList = {4, 21};
        context.portNumber = 4;
        CPelnixDlg window(*session_);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:4"));
        bool chosen = false;
        QTimer::singleShot(50, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            modal->findChild<QComboBox*>(QStringLiteral("1001"))->setCurrentIndex(1);
            modal->findChild<QPushButton*>(QStringLiteral("1007"))->click();
            chosen = true;
        });
        window.DispatchMenuCommand(1003);
        QVERIFY(chosen);
        QCOMPARE(context.portNumber, 21);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:21"));
        // The next start connects to the chosen port.
        const std::string settings = fixture_.Directory().toStdString() + kSettingsFileName;
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), 21);
    }
};

QTEST_MAIN(ConfigFlowQtTest)
#include "ConfigFlowQtTest.moc"
