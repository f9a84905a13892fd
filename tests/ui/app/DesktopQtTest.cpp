/*
 * Qt tests of the desktop main window and its helpers: which command-line argument names the
 * record file, opening a record file by call, by drag and drop and by hand-over from a later
 * start, keyboard shortcuts and Tab/Space on the title buttons, tooltip language, English text
 * widths, the remembered file-dialog folder and Qt's own Chinese translations. Each test gets a
 * fresh LoggerSession and the Chinese edition from init(), while the fixture, the temporary folder
 * and the runtime-folder variable are set once for the whole run. Texts passed to ShowMessage are
 * collected in messages_ instead of being shown, and modal message boxes are closed by a timer so
 * no test waits for a user.
 */
#include <QDateEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "AppFixture.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/ProfileFile.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/DesktopSupport.h"
#include "ui/app/InstanceChannel.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/SingleInstanceLock.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/app/TitlebarRules.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CQueryDataDlg.h"
#include "ui/realtime/CRealdataDlg.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/FileDialogFolder.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

namespace {
// A record file of 12 records on two channels, written by the program's own writer.
bool WriteRecordFile(const QString& path) {
    // A session and history dialog of its own, so writing the file leaves the test's session
    // untouched.
    LoggerSession session;
    CHisdataDlg source(session);
    DeviceParameters& p = session.Context().historyParameters;
    // The mask sets the low two bits, matching the two channels filled below; the enabled list is
    // rebuilt from it before the channels are loaded.
    p.SetByte(DeviceParameters::kChannelMask, 0x03);
    p.RebuildEnabledChannels();
    p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
    source.ClearData();
    source.LoadChannels();
    HistoryDataSet& set = source.DataSet();
    // Channel 0 rises from 20.0 to 31.0 and channel 1 stays at 50.0, one record every 60 seconds.
    for (int i = 0; i < 12; ++i) {
        set.timestamps.push_back(1425182400 + 60 * i);
        set.channels[0].values.push_back(20.0 + i);
        set.channels[1].values.push_back(50.0);
    }
    // The count and the range statistics are set by hand after the values, since the loop only
    // fills the vectors.
    set.recordCount = 12;
    set.RecomputeRangeStatistics();
    // True only when the writer reports Ok.
    return RecordFile::Save(path.toStdString(), set, p) == RecordFileStatus::Ok;
}

CHisdataDlg* History(const CPelnixDlg& window) {
    // Null when the history window is not a CHisdataDlg.
    return qobject_cast<CHisdataDlg*>(window.HistoryWindow());
}

// Closes the next modal box and keeps its text.
void CloseNextBox(QString* text) {
    // The timer is armed before the call that opens the box, because that call blocks in the box's
    // own loop; after 50 ms the box is found as the active modal widget. When that widget is not a
    // QMessageBox, nothing is kept and nothing closes. The string behind text must outlive the
    // timer.
    QTimer::singleShot(50, [text] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
}

bool HasChinese(const QString& text) {
    // True when any character lies in the Unicode range U+4E00 to U+9FFF.
    return text.contains(QRegularExpression(QStringLiteral("[\\x{4E00}-\\x{9FFF}]")));
}
}  // namespace

// The title bar's open and download requests counted instead of carried out (a file dialog would
// wait for a user).
void CountTitleRequests(CPelnixDlg& window, int* opened, int* downloads) {
    CTitlebarDlg* title = window.TitleBar();
    // The window's own slots are cut off first, so each request is counted and nothing else runs.
    QObject::disconnect(title, &CTitlebarDlg::openFileRequested, &window, nullptr);
    QObject::disconnect(title, &CTitlebarDlg::downloadRequested, &window, nullptr);
    // The window is the context object, so the counters are disconnected with it; the ints must
    // live at least as long as the window.
    QObject::connect(title, &CTitlebarDlg::openFileRequested, &window, [opened] { ++*opened; });
    QObject::connect(title, &CTitlebarDlg::downloadRequested, &window, [downloads] { ++*downloads; });
}

class DesktopQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    // Made anew in init() and dropped in cleanup(), so no test sees another's context.
    std::unique_ptr<LoggerSession> session_;
    // Holds every file the tests write and serves as the runtime folder; removed with the test
    // object.
    QTemporaryDir files_;
    // Every text that reached the ShowMessage hook since the last init().
    QStringList messages_;

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        QVERIFY(files_.isValid());
        // The single-instance lock of the hand-over test lives in this user's runtime folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(files_.path()));
        // The hook captures this, so it writes into messages_ for the rest of the run.
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
    }
    void init() {
        session_ = std::make_unique<LoggerSession>();
        SetEdition(Edition::Chinese);
        fixture_.ResetContext(*session_);
        messages_.clear();
    }
    void cleanup() {
        // Tests that switch to English leave the Chinese edition behind for the next one.
        SetEdition(Edition::Chinese);
        session_.reset();
    }

    void recordFileArgumentIsTheFirstNonOption_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        // The first element is the program's own name and is never taken as the file.
        QTest::newRow("none") << QStringList{"zorva-record"} << QString();
        QTest::newRow("file") << QStringList{"zorva-record", "/data/a.jc"} << QString("/data/a.jc");
        QTest::newRow("relative") << QStringList{"zorva-record", "a.jc", "b.jc"} << QString("a.jc");
        // An argument that starts with "-" is an option and skipped, so the next one is the file.
        QTest::newRow("option first") << QStringList{"zorva-record", "--verbose", "b.jc"} << QString("b.jc");
        // After "--" nothing is an option, so a name that starts with "-" is still the file.
        QTest::newRow("after --") << QStringList{"zorva-record", "--", "-dash.jc"} << QString("-dash.jc");
        QTest::newRow("-- alone") << QStringList{"zorva-record", "--"} << QString();
        // An empty argument names no file.
        QTest::newRow("empty") << QStringList{"zorva-record", ""} << QString();
    }
    void recordFileArgumentIsTheFirstNonOption() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QCOMPARE(RecordFileArgument(arguments), file);
    }

    // What a file named on the command line or dropped on the window goes through.
    void namedRecordFileOpensInTheHistoryWindow() {
        const QString path = files_.filePath("named.jc");
        QVERIFY(WriteRecordFile(path));
        fixture_.ResetContext(*session_);
        CPelnixDlg window(*session_);
        window.show();
        // The realtime window is shown first, so the test can see that opening a file switches
        // away from it.
        window.DispatchMenuCommand(kCmdRealtimeBar);
        QVERIFY(window.RealtimeWindow()->isVisible());

        QVERIFY(window.OpenRecordFile(path));
        QVERIFY(window.HistoryWindow()->isVisible());
        QVERIFY(!window.RealtimeWindow()->isVisible());
        // Loading is checked through the window's flag and the 12 records of WriteRecordFile.
        QVERIFY(window.historyFileLoaded);
        QCOMPARE(History(window)->DataSet().recordCount, 12);
        QVERIFY(History(window)->DataSet().dataValid);

        // A file that is no record file is refused as the open dialog refuses it, and the loaded
        // data stays.
        const QString text = files_.filePath("notes.txt");
        QFile(text).open(QIODevice::WriteOnly);
        QString shown;
        CloseNextBox(&shown);
        // The refusal opens a message box, which CloseNextBox closes and whose text it keeps.
        QVERIFY(!window.OpenRecordFile(text));
        QVERIFY(!shown.isEmpty());
        const QString missing = files_.filePath("missing.jc");
        // Of the two refusals, exactly one text reaches the ShowMessage hook, and neither replaces
        // the loaded 12 records.
        QVERIFY(!window.OpenRecordFile(missing));
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(History(window)->DataSet().recordCount, 12);
    }

    void droppedRecordFileOpens() {
        const QString path = files_.filePath("dropped.jc");
        QVERIFY(WriteRecordFile(path));
        fixture_.ResetContext(*session_);
        CPelnixDlg window(*session_);
        window.show();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // The drag must be accepted on entry, or the drop that follows would not be offered.
        QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(500, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &drop);
        // QTRY because loading may finish after the drop event has returned.
        QTRY_VERIFY(window.historyFileLoaded);
        QCOMPARE(History(window)->DataSet().recordCount, 12);

        QMimeData words;
        words.setText(QStringLiteral("not a file"));
        QDragEnterEvent refused(QPoint(500, 300), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
        // The flag is cleared first, so acceptance afterwards can only come from the window.
        refused.setAccepted(false);
        QCoreApplication::sendEvent(&window, &refused);
        QVERIFY(!refused.isAccepted());
    }

    // A later start hands its file over the single-instance socket; the running window opens it
    // and comes to the front.
    void laterStartHandsItsFileToTheRunningWindow() {
        const QString path = files_.filePath("handed.jc");
        QVERIFY(WriteRecordFile(path));
        fixture_.ResetContext(*session_);
        // The process id in the name keeps runs of this test apart.
        const std::string name = "zorva-desktop-test-" + std::to_string(QCoreApplication::applicationPid());
        CSingleInstanceLock lock;
        QVERIFY(lock.Acquire(name));
        CInstanceChannel channel;
        QVERIFY(channel.Listen(lock));
        CPelnixDlg window(*session_);
        window.show();
        // The window is the slot's context, so the connection ends with the window.
        connect(&channel, &CInstanceChannel::fileRequested, &window, [&window](const QString& file) {
            window.BringToFront();
            window.OpenRecordFile(file);
        });
        // Minimized, so the check after the hand-over shows that BringToFront restored it.
        window.showMinimized();

        // The later start only knows the path relative to its own folder.
        const QString previous = QDir::currentPath();
        // The relative name is sent from inside files_, and the folder is put back before any
        // check can fail.
        QDir::setCurrent(files_.path());
        const bool sent = CInstanceChannel::SendFile(name, QStringLiteral("handed.jc"));
        QDir::setCurrent(previous);
        QVERIFY(sent);
        // The file arrives through the event loop, so the checks wait for it.
        QTRY_VERIFY(window.historyFileLoaded);
        QCOMPARE(History(window)->DataSet().recordCount, 12);
        QVERIFY(!window.isMinimized());

        // The name stays held while the window runs; a second holder is still refused.
        CSingleInstanceLock second;
        QVERIFY(!second.Acquire(name));
        // Nobody listens on a free name: the later start learns it.
        QVERIFY(!CInstanceChannel::SendFile(name + "-free", path));
    }

    void shortcutsPressTheirTitleButtons() {
        int opened = 0, downloads = 0;
        CPelnixDlg window(*session_);
        CountTitleRequests(window, &opened, &downloads);
        bool closed = false;
        connect(&window, &CPelnixDlg::closed, [&closed] { closed = true; });
        window.show();
        window.activateWindow();
        // Key clicks reach the window's shortcuts only once it is the active window.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(opened, 1);
        // F5 is the download button: disabled while no logger is connected.
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(downloads, 0);
        window.TitleBar()->SetConnected(true);
        QTest::keyClick(&window, Qt::Key_F5);
        QCOMPARE(downloads, 1);
        QTest::keyClick(&window, Qt::Key_F11);
        // QTRY because the window system applies maximizing after the key event.
        QTRY_VERIFY(window.IsMaximized());
        QTest::keyClick(&window, Qt::Key_F11);
        QTRY_VERIFY(!window.IsMaximized());
        QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        // Ctrl+Q ends with the window's closed signal.
        QTRY_VERIFY(closed);
    }

    // Ctrl+S is the history window's save button: nothing while that window is hidden.
    void saveShortcutRunsTheSaveButtonsFlow() {
        SetEdition(Edition::English);
        fixture_.ResetContext(*session_);
        const QString path = files_.filePath("save.jc");
        QVERIFY(WriteRecordFile(path));
        fixture_.ResetContext(*session_);
        int dialogs = 0;
        // The hook stands in for the save dialog: it counts calls and returns an empty choice, so
        // no dialog blocks; the previous hook comes back at the end.
        const auto previous = SaveHistoryCommand::SetDialogHook([&dialogs](QWidget*, const QStringList&) {
            ++dialogs;
            return SaveHistoryCommand::Choice{};
        });
        CPelnixDlg window(*session_);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        // No call while the history window is hidden.
        QCOMPARE(dialogs, 0);
        // Opening the file shows the history window, so the same key now reaches its save flow.
        QVERIFY(window.OpenRecordFile(path));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs, 1);
        SaveHistoryCommand::SetDialogHook(previous);
    }

    void titleButtonsAreReachedWithTabAndPressedWithSpace() {
        int opened = 0, downloads = 0;
        CPelnixDlg window(*session_);
        CountTitleRequests(window, &opened, &downloads);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        CxSkinButton* open = window.TitleBar()->Button(kBtnFileHandle);
        QCOMPARE(open->focusPolicy(), Qt::TabFocus);
        open->setFocus(Qt::TabFocusReason);
        QVERIFY(open->hasFocus());
        // Focus by Tab shows the hover image, so the focused button is visible.
        QCOMPARE(open->CurrentImage(), open->HoverImage());
        // Enter and Esc stay swallowed by the bar; Space presses the button.
        QTest::keyClick(open, Qt::Key_Return);
        QTest::keyClick(open, Qt::Key_Escape);
        QCOMPARE(opened, 0);
        // The window is still open after Escape.
        QVERIFY(window.isVisible());
        QTest::keyClick(open, Qt::Key_Space);
        QCOMPARE(opened, 1);
        // Tab moves on to another title button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        auto* next = qobject_cast<CxSkinButton*>(QApplication::focusWidget());
        QVERIFY(next);
        QVERIFY(next != open);
        // Focus stays among the title bar's buttons.
        QCOMPARE(next->parentWidget(), window.TitleBar());
    }

    // The default skin serves both editions; each shows its tooltips in its own language, with the
    // shortcut of the button.
    void tooltipsSpeakTheEditionsLanguage() {
        const QDir skin(QStringLiteral(ZORVA_SKIN_DIR));
        for (const Edition edition : {Edition::Chinese, Edition::English}) {
            SetEdition(edition);
            // A default context each round, pointed at the skin folder: for a skin folder
            // /a/skins/default the program folder is "/a/skins/" and the skin folder "default".
            session_->Context() = DeviceContext{};
            DeviceContext& context = session_->Context();
            context.programDirectory = QFileInfo(skin.absolutePath()).path().toStdString() + "/";
            context.skinFolder = skin.dirName().toStdString();
            CPelnixDlg window(*session_);
            // Every title button from the first id to the last, both ends included.
            for (int id = kFirstTitleButton; id <= kLastTitleButton; ++id) {
                const QString tip = window.TitleBar()->Button(id)->toolTip();
                QVERIFY2(!tip.isEmpty(), qPrintable(QString::number(id)));
                QCOMPARE(HasChinese(tip), edition == Edition::Chinese);
                // No tooltip carries two texts joined by " / ".
                QVERIFY2(!tip.contains(QLatin1String(" / ")), qPrintable(tip));
            }
            QVERIFY(window.TitleBar()->Button(kBtnFileHandle)->toolTip().endsWith(QLatin1String("(Ctrl+O)")));
            QVERIFY(
                window.TitleBar()->Button(kBtnHisdataDownload)->toolTip().endsWith(QLatin1String("(F5)")));
            QVERIFY(window.TitleBar()->Button(kBtnClose)->toolTip().endsWith(QLatin1String("(Ctrl+Q)")));
            QVERIFY(window.TitleBar()->Button(kBtnMaximize)->toolTip().endsWith(QLatin1String("(F11)")));
            // The save button is found by its object name, the number of its id.
            auto* save = window.HistoryWindow()->findChild<QAbstractButton*>(
                QString::number(CHisdataDlg::kButtonSave));
            QVERIFY(save);
            QVERIFY(save->toolTip().endsWith(QLatin1String("(Ctrl+S)")));
        }
    }

    // Texts that were cut in the English edition: the About title and the query dialog's dates.
    void englishTitleAndDatesAreShownWhole() {
        SetEdition(Edition::English);
        fixture_.ResetContext(*session_);
        CAboutDlg about;
        about.show();
        // The title widget is found by the number of its id as object name.
        auto* title = about.findChild<QWidget*>(QString::number(CPopDlgFrame::kTitleId));
        QVERIFY(title);
        const QFontMetrics titleMetrics(CPopDlgFrame::TitleFont());
        // Wide enough for the whole title in the title font, and ending inside the dialog.
        QVERIFY(title->width() >= titleMetrics.horizontalAdvance(QStringLiteral("About Zorva_Recorder")));
        QVERIFY(title->geometry().right() < about.width());

        // The longest English date: weekday and month names of most letters.
        const QDateTime longest(QDate(2026, 9, 30), QTime(23, 59, 59));
        // A query range of the last minute before that time; 30 September 2026 is a Wednesday, and
        // "Wednesday" and "September" both have nine letters.
        CQueryDataDlg query(longest.toSecsSinceEpoch() - 60, longest.toSecsSinceEpoch());
        query.show();
        for (const char* id : {"1095", "1097"}) {
            auto* date = query.findChild<QDateEdit*>(id);
            QVERIFY(date);
            auto* line = date->findChild<QLineEdit*>();
            QVERIFY(line);
            QVERIFY2(line->text().contains(QLatin1String("2026")), qPrintable(line->text()));
            // The line edit is at least as wide as its text in its own font, and the date edit
            // ends inside the content area.
            QVERIFY2(line->width() >= line->fontMetrics().horizontalAdvance(line->text()),
                     qPrintable(line->text()));
            QVERIFY(date->geometry().right() < query.ContentRect().right());
        }
    }

    void fileDialogsOpenWhereTheLastFileWasChosen() {
        const QString settings = fixture_.Directory() + kSettingsFileName;
        // Removed first, so the value read back below can only come from RememberFileFolder.
        QFile::remove(settings);
        QVERIFY(QDir(files_.path()).mkpath(QStringLiteral("exports")));
        const QString folder = files_.filePath(QStringLiteral("exports"));
        // A chosen file is remembered by its folder: ".../exports/march.csv" gives ".../exports".
        RememberFileFolder(session_->Context(), folder + QStringLiteral("/march.csv"));
        QCOMPARE(LastFileFolder(session_->Context()), folder);
        // Kept in the settings file for the next run.
        QCOMPARE(QString::fromStdString(
                     ReadProfileString(settings.toStdString(), "File_Dialog", "Last_Folder", "")),
                 folder);
        // A folder that has gone is not offered.
        QVERIFY(QDir(folder).removeRecursively());
        // Once the folder is gone, LastFileFolder no longer returns it.
        QVERIFY(LastFileFolder(session_->Context()) != folder);
        QFile::remove(settings);
    }

    void chineseEditionLoadsQtsOwnChineseTexts() {
        SetEdition(Edition::English);
        // The English edition installs no Qt translations.
        QVERIFY(!InstallQtTranslations(*QCoreApplication::instance()));
        SetEdition(Edition::Chinese);
        // Skipped rather than failed where the system lacks Qt's Chinese translation files.
        if (!InstallQtTranslations(*QCoreApplication::instance()))
            QSKIP("Qt's Chinese translations are not installed (qt6-translations-l10n)");
        // Two of Qt's own texts, from the file dialog and the platform theme, must come out in
        // Chinese.
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        QVERIFY2(HasChinese(lookIn), qPrintable(lookIn));
        QVERIFY(HasChinese(QCoreApplication::translate("QPlatformTheme", "Cancel")));
    }
};

// QTEST_MAIN supplies main(), which runs the slots of DesktopQtTest in order.
QTEST_MAIN(DesktopQtTest)
#include "DesktopQtTest.moc"
