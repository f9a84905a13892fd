// The recording-analysis popup of the history window: its figures of a hand-made set, the excursion
// strip and its zoom, copy as text, following the query range, the worker for large ranges, the
// button and key that open it, and its figures against zorva-cli's JSON of the emulator's download.
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <memory>

#include "core/analysis/AnalysisText.h"
#include "core/analysis/RecordingAnalysis.h"
#include "core/device/Commands.h"
#include "core/history/RecordFile.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "session/LoggerSession.h"
#include "store/ArchiveStore.h"
#include "support/EmulatorProcess.h"
#include "support/SampleHistory.h"
#include "support/TimeZoneScope.h"
#include "ui/analysis/CAnalysisDlg.h"
#include "ui/analysis/CExcursionStrip.h"
#include "ui/archive/ArchiveMarks.h"
#include "ui/history/CHisdataDlg.h"
#include "ui/history/CHistoryChart.h"
#include "ui/history/HistoryDataModel.h"
#include "ui/history/HistoryTexts.h"
#include "ui/skin/ColorRef.h"
#include "ui/skin/ShowMessage.h"

namespace {

constexpr int64_t kStart = 1425182400;  // 2015-03-01 12:00:00 in Asia/Shanghai
constexpr int kRecords = 12;
// Channel 1 (℃, alarm 35.0 / -10.0): above in 1-2, 6 and 9, below in 4, no value in 8.
const double kTemperature[kRecords] = {20, 36, 37, 20, -11, 20, 36.5, 20, InvalidSample, 40, 20, 20};

// Channel 1 temperature with its alarm on, channel 2 humidity 50..61 %RH with its alarm off.
SampleHistory HandMade() {
    SampleHistory sample;
    sample.channels = {{0, ChannelConfig{1, 1, 1, 350, -100, 1250, -400}},
                       {1, ChannelConfig{2, 4, 0, 900, 300, 1000, 0}}};
    sample.records = kRecords;
    // The interval equals the one-minute spacing of the timestamps, so durations come out in whole
    // minutes. 4 samples above the limit read as 4 min, and 12 records read as a recording of 12
    // min.
    sample.intervalSeconds = 60;
    sample.time = [](int i) { return kStart + 60 * i; };
    // k is the set's channel index: 0 is the temperature table, 1 the humidity of 50 + i, so 50 to
    // 61 with an average of 55.5.
    sample.value = [](int k, int i) { return k == 0 ? kTemperature[i] : 50.0 + i; };
    return sample;
}

// The set as a download leaves it in the window: channels listed, chart drawn.
void Fill(LoggerSession& session, CHisdataDlg& dlg, const SampleHistory& sample) {
    // Build appends timestamps, values and break points to the set, so Fill starts from a cleared
    // window. That lets a test refill it with other records.
    dlg.ClearData();
    // The sample goes into the session's history parameter block and data set, the same ones the
    // window and the popup read.
    sample.Build(session.Context().historyParameters, session.History());
    dlg.Chart()->DataChanged();
    dlg.FillChannelList();
    // The set is marked valid before the redraw, which then draws the filled set.
    session.History().dataValid = 1;
    dlg.RedrawChart();
}

QString Shown(QWidget* section, const char* name) {
    // A missing section or label gives "<no name>" rather than a null dereference, so a failed
    // QCOMPARE names what is absent.
    auto* label = section ? section->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

QString T(int record) {
    // The text the window shows for record i at kStart + 60 i, read in the test's Asia/Shanghai
    // zone.
    return HistoryTexts::Time(kStart + 60 * record);
}

// MKT of Celsius values by its definition: dH = 83.14472 kJ/mol, R = 8.3144 J/(mol K).
double Mkt(const std::vector<double>& celsius) {
    // ΔH/R is about 10000 K. MKT = ratio / -ln(mean of exp(-ratio / T)) in kelvin. As a check,
    // values that are all 20 give exp(-ratio/293.15) as the mean, so 293.15 K, which is 20 ℃
    // again.
    const double ratio = 83144.72 / 8.3144;
    double sum = 0;
    for (double c : celsius) sum += std::exp(-ratio / (c + 273.15));
    return ratio / -std::log(sum / static_cast<double>(celsius.size())) - 273.15;
}

QString OneDecimal(double v) {
    // printf rounding to one decimal, the form the popup uses for its figures in these tests.
    return QString::asprintf("%.1f", v);
}

// The lines of the popup's copy for the given channels of the set's range, from the analysis itself.
QString ExpectedCopy(LoggerSession& session, const std::vector<int>& channels) {
    const HistoryDataSet& set = session.History();
    // The whole current range is analysed once by the core code. The copy is then checked against
    // its own formatting rather than a hand-written text.
    const RecordingAnalysis whole = AnalyseRecording(set, set.rangeFirst, set.rangeLast);
    RecordingAnalysis kept = whole;
    kept.channels.clear();
    // k indexes the analysis's channels, which follow the set's channel order.
    for (int k : channels) kept.channels.push_back(whole.channels[static_cast<size_t>(k)]);
    QString text;
    for (const std::string& line : AnalysisTextLines(kept, session.Context().units))
        text += QString::fromStdString(line) + QLatin1Char('\n');
    return text;
}

// Drags a zoom over the chart's right half: the range, and with it the set's record-file bytes, change.
void ZoomIntoTheRightHalf(CHisdataDlg& dlg, const HistoryDataSet& set) {
    CHistoryChart* chart = dlg.Chart();
    const int before = set.rangeFirst;
    // In zoom mode, a press just right of the middle and a release at the bottom-right corner
    // select the chart's right half.
    chart->View().mouseMode = kMouseZoom;
    chart->PressLeft(chart->width() / 2 + 2, 0);
    chart->ReleaseLeft(chart->width() - 1, chart->height());
    QVERIFY(set.rangeFirst > before);
}

}  // namespace

// Each slot gets a fresh session and message hook from init. The zone member is built with the
// object, so Asia/Shanghai is in force for every slot and all times read alike.
class AnalysisDlgQtTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ShowsTheFiguresOfAHandMadeSet_data();
    void ShowsTheFiguresOfAHandMadeSet();
    void StripMarksEachExcursionAndAClickZoomsTheChart();
    void CopyAsTextCopiesTheShownChannels();
    void FollowsTheQueryAndZoomRange();
    void LargeRangeIsAnalysedOnAWorker();
    void ReplacedRecordsDropAResultStillComputed();
    void ButtonOnTheTitleStripAndKeyOpenIt_data();
    void ButtonOnTheTitleStripAndKeyOpenIt();
    void FiguresEqualTheCliSummaryOfTheDownloadedHistory();
    void ShowsTheReviewMarkOfAnArchivedRecording();
    void ALargeRangesMarkWaitsForTheHashWorkedOutBeside();
    void FindsAnImportedFileOpenedInTheHistoryWindow();

private:
    LoggerSession& NewSession() {
        // The previous session is destroyed when replaced. Tests that set an edition or an archive
        // first call this again and build their window on the new session.
        session_ = std::make_unique<LoggerSession>();
        return *session_;
    }

