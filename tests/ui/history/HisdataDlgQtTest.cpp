// The history window: download against the logger emulator (progress, lists, chart, cancel,
// failure, baud rate), layout, query, record file and the data list's virtual rows.
#include <QCheckBox>
#include <QFontMetrics>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

#include "core/device/Commands.h"
#include "core/history/RecordFile.h"
#include "core/model/CodePage.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/reports/PdfReportLayout.h"
#include "core/reports/ReportSource.h"
#include "session/DownloadMessage.h"
#include "session/LoggerSession.h"
#include "support/TimeZoneScope.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/CProcessDlg.h"
#include "ui/history/CQueryDataDlg.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/history/RecordListView.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/ListCtrlCl.h"
#include "ui/skin/ShowMessage.h"

namespace {

// Key under which the emulator's link path is entered in the context's port table, and the port
// number the session is told to use; Connect and the failing-page test both use it.
constexpr int kPort = 240;
// The rate the user has configured; downloads run at another rate, and the tests check that a
// finished, cancelled or failed download leaves this value in the context again.
constexpr int kConfiguredBaud = 9600;

// The logger emulator on a pseudo-terminal linked in a temporary folder, reached as port kPort.
class Emulator {
public:
    // Starts the simulator with a link path inside its own temporary folder, then reads its output
    // until it prints "ready"; if five seconds pass without output, or the process ends, the loop
    // stops with ready_ still false, which the tests check through Ready().
    explicit Emulator(const QStringList& options) {
        link_ = dir_.filePath("logger");
        process_.setProgram(ZORVA_LOGGER_SIM);
        process_.setArguments(QStringList{"--link", link_, "--die-with-parent"} + options);
        process_.start();
        while (process_.waitForReadyRead(5000))
            if (process_.readAllStandardOutput().contains("ready")) {
                ready_ = true;
                break;
            }
    }
    // Stops the emulator and waits up to three seconds for it to exit; members are then destroyed
    // in reverse order, so dir_ and the link inside it go only after the process is gone.
    ~Emulator() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    bool Ready() const { return ready_; }
    QString Link() const { return link_; }

private:
    // Declared before process_ so it is destroyed after it: the pseudo-terminal link lives in this
    // folder and must not vanish under a running emulator.
    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

// Connects to the emulator as the title bar does and copies the block to the history parameters.
bool Connect(LoggerSession& session, const Emulator& emulator) {
    // The link fields are written first and applied in one LinkSettingsChanged call, so the state
    // read below goes over the emulator's link at 115200 baud; a failed read returns false before
    // any history parameters are touched.
    DeviceContext& context = session.Context();
    context.comDevices[kPort] = emulator.Link().toStdString();
    context.portNumber = kPort;
    context.baudRate = 115200;
    context.downloadWait = 0;
    // Must follow the field writes above, so the session's link is opened with the emulator path
    // and baud rate before session.Link() is used.
    session.LinkSettingsChanged();
    if (!ReadDeviceState(session.Link(), context.deviceParameters)) return false;
    context.deviceParameters.RebuildEnabledChannels();  // the property panel does this after a connect
    // The history window reads historyParameters rather than deviceParameters, so the block just
    // read is copied there after its channel list has been rebuilt.
    context.historyParameters = context.deviceParameters;
    // Set only after the read, so the connect itself ran at 115200; tests later compare against
    // kConfiguredBaud to show that the download put this value back.
    context.baudRate = kConfiguredBaud;  // the pages must run at 115200 whatever is configured
    return true;
}

// Display text of one cell; the tests compare it with the strings the lists are expected to show.
QString Cell(QAbstractItemModel* model, int row, int column) {
    return model->data(model->index(row, column)).toString();
}

}  // namespace

// A Qt test object: each private slot is run as a test, init and cleanup run around every one, and
// each slot ending in _data supplies the rows for the slot of the same name.
class HisdataDlgQtTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void FullDownloadFillsListsAndChart_data();
    void FullDownloadFillsListsAndChart();
    void CancelDuringAPageLeavesAnEmptySetAndNoMessage();
    void OptionsAndModeLiveWithTheChartAcrossADownload();
    void FailingPageShowsTheMessageAndEmptiesTheSet_data();
    void FailingPageShowsTheMessageAndEmptiesTheSet();
    void LayoutOfA900By600Window();
    void CommandButtonsStayApartInLowWindows_data();
    void CommandButtonsStayApartInLowWindows();
    void RecordsBeyondTheCapacityAreSaidOnceTheListsAreFilled();
    void ProgressCloseBoxCancelsLikeTheButton();
    void QueryNarrowsTheListsAndEmptiesStatisticsWithoutValidSamples();
    void RecordFileLoadShowsFileSourceAndAllRecords();
    void ReopenedFileDescribesAllItsRecordsNotTheSavedQuery();
    void SaveButtonExportsTheRangeWithTheRowsAsShown();
    void FileLoadDuringADownloadStopsItQuietly_data();
    void FileLoadDuringADownloadStopsItQuietly();
    void QueryDialogRefusesAStartAfterTheEnd_data();
    void QueryDialogRefusesAStartAfterTheEnd();
    void UnconvertibleTimeReadsAlikeInEveryList();
    void DataListScrollsOverEveryRecordWithAScreenfulOfRows();

private:
    // A session of the current edition, for the windows built after it.
    LoggerSession& NewSession() {
        // Replaces and so destroys any earlier session; a window built on the old session must be
        // gone first, and tests that change the edition call this after SetEdition so the new
        // session gets that edition.
        session_ = std::make_unique<LoggerSession>();
        return *session_;
    }
    // Counts each downloadIdle the window emits; tests wait for at least one before they check
    // what the download left behind.
    void CountIdle(CHisdataDlg& dlg) {
        connect(&dlg, &CHisdataDlg::downloadIdle, this, [this] { ++idle_; });
    }

    // Held for the whole test object, so every time is formatted in Shanghai time: 1425182400
    // reads as 2015-03-01 12:00:00, the text the query tests expect.
    TimeZoneScope zone_{"Asia/Shanghai"};
    std::unique_ptr<LoggerSession> session_;
    // Texts that would have appeared in message boxes, collected by the hook init installs, so
    // tests can check which messages appeared and that none appeared.
    QStringList messages_;
    int idle_ = 0;
};

// Each test starts with no messages, a zero idle count, the message hook installed and a fresh
// session.
void HisdataDlgQtTest::init() {
    messages_.clear();
    idle_ = 0;
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    NewSession();
}

// The hook is removed and the session destroyed before the edition is set back to Chinese, the
// edition every test starts from unless it sets another.
void HisdataDlgQtTest::cleanup() {
    SetShowMessageHook({});
    session_.reset();
    SetEdition(Edition::Chinese);
}

// One row per edition; the expected list holds, in order, the source text, the interval text,
// channel 1's name, the progress text at 50 % and the end text.
void HisdataDlgQtTest::FullDownloadFillsListsAndChart_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("expected");  // source, interval, channel 1, 50 % text, end text
    QTest::newRow("Chinese") << false
                             << QStringList{"下载", "60", "通道1", "数据下载进度：50.0%",
                                            "下载完毕，初始化中"};
    QTest::newRow("English") << true
                             << QStringList{"Device", "60s", "Channel1", "Data is downloading：50.0%",
                                            "Download end，Initializing"};
}

