#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "core/history/ChannelListRows.h"

class DeviceParameters;
class HistoryDataSet;
class LoggerSession;
class QWidget;
struct HistoryChartView;
struct ReportSource;

// Outcome of writing the PDF report.
struct PdfReportResult {
    enum Code {
        Ok,
        OpenFailed,   // the file could not be created: "打开文件出错!", then "PATH: reason" from detail
        WriterError,  // the writer or a write failed: "错误信息：%s" with detail (why, and whether an
                      // existing file was kept)
        Unknown,      // anything else: "发生未知异常!"
    };
    Code code = Ok;
    std::string detail;

    bool Succeeded() const { return code == Ok; }
    std::string Message() const;
};

// Writes the PDF report of the source's set to exactly path (A4, PDF 1.4, "宋体" at 10 points, the
// glyphs embedded), through a temporary file that takes the name only once the whole report is
// written: on a failure an existing file stays and no partial report is left. Needs a
// QGuiApplication; window thread (or the command line's main thread).
PdfReportResult WritePdfReportFile(const std::string& path, const ReportSource& source);

// Command 1013 of the Chinese edition: asks for a file name (asking before replacing a file), appends
// ".pdf" unless the extension is exactly "pdf", writes the report of the selected range and shows a
// failure, with its cause, in the skinned message box. Reads the session's history set without its
// lock: no download may run. The charts follow view, the one the history chart shows.
void WritePdfReport(QWidget* parent, LoggerSession& session, const HistoryChartView& view);

// Tests replace the save dialog (return "" to cancel). An empty function restores it; returns the
// previous hook.
using PdfSaveDialogHook = std::function<QString(QWidget* parent)>;
PdfSaveDialogHook SetPdfSaveDialogHook(PdfSaveDialogHook hook);
