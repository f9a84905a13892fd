// Title-bar enable rules, menu rules, main-window geometry, the single-instance lock, clock text.
#include <QtTest>
#include <cstdlib>
#include <ctime>

#include "support/TimeZoneScope.h"
#include "ui/app/BottombarDlg.h"
#include "ui/app/MainLayout.h"
#include "ui/app/SingleInstanceLock.h"
#include "ui/app/TitlebarRules.h"

// Registers TitleFlags with the meta-type system so it can serve as a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(TitleFlags)

namespace {
// Ids of the device buttons whose rules depend on the flags.
const int kRuled[] = {kBtnStartRealRecord,   kBtnStopRealRecord,   kBtnHisdataDownload, kBtnDeviceConnect,
                      kBtnDeviceStartRecord, kBtnDeviceStopRecord, kBtnParameterConfig};
// Buttons that must stay enabled for every flag combination, including while downloading.
const int kAlways[] = {kBtnClose,      kBtnMinimize,    kBtnMaximize,
                       kBtnFileHandle, kBtnDeviceReset, kBtnSystemInfo};

// Sizes a 1000 x 690 window: 60 for the title bar, 600 for the side bars and 30 for the bottom
// bar. The right bar is 10 wide and the left bar 8, so the two offsets can be told apart. The
// close button ends 10 pixels from the right edge (1000 - 990), and so does the clock text (800 +
// 190 = 990).
MainLayoutInput SkinInput() {
    MainLayoutInput in;
    in.titleSize = QSize(1000, 60);
    in.leftSize = QSize(8, 600);
    in.rightSize = QSize(10, 600);
    in.bottomSize = QSize(1000, 30);
    in.panelWidth = 220;
    in.closeButton = QRect(970, 5, 20, 20);
    in.maximizeButton = QRect(945, 5, 20, 20);
    in.minimizeButton = QRect(920, 5, 20, 20);
    in.clockText = QRect(800, 6, 190, 18);
    in.width = 1000;
    in.height = 690;
    return in;
}
}  // namespace

class AppRulesQtTest : public QObject {
    Q_OBJECT
private slots:
    // Judging by the row names, the flags read as connected, real-time idle and download idle.
    // Connected and idle enables all seven buttons. Not connected leaves only Connect and
    // ParameterConfig enabled. A running real-time record keeps only the two real-time buttons
    // enabled. Every other combination disables all seven.
    void enableRules_data() {
        QTest::addColumn<TitleFlags>("flags");
        // Expected enable state of kRuled in order: StartReal, StopReal, Download, Connect,
        // StartRecord, StopRecord, ParameterConfig.
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("start-up, not connected")
            << TitleFlags{false, true, true} << QList<bool>{false, false, false, true, false, false, true};
        QTest::newRow("connected and idle")
            << TitleFlags{true, true, true} << QList<bool>{true, true, true, true, true, true, true};
        QTest::newRow("real-time running")
            << TitleFlags{true, false, true} << QList<bool>{true, true, false, false, false, false, false};
        QTest::newRow("downloading") << TitleFlags{true, true, false}
                                     << QList<bool>{false, false, false, false, false, false, false};
        QTest::newRow("not connected, real-time flag left running")
            << TitleFlags{false, false, true} << QList<bool>{false, false, false, false, false, false, false};
        QTest::newRow("not connected while downloading a file")
            << TitleFlags{false, true, false} << QList<bool>{false, false, false, false, false, false, false};
        QTest::newRow("real-time and download both marked running")
            << TitleFlags{true, false, false} << QList<bool>{false, false, false, false, false, false, false};
        QTest::newRow("nothing idle, not connected")
            << TitleFlags{false, false, false}
            << QList<bool>{false, false, false, false, false, false, false};
    }
    void enableRules() {
        QFETCH(TitleFlags, flags);
        QFETCH(QList<bool>, expected);
        // Seven is the length of kRuled; the button name becomes the failure message, so a failing
        // row shows which button broke.
        for (int i = 0; i < 7; ++i)
            QVERIFY2(TitleButtonEnabled(kRuled[i], flags) == expected[i], TitleButtonName(kRuled[i]));
        for (int id : kAlways) QVERIFY2(TitleButtonEnabled(id, flags), TitleButtonName(id));
    }

