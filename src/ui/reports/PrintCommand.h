#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "core/history/ChannelListRows.h"
#include "ui/reports/PrintJob.h"

class DeviceParameters;
class HistoryDataSet;
struct HistoryChartView;
class QWidget;

// The history window's print button (1056): the options dialog, the print range and its statistics,
// and the job on a printer of the platform's print dialog. Window thread; no download may run.
class LoggerSession;

class PrintCommand {
public:
    // Returns the job's outcome, or nothing when no job ran (no data, dialog cancelled).
    // Prints the session's history set with its history parameters and the channel rows the
    // history window shows; the charts follow view, the one the history chart shows.
    static std::optional<PrintJob::Outcome> Run(QWidget* parent, LoggerSession& session,
                                                const HistoryChartView& view);

    // Tests replace the options dialog (start and end are its presets; nothing means cancelled) and
    // the platform's print dialog. Empty functions restore them; each returns the previous hook.
    using OptionsHook =
        std::function<std::optional<PrintOptions>(QWidget* parent, int64_t start, int64_t end)>;
    static OptionsHook SetOptionsHook(OptionsHook hook);
    static PrintJob::Chooser SetChooserHook(PrintJob::Chooser hook);

    // The platform's print dialog (QPrintDialog), with a page range when offered.
    static bool RunPrintDialog(QWidget* parent, QPrinter& printer, bool offerPages, int minPage, int maxPage,
                               int* from, int* to);
};