    TimeZoneScope zone_{"Asia/Shanghai"};
    std::unique_ptr<LoggerSession> session_;
    // Every text sent through the show-message hook. One test requires it to stay empty, meaning
    // no message came up.
    QStringList messages_;
};

void AnalysisDlgQtTest::init() {
    messages_.clear();
    // The hook is set before the session exists, so messages from its construction are caught too.
    SetShowMessageHook([this](const QString& text) { messages_ << text; });
    NewSession();
}

void AnalysisDlgQtTest::cleanup() {
    SetShowMessageHook({});
    session_.reset();
    // Puts the Chinese edition back, so a test run in English does not carry over to the next one.
    SetEdition(Edition::Chinese);
}

void AnalysisDlgQtTest::ShowsTheFiguresOfAHandMadeSet_data() {
    QTest::addColumn<bool>("english");
    // Durations: above in total (4 samples), the longest above (2), below (1), trip, recording.
    QTest::addColumn<QStringList>("durations");
    QTest::newRow("Chinese") << false << QStringList{"4分", "2分", "1分", "11分", "12分"};
    QTest::newRow("English") << true << QStringList{"4 min", "2 min", "1 min", "11 min", "12 min"};
}

void AnalysisDlgQtTest::ShowsTheFiguresOfAHandMadeSet() {
    QFETCH(bool, english);
    QFETCH(QStringList, durations);
    // The edition is set before the session and window are built, so their texts come in that
    // language.
    SetEdition(english ? Edition::English : Edition::Chinese);
    LoggerSession& session = NewSession();
    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    Fill(session, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    QVERIFY(popup && popup->isVisible());
    QVERIFY(popup->HasFigures());
    QCOMPARE(popup->Title(), QString::fromUtf8(english ? "Recording analysis" : "记录分析"));

    const QString range = popup->RangeText();
    // The range text names the first and last record times (records 0 and 11) and the record
    // count, 12.
    QVERIFY2(range.contains(T(0)) && range.contains(T(11)), qPrintable(range));
    QVERIFY2(range.contains(QStringLiteral("12")), qPrintable(range));
    const QString lengths = popup->findChild<QLabel*>("durations")->text();
    // Trip is last minus first timestamp, 11 × 60 s = 11 min. Recording is 12 records × 60 s = 12
    // min.
    QVERIFY2(lengths.contains(durations[3]) && lengths.contains(durations[4]), qPrintable(lengths));

    QWidget* temperature = popup->Section(0);
    QVERIFY(temperature);
    QCOMPARE(Shown(temperature, "maximum"), QString::fromUtf8("40.0 ℃"));
    QCOMPARE(Shown(temperature, "maximumTime"), T(9));
    QCOMPARE(Shown(temperature, "minimum"), QString::fromUtf8("-11.0 ℃"));
    QCOMPARE(Shown(temperature, "minimumTime"), T(4));
    QCOMPARE(Shown(temperature, "average"), QString::fromUtf8("23.5 ℃"));  // 258.5 / 11
    // Record 8 holds InvalidSample. It is counted apart and left out of maximum, minimum and
    // average.
    QCOMPARE(Shown(temperature, "valid"), QString("11"));
    QCOMPARE(Shown(temperature, "invalid"), QString("1"));
    std::vector<double> valid;
    for (double v : kTemperature)
        if (!IsInvalidSample(v)) valid.push_back(v);
    // MKT is checked against the formula applied to the same 11 valid values, not against a fixed
    // number.
    QCOMPARE(Shown(temperature, "mkt"), OneDecimal(Mkt(valid)) + QString::fromUtf8(" ℃"));
    // Each unbroken run above 35.0 counts once: records 1-2, 6 and 9. That makes 3 runs and 4
    // samples, or 4 min, with the longest 2 samples long.
    QCOMPARE(Shown(temperature, "aboveCount"), QString("3"));
    QCOMPARE(Shown(temperature, "aboveTotal"), durations[0]);
    QCOMPARE(Shown(temperature, "aboveLongest"), durations[1]);
    // Its end on the start's day reads as a time of day.
    const QString span = Shown(temperature, "aboveLongestSpan");
    // The longest run goes from record 1 to record 2. The end is on the start's day, so it shows
    // only " 12:02:00", and the year appears just once.
    QVERIFY2(span.startsWith(T(1)) && span.endsWith(QStringLiteral(" 12:02:00")) &&
                 span.count(QStringLiteral("2015")) == 1,
             qPrintable(span));
    QCOMPARE(Shown(temperature, "aboveFirst"), T(1));
    // Only record 4, at -11, is below -10.0.
    QCOMPARE(Shown(temperature, "belowCount"), QString("1"));
    QCOMPARE(Shown(temperature, "belowTotal"), durations[2]);
    QCOMPARE(Shown(temperature, "belowFirst"), T(4));
    QVERIFY(Shown(temperature, "limits").contains(QStringLiteral("35.0")));
    QVERIFY(Shown(temperature, "limits").contains(QStringLiteral("-10.0")));

    // Humidity: its alarm is off, so no excursion figures and no strip; no MKT either.
    QWidget* humidity = popup->Section(1);
    QVERIFY(humidity);
    // Humidity's maximum is 61 at record 11, its minimum 50 at record 0, and its average (50 + 61)
    // / 2 = 55.5.
    QCOMPARE(Shown(humidity, "maximum"), QString("61.0 %RH"));
    QCOMPARE(Shown(humidity, "minimumTime"), T(0));
    QCOMPARE(Shown(humidity, "average"), QString("55.5 %RH"));
    QCOMPARE(Shown(humidity, "limits"), QString::fromUtf8(Tx(TextId::AnaAlarmOff)));
    QVERIFY(!humidity->findChild<QLabel*>("aboveCount"));
    QVERIFY(!humidity->findChild<QLabel*>("mkt"));
    QVERIFY(!popup->Strip(1));
}

void AnalysisDlgQtTest::StripMarksEachExcursionAndAClickZoomsTheChart() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    Fill(*session_, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    // Waits until the popup is shown, so the strip has its final size before its marks and pixels
    // are read.
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    CExcursionStrip* strip = popup->Strip(0);
    QVERIFY(strip && strip->isVisible());

    // In time order: above 1-2, below 4, above 6, above 9; above in the upper half, below in the lower.
    QCOMPARE(strip->MarkCount(), 4);
    const QImage image = strip->grab().toImage();
    const QRgb colour = ColorFromRef(session_->History().channels[0].colour).rgb();
    for (int i = 0; i < 4; ++i) {
        const QRect mark = strip->MarkRect(i);
        QVERIFY(!mark.isEmpty());
        // Marks run left to right in time order and do not overlap.
        if (i > 0) QVERIFY(mark.left() > strip->MarkRect(i - 1).right());
        QCOMPARE(image.pixel(mark.center()), colour);
    }
    // The below mark lies wholly under the first above mark, and above marks share one top edge.
    QVERIFY(strip->MarkRect(1).top() > strip->MarkRect(0).bottom());
    QCOMPARE(strip->MarkRect(2).top(), strip->MarkRect(0).top());
    // Records 0, 3 and 11 are within the limits: nothing marked at their columns.
    for (int record : {0, 3, 11}) {
        // This is the centre of record's column when the strip is split into 12 equal columns.
        // With width 240, record 3 gives 7 × 240 / 24 = 70, the middle of columns 60..80.
        const int x = (2 * record + 1) * strip->width() / (2 * kRecords);
        QVERIFY(image.pixel(x, strip->MarkRect(0).center().y()) != colour);
        QVERIFY(image.pixel(x, strip->MarkRect(1).center().y()) != colour);
    }

    HistoryDataSet& set = session_->History();
    // The vertical scale is kept so the test can check that a click zooms in time only.
    const double top = set.channels[0].displayTop, bottom = set.channels[0].displayBottom;
    // The render count checks that the click redraws the chart exactly once.
    const int renders = dlg.Chart()->RenderCount();
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->MarkRect(0).center());
    // The first mark is the run over records 1-2, so the range becomes exactly those records.
    QCOMPARE(set.rangeFirst, 1);
    QCOMPARE(set.rangeLast, 2);
    QCOMPARE(dlg.Chart()->RenderCount(), renders + 1);
    QCOMPARE(dlg.TimeLabel(CHisdataDlg::kLabelLeft), T(1));
    QCOMPARE(dlg.TimeLabel(CHisdataDlg::kLabelRight), T(2));
    QCOMPARE(set.channels[0].displayTop, top);
    QCOMPARE(set.channels[0].displayBottom, bottom);
    QCOMPARE(set.channels[0].maximum, 37.0);  // the window's statistics follow the zoom
    QCOMPARE(strip->Selected(), 0);
    // The popup keeps the range it analysed, so the other marks stay there to click.
    QVERIFY(popup->RangeText().contains(T(0)));
    QCOMPARE(strip->MarkCount(), 4);

    // The one-record excursion below the lower limit, clicked a pixel beside its mark.
    const QRect below = strip->MarkRect(1);
    // The click is two pixels right of the mark's edge, and it still selects the below mark, the
    // one-record excursion at record 4.
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(below.right() + 2, below.center().y()));
    QCOMPARE(set.rangeFirst, 4);
    QCOMPARE(set.rangeLast, 4);
    QCOMPARE(strip->Selected(), 1);
    // Between marks there is nothing to zoom to.
    QTest::mouseClick(strip, Qt::LeftButton, {},
                      QPoint(strip->width() / 24, strip->MarkRect(0).center().y()));
    QCOMPARE(set.rangeFirst, 4);
}

