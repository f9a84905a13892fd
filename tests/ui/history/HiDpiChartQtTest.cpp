// The history chart on a desktop scaled by two: drawn at the screen's pixel density, with the same
// layout in window pixels as at scale one.
#include <QtTest>

#include "core/history/HistoryDataSet.h"
#include "core/model/UnitTable.h"
#include "ui/history/CHistoryChart.h"

namespace {
const QRgb kBlueRgb = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

// Values 10, 20, 30, 40 on a 0..50 scale: in a 400 x 100 window the curve passes (100, 80),
// (200, 60), (300, 40), (400, 20).
void FillSet(HistoryDataSet& set) {
    set.channels.assign(1, ChannelSeries{});
    ChannelSeries& c = set.channels[0];
    c.colour = 0xFF0000;  // blue, 0x00BBGGRR
    c.rangeUpper = c.displayTop = 50;
    c.rangeLower = c.displayBottom = 0;
    c.alarmUpper = 50;
    c.alarmLower = 0;
    c.values = {10, 20, 30, 40};
    set.channelCount = 1;
    set.recordCount = 4;
    for (int i = 0; i < 4; ++i) set.timestamps.push_back(1425182400 + 60 * i);
    set.rangeFirst = 0;
    set.rangeLast = 3;
    set.dataValid = 1;
}
}  // namespace

class HiDpiChartQtTest : public QObject {
    Q_OBJECT
private slots:
    void ChartIsDrawnAtTheScreensPixelDensity() {
        HistoryDataSet set;
        FillSet(set);
        UnitTable units;
        CHistoryChart chart(set, units);
        chart.View().showAxes = 0;
        chart.resize(400, 100);
        chart.show();
        QCOMPARE(chart.devicePixelRatioF(), 2.0);
        chart.RedrawChart();
        const QImage shown = chart.ShownImage();
        QCOMPARE(shown.devicePixelRatio(), 2.0);
        QCOMPARE(shown.size(), QSize(800, 200));
        // The curve keeps its window-pixel places, each now two device pixels apart.
        struct Point {
            int x, y;
        };
        for (Point p : {Point{150, 70}, Point{200, 60}, Point{250, 50}, Point{300, 40}, Point{350, 30}})
            QVERIFY2(shown.pixel(2 * p.x, 2 * p.y) == kBlueRgb,
                     qPrintable(QString("no curve at %1,%2").arg(p.x).arg(p.y)));
        // Nothing where a chart laid out over the device pixels would have drawn it.
        QCOMPARE(shown.pixel(2 * 150, 2 * 85), kWhite);
    }
};

int main(int argc, char** argv) {
    // Before the application exists: the whole process runs on a desktop scaled by two.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    HiDpiChartQtTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HiDpiChartQtTest.moc"