// Sets the edition before building the session and window, so every text below comes from that
// edition.
void HisdataDlgQtTest::FullDownloadFillsListsAndChart() {
    QFETCH(bool, english);
    QFETCH(QStringList, expected);
    SetEdition(english ? Edition::English : Edition::Chinese);
    LoggerSession& session = NewSession();
    // 490 records at 49 a page make 10 pages, so each page adds 10 % and the text after page 5
    // reads 50.0%.
    Emulator emulator({"--records", "490", "--plain-history"});  // 49 records a page: 10 pages
    QVERIFY(emulator.Ready());
    QVERIFY(Connect(session, emulator));

    CHisdataDlg dlg(session);
    CountIdle(dlg);
    dlg.resize(1000, 640);
    dlg.show();
    QStringList texts;
    // Records every progress text in order of showing, so the first, the last and the 50 % texts
    // can be checked after the download.
    connect(dlg.ProgressDialog(), &CProcessDlg::textShown, [&](const QString& t) { texts << t; });
    dlg.StartDownload();
    // Both conditions are needed: the set turns valid when the download ends, and the data model
    // gets its rows after that.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() > 0, 30000);

    QVERIFY(texts.contains(expected[3]));
    QCOMPARE(texts.first(), QString::fromUtf8(english ? "Data start to download" : "数据开始下载"));
    QCOMPARE(texts.last(), expected[4]);
    QVERIFY(messages_.isEmpty());
    // At least one idle signal shows the download finished rather than stalled; the baud check
    // after it shows the configured rate was put back.
    QVERIFY(idle_ >= 1);
    QCOMPARE(session.Context().baudRate, kConfiguredBaud);
    // Retried because the progress dialog keeps its end text on screen for a while before it
    // hides.
    QTRY_VERIFY(!dlg.ProgressDialog()->isVisible());

    // Row 0 of the information list: column 1 is the source, column 2 matches the three channel
    // rows below, column 3 is the interval, column 4 the record count and column 5 the first
    // record's time.
    QStandardItemModel* info = dlg.InfoModel();
    QCOMPARE(Cell(info, 0, 0), QString("A1B2C3D4"));
    QCOMPARE(Cell(info, 0, 1), expected[0]);
    QCOMPARE(Cell(info, 0, 2), QString("3"));
    QCOMPARE(Cell(info, 0, 3), expected[1]);
    QCOMPARE(Cell(info, 0, 4), QString("490"));
    QCOMPARE(Cell(info, 0, 5), QString("2026-03-02 08:00:00"));

    QStandardItemModel* channels = dlg.ChannelModel();
    QCOMPARE(channels->rowCount(), 3);
    QCOMPARE(Cell(channels, 0, 0), expected[2]);
    // Column 5 is a statistics column, so a non-empty cell for channel 2 shows statistics were
    // computed over the downloaded records.
    QVERIFY(!Cell(channels, 1, 5).isEmpty());

    HistoryDataModel* data = dlg.DataModel();
    // Column 0 numbers rows from 1, so the last of 490 rows, row 489, reads 490.
    QCOMPARE(data->rowCount(), 490);
    QCOMPARE(data->columnCount(), 5);
    QCOMPARE(Cell(data, 489, 0), QString("490"));
    QCOMPARE(Cell(data, 0, 1), QString("2026-03-02 08:00:00"));
    QCOMPARE(dlg.TimeLabel(CHisdataDlg::kLabelLeft), QString("2026-03-02 08:00:00"));

    // Scans every third column of the kept chart image and counts pure blue pixels; more than 100
    // means a curve was drawn, not just a few stray pixels.
    QVERIFY(dlg.Chart()->RenderCount() > 0);
    const QImage chart = dlg.Chart()->KeptImage();
    int blue = 0;
    for (int x = 0; x < chart.width(); x += 3)
        for (int y = 0; y < chart.height(); ++y) blue += chart.pixel(x, y) == qRgb(0, 0, 255);
    QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
}

void HisdataDlgQtTest::CancelDuringAPageLeavesAnEmptySetAndNoMessage() {
    // The emulator's delay per page keeps each page in progress long enough for the cancel to land
    // while page 3 is still on its way.
    Emulator emulator({"--records", "490", "--plain-history", "--delay", "120"});
    QVERIFY(emulator.Ready());
    QVERIFY(Connect(*session_, emulator));
    CHisdataDlg dlg(*session_);
    CountIdle(dlg);
    dlg.show();
    CProcessDlg* progress = dlg.ProgressDialog();
    // Page 2 done: page 3 is on its way; cancel now.
    connect(progress, &CProcessDlg::textShown, progress, [progress](const QString& text) {
        // 20.0% is 2 of 10 pages; the click is posted with a zero timer so it runs from the event
        // loop after the progress text has been handled, not inside the signal.
        if (text.contains("20.0%")) QTimer::singleShot(0, progress->CancelButton(), &QPushButton::click);
    });
    dlg.StartDownload();
    // The set turns valid again even after a cancel, so this waits for the download to have ended,
    // not for data.
    QTRY_VERIFY_WITH_TIMEOUT(idle_ >= 1 && dlg.DataSet().dataValid, 30000);
    dlg.StopWorker();
    // Runs any events the stopped worker left queued, so a late message or list update would be
    // caught by the checks below.
    QCoreApplication::processEvents();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(dlg.DataSet().recordCount, 0);
    QCOMPARE(dlg.DataSet().channelCount, 0);
    QCOMPARE(dlg.DataModel()->rowCount(), 0);
    QCOMPARE(dlg.ChannelModel()->rowCount(), 0);
    // Only the two pages finished before the cancel are counted; page 3 never completes.
    QCOMPARE(progress->Current(), 2);
    QVERIFY(!progress->isVisible());
    QCOMPARE(session_->Context().baudRate, kConfiguredBaud);
}

