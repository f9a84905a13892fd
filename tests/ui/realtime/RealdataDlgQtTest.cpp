// The real-time window: polling with its ring, list, labels and chart, the cursor and options, the
// poll off the window thread, and the acquisition through the title bar against the emulator.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QtTest>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "core/device/Commands.h"
#include "core/history/ChannelSeries.h"
#include "core/model/ChannelTypeTable.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/PropertyLines.h"
#include "session/LoggerSession.h"
#include "support/EmulatorProcess.h"
#include "support/RequestLog.h"
#include "ui/app/AppFixture.h"
#include "ui/app/PelnixDlg.h"
#include "ui/app/PropertyBarDlg.h"
#include "ui/app/TitlebarDlg.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/realtime/CRealdataDlg.h"
#include "ui/realtime/CRealtimeChartArea.h"
#include "ui/realtime/RealtimeChartRenderer.h"
#include "ui/skin/ColorRef.h"
#include "ui/skin/ListCtrlCl.h"
#include "ui/skin/ShowMessage.h"
#include "ui/skin/SkinButton.h"

// Checks the real-time window against scripted polls and against the emulator. Each test builds a
// fresh LoggerSession in init, sizes a CRealdataDlg so its chart is 1000 x 400, and swaps the
// poller's function for ScriptedPolls, which serves queued readings in order and can hold a poll
// in flight on a condition variable. The tests then read the list cells, the status text, the time
// labels and the chart's pixels. The last tests drive the window through the title bar's commands
// against an emulator process. Edition is declared a metatype so QFETCH can carry it in the
// data-driven rows.
Q_DECLARE_METATYPE(Edition)

namespace {

constexpr QRgb kBlue = 0xFF0000FF;  // channel 1's colour 0xFF0000 (0x00BBGGRR)
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
// A window whose chart area is 1000 x 400 pixels: two pixels per ring slot.
constexpr int kWindowWidth = 1002, kWindowHeight = 564;
// Chart height 400 is the window height 564 minus the 164 pixels taken by frame, title, label row
// and list, the same as 600 - 436 in layoutFollowsTheWindowSize.
constexpr int kChartWidth = 1000, kChartHeight = 400;

// Readings handed to the window's poller one by one; a poll may be held until Release.
struct ScriptedPolls {
    // Guards every field below, because the poll function runs off the window thread while the
    // test thread adds readings and reads calls.
    std::mutex mutex;
    std::condition_variable released;
    // While true, each poll blocks in the poll function before taking a reading, so it stays in
    // flight until Hold(false).
    bool hold = false;
    // Counted before the wait, so a held poll already shows in Calls().
    int calls = 0;
    // Served front first. When it is empty a default RealtimeReading is used, and
    // restartForgetsTheFailedPolls relies on that being a failed poll.
    std::deque<RealtimeReading> readings;

    // Replaces the poller's function, so no device is touched. The script must outlive every poll
    // it can start, because the lambda keeps this.
    void Install(CRealdataDlg& dlg) {
        dlg.Poller().pollFunction = [this](int channels, int64_t pollTime) {
            std::unique_lock<std::mutex> lock(mutex);
            ++calls;
            released.wait(lock, [this] { return !hold; });
            RealtimeReading reading;
            if (!readings.empty()) {
                reading = readings.front();
                readings.pop_front();
            }
            // A scripted time of 0 means the poller's own time is kept.
            if (reading.pollTime == 0) reading.pollTime = pollTime;
            // A failed reading gets one InvalidSample per channel, so every row still has a value
            // slot.
            if (!reading.ok) reading.values.assign(static_cast<size_t>(channels), InvalidSample);
            return reading;
        };
    }
    // An empty values vector scripts a failed poll (ok is false). count is split big-endian into
    // recordCount, so 301 gives {0, 0, 1, 45}.
    void Add(std::vector<double> values, int64_t time = 0, uint32_t count = 0) {
        RealtimeReading reading;
        reading.ok = !values.empty();
        reading.values = std::move(values);
        reading.pollTime = time;
        reading.recordCount = {uint8_t(count >> 24), uint8_t(count >> 16), uint8_t(count >> 8),
                               uint8_t(count)};
        std::lock_guard<std::mutex> lock(mutex);
        readings.push_back(reading);
    }
    // The flag is written under the lock and the notify follows, so a waiting poll sees the new
    // value when it wakes.
    void Hold(bool on) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = on;
        }
        released.notify_all();
    }
    int Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

// Runs one more poll to its end.
void PollOnce(CRealdataDlg& dlg) {
    // QTRY spins the event loop while it waits, which lets the reading's delivery back to the
    // window run.
    dlg.PollRealtime();
    QTRY_VERIFY(!dlg.PollInFlight());
}

QString Cell(const CRealdataDlg& dlg, int row, int column) {
    // Text of one model cell. Columns are the kCol constants, in the header order checked in
    // channelListColumnsAndRowsInBothEditions.
    return dlg.ChannelModel()->item(row, column)->text();
}

QImage ChartImage(const CRealdataDlg& dlg) {
    // The chart's rendered image, which the tests read pixel by pixel.
    return dlg.Chart()->Image();
}

// Pixels of the given colour in column x between rows y1 and y2 (inclusive).
int CountInColumn(const QImage& image, int x, int y1, int y2, QRgb colour) {
    int n = 0;
    // pixel() returns ARGB with full alpha, so it compares directly with the opaque QRgb
    // constants.
    for (int y = y1; y <= y2; ++y) n += image.pixel(x, y) == colour;
    return n;
}

}  // namespace

// Each slot gets its own session and edition from init. A window and a ScriptedPolls are built
// inside each test, so nothing carries over between tests.
class RealdataDlgQtTest : public QObject {
    Q_OBJECT
    AppFixture fixture_;
    std::unique_ptr<LoggerSession> session_;  // a fresh one for each test

    DeviceContext& Context() { return session_->Context(); }

