#pragma once

#include <functional>
#include <string>

#include "core/model/Texts.h"
#include "core/reports/ReportData.h"

class QPrinter;
struct ReportSource;

// What the print options dialog chose.
struct PrintOptions {
    int printCurve = 0;
    int printData = 0;
    int separateCharts = 1;
    int64_t printStartTime = 0;
    int64_t printEndTime = 0;
};

// One print job of the history: curves, data pages or both, on a printer chosen by the chooser.
// Window thread (or the command line's main thread); needs a QGuiApplication. The source's channels
// must hold the report statistics of range (ComputeReportStatistics).
class PrintJob {
public:
    enum class Kind { None, Curves, Data, CurvesAndData };
    enum class Outcome {
        NothingChosen,  // neither curves nor data ticked
        Cancelled,      // the print dialog was cancelled: no message
        NoData,         // the range holds no record (data pages needed): "无数据"
        NoPrinter,      // the dialog gave no printer: "请检查是否安装打印机"
        StartFailed,    // the document could not start: nothing printed, no message
        Aborted,        // ending the curve page failed: the job was aborted
        FileFailed,     // printing to a PDF file: it could not be created or written; nothing was put
                        // in its place (the failure text says why)
        Printed,
    };

    // Sets up the printer (document name already set) the way the platform's print dialog does.
    // With offerPages the dialog offers pages minPage..maxPage and *from, *to receive the choice.
    // False means cancelled.
    using Chooser =
        std::function<bool(QPrinter& printer, bool offerPages, int minPage, int maxPage, int* from, int* to)>;

    static Kind KindOf(const PrintOptions& options);
    // "打印曲线", "打印数据", "打印曲线和数据" and their English names.
    static TextId DocumentName(Kind kind);
    // The message shown after a job; false when the outcome shows none.
    static bool Message(Kind kind, Outcome outcome, TextId* text);

    // Runs the job; screenDpiX/Y are the pixels per inch of the screen the history is shown on. A
    // printer that prints to a PDF file writes it through the atomic save; for FileFailed, failure
    // receives the user message with the cause.
    static Outcome Run(const ReportSource& source, const PrintRange& range, const PrintOptions& options,
                       int screenDpiX, int screenDpiY, const Chooser& choose, std::string* failure = nullptr);
};