// The option boxes and mode buttons set the chart's view, not the set: a download keeps the options and
// starts over in normal mode, and the report follows the view the chart shows.
void HisdataDlgQtTest::OptionsAndModeLiveWithTheChartAcrossADownload() {
    // 98 records make two pages of 49.
    Emulator emulator({"--records", "98", "--plain-history"});
    QVERIFY(emulator.Ready());
    QVERIFY(Connect(*session_, emulator));
    CHisdataDlg dlg(*session_);
    dlg.resize(1000, 640);
    dlg.show();
    const HistoryChartView& view = dlg.Chart()->View();
    // Option boxes and mode buttons are found by object names equal to their control ids.
    auto option = [&dlg](int id) { return dlg.findChild<QCheckBox*>(QString::number(id)); };
    auto button = [&dlg](int id) { return dlg.findChild<QAbstractButton*>(QString::number(id)); };
    QCOMPARE(view.mouseMode, int(kMouseNormal));
    // Unchecking the axes and break boxes clears only those two view fields; cursor and alarm
    // lines keep their default of 1.
    option(CHisdataDlg::kOptionAxes)->setChecked(false);
    option(CHisdataDlg::kOptionBreak)->setChecked(false);
    QCOMPARE(view.showAxes, 0);
    QCOMPARE(view.showBreakLines, 0);
    QCOMPARE(view.showCursorLine, 1);
    QCOMPARE(view.showAlarmLines, 1);
    struct Mode {
        int button, mode;
    };
    // Each click sets the view's mouse mode at once; the loop ends on drag, so the return to
    // normal after the download can be seen.
    for (Mode m : {Mode{CHisdataDlg::kButtonZoom, kMouseZoom}, Mode{CHisdataDlg::kButtonNormal, kMouseNormal},
                   Mode{CHisdataDlg::kButtonDrag, kMouseDrag}}) {
        button(m.button)->click();
        QCOMPARE(view.mouseMode, m.mode);
    }

    dlg.StartDownload();
    QTRY_VERIFY_WITH_TIMEOUT(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() == 98, 30000);
    // The download resets the mode to normal but keeps both cleared options and the unchecked box.
    QCOMPARE(view.mouseMode, int(kMouseNormal));
    QCOMPARE(view.showAxes, 0);
    QCOMPARE(view.showBreakLines, 0);
    QVERIFY(!option(CHisdataDlg::kOptionAxes)->isChecked());

    // Without axes every chart of the report lacks its three quarter lines.
    const HistoryDataSet& set = dlg.DataSet();
    UnitTable& units = session_->Context().units;
    // Builds the PDF report of the downloaded set as seen through the given view and counts its
    // line items over all pages.
    auto lines = [&](const HistoryChartView& shown) {
        const ReportDocument pdf =
            BuildPdfReport(MakeReportSource(set, session_->Context().historyParameters, units,
                                            ShownChannelListRows(set, units), 1425182400, shown));
        int n = 0;
        for (const ReportPage& page : pdf.pages)
            n += static_cast<int>(std::count_if(
                page.begin(), page.end(), [](const ReportItem& i) { return i.kind == ReportItem::Line; }));
        return n;
    };
    // A default view has axes on, so its report has more lines; the difference must be exactly
    // three per channel.
    QCOMPARE(lines(HistoryChartView{}) - lines(view), 3 * set.channelCount);
}

// A logger that sends more than it can hold keeps the first records; the user is told how many went.
void HisdataDlgQtTest::RecordsBeyondTheCapacityAreSaidOnceTheListsAreFilled() {
    // With 150 records sent and room for 100, the first 100 are kept and the message reports the
    // 50 extra.
    Emulator emulator({"--records", "150", "--capacity", "100", "--plain-history"});
    QVERIFY(emulator.Ready());
    QVERIFY(Connect(*session_, emulator));
    CHisdataDlg dlg(*session_);
    dlg.resize(1000, 640);
    dlg.show();
    dlg.StartDownload();
    // Waits for the message itself; comparing the whole list then shows it appeared exactly once.
    QTRY_VERIFY_WITH_TIMEOUT(!messages_.isEmpty(), 30000);
    QCOMPARE(messages_, QStringList{QString::fromUtf8(
                            "记录仪发送的记录比其存储容量多50条；只保留了前100条（存储容量100条）")});
    QCOMPARE(dlg.DataSet().recordCount, 100);
    QCOMPARE(dlg.DataModel()->rowCount(), 100);
}

// Each row gives extra emulator options, whether the application counts as closing, the capacity
// written into the block, the edition, and the expected message.
void HisdataDlgQtTest::FailingPageShowsTheMessageAndEmptiesTheSet_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("closing");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");  // "" for none; LINK stands for the port's device path
    // The text after the line break names the link; the test puts the emulator's path where LINK
    // stands.
    const QString noReply = QStringLiteral("数据下载失败\nLINK: 设备无应答或应答无效");
    QTest::newRow("page 4 unanswered")
        << QStringList{"--stop-after", "4"} << false << 60000 << false << noReply;
    QTest::newRow("page count refused")
        << QStringList{"--bit7-to", "19"} << false << 60000 << false << noReply;
    QTest::newRow("English: page 4 unanswered")
        << QStringList{"--stop-after", "4"} << false << 60000 << true
        << QStringLiteral("Data fail to download\nLINK: no valid reply from the logger");
    // No faults in the emulator: a capacity of zero in the block is rejected, and the message
    // quotes the 0.
    QTest::newRow("storage capacity 0")
        << QStringList() << false << 0 << false << QStringLiteral("数据下载失败\n设备报告的存储容量无效：0");
    // The same page fault as the first row, but with the application closing no message may
    // appear.
    QTest::newRow("page fails while closing")
        << QStringList{"--stop-after", "4"} << true << 60000 << false << QString();
}

// The failure message keeps its fixed text first and names the cause the link reported below it.
void HisdataDlgQtTest::FailingPageShowsTheMessageAndEmptiesTheSet() {
    QFETCH(QStringList, faults);
    QFETCH(bool, closing);
    QFETCH(int, capacity);
    QFETCH(bool, english);
    QFETCH(QString, message);
    SetEdition(english ? Edition::English : Edition::Chinese);
    LoggerSession& session = NewSession();
    // The connect sequence takes its own requests first: count them in by connecting beforehand.
    Emulator emulator(QStringList{"--records", "490", "--plain-history"} + faults);
    QVERIFY(emulator.Ready());
    DeviceContext& context = session.Context();
    // Starts the history block from the session's device block, which was never read from the
    // emulator; the fields below then give it channels, interval and capacity.
    context.historyParameters = context.deviceParameters;
    context.comDevices[kPort] = emulator.Link().toStdString();
    context.portNumber = kPort;
    context.baudRate = kConfiguredBaud;
    context.retryCount = 2;
    session.LinkSettingsChanged();
    // A block for three channels with capacity, without asking the emulator (its requests are counted).
    DeviceParameters& p = context.historyParameters;
    // The mask is written before RebuildEnabledChannels so the enabled channel list is rebuilt
    // from it; FillGenerated keeps the same order.
    p.SetByte(DeviceParameters::kChannelMask, 0x0B);
    p.RebuildEnabledChannels();
    p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
    // The capacity is stored big-endian inside the block's device-info area, at deviceInfo plus
    // the capacity offset.
    p.SetBigEndian32(p.Offsets().deviceInfo + DeviceParameters::kInfoCapacity,
                     static_cast<uint32_t>(capacity));

    CHisdataDlg dlg(session);
    CountIdle(dlg);
    // Makes the window believe the application is closing; in that row a failing page must stay
    // silent.
    dlg.appRunning = [closing] { return !closing; };
    dlg.show();
    dlg.StartDownload();
    // A longer wait than the other downloads, for the attempts an unanswered page makes before the
    // download fails.
    QTRY_VERIFY_WITH_TIMEOUT(idle_ >= 1 && dlg.DataSet().dataValid, 60000);
    dlg.StopWorker();
    QCoreApplication::processEvents();
    // An empty expected text means no message at all; otherwise exactly one, with LINK replaced by
    // the emulator's link path.
    QCOMPARE(messages_, message.isEmpty() ? QStringList()
                                          : QStringList{QString(message).replace("LINK", emulator.Link())});
    QCOMPARE(dlg.DataSet().recordCount, 0);
    QCOMPARE(dlg.DataModel()->rowCount(), 0);
    QCOMPARE(dlg.ChannelModel()->rowCount(), 0);
    QCOMPARE(context.baudRate, kConfiguredBaud);
}

