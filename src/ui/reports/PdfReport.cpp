/*
 * Writes the PDF report through an AtomicSaveDevice. WritePdfReportFile creates the device and
 * paints every page of BuildPdfReport's document with a QPdfWriter. It commits only when painting
 * and writing succeeded, and it turns each failure or exception into a PdfReportResult.
 * WritePdfReport adds the save dialog, or the test hook in its place, builds the source from the
 * session's history and shows any failure's Message.
 */
#include "ui/reports/PdfReport.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <ctime>
#include <exception>

#include "core/model/DeviceContext.h"
#include "core/model/Texts.h"
#include "core/reports/PdfReportLayout.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportSource.h"
#include "session/LoggerSession.h"
#include "ui/reports/AtomicSaveDevice.h"
#include "ui/reports/ReportPainter.h"
#include "ui/reports/SaveHistoryCommand.h"
#include "ui/skin/FileDialogFolder.h"
#include "ui/skin/ShowMessage.h"

namespace {

// Report points are PDF points: at 72 dots per inch one device unit is one point.
constexpr int kPointsPerInch = 72;

// A function-local static, created on first use; SetPdfSaveDialogHook swaps its content.
PdfSaveDialogHook& DialogHook() {
    static PdfSaveDialogHook hook;
    return hook;
}

// A set hook replaces the dialog entirely. The dialog's callback passes the chosen name through
// PdfReportPath, in the file system's encoding and back, so the dialog works with the name as it
// will be written.
QString AskFileName(QWidget* parent, const DeviceContext& context) {
    if (DialogHook()) return DialogHook()(parent);
    return RunSaveFileDialog(
               parent, context, FileDialogFilters(QString::fromUtf8(Tx(TextId::PdfFilter))),
               [](const QString& chosen, int) {
                   return QFile::decodeName(PdfReportPath(QFile::encodeName(chosen).toStdString()).c_str());
               })
        .path;
}

// The report painted into device; a failure of the writer or of a write is reported, the file is not
// put in place here.
PdfReportResult WriteDocument(AtomicSaveDevice& device, const ReportSource& source) {
    const ReportDocument document = BuildPdfReport(source);
    QPdfWriter writer(&device);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    writer.setResolution(kPointsPerInch);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins leave all placement to the report's own page layout.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Zorva_Record"));
    QPainter painter;
    if (!painter.begin(&writer)) return {PdfReportResult::WriterError, "the PDF writer could not start"};
    painter.setFont(ReportPainter::ReportFont(kPdfFontSize));
    // paged turns false when newPage fails; the loop stops there and the result reports it. The
    // first page needs no newPage, because the writer starts on one.
    bool paged = true;
    for (size_t page = 0; page < document.pages.size() && paged; ++page) {
        paged = page == 0 || writer.newPage();
        if (paged) ReportPainter::Paint(painter, document.pages[page], ReportPainter::Units::PdfPoints);
    }
    // end runs even after a failed page. The device's error is checked first, since its message
    // tells whether an existing file was kept.
    const bool ended = painter.end();
    if (device.Error() != 0) return {PdfReportResult::WriterError, device.WriteFailure()};
    if (!paged || !ended)
        return {PdfReportResult::WriterError, "the PDF writer could not finish the document"};
    return {};
}

}  // namespace

// Example: OpenFailed with detail "PATH: reason" gives the fixed text, a newline, then that
// detail. An empty detail gives the fixed text alone.
std::string PdfReportResult::Message() const {
    switch (code) {
        case Ok:
            return "";
        case OpenFailed:
            // The fixed text first, the cause on the line below.
            return detail.empty() ? Tx(TextId::PdfOpenFailed) : Tx(TextId::PdfOpenFailed) + ("\n" + detail);
        case WriterError:
            return FormatText(Tx(TextId::PdfWriterError), detail.c_str());
        case Unknown:
            break;
    }
    return Tx(TextId::PdfUnknownError);
}

PdfReportResult WritePdfReportFile(const std::string& path, const ReportSource& source) {
    try {
        // A full disk or a failing writer must not leave a cut-off report under the chosen name.
        AtomicSaveDevice device(path);
        // The device's destructor runs on every return below; a save that never commits puts
        // nothing in place.
        if (!device.Created()) return {PdfReportResult::OpenFailed, device.CreateFailure()};
        const PdfReportResult result = WriteDocument(device, source);
        if (!result.Succeeded()) return result;
        // Commit writes the last buffered bytes, so a full disk may first show up here.
        if (!device.Commit()) return {PdfReportResult::WriterError, device.WriteFailure()};
        return {};
    } catch (const std::exception& error) {
        return {PdfReportResult::WriterError, error.what()};
    } catch (...) {
        return {PdfReportResult::Unknown, ""};
    }
}

void WritePdfReport(QWidget* parent, LoggerSession& session, const HistoryChartView& view) {
    DeviceContext& context = session.Context();
    const QString chosen = AskFileName(parent, context);
    // An empty name means the dialog, or the hook, cancelled.
    if (chosen.isEmpty()) return;
    // The name is mapped through PdfReportPath again because a hook's answer skips the dialog's
    // mapping.
    const std::string path = PdfReportPath(QFile::encodeName(chosen).toStdString());
    const HistoryDataSet& set = session.History();
    const std::vector<ChannelListRow> rows = ShownChannelListRows(set, context.units);
    const ReportSource source = MakeReportSource(set, context.historyParameters, context.units, rows,
                                                 static_cast<int64_t>(std::time(nullptr)), view);
    const PdfReportResult result = WritePdfReportFile(path, source);
    if (!result.Succeeded()) ShowMessage(parent, QString::fromStdString(result.Message()));
}

PdfSaveDialogHook SetPdfSaveDialogHook(PdfSaveDialogHook hook) {
    PdfSaveDialogHook previous = DialogHook();
    DialogHook() = std::move(hook);
    return previous;
}
