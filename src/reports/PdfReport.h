#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "history/ChannelListRows.h"

class DeviceParameters;
class HistoryDataSet;
class QWidget;
struct ReportSource;

// Outcome of writing the PDF report.
struct PdfReportResult {
    enum Code {
        Ok,
        OpenFailed,   // the file could not be created: "打开文件出错!"
        WriterError,  // the writer failed part-way: "错误信息：%s" with its text in detail
        Unknown,      // anything else: "发生未知异常!"
    };
    Code code = Ok;
    std::string detail;

    bool Succeeded() const { return code == Ok; }
    std::string Message() const;
};

// Writes the PDF report of the source's set to exactly path (A4, PDF 1.4, "宋体" at 10 points, the
// glyphs embedded). Needs a QGuiApplication; window thread (or the command line's main thread).
PdfReportResult WritePdfReportFile(const std::string& path, const ReportSource& source);

// Command 1013 of the Chinese edition: asks for a file name (no overwrite question), appends ".pdf"
// unless the extension is exactly "pdf", writes the report of the selected range and shows a failure
// in a plain message box. Reads the set without its lock: no download may run.
void WritePdfReport(QWidget* parent, const HistoryDataSet& set, const DeviceParameters& history,
                    const std::vector<ChannelListRow>& rows);

// Tests replace the save dialog (return "" to cancel) and the plain message box. Empty functions
// restore them; each returns the previous hook.
using PdfSaveDialogHook = std::function<QString(QWidget* parent)>;
PdfSaveDialogHook SetPdfSaveDialogHook(PdfSaveDialogHook hook);
using PdfMessageHook = std::function<void(const QString& text)>;
PdfMessageHook SetPdfMessageHook(PdfMessageHook hook);