void AnalysisDlgQtTest::CopyAsTextCopiesTheShownChannels() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    Fill(*session_, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    // The clipboard is cleared so that leftover text cannot pass the comparison.
    QGuiApplication::clipboard()->clear();
    popup->CopyButton()->click();
    const QString both = QGuiApplication::clipboard()->text();
    QCOMPARE(both, ExpectedCopy(*session_, {0, 1}));
    QVERIFY(both.contains(QStringLiteral("40.0")));

    // Channel 2 unchecked in the window's list: its section goes, and so do its lines.
    dlg.ChannelModel()->item(1, 0)->setCheckState(Qt::Unchecked);
    QVERIFY(popup->Section(0));
    QVERIFY(!popup->Section(1));
    popup->CopyButton()->click();
    const QString first = QGuiApplication::clipboard()->text();
    QCOMPARE(first, ExpectedCopy(*session_, {0}));
    QVERIFY(first != both);
}

void AnalysisDlgQtTest::FollowsTheQueryAndZoomRange() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    Fill(*session_, dlg, HandMade());
    // Marks the download as finished, the state in which these tests run a query.
    dlg.Worker().downloadComplete = 1;
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();

    auto query = [&dlg](int64_t from, int64_t to) {
        // Stands in for the user's answer to the query prompt, returning the given times.
        dlg.askQueryRange = [from, to](int64_t* start, int64_t* end) {
            *start = from;
            *end = to;
            return true;
        };
        dlg.QueryRange();
    };
    // Starting 30 s past record 3 skips it, and the end at record 8's time includes it. Records
    // 4..8 hold -11, 20, 36.5, 20 and one invalid value: maximum 36.5, 4 valid, 1 invalid, one run
    // above and one below, so 2 marks.
    query(kStart + 60 * 3 + 30, kStart + 60 * 8);  // records 4..8
    QVERIFY2(popup->RangeText().contains(T(4)) && popup->RangeText().contains(T(8)),
             qPrintable(popup->RangeText()));
    QVERIFY(!popup->RangeText().contains(T(0)));
    QWidget* temperature = popup->Section(0);
    QCOMPARE(Shown(temperature, "maximum"), QString::fromUtf8("36.5 ℃"));
    QCOMPARE(Shown(temperature, "valid"), QString("4"));
    QCOMPARE(Shown(temperature, "invalid"), QString("1"));
    QCOMPARE(Shown(temperature, "aboveCount"), QString("1"));
    QCOMPARE(Shown(temperature, "belowCount"), QString("1"));
    QCOMPARE(popup->Strip(0)->MarkCount(), 2);

    // A zoom of the chart's own narrows it further.
    CHistoryChart* chart = dlg.Chart();
    // Zooming into the right half of the already narrowed range moves the first record past 4, and
    // the popup's range text follows it.
    chart->View().mouseMode = kMouseZoom;
    chart->PressLeft(chart->width() / 2 + 2, 0);
    chart->ReleaseLeft(chart->width() - 1, chart->height());
    const HistoryDataSet& set = session_->History();
    QVERIFY(set.rangeFirst > 4);
    QVERIFY2(popup->RangeText().contains(HistoryTexts::Time(set.timestamps[set.rangeFirst])),
             qPrintable(popup->RangeText()));

    // A query window between two records: the popup says the range is empty.
    query(kStart + 60 * 5 + 10, kStart + 60 * 5 + 20);
    QVERIFY(!popup->Section(0));
    QCOMPARE(popup->findChild<QLabel*>("message")->text(), QString::fromUtf8(Tx(TextId::AnaEmptyRange)));
    QVERIFY(!popup->CopyButton()->isEnabled());
}

