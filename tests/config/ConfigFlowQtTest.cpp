// The title bar and menu commands through the real configuration dialogs: the modal dialogs are
// answered the way a user would answer them, and the logger is the emulator.
#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/AppFixture.h"
#include "app/AppHooks.h"
#include "app/BottombarDlg.h"
#include "app/ConfigHooks.h"
#include "app/PelnixDlg.h"
#include "app/TitlebarDlg.h"
#include "config/CDevConfigDlg.h"
#include "model/Edition.h"
#include "model/ProfileFile.h"
#include "model/Settings.h"
#include "skin/ShowMessage.h"
#include "skin/SkinButton.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"

namespace {
// Presses the buttons (by control id) of whichever modal dialog is open, one press per poll, in order.
class ModalClicker : public QObject {
public:
    // Each 30 ms tick presses at most one button, so a chain of dialogs is answered one step per
    // tick. Presses wait while no modal is open, or while the configuration wizard reports that it
    // is writing.
    explicit ModalClicker(QStringList presses) : presses_(std::move(presses)) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || presses_.isEmpty()) return;
            if (auto* wizard = qobject_cast<CDevConfigDlg*>(modal); wizard && wizard->Writing()) return;
            // Buttons are found by object name, which holds the control id. A press whose button
            // is not in the current modal stays queued.
            if (auto* button = modal->findChild<QPushButton*>(presses_.first())) {
                // Dropped before the click, so the same press is not made twice if the click
                // re-enters the event loop and the timer fires again.
                presses_.removeFirst();
                button->click();
            }
        });
        timer_.start(30);
    }
    // True once every press has been made. Tests check it after the command returns, because the
    // modal dialogs run inside that call.
    bool Done() const { return presses_.isEmpty(); }

private:
    QStringList presses_;
    QTimer timer_;
};

// The byte at index 2 of each request frame the emulator logged, in order of arrival.
std::vector<int> Commands(const std::string& log) {
    std::vector<int> commands;
    for (const auto& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
    return commands;
}
}  // namespace

// Lets Edition be a column type in data rows and be read back with QFETCH.
Q_DECLARE_METATYPE(Edition)

class ConfigFlowQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    QStringList messages_;
    EmulatorProcess logger_;
    std::string log_;

private slots:
    void initTestCase() {
        // Every message box text is collected instead of shown, so tests can compare the texts.
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        log_ = fixture_.Directory().toStdString() + "requests.log";
    }
    void init() {
        SetEdition(Edition::Chinese);
        fixture_.ResetContext();
        messages_.clear();
        GetAppHooks() = AppHooks{};
        InstallConfigHooks();
        // Each test starts from the Chinese edition, a fresh context, no messages, default hooks
        // with the configuration hooks installed, and no request log left from an earlier test.
        std::remove(log_.c_str());
    }
    void cleanup() {
        // Stopping the logger, clearing hooks and destroying the device context leaves the next
        // test nothing from this one.
        logger_.stop();
        GetAppHooks() = AppHooks{};
        DestroyDeviceContext();
    }

    void startRecordGoesThroughPromptAndWizard_data() {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("zh") << Edition::Chinese;
        QTest::newRow("en") << Edition::English;
    }
    void startRecordGoesThroughPromptAndWizard() {
        QFETCH(Edition, edition);
        SetEdition(edition);
        fixture_.ResetContext();
        // The emulator starts with device.work_status set to 0 and logs every request to log_.
        QVERIFY(logger_.start({"--set", "device.work_status=0", "--request-log", log_}));
        logger_.attachToContext(2);
        CPelnixDlg window;
        CTitlebarDlg* title = window.TitleBar();
        // Command 1141 must leave the title bar connected, with button 1144 hidden, before the
        // flow starts.
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        QVERIFY(title->Button(1144)->isHidden());
        // The log is cleared after connecting, so only the requests of the start-record flow are
        // compared.
        std::remove(log_.c_str());

        ModalClicker clicker({"1007", "1039", "1039", "1039", "1039"});  // 进入, then Next x3 and Finish
        title->OnCommand(1143);
        QVERIFY(clicker.Done());
        // All five presses must have been used, and no message may be shown.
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
        logger_.attachToContext(2);
        CPelnixDlg window;
        // Pressing 1008 on the prompt must end the flow before any request reaches the logger.
        ModalClicker clicker({"1008"});
        window.TitleBar()->OnCommand(1143);
        QVERIFY(clicker.Done());
        QVERIFY(Commands(log_).empty());
    }

    void clockCalibrationRestartsTheLogger_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("started") << QString() << QStringLiteral("时间校准成功");
        QTest::newRow("start refused")
            << QStringLiteral("1E:1") << QStringLiteral("时间校准失败，请检查通信情况");
    }
    void clockCalibrationRestartsTheLogger() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        std::vector<std::string> options{"--request-log", log_};
        // With a fault, --bit7-to is given the fault text. Both rows expect the same two requests,
        // so the refusal shows only in the message.
        if (!fault.isEmpty()) options.insert(options.end(), {"--bit7-to", fault.toStdString()});
        QVERIFY(logger_.start(options));
        logger_.attachToContext(2);
        CPelnixDlg window;
        ModalClicker clicker({"1031"});
        window.DispatchMenuCommand(1006);
        QVERIFY(clicker.Done());
        QCOMPARE(messages_, QStringList{message});
        QCOMPARE(Commands(log_), (std::vector<int>{0x13, 0x1E}));
    }

    void chosenPortShowsInTheBottomBarAtOnce() {
        DeviceContext& context = GetDeviceContext();
        // Port 21 is mapped to a path where no logger lives. The list holds ports 4 and 21, with 4
        // chosen.
        context.comDevices[21] = "/tmp/no-such-logger";
        context.portList = {4, 21};
        context.portNumber = 4;
        CPelnixDlg window;
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:4"));
        bool chosen = false;
        // The port dialog is modal, so it is answered from a timer: the second entry of combo box
        // 1001, port 21, is picked and button 1007 pressed. If no modal is open after 50 ms,
        // chosen stays false.
        QTimer::singleShot(50, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            modal->findChild<QComboBox*>(QStringLiteral("1001"))->setCurrentIndex(1);
            modal->findChild<QPushButton*>(QStringLiteral("1007"))->click();
            chosen = true;
        });
        window.DispatchMenuCommand(1003);
        QVERIFY(chosen);
        // The choice must reach the context and the bottom bar text at once.
        QCOMPARE(context.portNumber, 21);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:21"));
        // The next start connects to the chosen port.
        const std::string settings = fixture_.Directory().toStdString() + kSettingsFileName;
        // The port is also stored in the settings file, read back with -1 as the value when
        // absent.
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), 21);
    }
};

QTEST_MAIN(ConfigFlowQtTest)
#include "ConfigFlowQtTest.moc"