// Runs without an emulator: the test marks the worker as running and feeds the progress dialog its
// messages directly.
void HisdataDlgQtTest::ProgressCloseBoxCancelsLikeTheButton() {
    CHisdataDlg dlg(*session_);
    dlg.show();
    CProcessDlg* progress = dlg.ProgressDialog();
    // Cancels from the progress dialog go to the history window, which sets the worker's flags
    // checked at the end.
    progress->SetCancelReceiver(&dlg);
    dlg.Worker().workerRunning = 1;
    CDownloadMessage range(WM_DOWNLOAD_PROGRESS, 0, 4);
    // The first message sets the bar's range, so its maximum becomes 4; sendEvent delivers it
    // before returning.
    QCoreApplication::sendEvent(progress, &range);
    QCOMPARE(progress->Bar()->maximum(), 4);
    CDownloadMessage last(WM_DOWNLOAD_PROGRESS, 1, 4);
    // After this second message, named last, the dialog starts the timer that hides it.
    QCoreApplication::sendEvent(progress, &last);
    QVERIFY(progress->HideTimerActive());  // the end text stays 2000 ms, then the dialog hides
    // Shown again while that timer runs, so the close box is tested on a visible dialog.
    progress->ShowCentred();
    QVERIFY(progress->isVisible());
    // reject is what the close box calls; it hides the dialog and cancels as the button does:
    // cancelled becomes 1, workerRunning 0, and no message appears.
    progress->reject();  // the close box
    QVERIFY(!progress->isVisible());
    QCOMPARE(dlg.Worker().cancelled.load(), 1);
    QCOMPARE(dlg.Worker().workerRunning.load(), 0);
    QVERIFY(messages_.isEmpty());
}

// Exact places at 900 x 600: the chart spans x 2 to 826 and y 108 to 494, the time labels start at
// 496, and the channel list runs from 517 to 596, inside the window.
void HisdataDlgQtTest::LayoutOfA900By600Window() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    QCOMPARE(dlg.Chart()->geometry(), QRect(2, 108, 825, 387));
    auto at = [&](int id) { return dlg.findChild<QWidget*>(QString::number(id))->geometry(); };
    QCOMPARE(at(CHisdataDlg::kLabelLeft).y(), 496);
    QCOMPARE(at(CHisdataDlg::kChannelList), QRect(2, 517, 896, 80));
    const int buttonY[] = {216, 262, 308, 354, 400, 446};
    // Six buttons, each 43 high, with tops 46 apart: 216, 262 and so on up to 446, all at x 838,
    // right of the chart's edge at 826.
    for (int k = 0; k < 6; ++k) QCOMPARE(at(CHisdataDlg::kButtonNormal + k), QRect(838, buttonY[k], 50, 43));
    QCOMPARE(at(CHisdataDlg::kOptionBreak), QRect(831, 191, 65, 18));
    QVERIFY(!dlg.DataList()->isVisible());
    // Tab 1 shows the data list in place of the chart; control 1054 is hidden with the chart.
    dlg.ShowTab(1);
    QVERIFY(dlg.DataList()->isVisible());
    QVERIFY(!dlg.Chart()->isVisible());
    QVERIFY(!dlg.findChild<QWidget*>("1054")->isVisible());
}

// Window sizes from the usual one down to the smallest the main window allows, including sizes
// where the buttons can no longer keep their usual pitch.
void HisdataDlgQtTest::CommandButtonsStayApartInLowWindows_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("900 x 600") << QSize(900, 600);
    QTest::newRow("skin size") << QSize(882, 636);
    QTest::newRow("one pixel short of the usual pitch") << QSize(900, 578);
    QTest::newRow("gaps gone, buttons lower") << QSize(800, 540);
    QTest::newRow("QT_SCALE_FACTOR=2 on 1920 x 1080") << QSize(642, 452);
    QTest::newRow("715 x 408") << QSize(715, 408);
    QTest::newRow("least content, panel hidden") << QSize(715, 320);
    QTest::newRow("least content") << QSize(400, 320);
}

// The command buttons keep clear of each other and of the chart, its check boxes, time labels and
// the channel list, inside the window, tall enough for their captions, at any content size the
// main window allows.
void HisdataDlgQtTest::CommandButtonsStayApartInLowWindows() {
    // The size check shows the window accepted the size; otherwise the overlap checks would be
    // made at another size.
    QFETCH(QSize, size);
    CHisdataDlg dlg(*session_);
    dlg.resize(size);
    dlg.show();
    QCOMPARE(dlg.size(), size);
    auto at = [&](int id) { return dlg.findChild<QWidget*>(QString::number(id))->geometry(); };
    // Everything a button must stay clear of; the option boxes and labels are taken as runs of
    // consecutive ids, from cursor to break and from left to middle.
    QList<QRect> others = {dlg.Chart()->geometry(), at(CHisdataDlg::kChannelList)};
    for (int id = CHisdataDlg::kOptionCursor; id <= CHisdataDlg::kOptionBreak; ++id) others << at(id);
    for (int id = CHisdataDlg::kLabelLeft; id <= CHisdataDlg::kLabelMiddle; ++id) others << at(id);
    QWidget* first = dlg.findChild<QWidget*>(QString::number(CHisdataDlg::kButtonNormal));
    QFont caption = first->font();
    caption.setPixelSize(12);
    // The height of a caption in a 12-pixel font; every button must be taller than this.
    const int captionHeight = QFontMetrics(caption).height();
    for (int k = 0; k < 6; ++k) {
        const QRect b = at(CHisdataDlg::kButtonNormal + k);
        QVERIFY2(dlg.rect().contains(b), qPrintable(QStringLiteral("button %1 leaves the window").arg(k)));
        QVERIFY2(b.height() > captionHeight,
                 qPrintable(QStringLiteral("button %1 is %2 high").arg(k).arg(b.height())));
        QVERIFY(b.width() >= 50);
        // Each pair of buttons is checked once, k against every later j.
        for (int j = k + 1; j < 6; ++j)
            QVERIFY2(!b.intersects(at(CHisdataDlg::kButtonNormal + j)),
                     qPrintable(QStringLiteral("buttons %1 and %2 overlap").arg(k).arg(j)));
        for (const QRect& other : others)
            QVERIFY2(!b.intersects(other),
                     qPrintable(QStringLiteral("button %1 overlaps another control").arg(k)));
    }
    // The chart keeps most of the width beside the column.
    QVERIFY(dlg.Chart()->width() >= (size.width() - 75) / 2);
}