void AnalysisDlgQtTest::LargeRangeIsAnalysedOnAWorker() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    Fill(*session_, dlg, HandMade());
    dlg.Worker().downloadComplete = 1;
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    const QString whole = Shown(popup->Section(0), "maximum");
    // With the threshold at 0, even these 12 records are analysed on the worker, so the busy state
    // can be seen.
    popup->windowThreadSamples = 0;
    QSignalSpy analysed(popup, &CAnalysisDlg::analysed);

    popup->Analyse();
    QVERIFY(popup->Busy());
    QCOMPARE(popup->findChild<QLabel*>("message")->text(), QString::fromUtf8(Tx(TextId::AnaBusy)));
    QVERIFY(!popup->Section(0));
    QVERIFY(!popup->CopyButton()->isEnabled());
    QVERIFY2(popup->RangeText().contains(T(0)), "the range being analysed is said meanwhile");
    // waits up to 10 s for the worker's result.
    QVERIFY(analysed.wait(10000));
    QVERIFY(!popup->Busy());
    QCOMPARE(Shown(popup->Section(0), "maximum"), whole);
    QVERIFY(popup->CopyButton()->isEnabled());

    // A query while the worker runs: the popup analyses once more and ends with the query's range.
    popup->Analyse();
    QVERIFY(popup->Busy());
    dlg.askQueryRange = [](int64_t* start, int64_t* end) {
        *start = kStart + 60 * 4;
        *end = kStart + 60 * 7;
        return true;
    };
    dlg.QueryRange();
    QTRY_COMPARE_WITH_TIMEOUT(analysed.count(), 2, 10000);
    QVERIFY(!popup->Busy());
    QCOMPARE(Shown(popup->Section(0), "maximum"), QString::fromUtf8("36.5 ℃"));
}

