// The configuration dialogs headless against the emulator: prompt countdown, wizard pages, Finish,
// the write worker and its failures, and the clock, system, serial-port and information dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <fstream>
#include <memory>

#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/ProfileFile.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"
#include "ui/config/CDevConfigDlg.h"
#include "ui/config/CDeviceInfoDlg.h"
#include "ui/config/CPromptDlg.h"
#include "ui/config/CSerialConfig.h"
#include "ui/config/CSystemConfigDlg.h"
#include "ui/config/ArchiveBeforeErase.h"
#include "ui/config/CTimeCheckDlg.h"
#include "ui/config/EraseQuestion.h"
#include "ui/skin/MsgBox.h"
#include "ui/skin/PopupFrameSkin.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

// QTest::addColumn and QFETCH keep their row values in QVariant, so Edition and both vector types
// must be declared metatypes before the data functions below can use them as columns.
Q_DECLARE_METATYPE(Edition)
Q_DECLARE_METATYPE(std::vector<int>)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {
// Looks up a child widget by object name and type; the dialogs name their controls with numeric
// ids. Because findChild filters by T, one id can name different widgets: "1038" is the Previous
// button as a QPushButton and a page-three label as a QLabel.
template <typename T>
T* Control(QWidget* dialog, const char* id) {
    T* control = dialog->findChild<T*>(QString::fromLatin1(id));
    // qFatal aborts the whole run, so a renamed or retyped control fails loudly instead of the
    // test dereferencing null.
    if (!control) qFatal("no control %s", id);
    return control;
}

// Keeps byte 2 of each frame in the emulator's request log, in the order the frames were logged;
// an absent or empty log gives an empty vector, which the "nothing sent" checks rely on.
std::vector<int> LoggedCommands(const std::string& path) {
    std::vector<int> commands;
    for (const auto& frame : ReadRequestLog(path)) commands.push_back(frame[2]);
    return commands;
}
}  // namespace

class ConfigDialogsQtTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Filled by the show-message hook, so each test compares the exact texts the dialogs reported,
    // in order.
    QStringList messages_;
    QStringList questions_;  // asked through the message box's yes/no variant
    // Reset to true in init; the yes/no tests set it from their data row before opening the
    // dialog.
    bool answer_ = true;     // given to each of them
    EmulatorProcess logger_;
    std::string log_;
    // Rebuilt per test, and sometimes mid-test after SetEdition, because the session takes its
    // sizes from the edition current when it is made.
    std::unique_ptr<LoggerSession> session_;

    // Dereferences session_, so NewSession must have run before this and before StartLogger or
    // ReadLogger.
    DeviceContext& Context() { return session_->Context(); }
    // A session with a fresh context, sized for the current edition.
    void NewSession() { session_ = std::make_unique<LoggerSession>(); }

    // The emulator with a request log, attached to the context; the log starts empty.
    bool StartLogger(std::vector<std::string> options = {}) {
        // The request-log option is appended after the caller's options, so every started emulator
        // logs to the same file in the temporary directory.
        options.insert(options.end(), {"--request-log", log_});
        if (!logger_.start(options)) return false;
        // Stops at the first failed start, so a failed start leaves the context unattached and the
        // test's QVERIFY reports it.
        logger_.attachToContext(Context(), 4);
        return true;
    }
    // Reads the logger's parameter block the way the application connects. A failed read only
    // warns, so a test still runs on whatever the block holds.
    DeviceParameters ReadLogger() {
        DeviceParameters block;
        if (!ReadDeviceState(session_->Link(), block)) qWarning("connect failed");
        // Derives the enabled-channel list from the raw bytes just read; the wizard's channel rows
        // depend on it.
        block.RebuildEnabledChannels();
        // Deleting the log after the read means later LoggedCommands and LoggedPayloads see only
        // what the dialog under test sent.
        std::remove(log_.c_str());
        return block;
    }
    std::string SettingsPath() const { return dir_.path().toStdString() + "/" + kSettingsFileName; }