    void buttonNamesAndPairs() {
        QCOMPARE(TitleButtonName(kBtnClose), "Close");
        QCOMPARE(TitleButtonName(kBtnDeviceStopRecord), "DeviceStopRecord");
        QCOMPARE(TitleButtonName(kBtnSystemInfo), "SystemInfo");
        // Ids that have no title button give nullptr rather than a name.
        QVERIFY(TitleButtonName(1133) == nullptr);
        QVERIFY(TitleButtonName(1147) == nullptr);
        int hidden = 0;
        // Counts over the whole id range, so a third hidden button or a missing one changes the
        // total away from two.
        for (int id = kFirstTitleButton; id <= kLastTitleButton; ++id)
            hidden += TitleButtonInitiallyHidden(id);
        // Exactly two buttons start hidden, and the next check shows they are the two stop
        // buttons.
        QCOMPARE(hidden, 2);
        QVERIFY(TitleButtonInitiallyHidden(kBtnStopRealRecord) &&
                TitleButtonInitiallyHidden(kBtnDeviceStopRecord));
    }

    // Only the middle item, id 1006, depends on the flags: it is enabled just when connected and
    // both activities are idle.
    void configMenuGraysClockUnlessConnectedAndIdle_data() {
        QTest::addColumn<TitleFlags>("flags");
        QTest::addColumn<bool>("clockEnabled");
        QTest::newRow("not connected") << TitleFlags{false, true, true} << false;
        QTest::newRow("connected idle") << TitleFlags{true, true, true} << true;
        QTest::newRow("real-time") << TitleFlags{true, false, true} << false;
        QTest::newRow("download") << TitleFlags{true, true, false} << false;
    }
    void configMenuGraysClockUnlessConnectedAndIdle() {
        QFETCH(TitleFlags, flags);
        QFETCH(bool, clockEnabled);
        const auto items = ConfigMenuItems(flags);
        QCOMPARE(items.size(), size_t(3));
        // The expected order is 1003, 1006, 1005, not ascending, so the menu order is checked as
        // well as the ids.
        QCOMPARE(items[0].id, 1003);
        QCOMPARE(items[1].id, 1006);
        QCOMPARE(items[2].id, 1005);
        QVERIFY(items[0].enabled && items[2].enabled);
        QCOMPARE(items[1].enabled, clockEnabled);
        // No item in this menu is ever shown checked, whatever the flags are.
        for (const auto& item : items) QVERIFY(!item.checked);
    }