void AnalysisDlgQtTest::ReplacedRecordsDropAResultStillComputed() {
    CHisdataDlg dlg(*session_);
    dlg.resize(900, 600);
    dlg.show();
    Fill(*session_, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    popup->windowThreadSamples = 0;
    QSignalSpy analysed(popup, &CAnalysisDlg::analysed);
    popup->Analyse();
    QVERIFY(popup->Busy());
    // The worker is waited for inside ClearData, so busy is already false on return.
    dlg.ClearData();  // waits for the worker, drops what it found
    QVERIFY(!popup->Busy());
    QVERIFY(!popup->HasFigures());
    QCOMPARE(popup->findChild<QLabel*>("message")->text(), QString::fromUtf8(Tx(TextId::AnaNoData)));
    // Queued events are flushed, so a result posted by the dropped run would show up in the count,
    // which stays 0.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(analysed.count(), 0);
    QVERIFY(!popup->HasFigures());
    QVERIFY(!popup->Section(0));

    // New records: shown again once the window says the range changed (as after a download).
    Fill(*session_, dlg, HandMade());
    // With the threshold still 0 this analysis goes to the worker again, hence the wait for the
    // signal.
    popup->RangeChanged();
    QVERIFY(analysed.wait(10000));
    QVERIFY(popup->Section(0));
}

void AnalysisDlgQtTest::ButtonOnTheTitleStripAndKeyOpenIt_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("900 x 600") << QSize(900, 600);
    QTest::newRow("QT_SCALE_FACTOR=2 on 1920 x 1080") << QSize(642, 452);
    QTest::newRow("least content") << QSize(400, 320);
}

void AnalysisDlgQtTest::ButtonOnTheTitleStripAndKeyOpenIt() {
    QFETCH(QSize, size);
    CHisdataDlg dlg(*session_);
    dlg.resize(size);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The button is found by the number of kButtonAnalysis, which serves as its object name.
    auto* button = dlg.findChild<QToolButton*>(QString::number(CHisdataDlg::kButtonAnalysis));
    QVERIFY(button && button->isVisible());
    const QRect at = button->geometry();
    // The button must sit within the strip at the window's top and inside the window at every
    // row's size.
    QVERIFY2(
        at.top() >= 0 && at.bottom() < 31 && dlg.rect().contains(at),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())));
    // Child windows are skipped because their geometry is in screen coordinates, not the window's.
    for (QWidget* other : dlg.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != button && other->isVisible() && !other->isWindow())
            QVERIFY2(!at.intersects(other->geometry()), qPrintable(other->objectName()));
    // The text and icon together must fit the button's width, so the label is not clipped.
    QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) + button->iconSize().width() <=
            at.width());
    // The tooltip ends with the shortcut in native text form, in parentheses.
    const QString key = QKeySequence(CHisdataDlg::kAnalysisKeys).toString(QKeySequence::NativeText);
    QVERIFY2(button->toolTip().endsWith(QStringLiteral("(") + key + QStringLiteral(")")),
             qPrintable(button->toolTip()));

    // With no records the popup opens and says so.
    button->click();
    QVERIFY(dlg.AnalysisDialog() && dlg.AnalysisDialog()->isVisible());
    QCOMPARE(dlg.AnalysisDialog()->findChild<QLabel*>("message")->text(),
             QString::fromUtf8(Tx(TextId::AnaNoData)));
    // Rejecting only hides the popup; the same object is shown again by the key below.
    dlg.AnalysisDialog()->reject();
    QVERIFY(!dlg.AnalysisDialog()->isVisible());

    // The window must be active for the key, sent to it rather than to the popup, to reach its
    // shortcut.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(dlg.AnalysisDialog()->isVisible());
}