    // Enables the channels of mask with the measuring range 0.0 .. 100.0.
    void SetChannels(uint8_t mask) {
        // The block the window reads its channels and ranges from.
        DeviceParameters& block = Context().deviceParameters;
        block.SetByte(DeviceParameters::kChannelMask, mask);
        // Must follow the mask write so that the enabled list, and with it the list rows, match
        // the mask.
        block.RebuildEnabledChannels();
        // Every channel gets the range, enabled or not. Ranges are in tenths, so 1000 reads as
        // 100.0, and a value of 50.0 plots at mid-height.
        for (int a = 0; a < block.Capacity(); ++a) {
            ChannelConfig config;
            config.unit = 1;
            config.rangeUpper = 1000;
            config.rangeLower = 0;
            block.SetChannel(a, config);
        }
    }

private slots:
    void initTestCase() {
        // Swallows message boxes so nothing modal stops a test.
        SetShowMessageHook([](const QString&) {});
    }
    void init() {
        SetEdition(Edition::Chinese);
        // ResetContext prepares the new session's context from the fixture before any window reads
        // it.
        session_ = std::make_unique<LoggerSession>();
        fixture_.ResetContext(*session_);
        Context().onlineInterval = 60;  // no tick during a test unless asked for
    }
    void cleanup() {
        // The session goes before the next init builds another. The edition returns to Chinese so
        // data rows that switch it leave no trace.
        session_.reset();
        SetEdition(Edition::Chinese);
    }