private slots:
    // The hooks capture this and outlive no test: they run once for the whole class and read the
    // per-test fields that init resets.
    void initTestCase() {
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
        SetAskYesNoHook([this](const QString& text) {
            questions_ << text;
            return answer_;
        });
        // The logger's records are in no archive here: the user goes on without archiving them.
        SetAskChoiceHook([](const QString&) { return int(kContinueWithoutId); });
        // One fixed log path in the temporary directory, shared by every test; init and ReadLogger
        // delete the file rather than truncate it.
        log_ = dir_.path().toStdString() + "/requests.log";
    }
    void init() {
        // The edition is set before NewSession, so every test starts from a session built for the
        // same edition.
        SetEdition(Edition::Chinese);
        NewSession();
        Context().programDirectory = dir_.path().toStdString() + "/";
        // Set on the fresh context each time, because NewSession replaced the previous context
        // along with its settings.
        Context().retryCount = 1;
        // Removing the settings file lets the system-dialog rows read -1 as "nothing was saved".
        QFile::remove(QString::fromStdString(SettingsPath()));
        std::remove(log_.c_str());
        messages_.clear();
        questions_.clear();
        answer_ = true;
    }
    // The emulator stops before the session goes, so the attached context never outlives its link.
    // The edition goes back for tests that changed it.
    void cleanup() {
        logger_.stop();
        session_.reset();
        SetEdition(Edition::Chinese);
    }

    // The prompt starts at 30 and counts down one per Tick: after 29 ticks it shows 1 and is still
    // open, and the 30th tick closes it as Rejected.
    void promptCancelsItselfAtZero() {
        CPromptDlg prompt;
        prompt.show();
        auto* shown = Control<QLabel>(&prompt, "1005");
        QCOMPARE(shown->text(), QStringLiteral("30"));
        for (int i = 0; i < 29; ++i) prompt.Tick();
        QCOMPARE(shown->text(), QStringLiteral("1"));
        QVERIFY(prompt.isVisible());
        prompt.Tick();
        QVERIFY(!prompt.isVisible());
        QCOMPARE(prompt.result(), int(QDialog::Rejected));

        CPromptDlg go;
        go.show();
        // Button "1007" accepts the prompt at once, without waiting for the countdown.
        Control<QPushButton>(&go, "1007")->click();
        QCOMPARE(go.result(), int(QDialog::Accepted));
    }

    void wizardWalksThePagesAndWrites() {
        QVERIFY(StartLogger());
        CDevConfigDlg wizard(*session_, ReadLogger());
        wizard.show();
        auto* previous = Control<QPushButton>(&wizard, "1038");
        auto* next = Control<QPushButton>(&wizard, "1039");
        // Previous starts disabled because page one has nothing before it.
        QVERIFY(!previous->isEnabled());
        QCOMPARE(Control<QLineEdit>(&wizard, "1001")->text(), QStringLiteral("环境监测实验室"));
        Control<QLineEdit>(&wizard, "1002")->setText(QStringLiteral("二号库"));
        // Three Next clicks go from page 1 to page 4, where Next turns into Finish; one Previous
        // turns it back to Next.
        next->click();
        next->click();
        next->click();
        QCOMPARE(wizard.CurrentPage(), 4);
        QCOMPARE(next->text(), QStringLiteral("完  成"));
        previous->click();
        QCOMPARE(next->text(), QStringLiteral("下一步"));
        next->click();
        // Rows of channels 1, 2 and 4 are usable; row 3 stays disabled and shows 0.
        QVERIFY(Control<QLineEdit>(&wizard, "1011")->isEnabled());
        QVERIFY(!Control<QLineEdit>(&wizard, "1017")->isEnabled());
        QCOMPARE(Control<QLineEdit>(&wizard, "1017")->text(), QStringLiteral("0"));
        QCOMPARE(Control<QLineEdit>(&wizard, "1014")->text(), QStringLiteral("90.0"));
        QVERIFY(Control<QCheckBox>(&wizard, "1016")->isChecked());
        QCOMPARE(Control<QLineEdit>(&wizard, "1015")->text(), QStringLiteral("30.0"));
        // Typed as a user types them: the edits take more decimals than the logger keeps, but no
        // value beyond its 16-bit tenths (the key that would leave them is refused).
        struct Typed {
            const char *id, *keys, *shown;
        };
        // Each edit holds at most 3276.7 and at least -3276.8, the range of 16-bit tenths. In
        // "5000" the last 0 would make 5000 and is dropped. In "-3276.9" and "3276.8" the final
        // digit leaves the range, leaving "-3276." and "3276.". Both "4.35" forms pass whole.
        for (const Typed& t : {Typed{"1020", "5000", "500"}, Typed{"1021", "-3276.9", "-3276."},
                               Typed{"1020", "3276.8", "3276."}, Typed{"1021", "-3276.8", "-3276.8"},
                               Typed{"1020", "4.35", "4.35"}, Typed{"1021", "-4.35", "-4.35"}}) {
            auto* edit = Control<QLineEdit>(&wizard, t.id);  // channel 4 upper and lower
            // selectAll makes the typed keys replace the old value instead of being inserted into
            // it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(t.keys));
            QCOMPARE(edit->text(), QString::fromLatin1(t.shown));
        }

        QSignalSpy done(&wizard, &CDevConfigDlg::writeFinished);
        next->click();
        // Finish starts the write on a worker and returns at once; the status label begins with
        // one dot and grows while the write runs.
        QVERIFY(wizard.Writing());
        QCOMPARE(Control<QLabel>(&wizard, "1041")->text(), QStringLiteral("参数配置中."));
        QVERIFY(done.wait(20000));
        // The signal's first argument is the failure code; 0 means every step succeeded.
        QCOMPARE(done.at(0).at(0).toInt(), 0);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(messages_.isEmpty());
        const auto alarms = LoggedPayloads(log_, 0x1F);
        QCOMPARE(alarms.size(), size_t(1));
        // Exactly one alarm frame is sent. Its payload is 15 bytes, of which bytes 10 to 14 belong
        // to channel 4.
        QCOMPARE(alarms[0].size(), size_t(15));
        const std::vector<uint8_t> channel4(alarms[0].begin() + 10, alarms[0].end());
        // -4.35 becomes -43 tenths, and 4.35 becomes 43. As big-endian 16-bit values these are FF
        // D5 and 00 2B, after a leading 0 byte.
        QCOMPARE(channel4, (std::vector<uint8_t>{0, 0xFF, 0xD5, 0x00, 43}));  // -4.35 -> -43, 4.35 -> 43
    }

    // Enter goes on, page after page: the page that hides hands the focus to Next, never to
    // Previous, and no other button becomes the default.
    void enterGoesForwardOnEveryPage() {
        // A zeroed block and no emulator are enough, because only navigation is exercised here.
        CDevConfigDlg wizard(*session_, DeviceParameters{});
        wizard.show();
        // Key clicks go to the focus widget, so the window must be active before the loop sends
        // Return.
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        auto* previous = Control<QPushButton>(&wizard, "1038");
        auto* next = Control<QPushButton>(&wizard, "1039");
        Control<QLineEdit>(&wizard, "1001")->setFocus();  // the user clicked into the user name
        for (int page = 2; page <= 4; ++page) {
            // Return goes to whatever holds the focus. The check that Next holds it after each
            // page change is what makes the next Return go forward.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(wizard.CurrentPage(), page);
            QCOMPARE(QApplication::focusWidget(), next);
            QVERIFY(next->isDefault());
            QVERIFY(!previous->isDefault());
        }
        previous->setFocus();  // even with the focus on Previous, Enter does not go back
        // Return on Previous does not go back, so the page stays at 4.
        QTest::keyClick(previous, Qt::Key_Return);
        QCOMPARE(wizard.CurrentPage(), 4);
    }

    // Each wizard button shows its longest text whole in both editions ("Previou" was clipped).
    void wizardButtonsFitTheirTexts_data() {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("zh") << Edition::Chinese;
        QTest::newRow("en") << Edition::English;
    }
    void wizardButtonsFitTheirTexts() {
        QFETCH(Edition, edition);
        SetEdition(edition);
        // Each data row rebuilds the wizard, so its texts and button widths come from the edition
        // just set.
        CDevConfigDlg wizard(*session_, DeviceParameters{});
        wizard.show();
        struct Button {
            const char* id;
            QList<TextId> texts;
        };
        QRect row;
        for (const Button& b :
             {Button{"1038", {TextId::CfgPrevious}}, Button{"1039", {TextId::CfgNext, TextId::CfgFinish}},
              Button{"1008", {TextId::CfgCancel}}}) {
            auto* button = Control<QPushButton>(&wizard, b.id);
            for (TextId id : b.texts) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.rect = button->rect();
                // Default buttons can get extra frame space from the style, so the content rect is
                // measured with the button's own default state.
                option.features =
                    button->isDefault() ? QStyleOptionButton::DefaultButton : QStyleOptionButton::None;
                const QRect inside =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                // The text's advance in the button's font is compared with the style's content
                // width; a longer text would be clipped.
                const int needed = button->fontMetrics().horizontalAdvance(QString::fromUtf8(Tx(id)));
                QVERIFY2(needed <= inside.width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3")
                                                                  .arg(Tx(id))
                                                                  .arg(needed)
                                                                  .arg(inside.width())));
            }
            // row accumulates the geometry of the buttons checked so far, so each new button must
            // lie beside them, not overlap them.
            QVERIFY(!row.intersects(button->geometry()));  // side by side, inside the dialog
            QVERIFY(wizard.rect().contains(button->geometry()));
            row = row.united(button->geometry());
        }
        // The status label must not overlap any of the three buttons.
        QVERIFY(!Control<QLabel>(&wizard, "1041")->geometry().intersects(row));
    }

    void questionBoxSaysNoUnlessAskedYes() {
        CMsgBox question(QStringLiteral("?"), nullptr, CMsgBox::Buttons::YesNo);
        // A yes/no box makes No its default button, so a bare Enter declines.
        QCOMPARE(question.NoButton()->text(), QStringLiteral("否"));
        QVERIFY(question.NoButton()->isDefault());
        // exec blocks in its own event loop, so the key and the click are queued with a zero timer
        // that runs once that loop starts.
        QTimer::singleShot(0, &question, [&question] { QTest::keyClick(&question, Qt::Key_Return); });
        QCOMPARE(question.exec(), int(QDialog::Rejected));
        QTimer::singleShot(0, &question, [&question] { question.YesButton()->click(); });
        QCOMPARE(question.exec(), int(QDialog::Accepted));
    }

    // The English logger's title longer than 15 characters opens whole (it once opened cut).
    void wizardOpensWithTheWholeName() {
        // The session is rebuilt after the edition change, which also means retryCount must be set
        // again on the new context.
        SetEdition(Edition::English);
        NewSession();
        Context().retryCount = 1;
        QVERIFY(StartLogger(
            {"--set", "device.title_hex=57 61 72 65 68 6F 75 73 65 20 42 20 96 20 63 6C 69 6D 61 74 65"}));
        CDevConfigDlg wizard(*session_, ReadLogger());
        QCOMPARE(Control<QLineEdit>(&wizard, "1002")->text(), QStringLiteral("Warehouse B – climate"));
    }

    void pageTwoKeepsTheTenSecondRule() {
        CDevConfigDlg wizard(*session_, DeviceParameters{});
        wizard.show();
        auto* refresh = Control<QComboBox>(&wizard, "1003");
        auto* interval = Control<QTimeEdit>(&wizard, "1004");
        refresh->setCurrentIndex(0);
        interval->setTime(QTime(0, 0, 5));
        // Switching the refresh mode to item 1 raises a 5-second interval to 10 seconds at once.
        refresh->setCurrentIndex(1);  // "记录同步" lifts it at once
        QCOMPARE(interval->time(), QTime(0, 0, 10));
        interval->setTime(QTime(0, 0, 5));
        // Three clicks reach page 4 and the fourth is Finish. The interval was lowered to 5
        // seconds again, so Finish shows the rule's message and starts no write.
        for (int i = 0; i < 4; ++i) Control<QPushButton>(&wizard, "1039")->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("“显示刷新”为记录同步时记录间隔不能小于10秒")});
        QVERIFY(!wizard.Writing());
        QCOMPARE(wizard.CurrentPage(), 4);
    }

    void pageThreeRules() {
        CDevConfigDlg wizard(*session_, DeviceParameters{});
        wizard.show();
        auto* mode = Control<QComboBox>(&wizard, "1006");
        auto* start = Control<QComboBox>(&wizard, "1007");
        auto* stop = Control<QComboBox>(&wizard, "1010");
        // Two Next clicks reach page 3.
        Control<QPushButton>(&wizard, "1039")->click();
        Control<QPushButton>(&wizard, "1039")->click();
        // A zeroed block maps to mode item 0, which hides the start and stop choices and shows
        // label "1038" in their place.
        QCOMPARE(mode->currentIndex(), 0);  // a zeroed block records by hand
        QVERIFY(start->isHidden() && stop->isHidden());
        QVERIFY(Control<QLabel>(&wizard, "1038")->isVisible());
        QVERIFY(!Control<QDateEdit>(&wizard, "1095")->isEnabled());
        // Mode item 1 shows the start and stop lists. Start item 1 enables the start date, stop
        // item 3 shows the count edit, stop item 1 shows the stop date, and stop item 2 keeps the
        // stop date but disables it.
        mode->setCurrentIndex(1);
        QVERIFY(start->isVisible() && !Control<QLabel>(&wizard, "1039")->isVisible());
        start->setCurrentIndex(1);
        QVERIFY(Control<QDateEdit>(&wizard, "1095")->isEnabled());
        stop->setCurrentIndex(3);  // by count
        QVERIFY(Control<QLineEdit>(&wizard, "1037")->isVisible());
        QVERIFY(Control<QLineEdit>(&wizard, "1037")->isEnabled());
        QVERIFY(!Control<QDateEdit>(&wizard, "1097")->isVisible());
        stop->setCurrentIndex(1);  // timed
        QVERIFY(Control<QDateEdit>(&wizard, "1097")->isVisible());
        QVERIFY(!Control<QLabel>(&wizard, "1036")->isVisible());
        stop->setCurrentIndex(2);  // FIFO
        QVERIFY(!Control<QDateEdit>(&wizard, "1097")->isEnabled());
        // Years the logger's date byte cannot hold cannot be chosen.
        auto* startDate = Control<QDateEdit>(&wizard, "1095");
        // The start date is clamped to years 2000 to 2207: 1999-12-31 becomes a date in 2000, and
        // 2300 becomes 2207.
        startDate->setDate(QDate(1999, 12, 31));
        QCOMPARE(startDate->date().year(), 2000);
        startDate->setDate(QDate(2300, 1, 1));
        QCOMPARE(startDate->date().year(), 2207);
    }

    void silentLoggerAfterStepThreeLeavesFinishUsable() {
        QVERIFY(StartLogger());
        // The block is read from a normal emulator first. That one is stopped and replaced by one
        // started with --stop-after 6, which the wizard then writes to.
        const DeviceParameters block = ReadLogger();
        logger_.stop();
        QVERIFY(StartLogger({"--stop-after", "6"}));
        CDevConfigDlg wizard(*session_, block);
        wizard.show();
        auto* next = Control<QPushButton>(&wizard, "1039");
        for (int i = 0; i < 3; ++i) next->click();
        QSignalSpy done(&wizard, &CDevConfigDlg::writeFinished);
        next->click();
        QVERIFY(done.wait(20000));
        // Failure code 4 comes with the alarm-settings message. The log holds seven requests,
        // ending with 0x1F, the alarm frame that failed.
        QCOMPARE(done.at(0).at(0).toInt(), 4);
        QCOMPARE(messages_, QStringList{QStringLiteral("报警属性配置失败")});
        QCOMPARE(LoggedCommands(log_), (std::vector<int>{0x11, 0x20, 0x16, 0x21, 0x14, 0x15, 0x1F}));
        // After a failure the wizard stays open on page 4, leaves writing mode and clears the
        // status, so Finish can be pressed again.
        QVERIFY(wizard.isVisible());
        QCOMPARE(wizard.CurrentPage(), 4);
        QVERIFY(!wizard.Writing());
        QCOMPARE(Control<QLabel>(&wizard, "1041")->text(), QString());

        logger_.stop();
        // A fresh emulator with the same request log; the second emission of writeFinished carries
        // 0.
        QVERIFY(StartLogger());
        next->click();  // Finish again, now with a logger that answers
        QVERIFY(done.wait(20000));
        QCOMPARE(done.at(1).at(0).toInt(), 0);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
    }

    void cancelDuringWriteKeepsTheWizard() {
        QVERIFY(StartLogger());
        const DeviceParameters block = ReadLogger();
        logger_.stop();
        // --delay 150 slows each answer so that the write is still running when the cancel
        // attempts arrive.
        QVERIFY(StartLogger({"--delay", "150"}));
        CDevConfigDlg wizard(*session_, block);
        wizard.show();
        auto* next = Control<QPushButton>(&wizard, "1039");
        for (int i = 0; i < 3; ++i) next->click();
        QSignalSpy done(&wizard, &CDevConfigDlg::writeFinished);
        next->click();
        auto* status = Control<QLabel>(&wizard, "1041");
        // Waiting for two dots proves the worker has started and the status timer has ticked at
        // least once.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("参数配置中.."), 2000);
        // Cancel, the frame's close button and the window system's close each answer with the same
        // wait message, and none of them closes the wizard.
        Control<QPushButton>(&wizard, "1008")->click();
        wizard.CloseButton()->click();  // the frame's close button
        wizard.close();                 // the window system's close
        const QString wait = QStringLiteral("正在配置属性，请稍候……");
        QCOMPARE(messages_, (QStringList{wait, wait, wait}));
        QVERIFY(wizard.isVisible());
        next->click();  // Finish while writing does nothing
        QVERIFY(done.wait(20000));
        // Only one writeFinished and one 0x11 frame show that the extra Finish did not start a
        // second write.
        QCOMPARE(done.count(), 1);
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(LoggedPayloads(log_, 0x11).size(), size_t(1));
    }

    void systemDialog_data() {
        QTest::addColumn<QTime>("interval");
        QTest::addColumn<int>("typeItem");
        QTest::addColumn<bool>("answer");  // to the question before the type is written
        QTest::addColumn<QStringList>("expectedQuestions");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<std::vector<int>>("expectedCommands");
        QTest::addColumn<int>("savedInterval");
        QTest::addColumn<int>("savedType");
        // The 1500 records come from the emulator's block.
        const QStringList erase{QStringLiteral("记录仪中的 1500 条记录将被清除，是否继续？")};
        // A zero interval is refused before anything is sent or saved, so both saved values read
        // -1 and the dialog stays open.
        QTest::newRow("zero interval")
            << QTime(0, 0, 0) << 1 << true << QStringList{} << QStringList{QStringLiteral("记录间隔应大于0")}
            << std::vector<int>{} << -1 << -1;
        // Type item 0 matches the logger, so only the settings change: 1 minute 30 gives 90
        // seconds, saved with type 17.
        QTest::newRow("type unchanged") << QTime(0, 1, 30) << 0 << true << QStringList{} << QStringList{}
                                        << std::vector<int>{} << 90 << 17;
        // Changing the type asks the erase question first. After Yes, 0x23 and then 0x1E are sent,
        // and the 5-second interval and type 170 are saved.
        QTest::newRow("type changed") << QTime(0, 0, 5) << 1 << true << erase
                                      << QStringList{QStringLiteral("温度类型配置成功，请重新进行设备联机")}
                                      << std::vector<int>{0x23, 0x1E} << 5 << 170;
        // Declining leaves the logger, the settings and the dialog as they were.
        QTest::newRow("type change declined")
            << QTime(0, 0, 5) << 1 << false << erase << QStringList{} << std::vector<int>{} << -1 << -1;
    }
    void systemDialog() {
        QFETCH(QTime, interval);
        QFETCH(int, typeItem);
        QFETCH(bool, answer);
        QFETCH(QStringList, expectedQuestions);
        QFETCH(QStringList, expectedMessages);
        QFETCH(std::vector<int>, expectedCommands);
        QFETCH(int, savedInterval);
        QFETCH(int, savedType);
        QVERIFY(StartLogger());
        Context().deviceParameters = ReadLogger();
        // The picker is filled from onlineInterval, so 60 seconds shows as 0:01:00.
        Context().onlineInterval = 60;
        answer_ = answer;
        CSystemConfigDlg dialog(*session_);
        dialog.show();
        auto* picker = Control<QTimeEdit>(&dialog, "1039");
        QCOMPARE(picker->time(), QTime(0, 1, 0));
        picker->setTime(interval);
        Control<QComboBox>(&dialog, "1046")->setCurrentIndex(typeItem);
        Control<QPushButton>(&dialog, "1007")->click();
        QCOMPARE(questions_, expectedQuestions);
        QCOMPARE(messages_, expectedMessages);
        QCOMPARE(LoggedCommands(log_), expectedCommands);
        // LoggerWritten is true exactly when the row expects frames to have been sent.
        QCOMPARE(dialog.LoggerWritten(), !expectedCommands.empty());
        if (!expectedCommands.empty())  // after Yes the same bytes as ever
            QCOMPARE(ReadRequestLog(log_),
                     (std::vector<std::vector<uint8_t>>{RequestWriteTemperatureType(kFahrenheit),
                                                        RequestStartRecord()}));
        QCOMPARE(ReadProfileInt(SettingsPath(), kSectionRealInterval, kKeyRealTime, -1), savedInterval);
        QCOMPARE(ReadProfileInt(SettingsPath(), kSectionConfig, kKeyTemperatureType, -1), savedType);
        if (savedInterval < 0) QVERIFY(dialog.isVisible());
        // After the zero-interval refusal the picker goes back to the context's 60 seconds.
        if (interval == QTime(0, 0, 0)) QCOMPARE(picker->time(), QTime(0, 1, 0));  // reset from the context
        if (!answer) {
            // Declined: the logger and the settings are as they were; the list shows the type in use.
            QCOMPARE(Control<QComboBox>(&dialog, "1046")->currentIndex(), 0);
            QCOMPARE(Context().temperatureType, kCelsius);
        }
    }

    void eraseQuestionNamesTheRecordCount_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<int>("records");  // -1: a block never read from a logger
        QTest::addColumn<QString>("question");
        QTest::newRow("zh many") << Edition::Chinese << 20000
                                 << "记录仪中的 20000 条记录将被清除，是否继续？";
        QTest::newRow("zh none") << Edition::Chinese << 0 << "记录仪中的 0 条记录将被清除，是否继续？";
        QTest::newRow("zh unknown") << Edition::Chinese << -1 << "记录仪中的全部记录将被清除，是否继续？";
        QTest::newRow("en many") << Edition::English << 20000
                                 << "The logger holds 20000 records that will be erased. Continue?";
        QTest::newRow("en one") << Edition::English << 1
                                << "The logger holds 1 record that will be erased. Continue?";
        QTest::newRow("en unknown") << Edition::English << -1
                                    << "All records the logger holds will be erased. Continue?";
    }
    void eraseQuestionNamesTheRecordCount() {
        QFETCH(Edition, edition);
        QFETCH(int, records);
        QFETCH(QString, question);
        SetEdition(edition);
        DeviceParameters block;
        // With records -1 the block stays all zero, which reads as never read from a logger and
        // gives the "all records" wording.
        if (records >= 0) {
            block.SetByte(DeviceParameters::kWorkStatus, 1);  // any logger's block has something set
            // The count is written big-endian at its offset, so "zh none" still names 0 records,
            // because the work-status byte marks the block as read.
            block.SetBigEndian32(DeviceParameters::kRecordCount, static_cast<uint32_t>(records));
        }
        QCOMPARE(EraseRecordsQuestion(block), question);
    }

    void systemDialogFailedTypeSavesNothing() {
        // The --bit7-to option aimed at 0x1E makes that request fail, per the message expected
        // below. Going by the expected state, the type is still written, so the context's type
        // changes.
        QVERIFY(StartLogger({"--bit7-to", "1E"}));
        CSystemConfigDlg dialog(*session_);
        dialog.show();
        Control<QComboBox>(&dialog, "1046")->setCurrentIndex(1);
        Control<QPushButton>(&dialog, "1007")->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("温度类型配置失败，请检查通信情况")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(Context().temperatureType, kFahrenheit);  // only the restart failed
        // No settings file exists afterwards, so even the interval is not saved when the restart
        // fails.
        QVERIFY(!QFile::exists(QString::fromStdString(SettingsPath())));
    }

    void serialDialogWithoutPortsKeepsThePort() {
        DeviceContext& context = Context();
        context.portNumber = 3;
        // With an empty port list the dialog offers COM1 to COM16 and selects the configured port.
        context.portList.clear();
        CSerialConfig dialog(*session_);
        QComboBox* list = dialog.PortList();
        QCOMPARE(list->count(), 16);
        QCOMPARE(list->itemText(0), QStringLiteral("COM1"));
        QCOMPARE(list->itemText(15), QStringLiteral("COM16"));
        QCOMPARE(list->currentText(), QStringLiteral("COM3"));
        list->setCurrentIndex(10);
        // OK with item 10 chosen is accepted, yet portNumber stays 3.
        dialog.OnOk();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(context.portNumber, 3);
    }

    void refreshFindsAPortThatAppeared() {
        DeviceContext& context = Context();
        const std::string adapter = dir_.path().toStdString() + "/ttyNewAdapter";
        // comDevices maps port 50 to a path that does not exist yet, so the first list is the COM1
        // to COM16 fallback.
        context.comDevices[50] = adapter;
        context.portList.clear();
        context.portNumber = 50;
        CSerialConfig dialog(*session_);
        QCOMPARE(dialog.PortList()->count(), 16);  // nothing present yet: COM1 to COM16
        std::ofstream(adapter) << "";              // the adapter is plugged in
        // Refresh ("1099") scans again, finds the new file, lists COM50 with its path as tooltip
        // and selects it. The list's size matches the context's portList afterwards, so refresh
        // writes the list back into the context.
        Control<QPushButton>(&dialog, "1099")->click();
        const int index = dialog.PortList()->findText(QStringLiteral("COM50"));
        QVERIFY(index >= 0);
        QCOMPARE(dialog.PortList()->currentIndex(), index);  // the configured port is selected again
        QCOMPARE(dialog.PortList()->itemData(index, Qt::ToolTipRole).toString(),
                 QString::fromStdString(adapter));
        QCOMPARE(dialog.PortList()->count(), int(context.portList.size()));
    }

    void serialDialogTakesTheChosenPortWithItsPath() {
        DeviceContext& context = Context();
        context.comDevices[40] = "/tmp/some-logger-link";
        context.portList = {2, 40};
        context.portNumber = 2;
        CSerialConfig dialog(*session_);
        QComboBox* list = dialog.PortList();
        QCOMPARE(list->count(), 2);
        // Port 2 has no comDevices entry, so its tooltip is /dev/ttyS1; port 40 shows its mapped
        // path.
        QCOMPARE(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyS1"));
        QCOMPARE(list->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("/tmp/some-logger-link"));
        list->setCurrentIndex(1);
        // OK stores the chosen item's port number, 40, in the context.
        Control<QPushButton>(&dialog, "1007")->click();
        QCOMPARE(context.portNumber, 40);
        QVERIFY(dialog.findChild<QComboBox*>(QStringLiteral("1002"))->isHidden());
    }

    // With the default skin's title strip the drop-down used to reach into the button row.
    void serialDialogListStandsClearOfItsButtons_data() {
        QTest::addColumn<Edition>("edition");
        QTest::newRow("zh") << Edition::Chinese;
        QTest::newRow("en") << Edition::English;
    }
    void serialDialogListStandsClearOfItsButtons() {
        QFETCH(Edition, edition);
        SetEdition(edition);
        NewSession();
        // The skin is loaded before the dialog is built and shown, so the layout uses its title
        // strip.
        LoadPopupFrameSkin("", QStringLiteral(ZORVA_SKIN_DIR), "public_config.ini");
        CSerialConfig dialog(*session_);
        dialog.show();
        // Loading from a missing directory afterwards keeps the skin from reaching later tests;
        // the geometry checked below was already set by show.
        LoadPopupFrameSkin("", dir_.path() + QStringLiteral("/no-skin"), "public_config.ini");
        const QRect list = dialog.PortList()->geometry();
        const QRect content = dialog.ContentRect();
        QVERIFY(list.top() > content.top());
        for (const char* id : {"1099", "1007", "1008"}) {
            const QRect button = Control<QPushButton>(&dialog, id)->geometry();
            // Each button must start more than 6 px below the list and stay inside the content
            // rect.
            QVERIFY2(button.top() > list.bottom() + 6, id);
            QVERIFY2(content.contains(button), id);
        }
    }

    void deviceInformation_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("zh") << Edition::Chinese
                            << QStringList{"设备型号：ZR-TH3000", "序 列 号：A1B2C3D4", "存储容量：60000",
                                           "固件版本：2.3"};
        QTest::newRow("en") << Edition::English
                            << QStringList{"Device model：ZR-TH3000", "Serial number：A1B2C3D4",
                                           "Capacity：60000", "Firmware version：2.3"};
    }
    void deviceInformation() {
        QFETCH(Edition, edition);
        QFETCH(QStringList, lines);
        SetEdition(edition);
        NewSession();
        QVERIFY(StartLogger());
        // The block is read straight into the context, and the log is deleted, so the check at the
        // end sees only what the dialog itself sends.
        QVERIFY(ReadDeviceState(session_->Link(), Context().deviceParameters));
        std::remove(log_.c_str());
        CDeviceInfoDlg dialog(*session_);
        QStringList shown;
        // The dialog builds its lines from the context's block alone; each label is joined to its
        // value by a full-width colon.
        for (int i = 0; i < dialog.List()->count(); ++i) shown << dialog.List()->item(i)->text();
        QCOMPARE(shown, lines);
        QVERIFY(LoggedCommands(log_).empty());  // the dialog sends nothing
    }

    void clockDialog_data() {
        QTest::addColumn<std::vector<std::string>>("options");
        QTest::addColumn<bool>("answer");  // to the question before the clock is set
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("clockFrames");
        // Yes gives one clock frame and closes the dialog. The --bit7-to option aimed at 0x13
        // gives one frame, the failure message and an open dialog. No sends nothing.
        QTest::newRow("accepted") << std::vector<std::string>{} << true << QStringList{} << true << 1;
        QTest::newRow("refused") << std::vector<std::string>{"--bit7-to", "13"} << true
                                 << QStringList{QStringLiteral("时钟校准失败，请检查通信状况")} << false << 1;
        QTest::newRow("declined") << std::vector<std::string>{} << false << QStringList{} << false << 0;
    }
    void clockDialog() {
        QFETCH(std::vector<std::string>, options);
        QFETCH(bool, answer);
        QFETCH(QStringList, expectedMessages);
        QFETCH(bool, accepted);
        QFETCH(int, clockFrames);
        QVERIFY(StartLogger(options));
        Context().deviceParameters = ReadLogger();
        answer_ = answer;
        CTimeCheckDlg dialog(*session_);
        dialog.show();
        // The shown time must be "yyyy-MM-dd hh:mm:ss" with two-digit fields.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                    .match(dialog.ShownTime())
                    .hasMatch());
        Control<QPushButton>(&dialog, "1031")->click();
        // Setting the clock always asks the erase question first, naming the emulator's 1500
        // records.
        QCOMPARE(questions_, QStringList{QStringLiteral("记录仪中的 1500 条记录将被清除，是否继续？")});
        QCOMPARE(messages_, expectedMessages);
        QCOMPARE(dialog.isVisible(), !accepted);
        // The clock frame is the only request, so the total number of frames equals clockFrames.
        QCOMPARE(LoggedCommands(log_).size(), size_t(clockFrames));  // declined: nothing at all
        const auto sent = LoggedPayloads(log_, 0x13);
        QCOMPARE(sent.size(), size_t(clockFrames));
        // Every clock frame sent carries a 6-byte payload.
        for (const auto& payload : sent) QCOMPARE(payload.size(), size_t(6));
    }
};

// QTEST_MAIN supplies main, which builds the QApplication that the widgets need. The class is
// declared in this .cpp file, so its moc output is included here.
QTEST_MAIN(ConfigDialogsQtTest)
#include "ConfigDialogsQtTest.moc"