// The popup and `zorva-cli summary --json` read the same figures off the emulator's history with
// excursions placed in it: one above on channel 1 split by the break point after record 700, one
// above before it, one below on channel 2.
void AnalysisDlgQtTest::FiguresEqualTheCliSummaryOfTheDownloadedHistory() {
    EmulatorProcess emulator;
    QVERIFY(emulator.start(
        {"--excursion", "1 100 10 412", "--excursion", "1 696 8 398", "--excursion", "2 400 3 250"}));
    LoggerSession& session = *session_;
    DeviceContext& context = session.Context();
    // The emulator's link replaces port 7's device. The baud rate and wait are set before
    // LinkSettingsChanged so the session's link uses them.
    emulator.attachToContext(context, 7);
    context.baudRate = 115200;
    context.downloadWait = 0;
    session.LinkSettingsChanged();
    QVERIFY(ReadDeviceState(session.Link(), context.deviceParameters));
    context.deviceParameters.RebuildEnabledChannels();
    // The window reads the history block, so the device block just read is copied into it.
    context.historyParameters = context.deviceParameters;

    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    dlg.StartDownload();
    // Complete once the worker handed the data list over.
    QTRY_VERIFY_WITH_TIMEOUT(dlg.DataSet().dataValid && dlg.DataModel()->rowCount() > 0, 60000);
    QVERIFY(session.History().recordCount > 1000);

    QTemporaryDir dir;
    const QString path = dir.filePath("downloaded.jc");
    // Saved as a record file so the CLI reads the very records the popup analyses.
    QCOMPARE(RecordFile::Save(path.toStdString(), session.History(), context.historyParameters),
             RecordFileStatus::Ok);
    QProcess cli;
    // --edition zh matches the Chinese edition that cleanup leaves in force, so times and units
    // read alike.
    cli.start(QStringLiteral(ZORVA_CLI), {"summary", path, "--json", "--edition", "zh"});
    QVERIFY(cli.waitForFinished(60000));
    const QByteArray out = cli.readAllStandardOutput();
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 3,
             qPrintable(QStringLiteral("exit %1: %2")
                            .arg(cli.exitCode())
                            .arg(QString::fromUtf8(cli.readAllStandardError()))));
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(out, &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));

    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    QVERIFY(popup->HasFigures());
    const QJsonObject range = json["range"].toObject();
    const QString rangeText = popup->RangeText();
    QVERIFY2(rangeText.contains(range["first_time"].toString()) &&
                 rangeText.contains(range["last_time"].toString()),
             qPrintable(rangeText));
    QVERIFY(rangeText.contains(QString::number(range["record_count"].toInt())));
    const QString lengths = popup->findChild<QLabel*>("durations")->text();
    // Both durations are converted from the JSON's seconds with the popup's own formatter.
    QVERIFY(lengths.contains(CAnalysisDlg::DurationText(range["trip_s"].toInteger())));
    QVERIFY(lengths.contains(CAnalysisDlg::DurationText(range["recording_s"].toInteger())));
    const int64_t interval = range["record_interval_s"].toInteger();

    const QJsonArray channels = json["channels"].toArray();
    QCOMPARE(channels.size(), static_cast<qsizetype>(session.History().channels.size()));
    int excursions = 0;
    for (const QJsonValue& value : channels) {
        const QJsonObject c = value.toObject();
        // The JSON numbers channels from 1; the popup's sections count from 0.
        const int number = c["number"].toInt() - 1;
        QWidget* section = popup->Section(number);
        QVERIFY2(section, qPrintable(QString::number(number)));
        const QString unit = c["unit_text"].toString();
        // One decimal, a space and the channel's unit, the form the popup shows.
        auto figure = [&unit](const QJsonValue& v) {
            return OneDecimal(v.toDouble()) + QLatin1Char(' ') + unit;
        };
        QCOMPARE(Shown(section, "valid"), QString::number(c["valid_count"].toInt()));
        QCOMPARE(Shown(section, "invalid"), QString::number(c["invalid_count"].toInt()));
        QCOMPARE(Shown(section, "maximum"), figure(c["maximum"]));
        QCOMPARE(Shown(section, "maximumTime"), c["maximum_time"].toString());
        QCOMPARE(Shown(section, "minimum"), figure(c["minimum"]));
        QCOMPARE(Shown(section, "minimumTime"), c["minimum_time"].toString());
        QCOMPARE(Shown(section, "average"), figure(c["average"]));
        // A null MKT in the JSON means the section has no MKT label at all.
        if (c["mkt"].isNull())
            QVERIFY(!section->findChild<QLabel*>("mkt"));
        else
            QCOMPARE(Shown(section, "mkt"), figure(c["mkt"]));
        CExcursionStrip* strip = popup->Strip(number);
        // A channel with its alarm off has no strip and no excursion figures, so only the common
        // figures are compared.
        if (!c["alarm_enabled"].toBool()) {
            QVERIFY(!strip);
            continue;
        }
        for (const char* side : {"above", "below"}) {
            const QJsonObject s = c[side].toObject();
            // Builds label names such as "aboveCount" or "belowLongestSpan".
            auto name = [side](const char* figure) { return (QByteArray(side) + figure); };
            QCOMPARE(Shown(section, name("Count")), QString::number(s["count"].toInt()));
            // With no run on a side, only its count is compared.
            if (s["count"].toInt() == 0) continue;
            QCOMPARE(Shown(section, name("Total")), CAnalysisDlg::DurationText(s["duration_s"].toInteger()));
            QCOMPARE(Shown(section, name("First")), s["first_start"].toString());
            const QJsonObject longest = s["longest"].toObject();
            QCOMPARE(Shown(section, name("Longest")),
                     CAnalysisDlg::DurationText(longest["samples"].toInteger() * interval));
            const QString start = longest["start"].toString(), end = longest["end"].toString();
            const QString span = Shown(section, name("LongestSpan"));
            QVERIFY2(
                span.startsWith(start) && span.endsWith(end.left(10) == start.left(10) ? end.mid(10) : end),
                qPrintable(span));
        }
        const QJsonArray list = c["excursions"].toArray();
        QVERIFY(strip);
        QCOMPARE(strip->MarkCount(), static_cast<int>(list.size()));
        for (int i = 0; i < list.size(); ++i) {
            const QJsonObject e = list[i].toObject();
            // describe gives a mark's tooltip text, which must name the run's start, end and peak.
            const QString tip = strip->describe(i);
            QVERIFY2(tip.contains(e["start"].toString()) && tip.contains(e["end"].toString()) &&
                         tip.contains(figure(e["peak"])),
                     qPrintable(tip));
        }
        excursions += static_cast<int>(list.size());
    }
    QCOMPARE(excursions, 4);  // 100-109, 696-700 and 701-703 split by the break point, 400-402
    // No message came up during download, saving or analysis.
    QVERIFY(messages_.isEmpty());
}

