#include "ui/reports/PrintJob.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <memory>

#include "ui/reports/AtomicSaveDevice.h"
#include "core/reports/PrintLayout.h"
#include "ui/reports/ReportPainter.h"
#include "core/reports/ReportSource.h"

namespace {

constexpr double kPrintFontPoints = 11;
// The substitute CJK family draws digits and Latin letters wider than the half-width ones the table
// was measured for; narrowed to them, a time fits its column instead of losing its seconds.
constexpr int kPrintFontStretch = 92;

// One document on a printer, or on a PDF writer standing in for a printer that prints to a file.
class PrintSession {
public:
    PrintSession(QPagedPaintDevice& device, QPrinter* printer, int screenDpiX, int screenDpiY)
        : device_(device), printer_(printer) {
        metrics_.screenDpiX = screenDpiX;
        metrics_.screenDpiY = screenDpiY;
    }

    bool Begin() {
        if (!painter_.begin(&device_)) return false;
        QFont font = ReportPainter::ReportFont(kPrintFontPoints);
        font.setStretch(kPrintFontStretch);
        painter_.setFont(font);
        auto fm = std::make_shared<QFontMetrics>(painter_.font(), &device_);
        metrics_.width = device_.width();
        metrics_.height = device_.height();
        metrics_.textHeight = fm->height();
        metrics_.textWidth = [fm](const std::string& text) {
            return fm->horizontalAdvance(QString::fromUtf8(text));
        };
        return true;
    }

    // Every page after the document's first starts with a page break.
    bool StartPage() {
        if (pages_++ == 0) return true;
        return device_.newPage();
    }

    void Paint(const ReportPage& page) {
        ReportPainter::Paint(painter_, page, ReportPainter::Units::DevicePixels);
    }

    // Curve pages; false when a page could not be ended.
    bool PrintCurves(const ReportSource& source, const PrintRange& range, bool separate) {
        bool ok = true;
        for (const ReportPage& page : BuildCurvePages(source, range, separate, metrics_)) {
            ok = StartPage() && ok;
            Paint(page);
        }
        return ok;
    }

    void PrintData(const ReportSource& source, const PrintRange& range, int from, int to) {
        for (int p = from; p <= to; ++p) {
            StartPage();
            Paint(BuildDataPage(source, range, p, metrics_));
        }
    }

    bool End() { return painter_.end(); }
    void Abort() {
        if (printer_) printer_->abort();
        painter_.end();
    }

private:
    QPagedPaintDevice& device_;
    QPrinter* printer_;  // none when a PDF writer stands in
    QPainter painter_;
    PrintMetrics metrics_;
    int pages_ = 0;
};

}  // namespace

PrintJob::Kind PrintJob::KindOf(const PrintOptions& options) {
    if (options.printCurve && options.printData) return Kind::CurvesAndData;
    if (options.printCurve) return Kind::Curves;
    if (options.printData) return Kind::Data;
    return Kind::None;
}

TextId PrintJob::DocumentName(Kind kind) {
    switch (kind) {
        case Kind::Data:
            return TextId::PrintDocData;
        case Kind::CurvesAndData:
            return TextId::PrintDocCurveAndData;
        default:
            return TextId::PrintDocCurve;
    }
}

bool PrintJob::Message(Kind kind, Outcome outcome, TextId* text) {
    switch (outcome) {
        case Outcome::NoData:
            *text = TextId::PrintNoData;
            return true;
        case Outcome::NoPrinter:
            *text = TextId::PrintNoPrinter;
            return true;
        case Outcome::Aborted:
            *text = TextId::PrintAborted;
            return true;
        case Outcome::Printed:
            *text = kind == Kind::Curves ? TextId::PrintEndCurve : TextId::PrintEnd;
            return true;
        default:
            return false;
    }
}

namespace {

// The chosen pages on a session that has begun; Printed or Aborted.
PrintJob::Outcome PrintOn(PrintSession& session, PrintJob::Kind kind, const ReportSource& source,
                          const PrintRange& range, bool separate, int from, int to, int pageCount) {
    switch (kind) {
        case PrintJob::Kind::Curves:
            if (!session.PrintCurves(source, range, separate)) {
                session.Abort();
                return PrintJob::Outcome::Aborted;
            }
            break;
        case PrintJob::Kind::Data:
            session.PrintData(source, range, std::max(from, 1), std::min(to, pageCount));
            break;
        default:
            // The curve page's result does not stop the data pages.
            session.PrintCurves(source, range, separate);
            session.PrintData(source, range, 1, pageCount);
            break;
    }
    // A document that could not be completed is not reported as printed.
    return session.End() ? PrintJob::Outcome::Printed : PrintJob::Outcome::Aborted;
}

}  // namespace

PrintJob::Outcome PrintJob::Run(const ReportSource& source, const PrintRange& range,
                                const PrintOptions& options, int screenDpiX, int screenDpiY,
                                const Chooser& choose, std::string* failure) {
    const Kind kind = KindOf(options);
    if (kind == Kind::None) return Outcome::NothingChosen;
    const int pageCount = DataPageCount(range.Count());
    // The data-only job knows before its dialog that there is nothing to print.
    if (kind == Kind::Data && pageCount == 0) return Outcome::NoData;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromUtf8(Tx(DocumentName(kind))));
    int from = 1, to = pageCount;
    if (!choose || !choose(printer, kind == Kind::Data, 1, pageCount, &from, &to)) return Outcome::Cancelled;
    if (!printer.isValid()) return Outcome::NoPrinter;
    if (kind == Kind::CurvesAndData && pageCount == 0) return Outcome::NoData;
    const bool separate = options.separateCharts != 0;

    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        PrintSession session(printer, &printer, screenDpiX, screenDpiY);
        if (!session.Begin()) return Outcome::StartFailed;
        return PrintOn(session, kind, source, range, separate, from, to, pageCount);
    }

    // Printing to a PDF file: the printer's own writer would leave a cut-off file on a full disk and
    // report nothing. Write it through the atomic save with the printer's page and resolution.
    AtomicSaveDevice file(QFile::encodeName(printer.outputFileName()).toStdString());
    if (!file.Created()) {
        if (failure) *failure = Tx(TextId::RecordFileCreateFailed) + ("\n" + file.CreateFailure());
        return Outcome::FileFailed;
    }
    QPdfWriter writer(&file);
    writer.setPdfVersion(printer.pdfVersion());
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setTitle(printer.docName());
    writer.setCreator(printer.creator());
    PrintSession session(writer, nullptr, screenDpiX, screenDpiY);
    if (!session.Begin()) return Outcome::StartFailed;
    const Outcome outcome = PrintOn(session, kind, source, range, separate, from, to, pageCount);
    if (outcome != Outcome::Printed) return outcome;  // the file is not put in place
    if (file.Error() != 0 || !file.Commit()) {
        if (failure) *failure = file.WriteFailure();
        return Outcome::FileFailed;
    }
    return Outcome::Printed;
}