namespace {
// Two channels of 20 records a minute apart; channel 2 has no valid sample in 10..12.
void FillGenerated(LoggerSession& session, CHisdataDlg& dlg) {
    // Two channels, mask 0x03, one minute apart, both with unit 1 and range -400 to 800; ClearData
    // and LoadChannels then rebuild the set's channels from this block, so channels[0] and
    // channels[1] exist below.
    DeviceParameters& p = session.Context().historyParameters;
    p.SetByte(DeviceParameters::kChannelMask, 0x03);
    p.RebuildEnabledChannels();
    p.SetBigEndian32(DeviceParameters::kRecordInterval, 60);
    ChannelConfig config;
    config.unit = 1;
    config.rangeUpper = 800;
    config.rangeLower = -400;
    p.SetChannel(0, config);
    p.SetChannel(1, config);
    dlg.ClearData();
    dlg.LoadChannels();
    HistoryDataSet& set = dlg.DataSet();
    for (int i = 0; i < 20; ++i) {
        set.timestamps.push_back(1425182400 + 60 * i);
        // Channel 1 rises by 0.1 a record: record 10 is 19.0 and record 12 is 19.2. Channel 2 is
        // invalid for records 8 to 14, which covers the 10 to 12 the comment names.
        set.channels[0].values.push_back(18.0 + i * 0.1);
        set.channels[1].values.push_back(i >= 8 && i <= 14 ? InvalidSample : 5.0);
    }
    set.recordCount = 20;
    // Statistics are computed after recordCount is set, and the lists are filled from them before
    // the set is marked valid.
    set.RecomputeRangeStatistics();
    dlg.InitDataListColumns();
    dlg.FillInfoList(true);
    dlg.FillChannelList();
    set.dataValid = 1;
    dlg.Worker().downloadComplete = 1;
    // The data list is filled by the worker, so tests wait for its rows with QTRY after calling
    // this.
    dlg.StartWorker();
}
}  // namespace

void HisdataDlgQtTest::QueryNarrowsTheListsAndEmptiesStatisticsWithoutValidSamples() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    FillGenerated(*session_, dlg);
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    // Over all records channel 2's maximum is its valid value 5.0.
    QCOMPARE(Cell(dlg.ChannelModel(), 1, 5), QString("5.0"));

    // A start 30 seconds before record 10 and an end exactly on record 12 give the range 10 to 12:
    // the start moves on to the first record inside the window.
    dlg.askQueryRange = [](int64_t* start, int64_t* end) {
        *start = 1425182400 + 60 * 10 - 30;  // between records 9 and 10
        *end = 1425182400 + 60 * 12;
        return true;
    };
    dlg.QueryRange();
    QCOMPARE(dlg.DataSet().rangeFirst, 10);
    QCOMPARE(dlg.DataSet().rangeLast, 12);
    // Three rows, numbered from 1 inside the range; row 0 is record 10 with 19.0 and ERR for
    // channel 2.
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 3);
    QCOMPARE(Cell(dlg.DataModel(), 0, 0), QString("1"));
    QCOMPARE(Cell(dlg.DataModel(), 2, 0), QString("3"));
    QCOMPARE(Cell(dlg.DataModel(), 0, 2), QString("19.0"));
    QCOMPARE(Cell(dlg.DataModel(), 0, 3), QString("ERR"));
    // Channel 1's maximum over records 10 to 12 is 19.2.
    QCOMPARE(Cell(dlg.ChannelModel(), 0, 5), QString("19.2"));
    // Channel 2 has no valid sample in the range, so its maximum, minimum and average cells are
    // empty rather than zero.
    for (int column : {5, 6, 7}) QCOMPARE(Cell(dlg.ChannelModel(), 1, column), QString());
    // The right label shows record 12 at 12:12:00 and the middle label 12:11:00, halfway between
    // 12:10 and 12:12.
    QCOMPARE(dlg.TimeLabel(CHisdataDlg::kLabelRight), QString("2015-03-01 12:12:00"));
    QCOMPARE(dlg.TimeLabel(CHisdataDlg::kLabelMiddle), QString("2015-03-01 12:11:00"));

    // A query window between two records: the cursor cells show the record the cursor formula
    // gives (the last one before the window), not what they showed before.
    dlg.Chart()->MoveTo(0, 10);
    // With the cursor at the chart's left edge the cursor cell reads record 10's value.
    QCOMPARE(Cell(dlg.ChannelModel(), 0, 2), QString("19.0"));
    // From 12:05:10 to 12:05:20 no record falls inside, so the range becomes empty.
    dlg.askQueryRange = [](int64_t* start, int64_t* end) {
        *start = 1425182400 + 60 * 5 + 10;
        *end = 1425182400 + 60 * 5 + 20;
        return true;
    };
    dlg.QueryRange();
    QVERIFY(dlg.DataSet().RangeEmpty());
    dlg.Chart()->MoveTo(dlg.Chart()->width() / 2, 10);
    // With the cursor in the middle the cell shows record 5 (18.0 + 0.5), stamped 12:05:00, and
    // channel 2's 5.0, valid before record 8.
    QCOMPARE(Cell(dlg.ChannelModel(), 0, 2), QString("18.5"));
    QCOMPARE(Cell(dlg.ChannelModel(), 0, 4), QString("2015-03-01 12:05:00"));
    QCOMPARE(Cell(dlg.ChannelModel(), 1, 2), QString("5.0"));
    dlg.askQueryRange = [](int64_t* start, int64_t* end) {
        *start = 1425182400 + 60 * 10 - 30;
        *end = 1425182400 + 60 * 12;
        return true;
    };
    // Restores the range 10 to 12, the range the cancelled query below must leave unchanged.
    dlg.QueryRange();

    // Cancelled query: nothing changes.
    dlg.askQueryRange = [](int64_t*, int64_t*) { return false; };
    dlg.QueryRange();
    QCOMPARE(dlg.DataSet().rangeFirst, 10);

    // Unchecking a channel row hides its curve: the chart is rendered again without it.
    const int renders = dlg.Chart()->RenderCount();
    // Unchecking the row clears the channel's visible flag and renders the chart exactly once
    // more.
    dlg.ChannelModel()->item(0, 0)->setCheckState(Qt::Unchecked);
    QCOMPARE(dlg.DataSet().channels[0].visible, 0);
    QCOMPARE(dlg.Chart()->RenderCount(), renders + 1);

    // Double-click on a row picks that channel's colour; its cells follow.
    dlg.pickColour = [](QColor* colour) {
        *colour = QColor(0, 255, 0);
        return true;
    };
    // The channel list, found by its control id 1046.
    auto* list = dlg.findChild<CListCtrlCl*>("1046");
    emit list->doubleClicked(dlg.ChannelModel()->index(1, 3));
    // The double-click on row 1 gives channel 2 the picked green; its cell text colour follows,
    // and channel 1 keeps its own colour.
    QCOMPARE(dlg.DataSet().channels[1].colour, 0x00FF00u);
    QCOMPARE(list->CellTextColor(5, 1), QColor(0, 255, 0));
    QCOMPARE(dlg.DataSet().channels[0].colour, 0xFF0000u);
}