// A range for the worker: the window thread does not hash its bytes; the mark is hidden until the hash
// worked out beside the analysis comes, and that hash is the one the archive gives the same bytes.
void AnalysisDlgQtTest::ALargeRangesMarkWaitsForTheHashWorkedOutBeside() {
    SetEdition(Edition::English);
    QTemporaryDir folder;
    LoggerSession& session = NewSession();
    // An SQLite archive in the temporary folder, so the archive steps below touch no shared store.
    session.SetArchiveLocation(ArchiveLocation::SQLiteFile(folder.filePath("archive.sqlite")));
    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    Fill(session, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    // The query's range is analysed on the worker, so both the figures and the mark arrive late.
    popup->windowThreadSamples = 0;
    QSignalSpy analysed(popup, &CAnalysisDlg::analysed);
    dlg.askQueryRange = [](int64_t* start, int64_t* end) {
        *start = kStart + 60 * 4;
        *end = kStart + 60 * 7;
        return true;
    };
    dlg.QueryRange();
    QVERIFY(popup->Busy());
    QVERIFY(!popup->MarkLabel()->isVisible());
    QVERIFY(analysed.wait(10000));
    // The mark is polled for separately, because its hash can come after the analysis signal.
    QTRY_VERIFY_WITH_TIMEOUT(popup->MarkLabel()->isVisible(), 10000);
    QCOMPARE(popup->MarkLabel()->text(), QString::fromUtf8(Tx(TextId::AnaNotArchived)));

    // The range's bytes archived: the mark found by the hash worked out beside is theirs.
    const ArchiveStore::Stored stored =
        session.Archive()->StoreDownload(session.History(), session.Context().historyParameters);
    QVERIFY2(stored.status.Ok(), qPrintable(stored.status.message));
    // Looks the mark up again after storing, now finding the recording by the same hash.
    popup->ShowReviewMark();
    QCOMPARE(popup->MarkLabel()->text(), QString::fromUtf8(Tx(TextId::ArwMarkNone)));
    QVERIFY(popup->ReviewButton()->isVisible());
}

// The popup finds its records in the archive by their bytes' hash, shows the mark and reviews them.
void AnalysisDlgQtTest::ShowsTheReviewMarkOfAnArchivedRecording() {
    SetEdition(Edition::English);
    QTemporaryDir folder;
    LoggerSession& session = NewSession();
    session.SetArchiveLocation(ArchiveLocation::SQLiteFile(folder.filePath("archive.sqlite")));
    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    Fill(session, dlg, HandMade());
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    // Before archiving, the popup says the recording is not archived and offers no review.
    QCOMPARE(popup->MarkLabel()->text(), QString::fromUtf8(Tx(TextId::AnaNotArchived)));
    QVERIFY(popup->MarkLabel()->isVisible());
    QVERIFY(!popup->ReviewButton()->isVisible());

    ArchiveStore* store = session.Archive();
    const ArchiveStore::Stored stored =
        store->StoreDownload(session.History(), session.Context().historyParameters);
    QVERIFY2(stored.status.Ok(), qPrintable(stored.status.message));
    popup->ShowReviewMark();
    QCOMPARE(popup->MarkLabel()->text(), QString::fromUtf8(Tx(TextId::ArwMarkNone)));
    QVERIFY(popup->ReviewButton()->isVisible());

    qint64 asked = 0;
    // Stands in for the review dialog. It notes which recording was asked about and approves it
    // with a comment.
    popup->askReview = [&](const RecordingInfo& r, ReviewAnswer* answer) {
        asked = r.id;
        *answer = {ReviewVerdict::Approved, "Released"};
        return true;
    };
    popup->ReviewButton()->click();
    // The review went to the recording just stored.
    QCOMPARE(asked, stored.id);
    RecordingInfo after;
    QVERIFY(store->Find(stored.id, &after).Ok());
    QCOMPARE(after.verdict, QString::fromLatin1(ReviewVerdict::Approved));
    QCOMPARE(after.reviewComment, QStringLiteral("Released"));
    const QString mark = popup->MarkLabel()->text();
    // The mark is the archive's own text for the stored review.
    QCOMPARE(mark, ArchiveMarks::MarkText(after));
    QVERIFY2(mark.startsWith("Approved by " + after.reviewedBy + " on ") && mark.endsWith(": Released"),
             qPrintable(mark));
    std::vector<AuditEntry> trail;
    // The last audit entry is this review, tied to the recording's hash.
    QVERIFY(store->Audit({}, &trail).Ok());
    QCOMPARE(trail.back().action, QString::fromLatin1(AuditAction::RecordingReviewed));
    QCOMPARE(trail.back().recordingSha256, stored.sha256);

    // A mark made elsewhere (the archive window) shows when the popup opens again; a zoom changes the
    // bytes the set makes, and the recording is still known by those it was archived as.
    emit session.downloadArchived(stored.id, stored.sha256);
    QVERIFY(store->Review(stored.id, ReviewVerdict::Reviewed, "Second look").Ok());
    ZoomIntoTheRightHalf(dlg, session.History());
    dlg.OpenAnalysis();
    QVERIFY2(popup->MarkLabel()->text().startsWith("Reviewed by ") &&
                 popup->MarkLabel()->text().endsWith(": Second look"),
             qPrintable(popup->MarkLabel()->text()));

    // Other records are another recording; a deleted one keeps its mark and cannot be reviewed.
    SampleHistory other = HandMade();
    // One record fewer gives other bytes, a recording the archive does not hold.
    other.records = kRecords - 1;
    Fill(session, dlg, other);
    dlg.OpenAnalysis();
    QCOMPARE(popup->MarkLabel()->text(), QString::fromUtf8(Tx(TextId::AnaNotArchived)));
    QVERIFY(!popup->ReviewButton()->isVisible());
    // The original records again: the archived recording, which is then deleted with a reason.
    Fill(session, dlg, HandMade());
    QVERIFY(store->Delete(stored.id, "wrong trip").Ok());
    dlg.OpenAnalysis();
    QVERIFY2(popup->MarkLabel()->text().startsWith("Deleted by ") &&
                 popup->MarkLabel()->text().endsWith(": wrong trip"),
             qPrintable(popup->MarkLabel()->text()));
    QVERIFY(!popup->ReviewButton()->isVisible());
}

// A record file imported into the archive and opened in the history window is that recording.
void AnalysisDlgQtTest::FindsAnImportedFileOpenedInTheHistoryWindow() {
    QTemporaryDir folder;
    LoggerSession& session = NewSession();
    session.SetArchiveLocation(ArchiveLocation::SQLiteFile(folder.filePath("archive.sqlite")));
    const QString path = folder.filePath("trip.jc");
    {
        // Built apart from the session. The scope closes the file, so its bytes are complete
        // before the import.
        DeviceParameters history;
        HistoryDataSet set;
        HandMade().Build(history, set);
        const std::vector<uint8_t> bytes = RecordFile::Bytes(set, history);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())),
                 qint64(bytes.size()));
    }
    const ArchiveStore::Stored stored = session.Archive()->ImportFile(path);
    QVERIFY2(stored.status.Ok(), qPrintable(stored.status.message));
    // A review with an empty comment gives the recording a mark to show.
    QVERIFY(session.Archive()->Review(stored.id, ReviewVerdict::Reviewed, "").Ok());
    CHisdataDlg dlg(session);
    dlg.resize(900, 600);
    dlg.show();
    // A non-zero result means the file opened.
    QVERIFY(dlg.OpenRecordFilePath(path) != 0);
    dlg.OpenAnalysis();
    CAnalysisDlg* popup = dlg.AnalysisDialog();
    RecordingInfo recording;
    QVERIFY(session.Archive()->Find(stored.id, &recording).Ok());
    QCOMPARE(popup->MarkLabel()->text(), ArchiveMarks::MarkText(recording));
    QVERIFY(recording.Reviewed());
    QVERIFY(popup->ReviewButton()->isVisible());
    // A zoom changes the range, but the opened file is still known as that recording, so the mark
    // stays.
    ZoomIntoTheRightHalf(dlg, session.History());
    QCOMPARE(popup->MarkLabel()->text(), ArchiveMarks::MarkText(recording));
}

// Creates the application and runs every slot, with init and cleanup around each. The moc file is
// included because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(AnalysisDlgQtTest)
#include "AnalysisDlgQtTest.moc"
