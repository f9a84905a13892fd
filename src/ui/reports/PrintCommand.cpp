/*
 * Runs the history window's print command. It checks that the session's history set holds data,
 * asks for the options through the dialog or a test hook, and computes the print range and its
 * statistics. It then builds the report source and hands it to PrintJob::Run, with a chooser that
 * shows the platform print dialog unless a test hook replaced it. The outcome decides which
 * message is shown. Both hooks are function-local statics that the Set functions swap.
 */
#include "ui/reports/PrintCommand.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <ctime>

#include "core/history/HistoryDataSet.h"
#include "core/model/DeviceContext.h"
#include "core/reports/ReportSource.h"
#include "session/LoggerSession.h"
#include "ui/reports/CPrintDlg.h"
#include "ui/skin/ShowMessage.h"

namespace {

// Pixels per inch of a screen when the window is not on one.
constexpr int kDefaultScreenDpi = 96;

PrintCommand::OptionsHook& OptionsHookRef() {
    static PrintCommand::OptionsHook hook;
    return hook;
}

PrintJob::Chooser& ChooserHookRef() {
    static PrintJob::Chooser hook;
    return hook;
}

// A hook's answer is returned as it is. The dialog's options are returned only when it closed with
// OK.
std::optional<PrintOptions> AskOptions(QWidget* parent, int64_t start, int64_t end) {
    if (OptionsHookRef()) return OptionsHookRef()(parent, start, end);
    CPrintDlg dialog(start, end, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
}

}  // namespace

PrintCommand::OptionsHook PrintCommand::SetOptionsHook(OptionsHook hook) {
    OptionsHook previous = OptionsHookRef();
    OptionsHookRef() = std::move(hook);
    return previous;
}

PrintJob::Chooser PrintCommand::SetChooserHook(PrintJob::Chooser hook) {
    PrintJob::Chooser previous = ChooserHookRef();
    ChooserHookRef() = std::move(hook);
    return previous;
}

bool PrintCommand::RunPrintDialog(QWidget* parent, QPrinter& printer, bool offerPages, int minPage,
                                  int maxPage, int* from, int* to) {
    QPrintDialog dialog(&printer, parent);
    // A page range is offered only when asked for. The printer is preset to the full range, so the
    // dialog opens with all pages. from and to are written only for a chosen page range with a
    // positive first page; otherwise they keep the caller's values.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, offerPages);
    if (offerPages) {
        dialog.setMinMax(minPage, maxPage);
        printer.setFromTo(minPage, maxPage);
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    if (offerPages && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        *from = printer.fromPage();
        *to = printer.toPage();
    }
    return true;
}

std::optional<PrintJob::Outcome> PrintCommand::Run(QWidget* parent, LoggerSession& session,
                                                   const HistoryChartView& view) {
    HistoryDataSet& set = session.History();
    DeviceContext& context = session.Context();
    // An invalid set returns silently. A valid set with no channel or no record shows a message
    // instead.
    if (set.dataValid.load() == 0) return std::nullopt;
    if (set.channelCount < 1 || set.recordCount < 1) {
        ShowMessage(parent, TextId::PrintNoValidData);
        return std::nullopt;
    }
    const std::optional<PrintOptions> options =
        AskOptions(parent, set.timestamps.front(), set.timestamps.back());
    if (!options) return std::nullopt;

    const PrintRange range = ComputePrintRange(set, options->printStartTime, options->printEndTime);
    // The statistics for range.first..range.last are computed before the source is made from the
    // set.
    ComputeReportStatistics(set, range.first, range.last);
    const std::vector<ChannelListRow> rows = ShownChannelListRows(set, context.units);
    const ReportSource source = MakeReportSource(set, context.historyParameters, context.units, rows,
                                                 static_cast<int64_t>(std::time(nullptr)), view);
    // The window's logical dpi goes along to the job; without a parent widget, 96 is used.
    const int dpiX = parent ? parent->logicalDpiX() : kDefaultScreenDpi;
    const int dpiY = parent ? parent->logicalDpiY() : kDefaultScreenDpi;
    PrintJob::Chooser choose = ChooserHookRef();
    if (!choose)
        choose = [parent](QPrinter& printer, bool offerPages, int minPage, int maxPage, int* from, int* to) {
            return RunPrintDialog(parent, printer, offerPages, minPage, maxPage, from, to);
        };
    const PrintJob::Kind kind = PrintJob::KindOf(*options);
    std::string failure;
    const PrintJob::Outcome outcome = PrintJob::Run(source, range, *options, dpiX, dpiY, choose, &failure);
    TextId message;
    // A file failure shows the text PrintJob wrote into failure. Any other outcome shows a message
    // only when PrintJob::Message supplies one for this kind.
    if (outcome == PrintJob::Outcome::FileFailed)
        ShowMessage(parent, QString::fromStdString(failure));
    else if (PrintJob::Message(kind, outcome, &message))
        ShowMessage(parent, message);
    return outcome;
}
