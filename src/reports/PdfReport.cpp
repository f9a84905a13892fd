/*
 * Writes the history report as an A4 PDF. WritePdfReport asks for a file name, builds a
 * ReportSource from the set and the device block, and passes it to WritePdfReportFile. That
 * function opens the file and lets WriteDocument lay out the pages with BuildPdfReport and paint
 * each through ReportPainter. It turns any failure or exception into a PdfReportResult, which
 * Message turns into text for the user. Two function-local hooks replace the save dialog and the
 * message box. They are read on every call, so swapping them takes effect at once.
 */
#include "reports/PdfReport.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <ctime>
#include <exception>

#include "model/DeviceContext.h"
#include "model/Texts.h"
#include "reports/PdfReportLayout.h"
#include "reports/ReportData.h"
#include "reports/ReportPainter.h"
#include "reports/ReportSource.h"
#include "reports/SaveHistoryCommand.h"

namespace {

// Report points are PDF points: at 72 dots per inch one device unit is one point.
constexpr int kPointsPerInch = 72;

// Built on first use; an empty function means the real dialog is used.
PdfSaveDialogHook& DialogHook() {
    static PdfSaveDialogHook hook;
    return hook;
}

PdfMessageHook& MessageHook() {
    static PdfMessageHook hook;
    return hook;
}

// Returns an empty string on cancel, which WritePdfReport takes as nothing to do.
QString AskFileName(QWidget* parent) {
    if (DialogHook()) return DialogHook()(parent);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file of the chosen name is truncated without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(SaveHistoryCommand::DialogFilters(QString::fromUtf8(Tx(TextId::PdfFilter))));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void ShowPlainMessage(QWidget* parent, const QString& text) {
    if (MessageHook()) {
        MessageHook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent);
    box.exec();
}

PdfReportResult WriteDocument(QFile& file, const ReportSource& source) {
    const ReportDocument document = BuildPdfReport(source);
    QPdfWriter writer(&file);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    // At 72 dots per inch, painter coordinates are PDF points, matching the layout's units.
    writer.setResolution(kPointsPerInch);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins put the painter's origin at the paper's corner.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Zorva_Record"));
    QPainter painter;
    // If begin fails, no page is written and the file stays as opened.
    if (!painter.begin(&writer)) return {PdfReportResult::WriterError, "the PDF writer could not start"};
    painter.setFont(ReportPainter::ReportFont(kPdfFontSize));
    for (size_t page = 0; page < document.pages.size(); ++page) {
        // The first page exists once begin succeeds, so newPage is called only before the second
        // and later pages.
        if (page > 0 && !writer.newPage()) {
            // The painter is ended before returning, so the writer is not left open.
            painter.end();
            return {PdfReportResult::WriterError, file.errorString().toStdString()};
        }
        ReportPainter::Paint(painter, document.pages[page], ReportPainter::Units::PdfPoints);
    }
    const bool ended = painter.end();
    // end finishes the PDF. A write failure such as a full disk shows up only as the file's error
    // state.
    if (!ended || file.error() != QFileDevice::NoError)
        return {PdfReportResult::WriterError, file.errorString().toStdString()};
    return {};
}

}  // namespace

// Unknown, and any code outside the enum, fall through to the generic text.
std::string PdfReportResult::Message() const {
    switch (code) {
        case Ok:
            return "";
        case OpenFailed:
            return Tx(TextId::PdfOpenFailed);
        case WriterError:
            return FormatText(Tx(TextId::PdfWriterError), detail.c_str());
        case Unknown:
            break;
    }
    return Tx(TextId::PdfUnknownError);
}

PdfReportResult WritePdfReportFile(const std::string& path, const ReportSource& source) {
    try {
        QFile file(QFile::decodeName(path.c_str()));
        // Truncate empties an existing file. An open failure carries no detail.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {PdfReportResult::OpenFailed, ""};
        PdfReportResult result = WriteDocument(file, source);
        // Closing flushes buffered data, so the error is checked again afterwards.
        file.close();
        if (result.Succeeded() && file.error() != QFileDevice::NoError)
            result = {PdfReportResult::WriterError, file.errorString().toStdString()};
        return result;
    } catch (const std::exception& error) {
        return {PdfReportResult::WriterError, error.what()};
    } catch (...) {
        return {PdfReportResult::Unknown, ""};
    }
}

void WritePdfReport(QWidget* parent, const HistoryDataSet& set, const DeviceParameters& history,
                    const std::vector<ChannelListRow>& rows) {
    const QString chosen = AskFileName(parent);
    if (chosen.isEmpty()) return;
    // The chosen name is encoded to local bytes before PdfReportPath adjusts its extension.
    const std::string path = PdfReportPath(QFile::encodeName(chosen).toStdString());
    // The current time in seconds stamps the report.
    const ReportSource source = MakeReportSource(set, history, GetDeviceContext().units, rows,
                                                 static_cast<int64_t>(std::time(nullptr)));
    const PdfReportResult result = WritePdfReportFile(path, source);
    // Success shows nothing; only a failure reaches the user.
    if (!result.Succeeded()) ShowPlainMessage(parent, QString::fromStdString(result.Message()));
}

// The previous hook is returned so a test can put it back.
PdfSaveDialogHook SetPdfSaveDialogHook(PdfSaveDialogHook hook) {
    PdfSaveDialogHook previous = DialogHook();
    DialogHook() = std::move(hook);
    return previous;
}

PdfMessageHook SetPdfMessageHook(PdfMessageHook hook) {
    PdfMessageHook previous = MessageHook();
    MessageHook() = std::move(hook);
    return previous;
}
