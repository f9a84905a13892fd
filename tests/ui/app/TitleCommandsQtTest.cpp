// Commands that reach dialogs and other windows through the main window: serial-port confirmation,
// clock calibration, configuring and starting the logger, the edition-only save commands, shutdown.
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "AppFixture.h"
#include "core/device/Commands.h"
#include "core/model/CodePage.h"
#include "core/model/Edition.h"
#include "core/model/ProfileFile.h"
#include "core/model/PropertyLines.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/SampleHistory.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/PelnixApp.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

// Drives the main window's commands end to end: each test builds a CPelnixDlg on a fresh
// LoggerSession, replaces the window's dialog entries with lambdas, dispatches a command by
// number, and then checks the bottom bar, title-bar buttons, property panel, settings file and
// captured messages. Where a logger is needed, an emulator process is attached to the session's
// context on a chosen port and answers the device commands. Every message passes through the
// show-message hook into messages_, so a test can require exactly one expected text or none.
// init() removes the settings file, so ReadProfileInt returns its default of -1 until a command
// writes the port.
Q_DECLARE_METATYPE(Edition)
Q_DECLARE_METATYPE(std::vector<std::string>)

class TitleCommandsQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    // Cleared in init; tests compare the whole list, so an extra or missing message fails them.
    QStringList messages_;
    // Rebuilt in init and destroyed in cleanup, so no window, context or download carries over
    // from one test to the next.
    std::unique_ptr<LoggerSession> session_;