    void windowMenuChecksVisibleWindows() {
        // Bits 0, 1 and 2 of mask feed the three visibility arguments, and the loop covers all
        // eight combinations. Item i is checked exactly when bit i is set; for example, mask 5
        // checks the first and third items and leaves the second unchecked.
        for (int mask = 0; mask < 8; ++mask) {
            const auto items = WindowMenuItems(mask & 1, mask & 2, mask & 4);
            QCOMPARE(items.size(), size_t(3));
            const int ids[] = {1007, 1008, 1009};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(items[i].id, ids[i]);
                QVERIFY(items[i].enabled);
                QCOMPARE(items[i].checked, bool(mask & (1 << i)));
            }
        }
        // The info menu takes no arguments. Its texts are looked up per edition through TxIn, so
        // the English and Chinese strings are each checked against the same item entries.
        const auto info = InfoMenuItems();
        QCOMPARE(info.size(), size_t(3));
        QCOMPARE(info[0].id, 1010);
        QCOMPARE(info[1].id, 1011);
        QCOMPARE(info[2].id, 1014);
        QVERIFY(info[2].enabled && !info[2].checked);
        QCOMPARE(QString::fromUtf8(TxIn(Edition::English, info[2].text)), QStringLiteral("Archive"));
        QCOMPARE(QString::fromUtf8(TxIn(Edition::Chinese, info[1].text)), QStringLiteral("系统说明"));
        QCOMPARE(QString::fromUtf8(TxIn(Edition::English, info[0].text)),
                 QStringLiteral("Device Information"));
    }

    // Traced from SkinInput: the side bars start below the title at y 60 and are 690 - 60 - 30 =
    // 600 high, the right bar sits at 1000 - 10 = 990, and the bottom bar at 690 - 30 = 660. The
    // panel keeps a one-pixel gap from the left bar and from the title, giving x 9, y 61 and
    // height 600 - 2 = 598. The content starts one pixel past the panel, at 9 + 220 + 1 = 230.
    void layoutNormalState() {
        const MainLayout l = ComputeMainLayout(SkinInput());
        QCOMPARE(l.title, QRect(0, 0, 1000, 60));
        QCOMPARE(l.left, QRect(0, 60, 8, 600));
        QCOMPARE(l.right, QRect(990, 60, 10, 600));
        QCOMPARE(l.bottom, QRect(0, 660, 1000, 30));
        QCOMPARE(l.panel, QRect(9, 61, 220, 598));
        QCOMPARE(l.content, QRect(230, 61, 1000 - 10 - 230 - 1, 598));
        QCOMPARE(l.closeButton, QRect(970, 5, 20, 20));
        QCOMPARE(l.clockText, QRect(800, 6, 190, 18));
    }

    void layoutHiddenPanelWidensContent() {
        MainLayoutInput in = SkinInput();
        in.panelVisible = false;
        const MainLayout l = ComputeMainLayout(in);
        // Without the panel, the content starts where the panel would, at x 9, and is 1000 - 10 -
        // 9 - 1 = 980 wide.
        QCOMPARE(l.content, QRect(9, 61, 1000 - 10 - 9 - 1, 598));
        QCOMPARE(l.panel, QRect(9, 61, 220, 598));  // placed anyway, only hidden
    }

    void layoutStretchesBarsAndAnchorsRight() {
        MainLayoutInput in = SkinInput();
        in.width = 1600;
        in.height = 970;
        // At 1600 x 970, the side bars grow to 970 - 90 = 880. Buttons and clock keep their
        // distance from the right edge: close 1600 - 30 = 1570, and clock 1600 - 200 = 1400.
        const MainLayout l = ComputeMainLayout(in);
        QCOMPARE(l.title, QRect(0, 0, 1600, 60));
        QCOMPARE(l.left, QRect(0, 60, 8, 880));
        QCOMPARE(l.right, QRect(1590, 60, 10, 880));
        QCOMPARE(l.bottom, QRect(0, 940, 1600, 30));
        QCOMPARE(l.panel, QRect(9, 61, 220, 878));
        QCOMPARE(l.content, QRect(230, 61, 1600 - 10 - 230 - 1, 878));
        // Same distance from the right edge as in the skin.
        QCOMPARE(l.closeButton, QRect(1570, 5, 20, 20));
        QCOMPARE(l.maximizeButton, QRect(1545, 5, 20, 20));
        QCOMPARE(l.minimizeButton, QRect(1520, 5, 20, 20));
        QCOMPARE(l.clockText, QRect(1400, 6, 190, 18));
    }

    // A window narrower and lower than the skin (the first window on a small work area) keeps the
    // window buttons inside it, right-anchored, and the bars along its edges.
    void layoutSmallerThanTheSkinKeepsTheRightEdge() {
        MainLayoutInput in = SkinInput();
        in.width = 760;
        in.height = 500;
        // At 760 x 500: close lands at 760 - 30 = 730 and minimize at 760 - 80 = 680. The right
        // bar sits at 750 and is 500 - 90 = 410 high, the bottom bar at 470, the clock at 760 -
        // 200 = 560, and the content is 410 - 2 = 408 high.
        const MainLayout l = ComputeMainLayout(in);
        QCOMPARE(l.closeButton, QRect(730, 5, 20, 20));
        QCOMPARE(l.minimizeButton, QRect(680, 5, 20, 20));
        QCOMPARE(l.right, QRect(750, 60, 10, 410));
        QCOMPARE(l.bottom, QRect(0, 470, 760, 30));
        QCOMPARE(l.clockText, QRect(560, 6, 190, 18));
        QCOMPARE(l.content, QRect(230, 61, 760 - 10 - 230 - 1, 408));
    }

    void minimumSizeKeepsButtonsApartAndRoomForContent_data() {
        QTest::addColumn<int>("commandsRight");
        QTest::addColumn<int>("panelWidth");
        // The minimum width is the larger of two sums: left bar, panel, two gaps, 400 content,
        // right bar and one pixel; or commandsRight + 16 + 80, where 80 is the minimize button's
        // distance from the right edge (1000 - 920). The height is always 60 + 30 + 2 + 320 = 412.
        QTest::addColumn<QSize>("minimum");
        // The panel and a 400 x 320 content area decide: 8 + 220 + 2 + 400 + 10 + 1.
        QTest::newRow("narrow command row") << 300 << 220 << QSize(641, 60 + 30 + 2 + 320);
        // The command buttons decide: 700, a gap of 16, then the window buttons' 80 pixels.
        QTest::newRow("wide command row") << 700 << 220 << QSize(796, 412);
        // A 500-wide panel gives 8 + 500 + 2 + 400 + 10 + 1 = 921, more than 300 + 96.
        QTest::newRow("wide panel") << 300 << 500 << QSize(921, 412);
    }
    void minimumSizeKeepsButtonsApartAndRoomForContent() {
        QFETCH(int, commandsRight);
        QFETCH(int, panelWidth);
        QFETCH(QSize, minimum);
        MainLayoutInput in = SkinInput();
        in.commandButtonsRight = commandsRight;
        in.panelWidth = panelWidth;
        const QSize size = MainMinimumSize(in);
        QCOMPARE(size, minimum);
        // At that size the command buttons end left of the minimize button.
        in.width = size.width();
        in.height = size.height();
        const MainLayout l = ComputeMainLayout(in);
        QVERIFY(l.minimizeButton.left() >= commandsRight + 16);
        QVERIFY(l.content.width() >= 400 && l.content.height() >= 320);
    }

    void firstWindowFitsTheWorkArea_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("room for the skin") << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1200, 726);
        QTest::newRow("panel on the left") << QRect(64, 0, 1856, 1080) << QRect(64, 0, 1200, 726);
        // QT_SCALE_FACTOR=2 on a 1920 x 1080 screen leaves 960 x 540.
        QTest::newRow("scale 2") << QRect(0, 0, 960, 540) << QRect(0, 0, 960, 540);
        QTest::newRow("scale 1.5") << QRect(0, 0, 1280, 720) << QRect(0, 0, 1200, 720);
        // Smaller than the minimum: the work area still wins, the close button stays reachable.
        QTest::newRow("tiny screen") << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400);
        QTest::newRow("no screen") << QRect() << QRect(0, 0, 1200, 726);
    }
    void firstWindowFitsTheWorkArea() {
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The preferred size 1200 x 726 and the minimum 715 x 408 are passed in. The result sits
        // at the work area's top-left and is clipped to its size, even below the minimum, as the
        // tiny-screen row shows. An empty work area gives the preferred size at the origin, and at
        // scale 1.5 only the height is cut, to 720.
        QCOMPARE(FirstWindowGeometry(QSize(1200, 726), QSize(715, 408), available), expected);
    }

    void layoutWithoutSkinSizesStaysEmpty() {
        // A default input has every size zero, so every computed rectangle comes out empty.
        MainLayoutInput in;  // no skin: every bar 0 x 0
        const MainLayout l = ComputeMainLayout(in);
        QVERIFY(l.title.isEmpty());
        QVERIFY(l.closeButton.isEmpty());
    }

    void lockIsExclusiveUntilReleased() {
        // A runtime folder of its own: the user's real one gets no test locks.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // The process id in the name keeps concurrent test runs from contending for the same lock.
        const std::string name = "zorva-test-lock-" + std::to_string(QCoreApplication::applicationPid());
        CSingleInstanceLock first, second;
        QVERIFY(first.Acquire(name));
        QVERIFY(!second.Acquire(name));
        QVERIFY(!second.Held());
        first.Release();
        // Release frees the name at once, so a second object can take it in the same process.
        QVERIFY(second.Acquire(name));
        CSingleInstanceLock other;
        QVERIFY(other.Acquire(name + "-other"));         // another name is independent
        QVERIFY(!other.Acquire(std::string(200, 'x')));  // too long for an address: refused, not cut
        // Restores the variable, or removes it if it was not set before, so later tests see the
        // original environment.
        if (hadRuntime)
            qputenv("XDG_RUNTIME_DIR", previous);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // The bar's clock follows the desktop's locale (it used to be the fixed C layout
    // "Sun Dec 13 10:05:02 2026" under every locale).
    void clockTextFollowsTheLocale_data() {
        // One time is in the morning and one in the evening, so the 12-hour locales show both AM
        // and PM. Single-digit months and days are unpadded in zh_CN and en_US but padded in
        // en_GB, and de_DE uses a two-digit year.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        const QDateTime morning(QDate(2026, 12, 13), QTime(10, 5, 2));
        const QDateTime evening(QDate(2015, 3, 1), QTime(21, 0, 9));
        QTest::newRow("zh_CN") << "zh_CN" << morning << "2026/12/13 10:05:02";
        QTest::newRow("zh_CN evening") << "zh_CN" << evening << "2015/3/1 21:00:09";
        QTest::newRow("en_US") << "en_US" << morning << "12/13/26 10:05:02 AM";
        QTest::newRow("en_US evening") << "en_US" << evening << "3/1/15 9:00:09 PM";
        QTest::newRow("en_GB") << "en_GB" << evening << "01/03/2015 21:00:09";
        QTest::newRow("de_DE") << "de_DE" << morning << "13.12.26 10:05:02";
    }
    void clockTextFollowsTheLocale() {
        QFETCH(QString, locale);
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        // Passing the locale in makes the expected text independent of the machine's own locale
        // settings.
        QCOMPARE(CBottombarDlg::FormatClock(now, QLocale(locale)), expected);
    }
};

// Creates the application object and runs every private slot. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(AppRulesQtTest)
#include "AppRulesQtTest.moc"