void HisdataDlgQtTest::RecordFileLoadShowsFileSourceAndAllRecords() {
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.jc");
    {
        LoggerSession writer;
        CHisdataDlg source(writer);
        FillGenerated(writer, source);
        source.StopWorker();
        // A narrower range at save time; after loading, the window must still show records 0 to
        // 19.
        source.DataSet().rangeFirst = 3;  // saved while a narrower range is shown
        QCOMPARE(RecordFile::Save(path.toStdString(), source.DataSet(), writer.Context().historyParameters),
                 RecordFileStatus::Ok);
    }
    CHisdataDlg dlg(*session_);
    dlg.show();
    int properties = 0;
    // Counts requests to show the history properties; one load must send exactly one.
    connect(&dlg, &CHisdataDlg::showHistoryProperties, [&] { ++properties; });
    // While the file is read and the window redrawn the cursor says busy; afterwards it is back.
    int busyResets = 0;
    // Counts model resets made while the override cursor is the wait cursor; one or more shows the
    // busy cursor was up while the lists were refilled.
    connect(dlg.DataModel(), &QAbstractItemModel::modelReset, [&] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor) ++busyResets;
    });
    // 1 means loaded; the cursor must be restored afterwards and the source column must read file.
    QCOMPARE(dlg.LoadRecordFile(path), 1);
    QVERIFY(busyResets > 0);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(Cell(dlg.InfoModel(), 0, 1), QString("文件"));
    QCOMPARE(dlg.DataSet().rangeFirst, 0);
    QCOMPARE(dlg.DataSet().rangeLast, 19);
    QCOMPARE(properties, 1);
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    {
        // The archive knows the records again by the digest of the file's bytes, taken once the window
        // has shown them, or at once when asked before.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // SHA-256 of the file's bytes in hex; processEvents gives the window the chance to take
        // its digest once the records are shown.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        QCoreApplication::processEvents();
        QCOMPARE(dlg.SourceSha256(), digest);
        // A second load of the same file must give the same digest, this time at once.
        QCOMPARE(dlg.LoadRecordFile(path), 1);
        QCOMPARE(dlg.SourceSha256(), digest);
        QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    }
    QCOMPARE(dlg.ChannelModel()->rowCount(), 2);

    // A damaged file is refused with its message; the loaded set stays.
    QFile damaged(dir.filePath("short.jc"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(30, '\0'));
    damaged.close();
    // 30 zero bytes are refused with 0 and one message; the cursor is restored and the 20 loaded
    // records stay.
    QCOMPARE(dlg.LoadRecordFile(damaged.fileName()), 0);
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(dlg.DataSet().recordCount, 20);

    // A record without a date is refused too, and the message names it.
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // The largest qint64 as a time stamp, far beyond any date the calendar can convert.
    const qint64 never = std::numeric_limits<qint64>::max();
    std::memcpy(bytes.data() + 204 + 4 + 8 * 4, &never, sizeof never);  // the fifth record's time stamp
    QFile badTime(dir.filePath("badtime.jc"));
    QVERIFY(badTime.open(QIODevice::WriteOnly));
    badTime.write(bytes);
    badTime.close();
    QCOMPARE(dlg.LoadRecordFile(badTime.fileName()), 0);
    QCOMPARE(messages_.size(), 2);
    // The message numbers records from 1, so the fifth record's stamp is reported as record 5.
    QCOMPARE(messages_.last(), QString("数据记录文件已损坏：第5条记录的时间无效"));
    QCOMPARE(dlg.DataSet().recordCount, 20);
}

// Saved after a query, a record file holds the query's statistics and display bounds, and keeps
// them as written; reopened, the window shows all records, so its channel list, axes, text export
// and PDF report must describe all of them.
void HisdataDlgQtTest::ReopenedFileDescribesAllItsRecordsNotTheSavedQuery() {
    QTemporaryDir dir;
    const QString path = dir.filePath("queried.jc");
    LoggerSession& session = *session_;
    DeviceParameters& history = session.Context().historyParameters;
    SaveHistoryCommand::Choice answer;
    // The save dialog hook returns whatever answer holds at the moment of each export.
    SaveHistoryCommand::SetDialogHook([&](QWidget*, const QStringList&) { return answer; });
    double queryMaximum = 0;
    {
        LoggerSession writer;
        CHisdataDlg source(writer);
        FillGenerated(writer, source);
        QTRY_COMPARE(source.DataModel()->rowCount(), 20);
        // A query exactly from record 10 to record 12, so the saved statistics differ from those
        // of all 20 records.
        source.askQueryRange = [](int64_t* start, int64_t* end) {
            *start = 1425182400 + 60 * 10;
            *end = 1425182400 + 60 * 12;
            return true;
        };
        source.QueryRange();
        source.StopWorker();
        // Channel 1's maximum over the query, 19.2, the figure the file keeps.
        queryMaximum = source.DataSet().channels[0].maximum;
        QCOMPARE(Cell(source.ChannelModel(), 0, 5), QString("19.2"));
        answer = {path, 3};
        QVERIFY(SaveHistoryCommand::RunTextExport(&source, writer));
    }
    // As written: the query's figures stay in the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    double storedMaximum = 0;
    // Reads channel 1's stored maximum from its place after the parameter block; it must equal the
    // query's figure.
    std::memcpy(&storedMaximum, bytes.constData() + history.Size() + 4 + 8 * 20, sizeof storedMaximum);
    QCOMPARE(storedMaximum, queryMaximum);

    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    // Reopened, the window shows all 20 records, so everything below must describe all of them,
    // not the saved query.
    QCOMPARE(dlg.LoadRecordFile(path), 1);
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    const HistoryDataSet& set = dlg.DataSet();
    QCOMPARE(set.channelCount, 2);

    answer = {dir.filePath("reopened"), 1};
    QVERIFY(SaveHistoryCommand::RunTextExport(&dlg, session));
    QFile text(dir.filePath("reopened.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    // The text export is in code page 936 with CRLF line ends; it is decoded and split into lines
    // before the channel lines are searched.
    const QStringList lines =
        QString::fromStdString(DecodeCp936(text.readAll().toStdString())).split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 4);
    // The rows the PDF report command takes: the set's, as the window's list shows them.
    UnitTable& units = session.Context().units;
    const ReportDocument pdf =
        BuildPdfReport(MakeReportSource(set, history, units, ShownChannelListRows(set, units), 1425182400));

    // Recomputes each channel's maximum, minimum and average over all valid samples, skipping
    // invalid ones, and compares them with the channel list, text export and PDF report.
    for (int k = 0; k < set.channelCount; ++k) {
        const ChannelSeries& c = set.channels[k];
        double maximum = 0, minimum = 0, sum = 0;
        int count = 0;
        for (double v : c.values) {
            if (IsInvalidSample(v)) continue;
            // The first valid sample sets both maximum and minimum; later ones widen them.
            maximum = count ? std::max(maximum, v) : v;
            minimum = count ? std::min(minimum, v) : v;
            sum += v;
            ++count;
        }
        QVERIFY(count > 0);
        const QString max = QString::asprintf("%.1f", maximum), min = QString::asprintf("%.1f", minimum),
                      avg = QString::asprintf("%.1f", sum / count);
        const QString channel = QString::number(k + 1);
        QCOMPARE(Cell(dlg.ChannelModel(), k, 5), max);
        QCOMPARE(Cell(dlg.ChannelModel(), k, 6), min);
        QCOMPARE(Cell(dlg.ChannelModel(), k, 7), avg);
        QCOMPARE(c.validCount, count);
        // The axes hold every record: fitted as a query fits them, within the measuring range.
        QCOMPARE(c.displayTop, std::min(maximum + 5.0, c.rangeUpper));
        QCOMPARE(c.displayBottom, std::max(minimum - 0.5, c.rangeLower));
        // Channel lines start at the third line of the export, one line per channel.
        const QString exported = lines[2 + k];
        QVERIFY2(exported.contains(QStringLiteral("，最大值：%1，最小值：%2，平均值：%3").arg(max, min, avg)),
                 qPrintable(channel + ": " + exported));
        bool inPdf = false;
        for (const ReportItem& item : pdf.pages.front())
            inPdf = inPdf || QString::fromStdString(item.text).contains(
                                 QStringLiteral(",最大值:%1,最小值:%2,平均值:%3").arg(max, min, avg));
        QVERIFY2(inPdf, qPrintable(channel));
    }
    SaveHistoryCommand::SetDialogHook({});
}

// One run loads a good file during the download, the other a 30-byte damaged one.
void HisdataDlgQtTest::FileLoadDuringADownloadStopsItQuietly_data() {
    QTest::addColumn<bool>("damaged");
    QTest::newRow("file loaded") << false;
    QTest::newRow("damaged file refused") << true;
}

void HisdataDlgQtTest::FileLoadDuringADownloadStopsItQuietly() {
    QFETCH(bool, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath("saved.jc");
    if (damaged) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(30, '\0'));
    } else {
        LoggerSession writer;
        CHisdataDlg source(writer);
        FillGenerated(writer, source);
        source.StopWorker();
        QCOMPARE(RecordFile::Save(path.toStdString(), source.DataSet(), writer.Context().historyParameters),
                 RecordFileStatus::Ok);
    }
    // A slower emulator, so the download is still running when the file load comes.
    Emulator emulator({"--records", "490", "--plain-history", "--delay", "150"});
    QVERIFY(emulator.Ready());
    QVERIFY(Connect(*session_, emulator));
    CHisdataDlg dlg(*session_);
    CountIdle(dlg);
    dlg.show();
    CProcessDlg* progress = dlg.ProgressDialog();
    bool loaded = false;
    // 10.0% is the first of 10 pages; loaded makes the load happen once, and the zero timer runs
    // it from the event loop rather than inside the progress signal.
    connect(progress, &CProcessDlg::textShown, &dlg, [&](const QString& text) {
        if (!loaded && text.contains("10.0%")) {
            loaded = true;
            QTimer::singleShot(0, &dlg, [&] { QCOMPARE(dlg.LoadRecordFile(path), damaged ? 0 : 1); });
        }
    });
    dlg.StartDownload();
    // The idle signal shows the download ended, in both runs.
    QTRY_VERIFY_WITH_TIMEOUT(loaded && idle_ >= 1, 30000);  // the title bar's device buttons come back
    QTRY_VERIFY(!progress->isVisible());
    QTRY_VERIFY(dlg.DataSet().dataValid);
    // A stopped download is no failure: only the refused file speaks.
    QCOMPARE(messages_.size(), damaged ? 1 : 0);
    if (damaged) {
        QVERIFY(messages_.first() != QString("数据下载失败"));
        // The download was stopped and the file refused, so the set is left empty.
        QCOMPARE(dlg.DataSet().recordCount, 0);
        return;
    }
    // The file's 20 records replace the download, the source reads file, and the configured baud
    // rate is back.
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    QCOMPARE(Cell(dlg.InfoModel(), 0, 1), QString("文件"));
    QCOMPARE(dlg.DataSet().recordCount, 20);
    QCOMPARE(session_->Context().baudRate, kConfiguredBaud);
}