    void failedPollStoresNoValueAndShowsErr_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("error");
        QTest::newRow("zh") << Edition::Chinese << QStringLiteral("ERR");
        QTest::newRow("en") << Edition::English << QStringLiteral("ERROR");
    }
    void failedPollStoresNoValueAndShowsErr() {
        QFETCH(Edition, edition);
        QFETCH(QString, error);
        SetEdition(edition);
        // Rebuilt after SetEdition so the context follows the edition under test.
        fixture_.ResetContext(*session_);
        // Mask 0x05 enables channels 1 and 3: two rows, and row 1 is channel 3.
        SetChannels(0x05);
        // A known record count, to show that a failed poll leaves it untouched.
        Context().deviceParameters.SetBigEndian32(DeviceParameters::kRecordCount, 77);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        int polled = 0;
        // onPolled fires only for answered polls, as the two checks of polled show.
        dlg.onPolled = [&] { ++polled; };
        polls.Add({});  // no reply
        // StartRealtime runs the first poll itself, without waiting for a timer tick.
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        QCOMPARE(dlg.ChannelModel()->rowCount(), 2);
        QCOMPARE(Cell(dlg, 1, CRealdataDlg::kColChannel), edition == Edition::Chinese ? "通道3" : "Channel3");
        for (int row : {0, 1}) {
            QCOMPARE(Cell(dlg, row, CRealdataDlg::kColValue), error);
            QVERIFY(!Cell(dlg, row, CRealdataDlg::kColTime).isEmpty());
            // The failure is stored as InvalidSample in slot 0, a gap rather than a value.
            QCOMPARE(dlg.Data().channels[row].samples[0], InvalidSample);
        }
        QCOMPARE(polled, 0);  // no message 2027 and the logger's count stays
        QCOMPARE(Context().deviceParameters.RecordCount(), 77u);

        // An answered poll with record count 301. The values show with one decimal, so -3 reads
        // "-3.0", and the count reaches the device parameters.
        polls.Add({12.5, -3.0}, 0, 301);
        PollOnce(dlg);
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColValue), QStringLiteral("12.5"));
        QCOMPARE(Cell(dlg, 1, CRealdataDlg::kColValue), QStringLiteral("-3.0"));
        QCOMPARE(polled, 1);
        QCOMPARE(Context().deviceParameters.RecordCount(), 301u);
    }

    // An unplugged logger gave nothing but "ERR" values: after three failed polls in a row the title
    // strip says that it does not answer, polling goes on, and the first answer clears it.
    void silentLoggerIsNamedAfterThreeFailedPolls_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QString>("shownAfterThree");
        QTest::newRow("zh") << Edition::Chinese
                            << QStringLiteral("记录仪无应答：已连续 3 次读取失败，仍在继续读取……");
        QTest::newRow("en") << Edition::English
                            << QStringLiteral(
                                   "The logger does not answer: 3 polls in a row failed. Still polling…");
    }
    void silentLoggerIsNamedAfterThreeFailedPolls() {
        QFETCH(Edition, edition);
        QFETCH(QString, shownAfterThree);
        SetEdition(edition);
        fixture_.ResetContext(*session_);
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        for (int i = 0; i < 4; ++i) polls.Add({});  // no reply
        // Then one answer and one more failure.
        polls.Add({20.0});
        polls.Add({});
        // The start's own poll is the first failure.
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        PollOnce(dlg);
        QCOMPARE(dlg.StatusText(), QString());  // two in a row: a hiccup, not yet worth a word
        // Third failure in a row: the text appears.
        PollOnce(dlg);
        QCOMPARE(dlg.StatusText(), shownAfterThree);
        auto* status = dlg.findChild<QLabel*>(QStringLiteral("realtimeStatus"));
        // The status strip is found by its object name.
        QVERIFY(status && status->isVisible());
        QVERIFY(dlg.Polling());  // no modal box, the timer keeps running
        // Fourth failure: the text counts on.
        PollOnce(dlg);
        QVERIFY(dlg.StatusText().contains(QLatin1Char('4')));
        PollOnce(dlg);  // the logger answers again
        QCOMPARE(dlg.StatusText(), QString());
        QVERIFY(!status->isVisible());
        PollOnce(dlg);  // a single failure after an answer says nothing
        QCOMPARE(dlg.StatusText(), QString());
        QVERIFY(dlg.Polling());
    }

    void restartForgetsTheFailedPolls() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        // Nothing is queued, so every poll fails. The start's poll and the two below make three,
        // which shows the text.
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        PollOnce(dlg);
        PollOnce(dlg);
        QVERIFY(!dlg.StatusText().isEmpty());
        dlg.StopRealtime();
        QVERIFY(!dlg.StatusText().isEmpty());  // stopped: the last word stays until a new start
        // Held so the status can be read before the new session's first poll ends.
        polls.Hold(true);
        dlg.StartRealtime();
        // StartRealtime clears the text at once, before any poll of the new session.
        QCOMPARE(dlg.StatusText(), QString());
        polls.Hold(false);
        QTRY_VERIFY(!dlg.PollInFlight());
        QCOMPARE(dlg.StatusText(), QString());  // one failure of the new session
    }

    void cursorTextPlace_data() {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<QSize>("block");
        QTest::addColumn<int>("bandLeft");
        QTest::addColumn<int>("bandRight");
        QTest::addColumn<QSize>("chart");
        QTest::addColumn<QPoint>("expected");
        // Text lines are 20 pixels each: three lines make 60, nine make 180. A band of -1, -1
        // means the axes are not shown.
        const QSize chart(1000, 400), three(130, 60);
        QTest::newRow("no axes") << QPoint(10, 100) << three << -1 << -1 << chart << QPoint(10, 100);
        // A block over the band 50 .. 150 is expected at 154, four pixels right of the band.
        QTest::newRow("over the axes") << QPoint(10, 100) << three << 50 << 150 << chart << QPoint(154, 100);
        // From x 120 the block would cross the band too, so it is also expected at 154.
        QTest::newRow("flipped left onto them")
            << QPoint(120, 5) << three << 50 << 150 << chart << QPoint(154, 5);
        QTest::newRow("right of the axes")
            << QPoint(300, 100) << three << 50 << 150 << chart << QPoint(300, 100);
        // Width 50 from x 0 ends at 50, where the band starts: no overlap, so no move.
        QTest::newRow("just left of the axes")
            << QPoint(0, 100) << QSize(50, 60) << 50 << 150 << chart << QPoint(0, 100);
        // Eight axes on a narrow chart: no room beside them, the block keeps to the right edge.
        QTest::newRow("no room beside the axes")
            << QPoint(10, 100) << QSize(130, 180) << 50 << 560 << QSize(643, 434) << QPoint(513, 100);
        // Nine lines below a pointer near the bottom: lifted so the last line stays on the chart.
        QTest::newRow("tall block near the bottom")
            << QPoint(600, 300) << QSize(130, 180) << -1 << -1 << QSize(643, 434) << QPoint(600, 254);
        // Worked numbers for the three rows: 643 - 130 = 513 keeps the block at the right edge
        // past a band ending at 560; 434 - 180 = 254 lifts nine lines off the bottom; a 500-tall
        // block on a 400 chart is expected at y 0.
        QTest::newRow("taller than the chart")
            << QPoint(600, 300) << QSize(130, 500) << -1 << -1 << chart << QPoint(600, 0);
    }
    void cursorTextPlace() {
        QFETCH(QPoint, origin);
        QFETCH(QSize, block);
        QFETCH(int, bandLeft);
        QFETCH(int, bandRight);
        QFETCH(QSize, chart);
        QFETCH(QPoint, expected);
        // Calls the renderer's static placement directly, without a window.
        QCOMPARE(RealtimeChartRenderer::CursorTextPlace(origin, block, {bandLeft, bandRight}, chart),
                 expected);
    }

    // The cursor's value texts used to be drawn over the axis numbers whenever the cursor stood near
    // the left edge (as it does while the ring fills): the numbers stay readable now.
    void cursorTextsLeaveTheAxisNumbersReadable() {
        // Two channels give axis columns at 65 and 125 (65 + 60 k), so channel 1's bracket sits at
        // x 50.
        SetChannels(0x03);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        // Two samples, so a cursor at x 1 stands over the first one.
        polls.Add({10.0, 20.0}, 1000);
        polls.Add({30.0, 40.0}, 1060);
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        PollOnce(dlg);
        const QPoint chart = dlg.Chart()->geometry().topLeft();
        QFont font;
        font.setPixelSize(12);
        // Both axis columns: the brackets from x 50 to the end of channel 2's widest number.
        const int axesRight = 125 + QFontMetrics(font).horizontalAdvance(QStringLiteral("100.0"));
        // Three cursor heights, the last five pixels from the top edge.
        for (int y : {kChartHeight / 4 - 20, kChartHeight / 2 - 10, 5}) {
            dlg.MoveCursor(chart + QPoint(1, y));
            const QImage withTexts = ChartImage(dlg);
            // The window's options with showValues 0, which removes the cursor and its texts from
            // the chart.
            RealtimeOptions options{dlg.Data().showAxes, 0, dlg.Data().backgroundColour};
            dlg.runConfig = [&](RealtimeOptions* o) {
                *o = options;
                return true;
            };
            dlg.ConfigureChart();  // the same chart without the cursor and its texts
            const QImage without = ChartImage(dlg);
            // The axis area from x 50 to axesRight must match pixel for pixel with and without the
            // texts.
            QCOMPARE(withTexts.copy(50, 0, axesRight - 50 + 1, kChartHeight),
                     without.copy(50, 0, axesRight - 50 + 1, kChartHeight));
            // The texts are still drawn: beside the axes.
            QVERIFY(withTexts.copy(axesRight + 1, 0, 200, kChartHeight) !=
                    without.copy(axesRight + 1, 0, 200, kChartHeight));
            // Back to showing values, so the next height starts with the cursor drawn.
            options.showValues = 1;
            dlg.ConfigureChart();
        }
    }

    void singleSampleDrawsShortSegmentCursorAndLabels() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        // The 1002 x 564 window gives exactly the 1000 x 400 chart, two pixels per ring slot.
        QCOMPARE(dlg.Chart()->size(), QSize(kChartWidth, kChartHeight));
        ScriptedPolls polls;
        polls.Install(dlg);
        // Held so the labels can be read before the first sample arrives.
        polls.Hold(true);
        dlg.StartRealtime();
        QVERIFY(dlg.Polling());
        QCOMPARE(dlg.TimeLabel(1042), QString());  // cleared until the first sample
        // Label 1043 shows a zero time and stays hidden.
        QCOMPARE(dlg.TimeLabel(1043), QStringLiteral("00:00:00"));
        QVERIFY(dlg.Label(1043)->isHidden());
        // One sample at a known local time, 08:00:00.
        polls.Add({50.0}, LocalToEpoch(2026, 3, 5, 8, 0, 0));
        polls.Hold(false);
        QTRY_VERIFY(!dlg.PollInFlight());

        const QImage image = ChartImage(dlg);
        // 50.0 in the range 0 .. 100.0 plots at mid-height, y 200.
        const int y = kChartHeight / 2;
        QCOMPARE(image.pixel(1, y), kBlue);  // the segment 0 .. W/500
        // Column 3 stays empty, because one sample covers only x 0 .. 2.
        QCOMPARE(CountInColumn(image, 3, y - 5, y + 5, kBlue), 0);
        // The cursor line at the newest sample's edge, above its texts (which start at H/2 - 40).
        QCOMPARE(CountInColumn(image, 2, 20, 150, kBlack), 131);
        // Far from the sample the chart is background white.
        QCOMPARE(image.pixel(kChartWidth / 2, 5), kWhite);
        // With onlineInterval 60 the ring's 500 slots span 500 minutes. So 1044 at the right end
        // shows 08:00 + 8:20 = 16:20, 1046 a fifth of the way in shows +100 min = 09:40, and 1052
        // at four fifths shows +400 min = 14:40.
        QCOMPARE(dlg.TimeLabel(1042), QStringLiteral("08:00:00"));
        QCOMPARE(dlg.TimeLabel(1044), QStringLiteral("16:20:00"));
        QCOMPARE(dlg.TimeLabel(1046), QStringLiteral("09:40:00"));
        QCOMPARE(dlg.TimeLabel(1052), QStringLiteral("14:40:00"));
    }

    void gapShowsDashedDropsOnBothEdges() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        // Slots 0 and 3 hold 50.0, and slots 1 and 2 are failed polls: a gap of two.
        polls.Add({50.0});
        polls.Add({});
        polls.Add({});
        polls.Add({50.0});
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        // Three more polls after the start's one fill slots 1 .. 3.
        for (int k = 0; k < 3; ++k) PollOnce(dlg);
        const QImage image = ChartImage(dlg);
        const int y = kChartHeight / 2;
        // Drops below the last sample before the gap (x = 2) and at the step back in (x = 6), dashed.
        for (int x : {2, 6}) {
            const int drawn = CountInColumn(image, x, y + 1, kChartHeight - 12, kBlue);
            // Dashed means more than 50 pixels but fewer than the 188 a solid drop from y 201 to
            // 388 would have.
            QVERIFY2(drawn > 50 && drawn < kChartHeight - 12 - y, qPrintable(QString::number(x)));
        }
        // Inside the gap, at x 4, no drop is drawn.
        QCOMPARE(CountInColumn(image, 4, y + 1, kChartHeight - 12, kBlue), 0);
        QCOMPARE(image.pixel(7, y), kBlue);  // the step back in at the sample's own height
    }

    void cursorFollowsPointerAndOptionsHideCursorAndAxes() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        // Three samples a minute apart. The list shows the newest until the cursor moves.
        polls.Add({10.0}, 1000);
        polls.Add({20.0}, 1060);
        polls.Add({30.0}, 1120);
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        PollOnce(dlg);
        PollOnce(dlg);
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColValue), QStringLiteral("30.0"));

        const QPoint chart = dlg.Chart()->geometry().topLeft();
        dlg.MoveCursor(chart + QPoint(3, 100));  // over the second sample
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColValue), QStringLiteral("20.0"));
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColTime), QString::fromStdString(FormatLocalDateTime(1060)));
        // The cursor line fills rows 20 .. 90 at x 3.
        QCOMPARE(CountInColumn(ChartImage(dlg), 3, 20, 90, kBlack), 71);
        QCOMPARE(ChartImage(dlg).pixel(50, 200), kBlue);  // the axis bracket of channel 1

        int asked = 0, seenValues = -1;
        // Stands in for the options dialog. It records what it is handed, turns values and axes
        // off and sets a yellow background.
        dlg.runConfig = [&](RealtimeOptions* options) {
            ++asked;
            seenValues = options->showValues;
            options->showValues = 0;
            options->showAxes = 0;
            options->backgroundColour = 0x00FFFF;  // yellow
            return true;
        };
        emit dlg.Chart()->doubleClicked();
        QCOMPARE(asked, 1);
        // Values start on, so the dialog was handed showValues 1.
        QCOMPARE(seenValues, 1);  // the dialog starts with the current options
        // With values off, moving the cursor fills neither the value cell nor the time cell.
        dlg.MoveCursor(chart + QPoint(1, 100));
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColValue), QString());
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColTime), QString());
        // 0x00FFFF in 0x00BBGGRR order is red FF, green FF, blue 00, which is qRgb(255, 255, 0).
        const QImage image = ChartImage(dlg);
        QCOMPARE(CountInColumn(image, 3, 20, 90, kBlack), 0);  // no cursor line
        QCOMPARE(image.pixel(50, 200), qRgb(255, 255, 0));     // no axes: background
        // A cancelled dialog changes nothing.
        dlg.runConfig = [](RealtimeOptions*) { return false; };
        dlg.ConfigureChart();
        // Still 0 from the accepted dialog above.
        QCOMPARE(dlg.Data().showAxes, 0);
    }

    // A tick of the poll timer only starts a poll: the chart it shows is drawn when the reading comes.
    void aTickLeavesTheChartUntilItsReadingComes() {
        SetChannels(0x01);
        // A one-second poll timer, so a tick comes well within the QTRY timeout.
        Context().onlineInterval = 1;
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        polls.Add({50.0});
        polls.Add({20.0});
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        // cacheKey changes whenever the image is redrawn, so an equal key means no redraw.
        const qint64 drawn = ChartImage(dlg).cacheKey();
        // Holds the tick's poll so it stays in flight.
        polls.Hold(true);
        // A failed check must not leave the poll waiting, nor running once the script is gone.
        const auto release = qScopeGuard([&polls, &dlg] {
            polls.Hold(false);
            dlg.Poller().Wait();
        });
        QTRY_COMPARE(polls.Calls(), 2);  // the tick started the next poll
        // While the reading is held, the chart keeps its image.
        QCOMPARE(ChartImage(dlg).cacheKey(), drawn);
        polls.Hold(false);
        // Released: the reading lands in slot 1 and only then is the chart redrawn.
        QTRY_VERIFY(ChartImage(dlg).cacheKey() != drawn);
        QCOMPARE(dlg.Data().channels[0].samples[1], 20.0);
    }

    void checkBoxAndColourChangeTheCurve() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        polls.Add({50.0});
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        const int y = kChartHeight / 2;
        // Column 0's item carries the check box behind the channel's visible flag.
        QStandardItem* check = dlg.ChannelModel()->item(0, 0);
        check->setCheckState(Qt::Unchecked);
        QCOMPARE(dlg.Data().channels[0].visible, 0);
        QVERIFY(ChartImage(dlg).pixel(1, y) != kBlue);
        check->setCheckState(Qt::Checked);
        QCOMPARE(ChartImage(dlg).pixel(1, y), kBlue);

        // pickColour stands in for the colour dialog. Red is stored as 0x0000FF in 0x00BBGGRR
        // order.
        dlg.pickColour = [](QColor* colour) {
            *colour = QColor(255, 0, 0);
            return true;
        };
        // A double click on column 3 of the row runs the colour pick.
        emit dlg.ChannelList()->doubleClicked(dlg.ChannelModel()->index(0, 3));
        QCOMPARE(dlg.Data().channels[0].colour, 0x0000FFu);
        QCOMPARE(ChartImage(dlg).pixel(1, y), qRgb(255, 0, 0));
        // CellTextColor takes column then row, so this is column 5 of row 0, now drawn in red.
        QCOMPARE(dlg.ChannelList()->CellTextColor(5, 0), QColor(255, 0, 0));
    }

    void channelListColumnsAndRowsInBothEditions_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QString>("channel");
        QTest::newRow("zh") << Edition::Chinese << QStringList{"通道",     "类型",     "选定值",  "单位",
                                                               "记录时间", "量程上限", "量程下限"}
                            << QList<int>{80, 75, 70, 50, 190, 120, 120} << QStringLiteral("通道6");
        QTest::newRow("en") << Edition::English << QStringList{"Channel", "Type",     "Value",     "Unit",
                                                               "Time",    "Range Up", "Range Down"}
                            << QList<int>{100, 115, 70, 50, 190, 120, 120} << QStringLiteral("Channel6");
    }
    void channelListColumnsAndRowsInBothEditions() {
        QFETCH(Edition, edition);
        QFETCH(QStringList, headers);
        QFETCH(QList<int>, widths);
        QFETCH(QString, channel);
        SetEdition(edition);
        fixture_.ResetContext(*session_);
        DeviceParameters& block = Context().deviceParameters;
        block.SetByte(DeviceParameters::kChannelMask, 0x21);  // channels 1 and 6
        block.RebuildEnabledChannels();
        ChannelConfig config;
        // Ranges in tenths: 1255 and -405 show as 125.5 and -40.5.
        config.type = 1;
        config.unit = 1;
        config.rangeUpper = 1255;
        config.rangeLower = -405;
        // Index 5 is channel 6, which becomes row 1 after channel 1.
        block.SetChannel(5, config);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        // Held so the list is checked before any value arrives. That is why the value and time
        // cells are expected empty.
        polls.Hold(true);
        dlg.StartRealtime();

        QStandardItemModel* model = dlg.ChannelModel();
        QCOMPARE(model->columnCount(), headers.size());
        for (int c = 0; c < headers.size(); ++c) {
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), headers[c]);
            QCOMPARE(dlg.ChannelList()->columnWidth(c), widths[c]);
        }
        QCOMPARE(model->rowCount(), 2);
        const QStringList row = {channel,
                                 QString::fromStdString(ChannelTypeName(1)),
                                 QString(),
                                 QString::fromStdString(Context().units.Lookup(1)),
                                 QString(),
                                 QStringLiteral("125.5"),
                                 QStringLiteral("-40.5")};
        // Every cell of row 1 must use the channel's colour as its text colour.
        const QColor purple(128, 0, 128);  // channel 6's colour 0x800080
        for (int c = 0; c < row.size(); ++c) {
            QCOMPARE(Cell(dlg, 1, c), row[c]);
            QCOMPARE(model->item(1, c)->textAlignment(), Qt::Alignment(Qt::AlignCenter));
            QCOMPARE(dlg.ChannelList()->CellTextColor(c, 1), purple);
        }
        QCOMPARE(model->item(1, 0)->checkState(), Qt::Checked);
        // Released and run to its end before polls goes out of scope.
        polls.Hold(false);
        QTRY_VERIFY(!dlg.PollInFlight());
    }

    void axesKeepTheirColumnWhenAChannelIsHidden() {
        SetChannels(0x03);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        polls.Add({50.0, 50.0});
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        const QRgb red = qRgb(255, 0, 0);  // channel 2's colour 0x0000FF
        const int h = kChartHeight;
        // Column C = 65 + 60 k over all channels: the bracket at C - 15, ticks from C - 15 to C - 5.
        const struct {
            bool firstVisible;
            QPoint at;
            QRgb colour;
        } cases[] = {
            {true, {50, h / 4 + 5}, kBlue},   {true, {110, h / 4 + 5}, red},  {true, {118, 3 * h / 4}, red},
            {false, {50, h / 4 + 5}, kWhite}, {false, {110, h / 4 + 5}, red}, {false, {118, 3 * h / 4}, red},
        };
        // With channel 1 shown, its bracket at x 50 is blue. Hidden, that spot is background
        // white, while channel 2's bracket at 110 and its tick at 118 stay in place.
        for (const auto& c : cases) {
            dlg.ChannelModel()->item(0, 0)->setCheckState(c.firstVisible ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(ChartImage(dlg).pixel(c.at), c.colour);
        }
    }

    void curveSettingsDialogTakesItsOptionsOnlyOnItsButton_data() {
        QTest::addColumn<Edition>("edition");
        QTest::addColumn<QStringList>("texts");  // title, two check boxes, label, button
        QTest::newRow("zh") << Edition::Chinese
                            << QStringList{"曲线配置", "显示曲线坐标", "显示曲线数值", "背景色：", "配置"};
        QTest::newRow("en") << Edition::English
                            << QStringList{"Config", "Curve coordinates", "Curve value",
                                           "Background:", "Config"};
    }
    void curveSettingsDialogTakesItsOptionsOnlyOnItsButton() {
        QFETCH(Edition, edition);
        QFETCH(QStringList, texts);
        SetEdition(edition);
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        const QColor green(0, 255, 0);
        // Each case opens the dialog from the chart, works it as a user and leaves it.
        const struct {
            const char* name;
            bool axes, values;
            bool pickGreen;
            bool byButton;  // else Escape
            // Expected window options after each case. The cases run in order on one window, so
            // each dialog starts from the previous case's result.
            int showAxes, showValues;
            uint32_t background;
        } cases[] = {
            {"escape cancels", false, false, true, false, 1, 1, 0xFFFFFF},
            {"button takes both boxes", false, true, false, true, 0, 1, 0xFFFFFF},
            {"swatch colour on the button", true, false, true, true, 1, 0, 0x00FF00},
        };
        for (const auto& c : cases) {
            bool seen = false;
            // Runs inside the modal dialog's own event loop. The emit below opens the dialog, and
            // seen shows that it did.
            QTimer::singleShot(0, this, [&] {
                auto* dialog = qobject_cast<CRealConfig*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                seen = true;
                QCOMPARE(dialog->Title(), texts[0]);
                QCOMPARE(dialog->AxesBox()->text(), texts[1]);
                QCOMPARE(dialog->ValuesBox()->text(), texts[2]);
                QStringList labels;
                for (const QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
                QVERIFY(labels.contains(texts[3]));
                QCOMPARE(dialog->OkButton()->text(), texts[4]);
                // The dialog starts with the window's options.
                QCOMPARE(dialog->AxesBox()->isChecked(), dlg.Data().showAxes == 1);
                QCOMPARE(dialog->ValuesBox()->isChecked(), dlg.Data().showValues == 1);
                QCOMPARE(dialog->SwatchColour(), ColorFromRef(dlg.Data().backgroundColour));

                // The colour swatch is found by its object name.
                auto* swatch = dialog->findChild<QWidget*>(QStringLiteral("1037"));
                QVERIFY(swatch);
                // First a cancelled pick, which must leave the swatch colour as it was.
                dialog->pickColour = [](QColor*) { return false; };  // a cancelled colour dialog
                QTest::mouseDClick(swatch, Qt::LeftButton);
                const QColor before = dialog->SwatchColour();
                if (c.pickGreen) {
                    dialog->pickColour = [&](QColor* colour) {
                        *colour = green;
                        return true;
                    };
                    QTest::mouseDClick(swatch, Qt::LeftButton);
                    QCOMPARE(dialog->SwatchColour(), green);
                    // The swatch also paints the new colour at its centre.
                    QCOMPARE(swatch->grab().toImage().pixelColor(swatch->width() / 2, swatch->height() / 2),
                             green);
                } else {
                    QCOMPARE(dialog->SwatchColour(), before);
                }
                dialog->AxesBox()->setChecked(c.axes);
                dialog->ValuesBox()->setChecked(c.values);
                // Only the button takes the boxes and the swatch colour. Escape drops them, even
                // the green picked in the first case.
                if (c.byButton)
                    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
                else
                    QTest::keyClick(dialog, Qt::Key_Escape);
            });
            emit dlg.Chart()->doubleClicked();
            // seen stays false if no modal dialog showed or the lambda's first check failed.
            QVERIFY2(seen, c.name);
            QCOMPARE(dlg.Data().showAxes, c.showAxes);
            QCOMPARE(dlg.Data().showValues, c.showValues);
            QCOMPARE(dlg.Data().backgroundColour, c.background);
        }
        // Only the third case took green, and the chart's background shows it.
        QCOMPARE(ChartImage(dlg).pixel(kChartWidth / 2, kChartHeight / 2), green.rgb());
    }

    void noEnabledChannelGivesBorderAndTicksOnly() {
        SetChannels(0x00);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        dlg.StartRealtime();
        QCOMPARE(dlg.ChannelModel()->rowCount(), 0);
        // With no channel, StartRealtime starts neither a timer nor a poll.
        QVERIFY(!dlg.Polling() && !dlg.PollInFlight());
        QCOMPARE(polls.Calls(), 0);
        const QImage image = ChartImage(dlg);
        // The chart's border is black at x 0 and at x 999.
        QCOMPARE(image.pixel(0, kChartHeight / 2), kBlack);
        QCOMPARE(image.pixel(kChartWidth - 1, kChartHeight / 2), kBlack);
        // Nine bottom ticks, one every 100 pixels, each 10 pixels tall, with background white just
        // above.
        for (int k = 1; k < 10; ++k) {
            QCOMPARE(CountInColumn(image, k * kChartWidth / 10, kChartHeight - 10, kChartHeight - 1, kBlack),
                     10);
            QCOMPARE(image.pixel(k * kChartWidth / 10, kChartHeight - 11), kWhite);
        }
        QCOMPARE(image.pixel(kChartWidth / 2, kChartHeight / 2), kWhite);
    }

    void pollInFlightGetsNoSecondTransactionAndStopWaitsForIt() {
        SetChannels(0x01);
        CRealdataDlg dlg(*session_);
        dlg.resize(kWindowWidth, kWindowHeight);
        dlg.show();
        ScriptedPolls polls;
        polls.Install(dlg);
        polls.Hold(true);
        polls.Add({10.0});
        dlg.StartRealtime();
        // The start's poll now waits inside the held poll function.
        QTRY_COMPARE(polls.Calls(), 1);
        dlg.PollRealtime();  // late ticks
        dlg.PollRealtime();
        bool idle = false;
        // The callback is due only once the poll in flight has ended, not at the stop itself.
        dlg.StopRealtime([&] { idle = true; });
        QVERIFY(!dlg.Polling());
        QCoreApplication::processEvents();
        QVERIFY(!idle);  // the poll in flight has not ended
        polls.Hold(false);
        QTRY_VERIFY(idle);
        // The late ticks started no second call.
        QCOMPARE(polls.Calls(), 1);
        QCOMPARE(dlg.Data().sampleCount, 1);  // the poll asked before the stop keeps its sample
        QCOMPARE(Cell(dlg, 0, CRealdataDlg::kColValue), QStringLiteral("10.0"));

        // A restart while a poll is in flight: its reading is dropped, the new first poll follows it.
        polls.Hold(true);
        // 20.0 goes to the poll that the restart abandons, and 30.0 to the new session's first
        // poll.
        polls.Add({20.0});
        polls.Add({30.0});
        dlg.PollRealtime();
        QTRY_COMPARE(polls.Calls(), 2);
        bool staleIdle = false;
        dlg.StopRealtime([&] { staleIdle = true; });
        // A restart while the old poll waits clears the samples at once.
        dlg.StartRealtime();
        QCOMPARE(dlg.Data().sampleCount, 0);
        polls.Hold(false);
        QTRY_COMPARE(dlg.Data().sampleCount, 1);
        QTRY_VERIFY(!dlg.PollInFlight());
        // Three calls in all: the poll of the first start, the abandoned poll, and the new
        // session's first poll.
        QCOMPARE(polls.Calls(), 3);
        QCOMPARE(dlg.Data().channels[0].samples[0], 30.0);
        // The stop that the restart overtook never reports idle.
        QVERIFY(!staleIdle);
        QVERIFY(dlg.Polling());
    }

    void intervalFromTheSettingsIsKeptWithinWhatTheTimerCounts_data() {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("interval");
        QTest::newRow("zero: once per second") << 0 << 1;
        QTest::newRow("negative: once per second") << -5 << 1;
        QTest::newRow("a day") << 86400 << 86400;
        // 2147483 seconds is the largest count whose milliseconds, 2147483000, still fit in an
        // int.
        QTest::newRow("past the timer's milliseconds") << 3000000 << 2147483;
    }
    void intervalFromTheSettingsIsKeptWithinWhatTheTimerCounts() {
        QFETCH(int, setting);
        QFETCH(int, interval);
        SetChannels(0x01);
        Context().onlineInterval = setting;
        CRealdataDlg dlg(*session_);
        ScriptedPolls polls;
        polls.Install(dlg);
        dlg.StartRealtime();
        QTRY_VERIFY(!dlg.PollInFlight());
        QCOMPARE(dlg.Data().pollInterval, interval);
        QVERIFY(dlg.Polling());  // the timer runs
        // 300 ms against an interval of at least a second: no second poll may come.
        QTest::qWait(300);
        QCOMPARE(polls.Calls(), 1);  // a zero-period timer would have polled again at once
        dlg.StopRealtime();
    }

    void layoutFollowsTheWindowSize() {
        CRealdataDlg dlg(*session_);
        dlg.resize(1000, 600);
        dlg.show();
        // A 1000 x 600 window: one-pixel frame at the sides, and the chart starts at y 31 and is
        // 436 tall.
        QCOMPARE(dlg.Chart()->geometry(), QRect(1, 31, 998, 436));
        QCOMPARE(dlg.Label(1042)->geometry(), QRect(1, 469, 65, 15));
        QCOMPARE(dlg.Label(1044)->geometry(), QRect(935, 469, 65, 15));
        // Labels 64 wide, centred at 200 and 800 (168 + 32 and 768 + 32), near one fifth and four
        // fifths of the width.
        QCOMPARE(dlg.Label(1046)->geometry(), QRect(168, 469, 64, 15));
        QCOMPARE(dlg.Label(1052)->geometry(), QRect(768, 469, 64, 15));
        // The list takes the rest, from y 487 to 597.
        QCOMPARE(dlg.ChannelList()->geometry(), QRect(1, 487, 998, 110));
        QCOMPARE(ChartImage(dlg).size(), QSize(998, 436));
    }

    // ---- through the title bar, against the emulator ------------------------------------------

    void startFromTheHistoryWindowSwitchesWindowAndPanel() {
        SetChannels(0x00);  // nothing to poll: only the switching is looked at
        CPelnixDlg window(*session_);
        window.show();
        CTitlebarDlg* title = window.TitleBar();
        // Marked connected without a device, since nothing is polled.
        title->SetConnected(true);
        window.DispatchMenuCommand(1009);
        // Puts the property bar on its history panel before the start.
        window.PropertyBar()->ShowProperties(kPanelHistory);
        // After command 1138 the realtime window shows, the history window hides and the panel is
        // in device mode.
        title->OnCommand(1138);
        QVERIFY(window.RealtimeWindow()->isVisible() && !window.HistoryWindow()->isVisible());
        QCOMPARE(window.PropertyBar()->Mode(), kPanelDevice);
        QVERIFY(!title->Flags().realtimeIdle);
        title->OnCommand(1139);  // no poll in flight: idle at once
        QVERIFY(title->Flags().realtimeIdle);
        QVERIFY(window.RealtimeWindow()->isVisible());  // stopping keeps the window
    }

    void acquisitionAgainstTheEmulator() {
        // A live logger with a one-second record interval: the record count moves between polls.
        EmulatorProcess emulator;
        QVERIFY(emulator.start({"--live", "--interval", "1"}));
        // Attaches the session's context to the emulator.
        emulator.attachToContext(Context(), 6);
        Context().onlineInterval = 1;
        CPelnixDlg window(*session_);
        window.show();
        CTitlebarDlg* title = window.TitleBar();
        // After command 1141 the title bar's connected flag must be set.
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        auto* dlg = qobject_cast<CRealdataDlg*>(window.RealtimeWindow());
        QVERIFY(dlg);
        // A property line read after connecting, compared below with its text after polling.
        QTreeWidgetItem* countLine = window.PropertyBar()->Tree()->topLevelItem(0)->child(10);
        const QString countAfterConnect = countLine->text(0);

        title->OnCommand(1138);
        QVERIFY(dlg->isVisible());
        // While acquiring, 1141 is disabled and 1139 is shown and enabled.
        QVERIFY(!title->Button(1141)->isEnabled());
        QVERIFY(title->Button(1139)->isVisible() && title->Button(1139)->isEnabled());
        // Live polling every second: up to 15 seconds for three samples.
        QTRY_VERIFY_WITH_TIMEOUT(dlg->Data().sampleCount >= 3, 15000);
        QCOMPARE(dlg->ChannelModel()->rowCount(), 3);
        bool changed = false;
        for (const RealtimeChannel& c : dlg->Data().channels) {
            // Every channel got a real value in the first three slots, none of them invalid.
            QVERIFY(c.samples[0] > InvalidSample);
            changed = changed || c.samples[0] != c.samples[1] || c.samples[1] != c.samples[2];
        }
        QVERIFY(changed);  // live values move
        // Message 2027 after each poll: the panel's count line shows the count of the last poll.
        QTRY_COMPARE(countLine->text(0), QString::fromStdString(RecordCountLine(Context().deviceParameters)));
        QVERIFY(countLine->text(0) != countAfterConnect);

        // After the stop, 1138 is shown again. Once the poll ends the title bar is idle and 1141
        // is enabled.
        title->OnCommand(1139);
        QVERIFY(title->Button(1138)->isVisible());
        QTRY_VERIFY(title->Flags().realtimeIdle);
        QVERIFY(title->Button(1141)->isEnabled());
        QVERIFY(!dlg->Polling());
        const int kept = dlg->Data().sampleCount;
        // 1.5 seconds, longer than the one-second interval.
        QTest::qWait(1500);
        QCOMPARE(dlg->Data().sampleCount, kept);  // stopped: no poll, the samples stay
        QVERIFY(!Cell(*dlg, 0, CRealdataDlg::kColValue).isEmpty());

        title->OnCommand(1138);  // a new start clears everything
        // Right after the restart, at most the new first sample exists.
        QVERIFY(dlg->Data().sampleCount <= 1);
        QTRY_COMPARE(dlg->Data().sampleCount, 1);
        title->OnCommand(1139);
        QTRY_VERIFY(title->Flags().realtimeIdle);
    }

    void silentLoggerDoesNotFreezeTheWindow() {
        EmulatorProcess emulator;
        // The emulator leaves command 05 unanswered, so every poll waits through retryCount
        // attempts.
        QVERIFY(emulator.start({"--no-reply-to", "05"}));
        emulator.attachToContext(Context(), 6);
        Context().retryCount = 3;
        CPelnixDlg window(*session_);
        window.show();
        CTitlebarDlg* title = window.TitleBar();
        title->OnCommand(1141);
        QVERIFY(title->Flags().connected);
        auto* dlg = qobject_cast<CRealdataDlg*>(window.RealtimeWindow());

        int ticks = 0;
        QTimer ticker;
        // Counts 10 ms ticks while a poll is in flight. They fire only while the window thread
        // keeps handling events.
        connect(&ticker, &QTimer::timeout, [&] { ticks += dlg->PollInFlight() ? 1 : 0; });
        ticker.start(10);
        title->OnCommand(1138);
        // OnCommand returns while the start's poll still waits for the logger.
        QVERIFY(dlg->PollInFlight());
        title->OnCommand(1139);  // stop while the poll waits for the logger
        // Idle comes only when the waiting poll ends.
        QVERIFY(!title->Flags().realtimeIdle);
        QVERIFY(!title->Button(1141)->isEnabled());  // no second transaction can start meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(title->Flags().realtimeIdle, 15000);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));  // events kept flowing during the poll
        QVERIFY(title->Button(1141)->isEnabled());
        // The one failed poll is kept as a sample and shown as "ERR", the Chinese text set in
        // init.
        QCOMPARE(dlg->Data().sampleCount, 1);
        QCOMPARE(Cell(*dlg, 0, CRealdataDlg::kColValue), QStringLiteral("ERR"));
    }

    void closingWhileAPollWaitsEndsItBeforeTheWindowGoes() {
        EmulatorProcess emulator;
        const std::string log = fixture_.Directory().toStdString() + "requests.log";
        // Removes any older log so only this test's requests are read.
        std::remove(log.c_str());
        QVERIFY(emulator.start({"--no-reply-to", "05", "--request-log", log}));
        emulator.attachToContext(Context(), 6);
        Context().retryCount = 3;
        {
            CPelnixDlg window(*session_);
            window.show();
            window.TitleBar()->OnCommand(1141);
            window.TitleBar()->OnCommand(1138);
            // Leaving the block destroys the window while this poll still waits.
            QVERIFY(qobject_cast<CRealdataDlg*>(window.RealtimeWindow())->PollInFlight());
        }
        // The poll's transaction is over: the port is free for the next one.
        DeviceParameters block;
        QVERIFY(ReadDeviceState(session_->Link(), block));
        // The session outlives the window: its poll still made all its attempts before the read began.
        std::vector<int> commands;
        // The third byte of each logged request frame, compared as a number.
        for (const auto& frame : ReadRequestLog(log)) commands.push_back(frame[2]);
        // The requests of one device read: the connect sent them, and ReadDeviceState sends them
        // again.
        const std::vector<int> read{0x01, 0x02, 0x02, 0x02, 0x06};
        std::vector<int> expected = read;
        // Three 05 requests, as many as retryCount, all logged before the second read.
        expected.insert(expected.end(), {0x05, 0x05, 0x05});
        expected.insert(expected.end(), read.begin(), read.end());
        QCOMPARE(commands, expected);
    }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot in turn.
QTEST_MAIN(RealdataDlgQtTest)
#include "RealdataDlgQtTest.moc"