private slots:
    // The hooks are set once for the whole run and capture this, which lives as long as the run
    // does.
    void initTestCase() {
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        // The logger's records are in no archive here: the user goes on without archiving them.
        SetAskChoiceHook([](const QString&) { return int(kContinueWithoutId); });
    }
    // Chinese is restored first because the tests compare Chinese texts, and one test switches to
    // English.
    void init() {
        SetEdition(Edition::Chinese);
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        QFile::remove(fixture_.Directory() + kSettingsFileName);
        messages_.clear();
    }
    void cleanup() {
        // Undoes saveCommandsOnlyInChineseEdition's edition change so that the next test's init
        // and window start in Chinese.
        SetEdition(Edition::Chinese);
        session_.reset();
    }

    // Only a confirmed serial-port dialog may save and show its port; a cancelled one must change
    // neither.
    void confirmedSerialPortIsSavedAndShown() {
        CPelnixDlg window(*session_);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:0"));
        bool confirm = false;
        // The hook changes the context's port before it returns. On the cancelled run this shows
        // that a changed context alone reaches neither the bottom bar nor the settings file.
        window.dialogs.runSerialConfig = [&] {
            session_->Context().portNumber = 12;
            return confirm;
        };
        const std::string settings = fixture_.Directory().toStdString() + kSettingsFileName;
        window.DispatchMenuCommand(1003);  // cancelled: nothing saved or shown
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:0"));
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), -1);
        confirm = true;
        window.DispatchMenuCommand(1003);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:12"));
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), 12);
    }

    // The port the user confirms must win over the one the background search finds.
    void portChosenDuringStartupSearchIsKept() {
        // The search is still busy with a slow logger when the user confirms another port; the
        // search must not overwrite the user's choice afterwards.
        EmulatorProcess emulator;
        // A 150 ms reply delay keeps the search busy when command 1003 arrives.
        QVERIFY(emulator.start({"--delay", "150"}));
        emulator.attachToContext(session_->Context(), 9);
        DeviceContext& context = session_->Context();
        context.portNumber = 0;
        // The search has two ports to try: 3, whose device path does not exist in the fixture
        // directory, and 9, where the emulator is attached.
        context.comDevices[3] = fixture_.Directory().toStdString() + "no-such-port";
        context.portList = {3, 9};
        CPelnixDlg window(*session_);
        window.dialogs.runSerialConfig = [this] {
            session_->Context().portNumber = 12;
            return true;
        };
        // The order matters: start the search, confirm a port while it runs, then wait for it. Any
        // later write by the search would then be visible to the checks below.
        window.StartAutoConnect();
        window.DispatchMenuCommand(1003);
        window.WaitForAutoConnect();
        // The emulator sits on port 9, so a result of 12 means the search did not overwrite the
        // choice.
        QCOMPARE(context.portNumber, 12);
        const std::string settings = fixture_.Directory().toStdString() + kSettingsFileName;
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), 12);
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:12"));
    }

    // The first row uses the emulator's defaults. The second row passes options under which
    // calibration fails, so the failure text is expected.
    void calibrationStartsRecording_data() {
        QTest::addColumn<std::vector<std::string>>("emulatorOptions");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << std::vector<std::string>{} << QStringLiteral("时间校准成功");
        QTest::newRow("refused") << std::vector<std::string>{"--bit7-to", "1E"}
                                 << QStringLiteral("时间校准失败，请检查通信情况");
    }
    void calibrationStartsRecording() {
        QFETCH(std::vector<std::string>, emulatorOptions);
        QFETCH(QString, message);
        EmulatorProcess emulator;
        QVERIFY(emulator.start(emulatorOptions));
        emulator.attachToContext(session_->Context(), 6);
        CPelnixDlg window(*session_);
        window.dialogs.runTimeCheck = [] { return false; };
        window.DispatchMenuCommand(1006);  // dialog cancelled: no StartRecord, no message
        QVERIFY(messages_.isEmpty());
        // With the dialog accepted, exactly one message follows, and it is the one the row names.
        window.dialogs.runTimeCheck = [] { return true; };
        window.DispatchMenuCommand(1006);
        QCOMPARE(messages_, QStringList{message});
    }

    void failedStartStillSwapsAndReconnects_data() {
        QTest::addColumn<std::vector<std::string>>("emulatorOptions");
        QTest::addColumn<QStringList>("expectedMessages");
        // Both rows start with the logger stopped. The second adds an option under which the start
        // gets no reply, which must produce the configuration-failure message.
        QTest::newRow("started") << std::vector<std::string>{"--set", "device.work_status=0"}
                                 << QStringList{};
        QTest::newRow("start refused")
            << std::vector<std::string>{"--set", "device.work_status=0", "--no-reply-to", "1E"}
            << QStringList{QStringLiteral("参数配置失败，请检查通信情况")};
    }
    void failedStartStillSwapsAndReconnects() {
        QFETCH(std::vector<std::string>, emulatorOptions);
        QFETCH(QStringList, expectedMessages);
        EmulatorProcess emulator;
        QVERIFY(emulator.start(emulatorOptions));
        emulator.attachToContext(session_->Context(), 6);
        CPelnixDlg window(*session_);
        CTitlebarDlg* title = window.TitleBar();
        // Command 1141 connects, as the flag check below confirms.
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        QVERIFY(title->Button(1144)->isHidden());  // stopped logger: the start button shows

        int wizardRuns = 0;
        window.dialogs.runPrompt = [] { return true; };
        // The first run returns Cancelled (1 > 1 is false); every later run returns Written (for
        // example 2 > 1).
        window.dialogs.runDeviceConfig = [&] {
            return ++wizardRuns > 1 ? WizardEnd::Written : WizardEnd::Cancelled;
        };
        title->OnCommand(1143);  // wizard cancelled: the command ends
        QCOMPARE(wizardRuns, 1);
        QVERIFY(title->Button(1144)->isHidden());
        QVERIFY(messages_.isEmpty());

        // On the refused row the message appears, yet the checks below still require a reconnected
        // title bar and the device panel.
        title->OnCommand(1143);
        QCOMPARE(messages_, expectedMessages);
        QVERIFY(title->Flags().connected);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);
        // The pair follows the status read back by the reconnect.
        const bool recording = session_->Context().deviceParameters.WorkStatus() == 1;
        // The logger records only when no failure message was shown.
        QCOMPARE(recording, expectedMessages.isEmpty());
        // Exactly one of the two buttons shows, and which one follows the status read back, not
        // the command's outcome.
        QCOMPARE(title->Button(1144)->isHidden(), !recording);
        QCOMPARE(title->Button(1143)->isHidden(), recording);
    }

    // Each command that changes the logger reads its state again, so the panel shows what the logger
    // now reports; before, it kept "记录次数：1500" and the old names until the user reconnected.
    // The window's dialog entries stand in for the dialogs and send what those send.
    void commandsThatChangeTheLoggerShowItsNewState_data() {
        // Row is the child index under the first top-level item of the property tree.
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("row");  // of the work properties
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("clock calibrated") << 1006 << 10 << "记录次数：1500"
                                          << "记录次数：1";
        QTest::newRow("temperature type") << 1005 << 10 << "记录次数：1500"
                                          << "记录次数：1";
        QTest::newRow("wizard cancelled after a failed step") << 1143 << 1 << "用 户 名：环境监测实验室"
                                                              << "用 户 名：二号库";
        QTest::newRow("wizard cancelled before writing") << 1143 << 1 << "用 户 名：环境监测实验室"
                                                         << "用 户 名：环境监测实验室";
    }
    void commandsThatChangeTheLoggerShowItsNewState() {
        QFETCH(int, command);
        QFETCH(int, row);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Only the wizard row whose before and after texts are the same leaves changes false. Its
        // wizard then returns Cancelled without writing anything.
        const bool changes = before != after;
        EmulatorProcess emulator;
        QVERIFY(emulator.start());
        emulator.attachToContext(session_->Context(), 6);
        CPelnixDlg window(*session_);
        CTitlebarDlg* title = window.TitleBar();
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        // Re-read on each call because the panel may rebuild its items after the command.
        auto line = [&] { return window.PropertyBar()->Tree()->topLevelItem(0)->child(row)->text(0); };
        QCOMPARE(line(), before);

        AppDialogs& dialogs = window.dialogs;
        LoggerSession& session = *session_;
        // The hooks send real device commands through the session's link. A changed panel line can
        // therefore only come from the window reading the logger again.
        dialogs.runTimeCheck = [&session] { return SetClockToNow(session.Link()) == 0; };
        dialogs.runSystemConfig = [&session] {
            // The && stops the chain: StartRecord is sent only when the temperature-type write
            // returned 0.
            return WriteTemperatureType(session.Link(), kFahrenheit) == 0 && StartRecord(session.Link()) == 0;
        };
        dialogs.runPrompt = [] { return true; };
        dialogs.runDeviceConfig = [changes, &session] {
            if (!changes) return WizardEnd::Cancelled;
            // Step 1 taken, a later one failed.
            WriteNames(session.Link(), EncodeCp936("二号库"), EncodeCp936("冷库温湿度记录"));
            return WizardEnd::CancelledAfterWrite;
        };
        // Command 1143 is a title-bar command, as in failedStartStillSwapsAndReconnects; the
        // others go through the menu.
        if (command == 1143)
            title->OnCommand(command);
        else
            window.DispatchMenuCommand(command);
        QCOMPARE(line(), after);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);
        QVERIFY(title->Flags().connected);
        if (command == 1005)  // the logger converted its ℃ channels
            QCOMPARE(window.PropertyBar()->Tree()->topLevelItem(1)->child(2)->text(0),
                     QStringLiteral("通道1单位：℉"));
    }

    // Across the four dispatched commands, two file dialogs are reached in Chinese and none in
    // English.
    void saveCommandsOnlyInChineseEdition_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<int>("expectedCalls");
        QTest::newRow("zh") << Edition::Chinese << 2;
        QTest::newRow("en") << Edition::English << 0;
    }
    void saveCommandsOnlyInChineseEdition() {
        QFETCH(Edition, edition);
        QFETCH(int, expectedCalls);
        SetEdition(edition);
        // The session from init was built under Chinese, so a new one is built after SetEdition
        // for this row's edition.
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        // One record to save, so that each command reaches its file dialog.
        SampleHistory sample;
        sample.channels = {{0, ChannelConfig{}}};
        sample.records = 1;
        // A fixed time and value make the one record the same on every run.
        sample.time = [](int) { return int64_t{1700000000}; };
        sample.value = [](int, int) { return 21.5; };
        sample.Build(session_->Context().historyParameters, session_->History());
        session_->History().dataValid = 1;
        int calls = 0;
        // Each setter returns the previous hook, and both are put back before the comparison so
        // the other tests see the normal dialogs. These hooks only count calls and return an empty
        // choice or path.
        const auto textDialog = SaveHistoryCommand::SetDialogHook([&](QWidget*, const QStringList&) {
            ++calls;
            return SaveHistoryCommand::Choice{};
        });
        const auto pdfDialog = SetPdfSaveDialogHook([&](QWidget*) {
            ++calls;
            return QString();
        });
        CPelnixDlg window(*session_);
        window.DispatchMenuCommand(1012);
        window.DispatchMenuCommand(1013);
        window.DispatchMenuCommand(0);
        window.DispatchMenuCommand(1004);
        SaveHistoryCommand::SetDialogHook(textDialog);
        SetPdfSaveDialogHook(pdfDialog);
        QCOMPARE(calls, expectedCalls);
    }

    // Closing stops a running download before the program ends, and the download it cancelled says
    // nothing: the window is gone and the program no longer counts as running.
    void shutdownStopsADownloadWithoutAMessage() {
        // Set here so the test can see the shutdown clear it.
        CPelnixApp::SetRunning(true);
        EmulatorProcess emulator;
        // A 100 ms reply delay keeps the download running when the close command comes.
        QVERIFY(emulator.start({"--delay", "100"}));
        emulator.attachToContext(session_->Context(), 6);
        CPelnixDlg window(*session_);
        window.show();
        window.TitleBar()->OnCommand(kBtnDeviceConnect);
        QVERIFY(window.TitleBar()->Flags().connected);
        window.TitleBar()->OnCommand(kBtnHisdataDownload);
        // Confirms that a download is in progress at the moment of closing.
        QVERIFY(session_->Download().workerRunning.load() == 1);
        // The window must emit closed exactly once for the close command.
        QSignalSpy closed(&window, &CPelnixDlg::closed);
        window.TitleBar()->OnCommand(1134);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
        QVERIFY(!CPelnixApp::Running());
        // The download no longer exists once the close command returns, before any wait.
        QVERIFY(!session_->Download().Exists());
        QTest::qWait(200);  // anything the cancelled download posted has arrived
        QVERIFY(messages_.isEmpty());
    }
};

QTEST_MAIN(TitleCommandsQtTest)
#include "TitleCommandsQtTest.moc"