void HisdataDlgQtTest::SaveButtonExportsTheRangeWithTheRowsAsShown() {
    // In the English edition the save button opens the file dialog directly; the session is
    // rebuilt after the edition change.
    SetEdition(Edition::English);  // no menu: the save dialog comes at once
    LoggerSession& session = NewSession();
    QTemporaryDir dir;
    const QString path = dir.filePath("out");
    int dialogs = 0;
    // Counts dialogs and answers with the path; the export is then read back from path with ".csv"
    // added.
    SaveHistoryCommand::SetDialogHook([&](QWidget*, const QStringList&) {
        ++dialogs;
        return SaveHistoryCommand::Choice{path, 2};
    });
    CHisdataDlg dlg(session);
    // The main window's part: the save menu, here the dialog at once, at the pressed button.
    connect(&dlg, &CHisdataDlg::saveRequested, this,
            [&](QAbstractButton* button) { SaveHistoryCommand::OnSaveButton(button, session); });
    dlg.show();
    QAbstractButton* save = dlg.findChild<QAbstractButton*>("1055");
    // With no data a press must not open the dialog.
    save->click();  // no data yet: nothing at all
    QCOMPARE(dialogs, 0);
    FillGenerated(session, dlg);
    QTRY_COMPARE(dlg.DataModel()->rowCount(), 20);
    save->click();
    SaveHistoryCommand::SetDialogHook({});
    QCOMPARE(dialogs, 1);
    QFile csv(path + ".csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray text = csv.readAll();
    // The export names channel 1 and writes ERROR for channel 2's invalid samples.
    QVERIFY(text.contains("Channel1"));
    QVERIFY(text.contains("ERROR"));
}

// An end one second before the start is refused; an end equal to the start or after it is
// accepted.
void HisdataDlgQtTest::QueryDialogRefusesAStartAfterTheEnd_data() {
    QTest::addColumn<QTime>("endTime");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one second before the start") << QTime(11, 59, 59) << false;
    QTest::newRow("equal") << QTime(12, 0, 0) << true;
    QTest::newRow("after") << QTime(12, 0, 1) << true;
}

void HisdataDlgQtTest::QueryDialogRefusesAStartAfterTheEnd() {
    QFETCH(QTime, endTime);
    QFETCH(bool, accepted);
    const int64_t start = 1425182400;  // 2015-03-01 12:00:00 in Shanghai
    // One hour apart, so the fields start at 12:00 and 13:00; only the end time is changed below.
    CQueryDataDlg dialog(start, start + 3600);
    QCOMPARE(dialog.StartTime()->time(), QTime(12, 0, 0));
    QCOMPARE(dialog.EndTime()->time(), QTime(13, 0, 0));
    dialog.EndTime()->setTime(endTime);
    dialog.show();
    dialog.OkButton()->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(messages_.size(), accepted ? 0 : 1);
    if (accepted) {
        QCOMPARE(dialog.Start(), start);
        // The accepted end is the start plus the seconds from 12:00 to the entered time: 0 for
        // equal, 1 for 12:00:01.
        QCOMPARE(dialog.End(), start + QTime(12, 0, 0).secsTo(endTime));
    } else {
        QCOMPARE(messages_.first(), QString("起始时间不能大于结束时间"));
        // A refused start keeps the dialog open with its message.
        QVERIFY(dialog.isVisible());
    }
}

// A time stamp the calendar cannot convert (from a damaged record file) reads the same in the
// information list, the time labels, the data list and the channel list's cursor cell.
void HisdataDlgQtTest::UnconvertibleTimeReadsAlikeInEveryList() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    FillGenerated(*session_, dlg);
    dlg.StopWorker();
    // 2 to the power 62 seconds, a year far beyond the calendar's reach, written into the last
    // record after the worker has stopped.
    dlg.DataSet().timestamps.back() = int64_t{1} << 62;  // a year far beyond the calendar's reach
    dlg.FillInfoList(false);
    dlg.FillChannelList();
    dlg.FillDataList();
    dlg.RedrawChart();
    // At the chart's right edge the cursor is on the last record, whose time goes to the channel
    // list's cursor cell.
    dlg.Chart()->MoveTo(dlg.Chart()->width(), 10);  // the last record

    struct Shown {
        QString what, text, expected;
    } shown[] = {
        {"first record in the information list", Cell(dlg.InfoModel(), 0, 5), "2015-03-01 12:00:00"},
        {"last record in the information list", Cell(dlg.InfoModel(), 0, 6), "0000-00-00 -1:-1:-1"},
        {"left label", dlg.TimeLabel(CHisdataDlg::kLabelLeft), "2015-03-01 12:00:00"},
        {"right label", dlg.TimeLabel(CHisdataDlg::kLabelRight), "0-00-00 -1:-1:-1"},
        {"first data row", Cell(dlg.DataModel(), 0, 1), "2015-03-01 12:00:00"},
        {"last data row", Cell(dlg.DataModel(), 19, 1), "0-00-00 -1:-1:-1"},
        {"cursor cell", Cell(dlg.ChannelModel(), 0, 4), "0-00-00 -1:-1:-1"},
    };
    // Each place is checked on its own, and a failure names it together with the text found there.
    for (const Shown& s : shown) QVERIFY2(s.text == s.expected, qPrintable(s.what + ": " + s.text));
}

