// The PDF report and the curve print of a large history: time and the peak resident size over the
// recorded values. With ZORVA_REPORT_DUMP=<folder> it also writes the Chinese report and the curve pages
// painted into images of a small history there, to compare the output of two builds.
#include <QDir>
#include <QImage>
#include <QPainter>

#include "BenchData.h"
#include "QtBenchMain.h"
#include "core/history/ChannelListRows.h"
#include "core/model/DeviceParameters.h"
#include "core/model/UnitTable.h"
#include "core/reports/PrintLayout.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportSource.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/ReportPainter.h"

using namespace bench;

namespace {

// Eight channels per record, as in the other window benchmarks; DataBytes scales with it.
constexpr int kChannels = 8;

// Builds the history that both benchmarks and the dump report on. For example, 3000 records gives
// break points at 1000 and 2000 and statistics over records 0 to 2999. The report source is built
// only after the statistics are computed.
struct ReportFixture {
    HistoryDataSet set;
    DeviceParameters history;
    UnitTable units;
    ReportSource source;

    explicit ReportFixture(int records) {
        MakeSet(set, 0, records, kChannels);
        set.breakPoints = {records / 3, 2 * records / 3};
        ComputeReportStatistics(set, 0, records - 1);
        source = MakeReportSource(set, history, units, ShownChannelListRows(set, units), kStart);
    }
    // Nine bytes per value, so a million records over eight channels gives 72,000,000 bytes. This
    // is the denominator of the peak/data counter.
    int64_t DataBytes() const { return int64_t{set.recordCount} * kChannels * 9; }
};

// Curve pages painted as a 300-dpi A4 printer would, one image a page.
std::vector<QImage> PrintImages(const ReportSource& source, const PrintRange& range, bool separate) {
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter measure(&probe);
    QFont font = ReportPainter::ReportFont(9);
    measure.setFont(font);
    const QFontMetrics fm(font);
    PrintMetrics metrics;
    // Each page image is a quarter of a 300-dpi A4 sheet per side: 2480/4 by 3508/4, so 620 by 877
    // pixels.
    metrics.width = 2480 / 4;
    metrics.height = 3508 / 4;
    metrics.textHeight = fm.height();
    // Layout measures text with the same report font that Paint later draws with, so line breaks
    // match the painted pages.
    metrics.textWidth = [fm](const std::string& text) {
        return fm.horizontalAdvance(QString::fromUtf8(text));
    };
    std::vector<QImage> images;
    for (const ReportPage& page : BuildCurvePages(source, range, separate, metrics)) {
        // Each page gets a fresh white image. The painter is ended before the image is moved into
        // the list.
        QImage image(metrics.width, metrics.height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        ReportPainter::Paint(painter, page, ReportPainter::Units::DevicePixels);
        painter.end();
        images.push_back(std::move(image));
    }
    return images;
}

void BM_PdfReport(benchmark::State& state) {
    ReportFixture fixture(static_cast<int>(state.range(0)));
    const std::string path = PrivateDir() + "/report.pdf";
    int64_t peak = 0;
    // The peak is taken as the rise above the resident size just before the call, after ResetPeak,
    // so memory held by the fixture is left out.
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = ResidentBytes();
        benchmark::DoNotOptimize(WritePdfReportFile(path, fixture.source).code);
        peak = PeakResidentBytes() - before;
    }
    state.counters["peak/data"] = static_cast<double>(peak) / static_cast<double>(fixture.DataBytes());
    state.counters["peakMB"] = static_cast<double>(peak) / 1e6;
}
// One run only, on a million records, reported in milliseconds.
BENCHMARK(BM_PdfReport)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PrintCurves(benchmark::State& state) {
    ReportFixture fixture(static_cast<int>(state.range(0)));
    int64_t peak = 0;
    for (auto _ : state) {
        ResetPeak();
        const int64_t before = ResidentBytes();
        // Prints the whole range with separate set to true; the page count is kept live so the
        // printing is not optimised away.
        benchmark::DoNotOptimize(PrintImages(fixture.source, {0, fixture.set.recordCount - 1}, true).size());
        peak = PeakResidentBytes() - before;
    }
    state.counters["peak/data"] = static_cast<double>(peak) / static_cast<double>(fixture.DataBytes());
    state.counters["peakMB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_PrintCurves)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void Dump(const QString& folder) {
    SetEdition(Edition::Chinese);
    ReportFixture fixture(3000);
    WritePdfReportFile((folder + "/report.pdf").toStdString(), fixture.source);
    // Files are numbered across both passes: the separate pages come first as print0.png onward,
    // then the combined pages continue the count.
    int n = 0;
    for (bool separate : {true, false})
        for (const QImage& image : PrintImages(fixture.source, {100, 2900}, separate))
            image.save(folder + QStringLiteral("/print%1.png").arg(n++));
}

}  // namespace

int main(int argc, char** argv) {
    const QByteArray dump = qgetenv("ZORVA_REPORT_DUMP");
    // When a dump folder is given, only the dump runs, off-screen, and no benchmark is run.
    if (!dump.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        Dump(QString::fromLocal8Bit(dump));
        return 0;
    }
    return RunQtBenchmarks(argc, argv);
}
