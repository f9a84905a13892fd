// The main window with its children on a fixture skin: layout states, window switching, menus,
// property panel modes and message 2027, and the device commands against the logger emulator.
#include <QScreen>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "core/device/Frame.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/ProfileFile.h"
#include "core/model/PropertyLines.h"
#include "core/model/Settings.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/FakeSerialPort.h"
#include "support/RequestLog.h"
#include "ui/app/AppEvents.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/LeftbarDlg.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/RightbarDlg.h"
#include "ui/app/SingleInstanceLock.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CProcessDlg.h"
#include "ui/menus/SkinnedMenu.h"
#include "ui/realtime/CRealdataDlg.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"
#include "ui/skin/SkinWarning.h"

// These declarations let QTest::addColumn and QFETCH carry Edition values and the two vector types
// through the data-driven tests below.
Q_DECLARE_METATYPE(Edition)
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {
// These are indexes of children under the panel tree's first top-level item, the work group, and
// are read through WorkLine. The tests expect that group to have 13 children, so every row here is
// in range.
constexpr int kWorkStatusRow = 4, kRecordCountRow = 10, kRemainingRow = 11, kStopCauseRow = 12;

// A block with timed start, stop by count, channels 1, 2 and 7 in the mask (7 has a slot only in
// the English edition).
void FillBlock(DeviceParameters& block, uint8_t workStatus) {
    // The block is cleared first, so any field not set below keeps its cleared value. The same
    // call fills both the device block and the history block.
    block.Clear();
    block.SetByte(DeviceParameters::kWorkStatus, workStatus);
    block.SetByte(DeviceParameters::kStartMode, 2);
    block.SetByte(DeviceParameters::kStopMode, 4);
    // The stop count goes in as a big-endian 16-bit value. The two counters below go in as
    // big-endian 32-bit values.
    block.SetBigEndian16(DeviceParameters::kStopCount, 500);
    block.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
    block.SetBigEndian32(DeviceParameters::kRecordCount, 400);
    // The edition tests depend on this mask: they expect 2 channel groups in the Chinese edition
    // and 3 in the English one.
    block.SetByte(DeviceParameters::kChannelMask, 0x43);
}

// There is no null check, so the panel's tree must already have a work group with at least row + 1
// children. This holds even in labels mode, as panelModeZeroIgnoresMessage relies on.
QTreeWidgetItem* WorkLine(CPropertyBarDlg& panel, int row) {
    return panel.Tree()->topLevelItem(0)->child(row);
}

// A logger in memory that answers the connect sequence, and notes when a second exchange opens the
// port while another one still has it open.
class HeldLoggerPort : public FakeSerialPort {
public:
    // An open while the fake port is already open is refused, and the overlap is recorded for the
    // test to check later. Otherwise the call is passed on to FakeSerialPort.
    bool Open(int port, int baudRate, char parity, int dataBits, int stopBits) override {
        // Like a port opened exclusively: a second open while one is open is refused.
        if (IsOpen()) {
            overlapped = true;
            return false;
        }
        return FakeSerialPort::Open(port, baudRate, parity, dataBits, stopBits);
    }
    // The reply is chosen by the command byte at request[2], so every request must be at least 3
    // bytes long. Command 0x01 gets 106 zero data bytes with the reported channel mask written in.
    // Commands 0x02 and 0x06 get fixed-size data. Any other command is answered by the
    // one-argument ReplyFrame.
    static std::vector<uint8_t> Reply(const std::vector<uint8_t>& request, uint8_t mask = 0x01) {
        switch (request[2]) {
            case 0x01: {
                std::vector<uint8_t> data(106, 0);
                data[DeviceParameters::kReportedMask] = mask;
                return ReplyFrame(0x01, data);
            }
            case 0x02:
                return ReplyFrame(0x02, std::vector<uint8_t>(19, 0));
            case 0x06:
                return ReplyFrame(0x06, std::vector<uint8_t>(24, '1'));
            default:
                return ReplyFrame(request[2]);
        }
    }
    // This is atomic because Open can run on the start-up attempt's thread while the test thread
    // reads the flag.
    std::atomic<bool> overlapped{false};
};
}  // namespace

// The fixture is shared by the whole run, while the session is rebuilt for each test. Every window
// and panel is a local that takes *session_ by reference, so it is destroyed before cleanup resets
// the session.
class MainWindowQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    // init replaces this and cleanup destroys it, so no device state carries over from one test to
    // the next.
    std::unique_ptr<LoggerSession> session_;
    // This collects every text passed to the ShowMessage hook, and init empties it before each
    // test.
    QStringList messages_;