namespace {
// The record shown whole at the top of the list, read from its index cell (-1 when none shows).
int TopShown(RecordListView* list) {
    // The list's model shows only a window of records, so the record number comes from the index
    // cell (1-based), not from the row; a row whose top is above the viewport is only partly shown
    // and is skipped.
    QAbstractItemModel* rows = list->model();
    for (int r = 0; r < rows->rowCount(); ++r)
        if (list->visualRect(rows->index(r, 0)).top() >= 0) return Cell(rows, r, 0).toInt() - 1;
    return -1;
}

// The records of the rows selected in the list, read from their index cells.
QList<int> SelectedShown(RecordListView* list) {
    // Selected rows mapped to record numbers; a selected record scrolled out of view has no row
    // and so does not appear here.
    QList<int> records;
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
        records << Cell(list->model(), index.row(), 0).toInt() - 1;
    return records;
}
}  // namespace

// A long list keeps a screenful of rows in its view whatever the record count; its scroll bar, wheel
// and keys move over every record as a table of all rows does, and the selected record stays selected.
void HisdataDlgQtTest::DataListScrollsOverEveryRecordWithAScreenfulOfRows() {
    // Far more records than a screen holds, so the list must page through them with only a
    // screenful of model rows.
    constexpr int kRecords = 5000;
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    FillGenerated(*session_, dlg);
    dlg.StopWorker();
    HistoryDataSet& set = dlg.DataSet();
    // Extends both channels from the 20 generated records to kRecords before the range is reset to
    // all records.
    for (int i = 20; i < kRecords; ++i) {
        set.timestamps.push_back(1425182400 + 60 * i);
        set.channels[0].values.push_back(i * 0.1);
        set.channels[1].values.push_back(-i * 0.1);
    }
    set.recordCount = kRecords;
    set.SetRangeAll();
    dlg.FillDataList();
    dlg.ShowTab(1);
    auto* list = qobject_cast<RecordListView*>(dlg.DataList());
    QVERIFY(list);
    QScrollBar* bar = list->verticalScrollBar();
    QCOMPARE(dlg.DataModel()->rowCount(), kRecords);
    const int page = list->PageRows();
    QVERIFY(page > 5);

    // Each notch is 120 units of angle delta, negative to scroll down; the event goes to the
    // viewport, as a real wheel's would.
    auto wheel = [&](int notches) {
        const QPointF at(50, 50);
        QWheelEvent e(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &e);
    };
    // The number of records one wheel notch moves the view.
    const int lines = QApplication::wheelScrollLines();
    struct Step {
        const char* what;
        std::function<void()> act;
        int top;
        int selected;  // -1: none
        bool selectedShown;
    } steps[] = {
        {"opened", [] {}, 0, -1, false},
        {"click on the third row",
         [&] {
             // Clicks the middle of row 2's second cell, selecting record 2 with the view still at
             // the top.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                               list->visualRect(list->model()->index(2, 1)).center());
         },
         0, 2, true},
        {"arrow down", [&] { QTest::keyClick(list, Qt::Key_Down); }, 0, 3, true},
        {"page down", [&] { QTest::keyClick(list, Qt::Key_PageDown); }, 4, 3 + page, true},
        {"thumb to the middle", [&] { bar->setSliderPosition(kRecords / 2); }, kRecords / 2, 3 + page, false},
        {"wheel down", [&] { wheel(1); }, kRecords / 2 + lines, 3 + page, false},
        {"arrow up brings the selection back", [&] { QTest::keyClick(list, Qt::Key_Up); }, 2 + page, 2 + page,
         true},
        {"page up", [&] { QTest::keyClick(list, Qt::Key_PageUp); }, 2, 2, true},
        {"ctrl+end", [&] { QTest::keyClick(list, Qt::Key_End, Qt::ControlModifier); }, kRecords - page,
         kRecords - 1, true},
        {"wheel past the end", [&] { wheel(2); }, kRecords - page, kRecords - 1, true},
        {"ctrl+home", [&] { QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier); }, 0, 0, true},
        {"arrow up at the first record", [&] { QTest::keyClick(list, Qt::Key_Up); }, 0, 0, true},
    };
    // After each step: at most page + 2 model rows, a bar covering all records, the expected top
    // and selected record, and every shown row matching the full model's record.
    for (const Step& step : steps) {
        step.act();
        QCoreApplication::processEvents();
        const QByteArray what = step.what;
        QVERIFY2(list->model()->rowCount() <= page + 2, what);
        // The bar's maximum is the last top at which a full page still fits, 5000 minus page.
        QCOMPARE(bar->maximum(), kRecords - page);
        QCOMPARE(bar->pageStep(), page);
        // page down moves the selection from 3 to 3 + page and scrolls it to the bottom row, so
        // the top becomes 3 + page - page + 1 = 4.
        QVERIFY2(bar->value() == step.top, what + " value " + QByteArray::number(bar->value()));
        QVERIFY2(TopShown(list) == step.top, what + " top " + QByteArray::number(TopShown(list)));
        QVERIFY2(list->CurrentRecord() == step.selected, what);
        // The thumb and wheel steps move the view away from the selected record, so it keeps its
        // place as current record but no shown row is selected.
        QVERIFY2(SelectedShown(list) == (step.selectedShown ? QList<int>{step.selected} : QList<int>{}),
                 what);
        // Every row shown reads as the record it names.
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const int record = Cell(list->model(), r, 0).toInt() - 1;
            for (int c = 1; c < dlg.DataModel()->columnCount(); ++c)
                QVERIFY2(Cell(list->model(), r, c) == Cell(dlg.DataModel(), record, c), what);
        }
    }

    // Taller, the list shows more rows and its bar ends sooner; the top record stays.
    dlg.resize(900, 800);
    QCoreApplication::processEvents();
    // At 800 high more rows fit, so the bar's maximum drops by the same amount; the top stays at
    // record 0, where ctrl+home left it.
    QVERIFY(list->PageRows() > page);
    QCOMPARE(bar->maximum(), kRecords - list->PageRows());
    QCOMPARE(TopShown(list), 0);
    QVERIFY(list->model()->rowCount() <= list->PageRows() + 2);
}

// Creates the application the widgets need and runs every test slot with its data rows.
QTEST_MAIN(HisdataDlgQtTest)
#include "HisdataDlgQtTest.moc"