private slots:
    void initTestCase() {
        QVERIFY(fixture_.Valid());
        // The hook is installed once for the whole run and captures this, so every test sees its
        // messages in messages_ instead of in a dialog.
        SetShowMessageHook([this](const QString& text) { messages_ << text; });
    }
    void init() {
        session_ = std::make_unique<LoggerSession>();
        // SetEdition comes before ResetContext. The edition tests repeat the same pair in that
        // order after changing the edition.
        SetEdition(Edition::Chinese);
        fixture_.ResetContext(*session_);
        // The settings file is removed so the auto-search tests can tell whether a port number was
        // written to it or not.
        QFile::remove(fixture_.Directory() + kSettingsFileName);
        messages_.clear();
    }
    void cleanup() {
        // The menu hook is cleared because the tests install lambdas that capture locals by
        // reference. A hook left in place would outlive them.
        SkinnedMenu::SetExecHook({});
        SetEdition(Edition::Chinese);
        // The session is destroyed only here, after the test's window, which is a local, has
        // already gone.
        session_.reset();
    }

    // The content windows can be created by the event loop or on demand. Either way their creation
    // order must put them above the bars.
    void contentWindowsComeAfterTheFirstFrameOrWhenAskedFor() {
        // Shown: made by the event loop once the window has painted, laid out like every child.
        CPelnixDlg shown(*session_);
        QVERIFY(!shown.findChild<CHisdataDlg*>());
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // QTRY is used because the history window only appears once the event loop has handled the
        // first paint.
        QTRY_VERIFY(shown.findChild<CHisdataDlg*>());
        QCOMPARE(shown.findChild<CHisdataDlg*>()->geometry(), shown.CurrentLayout().content);
        // Asked for before any frame: made at once, and once.
        CPelnixDlg hidden(*session_);
        CHisdataDlg* history = hidden.HistoryWindow();
        QVERIFY(history && hidden.RealtimeWindow() && hidden.ProgressWindow());
        // Exactly one history window must exist, so the accessor builds it on the first call and
        // returns the same object afterwards.
        QCOMPARE(hidden.findChildren<CHisdataDlg*>().size(), 1);
        QCOMPARE(hidden.HistoryWindow(), history);
        // Either way they stack above the bars and start hidden, as the bars were made first.
        for (CPelnixDlg* window : {&shown, &hidden}) {
            // children() keeps creation order, and in Qt a later sibling is drawn above an earlier
            // one. Index comparisons therefore check both creation order and stacking.
            const QObjectList children = window->children();
            const auto at = [&](QObject* child) { return children.indexOf(child); };
            QVERIFY(at(window->PropertyBar()) < at(window->RealtimeWindow()));
            QVERIFY(at(window->RealtimeWindow()) < at(window->HistoryWindow()));
            QVERIFY(at(window->HistoryWindow()) < at(window->ProgressWindow()));
            QVERIFY(window->RealtimeWindow()->isHidden() && window->HistoryWindow()->isHidden());
        }
    }

    // The window's rectangles are checked in three states: normal, with the property panel hidden,
    // and maximized, then restored to normal.
    void layoutNormalHiddenPanelAndMaximized() {
        CPelnixDlg window(*session_);
        window.show();
        // The fixture's 1000-pixel skin on the 800 x 800 offscreen screen: the first window takes the
        // work area's width instead of reaching past it, and lays out for that width.
        const QRect area = window.screen()->availableGeometry();
        // Every width below is derived from this 800-pixel work area, not from the skin's own
        // width.
        QCOMPARE(area.width(), 800);
        const int height = AppFixture::kTitleHeight + AppFixture::kSideHeight + AppFixture::kBottomHeight;
        const int W = area.width();
        // The window's height is the sum of the title, side and bottom heights. Its width is the
        // full work-area width, and it sits at the area's top-left corner.
        QCOMPARE(window.geometry(), QRect(area.topLeft(), QSize(W, height)));
        QVERIFY(window.minimumWidth() <= W && window.minimumHeight() <= height);
        // The content rectangle starts 2 pixels right of the side bar plus panel, and 1 pixel
        // below the title. Its width leaves out the side bar, the panel, those 2 pixels, the
        // 8-pixel right bar and 1 more pixel. Its height is the side height less 2.
        const QRect content(
            AppFixture::kPanelWidth + AppFixture::kSideWidth + 2, AppFixture::kTitleHeight + 1,
            W - AppFixture::kSideWidth - AppFixture::kPanelWidth - 2 - 8 - 1, AppFixture::kSideHeight - 2);
        QCOMPARE(window.HistoryWindow()->geometry(), content);
        QCOMPARE(window.RealtimeWindow()->geometry(), content);
        // These literal rectangles assume the fixture's bar sizes: bars start at y = 60, and the
        // bottom bar sits at 660, the title plus side height.
        QCOMPARE(window.PropertyBar()->geometry(), QRect(9, 61, AppFixture::kPanelWidth, 598));
        QCOMPARE(window.RightBar()->geometry(), QRect(W - 8, 60, 8, 600));
        QCOMPARE(window.BottomBar()->geometry(), QRect(0, 660, W, 30));
        // The close button is placed 30 pixels in from the right edge of the laid-out width W, not
        // from the skin's wider width.
        QCOMPARE(window.TitleBar()->Button(1134)->geometry(), QRect(W - 30, 5, 20, 20));  // inside
        // The panel's tree sits under its title strip.
        QCOMPARE(window.PropertyBar()->Tree()->geometry(),
                 QRect(1, AppFixture::kStripHeight + 1, AppFixture::kPanelWidth - 2,
                       598 - AppFixture::kStripHeight - 4));

        // Command 1007 toggles the panel. Only the content's left edge moves, to kSideWidth + 1,
        // while its right edge stays put.
        window.DispatchMenuCommand(1007);  // hide the panel: content starts at lw + 1
        QVERIFY(!window.PropertyBar()->isVisible());
        QVERIFY(!window.propertyPanelVisible);
        QCOMPARE(window.HistoryWindow()->geometry().left(), AppFixture::kSideWidth + 1);
        QCOMPARE(window.HistoryWindow()->geometry().right(), content.right());
        window.DispatchMenuCommand(1007);
        QVERIFY(window.PropertyBar()->isVisible());
        QCOMPARE(window.HistoryWindow()->geometry(), content);

        const QRect before = window.geometry();
        // Maximizing goes through a posted custom event, so QTRY has to wait for the event loop to
        // deliver it.
        QCoreApplication::postEvent(&window, new QEvent(kMaximizeToggleEvent));
        QTRY_VERIFY(window.IsMaximized());
        QCOMPARE(window.geometry(), area);
        const int H = area.height();
        QCOMPARE(window.TitleBar()->Button(1134)->geometry(), QRect(W - 30, 5, 20, 20));
        QCOMPARE(window.TitleBar()->Button(1135)->geometry(), QRect(W - 80, 5, 20, 20));
        QCOMPARE(window.BottomBar()->geometry(), QRect(0, H - 30, W, 30));
        QCOMPARE(window.LeftBar()->geometry(), QRect(0, 60, 8, H - 90));
        QCOMPARE(window.RightBar()->geometry(), QRect(W - 8, 60, 8, H - 90));
        // With the window maximized, the content starts at x = 230 and runs to 1 pixel short of
        // the right bar. Its height is H - 92, the screen height less the title, the bottom bar
        // and 2 pixels.
        QCOMPARE(window.HistoryWindow()->geometry(), QRect(230, 61, W - 8 - 230 - 1, H - 92));
        // A button the skin leaves invisible keeps its empty rectangle.
        QVERIFY(window.TitleBar()->Button(1146)->geometry().isEmpty());

        QCoreApplication::postEvent(&window, new QEvent(kMaximizeToggleEvent));
        QTRY_VERIFY(!window.IsMaximized());
        // Restoring must give back the exact rectangle saved before maximizing.
        QCOMPARE(window.geometry(), before);
        QCOMPARE(window.TitleBar()->Button(1134)->geometry(), QRect(W - 30, 5, 20, 20));
    }

    void titleBarDoubleClickTogglesMaximizeAndPressDrags() {
        CPelnixDlg window(*session_);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CTitlebarDlg* title = window.TitleBar();
        // The point (700, 30) is only known to be free of buttons in the fixture skin.
        const QPoint surface(700, 30);  // no button there
        const QRect before = window.geometry();

        // Each double click toggles; the second returns to the same rectangle.
        QTest::mouseDClick(title, Qt::LeftButton, {}, surface);
        QTRY_VERIFY(window.IsMaximized());
        QTest::mouseDClick(title, Qt::LeftButton, {}, surface);
        QTRY_VERIFY(!window.IsMaximized());
        QCOMPARE(window.geometry(), before);

        // A press on the surface and a movement drag the whole window by that distance.
        QTest::mousePress(title, Qt::LeftButton, {}, surface);
        QTest::mouseMove(title, surface + QPoint(25, 12));
        QTest::mouseRelease(title, Qt::LeftButton, {}, surface + QPoint(25, 12));
        // Both the position check here and the double-click checks above use QTRY, so they pass
        // once the event loop has applied the change.
        QTRY_COMPARE(window.pos(), before.topLeft() + QPoint(25, 12));
        // Moving after the release no longer drags.
        QTest::mouseMove(title, surface + QPoint(60, 20));
        // A plain QCOMPARE is used here: the position must still be unchanged right after the
        // extra mouse move.
        QCOMPARE(window.pos(), before.topLeft() + QPoint(25, 12));
    }

    void windowTogglesShowOneContentWindow() {
        CPelnixDlg window(*session_);
        window.show();
        QVERIFY(!window.RealtimeWindow()->isVisible() && !window.HistoryWindow()->isVisible());
        // Command 1008 shows the real-time window and 1009 shows the history window. Each hides
        // the other one.
        window.DispatchMenuCommand(1008);
        QVERIFY(window.RealtimeWindow()->isVisible());
        window.DispatchMenuCommand(1009);
        QVERIFY(window.HistoryWindow()->isVisible());
        QVERIFY(!window.RealtimeWindow()->isVisible());

        // The window menu offers the three windows checked as they are, and carries out the choice.
        std::vector<SkinnedMenu::Item> offered;
        // The hook takes the place of the menu's modal run. Its return value is treated as the
        // chosen command, so returning 1007 hides the property panel.
        SkinnedMenu::SetExecHook([&](const std::vector<SkinnedMenu::Item>& items) {
            offered = items;
            return 1007;
        });
        window.TitleBar()->OnCommand(1142);
        QCOMPARE(offered.size(), size_t(3));
        QCOMPARE(offered[0].text, QStringLiteral("属性窗口"));
        // The check marks show the panel as visible, real-time as hidden and history as visible,
        // which is the state before the choice is carried out.
        QVERIFY(offered[0].checked && !offered[1].checked && offered[2].checked);
        QVERIFY(!window.PropertyBar()->isVisible());

        // Dismissing a menu changes nothing.
        SkinnedMenu::SetExecHook([&](const std::vector<SkinnedMenu::Item>& items) {
            offered = items;
            // Returning 0 stands for a menu closed without a choice.
            return 0;
        });
        window.TitleBar()->OnCommand(1145);
        QCOMPARE(offered.size(), size_t(3));
        QVERIFY(!offered[1].enabled);  // 时钟校准 grayed while not connected
        QVERIFY(!window.PropertyBar()->isVisible());
        QVERIFY(window.HistoryWindow()->isVisible());
    }

    // When the window is not connected, switching to real-time drops the history properties and
    // puts the panel back in labels mode.
    void realtimeToggleLeavesDownloadedPropertiesWhenNotConnected() {
        CPelnixDlg window(*session_);
        window.show();
        // The history block is filled so that switching to history mode at 262 has real data to
        // show.
        FillBlock(session_->Context().historyParameters, 0);
        window.DispatchMenuCommand(1009);
        window.PropertyBar()->ShowProperties(kPanelHistory);
        window.DispatchMenuCommand(1008);
        // The panel falls back to labels even though the history block holds data.
        QCOMPARE(window.PropertyBar()->Mode(), kPanelLabels);
        QVERIFY(window.RealtimeWindow()->isVisible());
    }

    // Mode 1 shows the device block and mode 2 the history block. The channel count is how many of
    // the mask's channels each edition has slots for.
    void panelShowsBlockInBothEditions_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("channels");
        QTest::newRow("zh device") << Edition::Chinese << 1 << 2;
        QTest::newRow("zh history") << Edition::Chinese << 2 << 2;
        QTest::newRow("en device") << Edition::English << 1 << 3;
        QTest::newRow("en history") << Edition::English << 2 << 3;
    }
    void panelShowsBlockInBothEditions() {
        QFETCH(Edition, edition);
        QFETCH(int, mode);
        QFETCH(int, channels);
        SetEdition(edition);
        // The context is reset again after the edition change, so it is built for the edition
        // under test.
        fixture_.ResetContext(*session_);
        DeviceContext& context = session_->Context();
        FillBlock(context.deviceParameters, 1);
        FillBlock(context.historyParameters, 1);
        CPropertyBarDlg panel(*session_);
        // A new panel starts in labels mode with both groups collapsed.
        QCOMPARE(panel.Mode(), kPanelLabels);
        QCOMPARE(panel.Tree()->topLevelItemCount(), 2);
        QVERIFY(!panel.Tree()->topLevelItem(0)->isExpanded());

        panel.ShowProperties(mode);
        QCOMPARE(panel.Mode(), mode);
        QTreeWidget* tree = panel.Tree();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QTreeWidgetItem* work = tree->topLevelItem(0);
        QTreeWidgetItem* channel = tree->topLevelItem(1);
        QVERIFY(work->isExpanded() && channel->isExpanded());
        QCOMPARE(work->childCount(), 13);
        QCOMPARE(work->child(5)->childCount(), 1);  // timed start time
        QVERIFY(work->child(5)->isExpanded());
        QCOMPARE(work->child(6)->childCount(), 1);  // stop count
        // The channel group has one line of its own plus 7 lines per shown channel: 15 lines in
        // the Chinese edition and 22 in the English one.
        QCOMPARE(channel->childCount(), 1 + 7 * channels);
        // The panel must be sized and shown before visualItemRect can report real row heights.
        panel.resize(AppFixture::kPanelWidth, 500);
        panel.show();
        QCOMPARE(tree->visualItemRect(work).height(), CPropertyBarDlg::kItemHeight);
        QCOMPARE(tree->visualItemRect(work->child(5)->child(0)).height(), CPropertyBarDlg::kItemHeight);
        const DeviceParameters& block = mode == 1 ? context.deviceParameters : context.historyParameters;
        QCOMPARE(WorkLine(panel, kWorkStatusRow)->text(0), QString::fromStdString(WorkStatusLine(block)));

        // Message 2027 rewrites the remembered lines in mode 1 only, from the device block.
        const QString oldStatus = WorkLine(panel, kWorkStatusRow)->text(0);
        const QString oldCount = WorkLine(panel, kRecordCountRow)->text(0);
        const QString oldRemaining = WorkLine(panel, kRemainingRow)->text(0);
        // The record count and the work status are changed in different ways, so each kind of
        // update message shows up as a different line change.
        context.deviceParameters.SetBigEndian32(DeviceParameters::kRecordCount, 401);
        context.deviceParameters.SetByte(DeviceParameters::kWorkStatus, 0);
        CPropertyUpdateEvent counts(0, 0);
        // sendEvent delivers the event at once and returns whether the panel accepted it. The
        // panel must accept it in every mode, even when it changes nothing.
        QVERIFY(QCoreApplication::sendEvent(&panel, &counts));
        if (mode == 1) {
            QCOMPARE(WorkLine(panel, kRecordCountRow)->text(0),
                     QString::fromStdString(RecordCountLine(context.deviceParameters)));
            QCOMPARE(WorkLine(panel, kRemainingRow)->text(0),
                     QString::fromStdString(RemainingTimeLine(context.deviceParameters)));
            QVERIFY(WorkLine(panel, kRecordCountRow)->text(0) != oldCount);
            QCOMPARE(WorkLine(panel, kWorkStatusRow)->text(0), oldStatus);  // only the (0, 0) lines
        } else {
            QCOMPARE(WorkLine(panel, kRecordCountRow)->text(0), oldCount);
            QCOMPARE(WorkLine(panel, kRemainingRow)->text(0), oldRemaining);
        }
        CPropertyUpdateEvent status(0, 1);
        QVERIFY(QCoreApplication::sendEvent(&panel, &status));
        if (mode == 1)
            QCOMPARE(WorkLine(panel, kWorkStatusRow)->text(0),
                     QString::fromStdString(WorkStatusLine(context.deviceParameters)));
        else
            QCOMPARE(WorkLine(panel, kWorkStatusRow)->text(0), oldStatus);
        // This check guards the test: if the new status text matched the old one, the mode 1
        // comparison above would prove nothing.
        QVERIFY(oldStatus != QString::fromStdString(WorkStatusLine(context.deviceParameters)));
    }

    // The panel never gets a ShowProperties call, so it stays in labels mode, and neither update
    // message may touch its lines.
    void panelModeZeroIgnoresMessage() {
        CPropertyBarDlg panel(*session_);
        const QString before = WorkLine(panel, kRecordCountRow)->text(0);
        CPropertyUpdateEvent counts(0, 0), status(0, 1);
        QCoreApplication::sendEvent(&panel, &counts);
        QCoreApplication::sendEvent(&panel, &status);
        QCOMPARE(WorkLine(panel, kRecordCountRow)->text(0), before);
    }

    void autoConnectOnConfiguredPortFillsPanel() {
        EmulatorProcess emulator;
        QVERIFY(emulator.start());
        DeviceContext& context = session_->Context();
        // comDevices maps a port number to a device path, and portNumber 7 picks the emulator's
        // link for the connect attempt.
        context.comDevices[7] = emulator.linkPath();
        context.portNumber = 7;
        CPelnixDlg window(*session_);
        window.show();
        // Button 1140 stays disabled until a connection succeeds.
        QVERIFY(!window.TitleBar()->Button(1140)->isEnabled());
        window.StartAutoConnect();
        // WaitForAutoConnect blocks until the background attempt has ended. QTRY then waits for
        // the title bar flags to be updated by the event loop.
        window.WaitForAutoConnect();
        QTRY_VERIFY(window.TitleBar()->Flags().connected);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);
        QCOMPARE(WorkLine(*window.PropertyBar(), kWorkStatusRow)->text(0),
                 QStringLiteral("工作状态：正在记录"));
        QCOMPARE(window.PropertyBar()->Tree()->topLevelItem(1)->childCount(), 1 + 7 * 3);  // mask 0x0B
        // The logger records: the stop button takes the pair's place; device buttons come alive.
        QVERIFY(!window.TitleBar()->Button(1144)->isHidden());
        QVERIFY(window.TitleBar()->Button(1143)->isHidden());
        QVERIFY(window.TitleBar()->Button(1140)->isEnabled());
        QVERIFY(messages_.isEmpty());
    }

    void connectWaitsForStartupAttemptOnTheSamePort() {
        // The start-up attempt is held inside its first exchange until the window thread's event loop
        // runs. DeviceConnect must wait for it, dispatching events, before its own exchanges: the two
        // never have the port open at the same time. No reply depends on how fast the machine is.
        session_->Context().portNumber = 8;
        // The window thread's id is saved so the responder can hold back only exchanges made on
        // other threads, that is, by the start-up attempt.
        const std::thread::id windowThread = std::this_thread::get_id();
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;
        HeldLoggerPort port;
        port.SetResponder([&](const std::vector<uint8_t>& request) {
            if (std::this_thread::get_id() != windowThread) {
                std::unique_lock<std::mutex> lock(mutex);
                // The start-up attempt blocks here, inside its first exchange, until release sets
                // released.
                changed.wait(lock, [&] { return released; });
            }
            return std::vector<FakeSerialPort::Arrival>{{0, HeldLoggerPort::Reply(request)}};
        });
        session_->SetTransport(&port);
        // Waits inside the session are routed to the fake port's Sleep, not to the system clock.
        session_->SetSleep([&port](int ms) { port.Sleep(ms); });
        // release sets the flag under the mutex and wakes the held attempt. It is safe to run
        // twice, since the flag only ever goes from false to true.
        auto release = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        };

        CPelnixDlg window(*session_);
        window.show();
        window.StartAutoConnect();
        // This timer fires only if OnCommand(1141) below dispatches events while it waits, which
        // is what frees the held attempt.
        QTimer::singleShot(0, &window, release);  // runs only inside an event loop
        window.TitleBar()->OnCommand(1141);
        // If the connect did not wait, the attempt is still held at this point. Releasing it here
        // keeps WaitForAutoConnect from blocking forever.
        release();  // a connect that did not wait leaves the attempt held: let it end
        window.WaitForAutoConnect();

        // overlapped would be true if the manual connect had opened the port while the start-up
        // attempt still had it open.
        QVERIFY(!port.overlapped);
        QVERIFY(messages_.isEmpty());
        QVERIFY(window.TitleBar()->Flags().connected);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);
    }

    void connectTellsOnceAboutChannelsTheEditionHasNoSlotFor() {
        // Channels 1 and 8 enabled: the Chinese edition has no slot for channel 8.
        session_->Context().portNumber = 8;
        HeldLoggerPort port;
        port.SetResponder([](const std::vector<uint8_t>& request) {
            // Every reply to command 0x01 reports mask 0x81 in place of the default 0x01.
            return std::vector<FakeSerialPort::Arrival>{{0, HeldLoggerPort::Reply(request, 0x81)}};
        });
        session_->SetTransport(&port);
        session_->SetSleep([&port](int ms) { port.Sleep(ms); });
        CPelnixDlg window(*session_);
        window.show();
        window.TitleBar()->OnCommand(1141);
        QCOMPARE(messages_.size(), 1);
        QCOMPARE(messages_.front(),
                 QStringLiteral("记录仪启用了本版本没有的通道（第6通道以后），这些通道的数据不显示"));
        // A second connect from the same window adds no message, so the notice is given only once.
        window.TitleBar()->OnCommand(1141);
        QCOMPARE(messages_.size(), 1);
        QVERIFY(window.TitleBar()->Flags().connected);
    }

    void autoSearchStoresFirstAnsweringPort() {
        EmulatorProcess emulator;
        QVERIFY(emulator.start());
        DeviceContext& context = session_->Context();
        // Port 3 points at a path that does not exist, so the search has to move on to port 9, in
        // portList order.
        context.comDevices[3] = fixture_.Directory().toStdString() + "no-such-port";
        context.comDevices[9] = emulator.linkPath();
        context.autoSearch = 1;
        context.portList = {3, 9};
        CPelnixDlg window(*session_);
        window.show();
        window.StartAutoConnect();
        window.WaitForAutoConnect();
        QVERIFY(window.TitleBar()->Flags().connected);
        QCOMPARE(context.portNumber, 9);
        const std::string settings = fixture_.Directory().toStdString() + kSettingsFileName;
        // The found port is written to the settings file under the COM parameter section. The
        // default of -1 would show that the key is missing.
        QCOMPARE(ReadProfileInt(settings, kSectionComParameter, kKeyComPort, -1), 9);
        // The bottom bar keeps the port it showed at start.
        QCOMPARE(window.BottomBar()->PortText(), QStringLiteral("串口号:0"));
        QVERIFY(messages_.isEmpty());
    }

    void autoSearchWithoutAnswerStaysSilentOnPortZero() {
        DeviceContext& context = session_->Context();
        context.comDevices[3] = fixture_.Directory().toStdString() + "no-such-port";
        context.autoSearch = 1;
        context.portList = {3};
        CPelnixDlg window(*session_);
        // The window is never shown. processEvents afterwards delivers any results the failed
        // attempt queued.
        window.StartAutoConnect();
        window.WaitForAutoConnect();
        QCoreApplication::processEvents();
        QVERIFY(!window.TitleBar()->Flags().connected);
        QCOMPARE(context.portNumber, 0);
        // init removed the settings file, and a failed search must not create it again.
        QVERIFY(!QFile::exists(fixture_.Directory() + kSettingsFileName));
        QCOMPARE(window.PropertyBar()->Mode(), kPanelLabels);
        QVERIFY(messages_.isEmpty());
    }

    void failedConnectShowsMessage_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("message");
        QTest::newRow("zh") << Edition::Chinese
                            << QStringLiteral(
                                   "设备联机失败，请检查通信情况\nPORT: 设备不存在（未连接或路径有误）");
        QTest::newRow("en") << Edition::English
                            << QStringLiteral(
                                   "Connecting device fails, check the communication situation\n"
                                   "PORT: no such device (not plugged in, or a wrong path)");
    }
    void failedConnectShowsMessage() {
        QFETCH(Edition, edition);
        QFETCH(QString, message);
        SetEdition(edition);
        fixture_.ResetContext(*session_);
        DeviceContext& context = session_->Context();
        context.comDevices[4] = fixture_.Directory().toStdString() + "no-such-port";
        context.portNumber = 4;
        CPelnixDlg window(*session_);
        // Only the manual connect through 1141 may show a message. The background attempt on the
        // same bad port adds nothing to messages_.
        window.StartAutoConnect();
        window.TitleBar()->OnCommand(1141);
        // The fixed text stays; the cause follows on a second line.
        message.replace(QStringLiteral("PORT"), QString::fromStdString(context.comDevices[4]));
        QCOMPARE(messages_, QStringList{message});
        QVERIFY(!window.TitleBar()->Flags().connected);
        QCOMPARE(window.PropertyBar()->Mode(), kPanelLabels);
    }

    void stopRecordingAsksThenShowsTheLoggersNewState_data() {
        QTest::addColumn<std::vector<std::string>>("emulatorOptions");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<std::vector<int>>("expectedCommands");
        QTest::newRow("declined") << std::vector<std::string>{} << false << QStringList{}
                                  << std::vector<int>{};
        QTest::newRow("logger stops")
            << std::vector<std::string>{} << true << QStringList{QStringLiteral("设备停止记录成功")}
            << std::vector<int>{0x1D, 0x01, 0x02, 0x02, 0x02, 0x06};  // the stop, then the state read
        // The emulator option in this row makes the logger refuse the stop. After the refusal only
        // 0x1D is logged and no state read follows.
        QTest::newRow("logger refuses")
            << std::vector<std::string>{"--bit7-to", "1D"} << true
            << QStringList{QStringLiteral("设备停止记录失败")} << std::vector<int>{0x1D};
    }
    void stopRecordingAsksThenShowsTheLoggersNewState() {
        QFETCH(std::vector<std::string>, emulatorOptions);
        QFETCH(bool, answer);
        QFETCH(QStringList, expectedMessages);
        QFETCH(std::vector<int>, expectedCommands);
        const std::string log = fixture_.Directory().toStdString() + "stop-requests.log";
        // Any old log is deleted first, so the emulator starts a new one for this row.
        std::remove(log.c_str());
        emulatorOptions.insert(emulatorOptions.end(), {"--request-log", log});
        EmulatorProcess emulator;
        QVERIFY(emulator.start(emulatorOptions));
        // This connects the emulator to the session's context on port 5, and the manual connect at
        // 524 then uses it.
        emulator.attachToContext(session_->Context(), 5);
        DeviceContext& context = session_->Context();
        CPelnixDlg window(*session_);
        window.show();
        window.TitleBar()->OnCommand(1141);
        QVERIFY(window.TitleBar()->Flags().connected);
        QCOMPARE(WorkLine(*window.PropertyBar(), kWorkStatusRow)->text(0),
                 QStringLiteral("工作状态：正在记录"));
        QCOMPARE(WorkLine(*window.PropertyBar(), kStopCauseRow)->text(0), QStringLiteral("停机原因：未停止"));
        // The log is cleared after connecting, so ReadRequestLog sees only the exchanges caused by
        // the stop command.
        std::remove(log.c_str());

        QStringList questions;
        // The hook answers the yes/no question with the row's value and records the question text.
        SetAskYesNoHook([&](const QString& text) {
            questions << text;
            return answer;
        });
        window.TitleBar()->OnCommand(1144);
        // The hook is cleared right away because it captures locals of this test.
        SetAskYesNoHook({});
        QCOMPARE(questions, QStringList{QString::fromUtf8(Tx(TextId::AppStopRecordQuestion))});
        QCOMPARE(messages_, expectedMessages);
        std::vector<int> commands;
        // Byte 2 of each logged frame is its command byte, the same byte HeldLoggerPort::Reply
        // switches on.
        for (const auto& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
        QCOMPARE(commands, expectedCommands);
        if (!commands.empty())  // the stop itself is the same frame as ever
            QCOMPARE(ReadRequestLog(log)[0],
                     (std::vector<uint8_t>{0x3C, 0x00, 0x1D, 0x00, 0x02, 0x5B, 0x3E}));
        // Whether the logger stopped is taken from the expected message, so the remaining checks
        // follow the row.
        const bool stopped = expectedMessages == QStringList{QStringLiteral("设备停止记录成功")};
        QCOMPARE(WorkLine(*window.PropertyBar(), kWorkStatusRow)->text(0),
                 stopped ? QStringLiteral("工作状态：停止状态") : QStringLiteral("工作状态：正在记录"));
        // Read again, not patched: the stop cause the logger now reports shows without a reconnect.
        QCOMPARE(WorkLine(*window.PropertyBar(), kStopCauseRow)->text(0),
                 stopped ? QStringLiteral("停机原因：PC停机") : QStringLiteral("停机原因：未停止"));
        // The device block's work status must be 0 after a stop and 1 otherwise.
        QCOMPARE(context.deviceParameters.WorkStatus(), uint8_t(stopped ? 0 : 1));
        // Start button 1143 is shown and stop button 1144 hidden only when the stop succeeded.
        QCOMPARE(window.TitleBar()->Button(1143)->isHidden(), !stopped);
        QCOMPARE(window.TitleBar()->Button(1144)->isHidden(), stopped);
        QVERIFY(window.TitleBar()->Flags().connected);  // a failing command never disconnects
    }

    // The keyboard walks the title bar left to right and can never reach the close button: after
    // real-time was started with Space, the focus used to land on the close button and the next
    // Space ended the program.
    void keyboardFollowsTheBarAndNeverClosesTheProgram() {
        // This test uses the real default skin. programDirectory becomes the parent folder of
        // ZORVA_SKIN_DIR, keeping its trailing slash, and skinFolder names the skin folder inside
        // it.
        const QString skin = QStringLiteral(ZORVA_SKIN_DIR);
        session_->Context().programDirectory = (skin.left(skin.lastIndexOf('/') + 1)).toStdString();
        session_->Context().skinFolder = "SkinConfig";
        CPelnixDlg window(*session_);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        CTitlebarDlg* title = window.TitleBar();
        // Marking the title bar as connected enables the device buttons, so the Tab order check
        // below includes them.
        title->SetConnected(true);
        // Window buttons 1134 to 1136 take no focus, which is what keeps Tab and Space from
        // reaching the close button.
        for (int id : {1134, 1135, 1136}) QCOMPARE(title->Button(id)->focusPolicy(), Qt::NoFocus);

        // idOf returns the title-bar button id of a widget in the range 1134 to 1146. It returns 0
        // for any other widget, including the window itself.
        auto idOf = [title](const QWidget* widget) {
            for (int id = 1134; id <= 1146; ++id)
                if (title->Button(id) == widget) return id;
            return 0;
        };
        // Activated, the window holds the focus itself (Qt used to give it to the close button).
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(idOf(QApplication::focusWidget()), 0);
        std::vector<int> order;
        // Eight Tab presses are made, and each one records the id of the widget that has focus
        // afterwards.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order.push_back(idOf(QApplication::focusWidget()));
        }
        // The default skin's command buttons from left to right.
        QCOMPARE(order, (std::vector<int>{1137, 1141, 1143, 1138, 1140, 1145, 1142, 1146}));

        QSignalSpy closed(&window, &CPelnixDlg::closed);
        title->Button(1138)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(title->Button(1138), Qt::Key_Space);  // StartRealRecord by keyboard
        QVERIFY(window.RealtimeWindow()->isVisible());
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // After Space starts real-time, the focus must move into the real-time window, away from
        // the title bar. The two Space presses that follow must then leave the window open.
        QVERIFY2(window.RealtimeWindow()->isAncestorOf(focus), qPrintable(focus->objectName()));
        QTest::keyClick(focus, Qt::Key_Space);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(closed.count(), 0);
        QVERIFY(window.isVisible());
        title->OnCommand(1139);
    }

    void missingSkinFallsBackToBuiltInSizesAndStaysClosable() {
        session_->Context().skinFolder = "NoSuchSkin";
        QStringList warnings;
        // The previous hook is saved and put back right after construction, since the new one
        // captures the local warnings list.
        const SkinWarningHook previous =
            SetSkinWarningHook([&](const QString&, const QString& text) { warnings << text; });
        CPelnixDlg window(*session_);
        SetSkinWarningHook(previous);
        window.show();
        QVERIFY(window.isVisible());
        // The built-in 1200 x 726, narrowed to the 800-pixel offscreen screen.
        QCOMPARE(window.size(), QSize(800, 60 + 640 + 26));
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.front().contains(QStringLiteral("NoSuchSkin")), qPrintable(warnings.front()));
        CxSkinButton* close = window.TitleBar()->Button(1134);
        QVERIFY(close);
        QVERIFY(close->isVisible());
        // The built-in close button is 46 × 32, placed flush with the window's 800-pixel right
        // edge.
        QCOMPARE(close->geometry(), QRect(800 - 46, 0, 46, 32));  // at the right edge, not beyond it
        QSignalSpy closed(&window, &CPelnixDlg::closed);
        QTest::mouseClick(close, Qt::LeftButton);
        // Clicking close must emit closed once and hide the window.
        QTRY_COMPARE(closed.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void secondInstanceExitsSilently() {
        const QString program =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../zh/Zorva_Record");
        if (!QFileInfo::exists(program)) QSKIP("Zorva_Record_zh is not built");
        // A runtime folder of their own: a real program of this user does not meet them.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess first, second;
        first.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The test waits up to 20 seconds for the socket file, which shows that the first instance
        // holds the lock.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(runtime.filePath(QStringLiteral("zorva-record/Pelnix.socket"))), 20000);
        // The lock is taken before the display is opened: a second start ends quietly even where no
        // display can be opened at all.
        QProcessEnvironment noDisplay = environment;
        // The second instance gets the xcb platform with no display variables. If it tried to open
        // a display before checking the lock, it would fail instead of exiting with code 0.
        noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        noDisplay.remove(QStringLiteral("DISPLAY"));
        noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
        second.setProcessEnvironment(noDisplay);
        second.start(program, {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The first instance must keep running after the second one exits. It is then terminated
        // so the test leaves no process behind.
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }
};

// QTEST_MAIN provides main and the application object. The .moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowQtTest)
#include "MainWindowQtTest.moc"
