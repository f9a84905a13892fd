/*
 * Runs the report and print commands, which turn a .jc record file into a PDF. Each command checks
 * its options, prepares the output through CliOutputFile, loads the records and narrows them to
 * the --from/--to range before it starts a Qt application, which the drawing needs. The PDF code
 * writes into the AtomicFile's temporary path. CompletePdf then reopens that path by name and
 * looks for "%%EOF" in its tail. When a writer failed, WriteProbeError retries a one-byte write to
 * recover a system reason such as a full disk.
 */
#include "ReportCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <tuple>

#include "CliOptions.h"
#include "CliOutputFile.h"
#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/RecordFile.h"
#include "core/model/AtomicFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/Edition.h"
#include "core/model/Texts.h"
#include "core/reports/ReportData.h"
#include "core/reports/ReportSource.h"
#include "ui/app/PelnixApp.h"
#include "ui/reports/PdfReport.h"
#include "ui/reports/PrintJob.h"

namespace {

const char kReportHelp[] =
    "usage: zorva-cli report FILE.jc --out OUT.pdf|- [--from T] [--to T] [--hide N,...]\n"
    "\n"
    "Writes the PDF report of the history window (Chinese edition only) for the range chosen as the\n"
    "query dialog chooses it. T is \"YYYY-MM-DD hh:mm:ss\" in local time; --hide leaves out channels by\n"
    "their numbers from 1, as unticking them in the channel list does. \".pdf\" is appended unless OUT\n"
    "ends in it; \"-\" writes the PDF to standard output. Runs without a display.\n"
    "Exit status: 0 written, 1 unreadable file or failed write, 2 bad arguments or English edition.\n";

const char kPrintHelp[] =
    "usage: zorva-cli print FILE.jc --out OUT.pdf|- [--curves separate|combined] [--data] [--from T]\n"
    "                       [--to T] [--pages A-B] [--edition zh|en]\n"
    "\n"
    "Prints what the history window's print dialog prints, into a PDF file (\"-\": standard output):\n"
    "the curves one chart per channel (separate) or all in one (combined), and/or the data pages of\n"
    "50 records each (--pages A-B prints some of them, with --data alone). T is \"YYYY-MM-DD hh:mm:ss\"\n"
    "in local time; the range defaults to the whole file. Runs without a display.\n"
    "Exit status: 0 printed, 1 unreadable file, no data or failed write, 2 bad arguments.\n";

// The command line has no screen: lay prints out as on a common 96 pixels-per-inch display.
constexpr int kScreenDpi = 96;

// The drawing needs a GUI application; without a display it runs on the offscreen platform.
std::unique_ptr<QApplication> StartGui() {
    // The offscreen platform is used only when no platform was chosen in the environment; a set
    // QT_QPA_PLATFORM is left as it is.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv for its whole lifetime, so they are static
    // and outlive this function.
    static int argc = 1;
    static char name[] = "zorva-cli";
    static char* argv[] = {name, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    // Qt hands the environment's locale to the C library; figures keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");
    InstallFontSubstitutions();
    return application;
}

// --from and --to over the presets start and end; false (with a message) on a bad time.
bool ReadTimes(const CliOptions& options, int64_t& start, int64_t& end) {
    const auto from = options.Value("--from");
    const auto to = options.Value("--to");
    // Each option is paired with a pointer to its output, so a missing option leaves its preset
    // value in place.
    for (const auto& [name, text, value] :
         {std::tuple{"--from", from, &start}, std::tuple{"--to", to, &end}}) {
        if (text && !ParseCliTime(*text, *value)) {
            CliError(std::string(name) + ": '" + *text + "' is not a time \"YYYY-MM-DD hh:mm:ss\"");
            return false;
        }
    }
    return true;
}

// A record file with the message of the command's own "no data" text.
int LoadFile(const std::string& input, HistoryDataSet& set, DeviceContext& context, TextId noData) {
    return LoadRecordFileArgument(input, set, context,
                                  [noData] { std::fprintf(stderr, "%s\n", Tx(noData)); });
}

bool CommonOptions(const CliOptions& options, const char* usage) {
    if (!ApplyEditionOption(options)) return false;
    // Exactly one input file is accepted.
    if (options.Positionals().size() != 1 || !options.Value("--out")) {
        std::fprintf(stderr, "zorva-cli: %s\n", usage);
        return false;
    }
    return true;
}

// "1,3" as channel numbers counted from 1; false on anything else.
bool ParseChannelList(const std::string& text, std::vector<int>& numbers) {
    size_t start = 0;
    // Using <= lets a trailing comma produce an empty item, which is refused: "1,3," and "1,,3"
    // fail, and so does empty text.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const long number = std::strtol(item.c_str(), &end, 10);
        // strtol skips leading blanks and takes a sign, so " 2" and "+2" pass; "2x", 0 and 257
        // fail.
        if (item.empty() || *end != '\0' || number < 1 || number > 256) return false;
        numbers.push_back(static_cast<int>(number));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !numbers.empty();
}

// The PDF writers save through a temporary file of their own that they rename onto the name they were
// given, so the file is read and probed by its name, not through the descriptor first opened there.
class NamedFile {
public:
    // Opened read-write because the probe writes through it; a failed open leaves fd_ at -1, which
    // Fd reports.
    explicit NamedFile(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~NamedFile() {
        if (fd_ >= 0) close(fd_);
    }
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// The reason a further write to the file meets, or 0: what cut a PDF writer short (a full disk, a
// file-size limit), which the writers do not always pass on.
int WriteProbeError(const AtomicFile& file) {
    const NamedFile named(file.TemporaryPath());
    struct stat st {};
    // errno here is the reason from the failed open or fstat.
    if (named.Fd() < 0 || fstat(named.Fd(), &st) != 0) return errno;
    const char probe = '\n';
    // One byte is appended at the current end, so the temporary file grows. This is reached only
    // from paths that already report a failure.
    return pwrite(named.Fd(), &probe, 1, st.st_size) == 1 ? 0 : errno;
}

// A failed PDF writer's message with the system's reason where there is one.
std::string PdfFailure(const std::string& message, const AtomicFile& file) {
    const int reason = WriteProbeError(file);
    // For example "the PDF file was cut off (No space left on device)".
    return reason == 0 ? message : message + " (" + std::strerror(reason) + ")";
}

// A file that does not end the way a PDF ends ("%%EOF") was cut off. "" for a whole file, else the
// message.
std::string CompletePdf(const AtomicFile& file) {
    const NamedFile named(file.TemporaryPath());
    struct stat st {};
    char tail[8] = {};
    // A file that cannot be opened or stat'ed counts as size 0, which falls through to the cut-off
    // message.
    const off_t size = named.Fd() >= 0 && fstat(named.Fd(), &st) == 0 ? st.st_size : 0;
    // Only the last 8 bytes are read, which holds "%%EOF" with a trailing line end. A shorter file
    // is read from its start.
    const off_t at = std::max<off_t>(0, size - static_cast<off_t>(sizeof tail));
    const ssize_t n = size > 0 ? pread(named.Fd(), tail, sizeof tail, at) : 0;
    if (n > 0 && std::string(tail, static_cast<size_t>(n)).find("%%EOF") != std::string::npos) return "";
    return PdfFailure("the PDF file was cut off", file);
}

// "A-B" with 1 <= A <= B.
bool ParsePages(const std::string& text, int& from, int& to) {
    char tail;
    // The trailing %c catches extra text: "2-5" gives 2 conversions and passes, while "2-5x" gives
    // 3 and fails. "3-2" and "0-4" fail the bounds check.
    return std::sscanf(text.c_str(), "%d-%d%c", &from, &to, &tail) == 2 && from >= 1 && from <= to;
}

}  // namespace

int RunReportCommand(int argc, char** argv) {
    CliOptions options(
        argc, argv, 2,
        {{"--out", true}, {"--from", true}, {"--to", true}, {"--hide", true}, {"--edition", true}});
    if (int code = FinishOptions(options, "report", kReportHelp); code >= 0) return code;
    if (!CommonOptions(options, "report needs FILE.jc and --out OUT.pdf")) return kExitUsage;
    DeviceContext context;
    // The edition is known here because CommonOptions applied --edition, so "--edition en" ends
    // with the usage status.
    if (!IsChineseEdition()) {
        std::fprintf(stderr, "zorva-cli: the English edition has no PDF report\n");
        return kExitUsage;
    }
    int64_t start = 0, end = 0;
    if (!ReadTimes(options, start, end)) return kExitUsage;
    std::vector<int> hidden;
    if (const auto hide = options.Value("--hide"); hide && !ParseChannelList(*hide, hidden)) {
        std::fprintf(stderr, "zorva-cli: --hide takes channel numbers from 1, such as 1,3\n");
        return kExitUsage;
    }

    const std::string& input = options.Positionals().front();
    const CliOutputFile output(*options.Value("--out"), PdfReportPath);
    if (!output.Ready()) return kExitFailure;
    if (output.IsInput(input)) return kExitUsage;
    HistoryDataSet set;
    // A nonzero status from loading is returned as the exit status.
    if (const int code = LoadFile(input, set, context, TextId::ExportNoData)) return code;
    // Channels without valid readings show zero statistics over the whole file, but empty ones
    // once a query range is applied.
    NoValidStatistics noValid = NoValidStatistics::ShowZero;
    if (options.Value("--from") || options.Value("--to")) {
        // When only one bound is given, the other is taken from the loaded set, with rangeFirst
        // and rangeLast used as indices into timestamps.
        if (!options.Value("--from")) start = set.timestamps[static_cast<size_t>(set.rangeFirst)];
        if (!options.Value("--to")) end = set.timestamps[static_cast<size_t>(set.rangeLast)];
        if (start > end) {
            std::fprintf(stderr, "%s\n", Tx(TextId::HistQueryStartAfterEnd));
            return kExitUsage;
        }
        set.ApplyQuery(start, end);
        noValid = NoValidStatistics::ShowEmpty;
    }
    // channelNumber counts from 0, so --hide 2 hides the series whose channelNumber is 1. A number
    // the file lacks is a usage error, and a repeated number just hides the same series again.
    for (int number : hidden) {
        bool found = false;
        for (ChannelSeries& channel : set.channels) {
            if (channel.channelNumber + 1 != number) continue;
            channel.visible = 0;
            found = true;
        }
        if (!found) {
            std::fprintf(stderr, "zorva-cli: the file has no channel %d\n", number);
            return kExitUsage;
        }
    }

    // Qt starts only after all argument and file checks, so those errors exit without it. The
    // application is held until return, so it lives through the writing.
    const auto gui = StartGui();
    const ReportSource source = MakeReportSource(set, context.historyParameters, context.units,
                                                 MakeChannelListRows(set, context.units, noValid),
                                                 static_cast<int64_t>(std::time(nullptr)));
    // The writer returns "" for a complete PDF, else the message for the failure. The system
    // reason is added when the probe finds one.
    const bool written = output.Write(
        [&](AtomicFile& file) {
            const PdfReportResult result = WritePdfReportFile(file.TemporaryPath(), source);
            return result.Succeeded() ? CompletePdf(file) : PdfFailure(result.Message(), file);
        },
        Tx(TextId::PdfOpenFailed));
    if (!written || !output.Finish()) return kExitFailure;
    // The output path is printed only when the PDF is not on standard output, so standard output
    // then carries nothing but the PDF.
    if (!output.ToStdout()) std::printf("%s\n", output.Path().c_str());
    return kExitOk;
}

int RunPrintCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2,
                       {{"--out", true},
                        {"--curves", true},
                        {"--data", false},
                        {"--from", true},
                        {"--to", true},
                        {"--pages", true},
                        {"--edition", true}});
    if (int code = FinishOptions(options, "print", kPrintHelp); code >= 0) return code;
    if (!CommonOptions(options, "print needs FILE.jc and --out OUT.pdf")) return kExitUsage;
    DeviceContext context;
    PrintOptions choice;
    if (const auto curves = options.Value("--curves")) {
        if (*curves != "separate" && *curves != "combined") {
            std::fprintf(stderr, "zorva-cli: --curves takes separate or combined\n");
            return kExitUsage;
        }
        // Giving --curves turns curve printing on, and its value picks one chart per channel or
        // one combined chart.
        choice.printCurve = 1;
        choice.separateCharts = *curves == "separate" ? 1 : 0;
    }
    choice.printData = options.Has("--data") ? 1 : 0;
    if (!choice.printCurve && !choice.printData) {
        std::fprintf(stderr, "zorva-cli: print needs --curves separate|combined, --data or both\n");
        return kExitUsage;
    }
    int fromPage = 0, toPage = 0;
    const auto pages = options.Value("--pages");
    // --pages must parse and needs --data without --curves.
    if (pages && (!ParsePages(*pages, fromPage, toPage) || choice.printCurve || !choice.printData)) {
        std::fprintf(stderr, "zorva-cli: --pages A-B (from 1) goes with --data alone\n");
        return kExitUsage;
    }

    const std::string& input = options.Positionals().front();
    const CliOutputFile output(*options.Value("--out"));
    if (!output.Ready()) return kExitFailure;
    if (output.IsInput(input)) return kExitUsage;
    HistoryDataSet set;
    if (const int code = LoadFile(input, set, context, TextId::PrintNoValidData)) return code;
    // The print dialog's presets are the first and the last record of the whole file.
    choice.printStartTime = set.timestamps.front();
    choice.printEndTime = set.timestamps.back();
    // --from and --to override the first and last record times.
    if (!ReadTimes(options, choice.printStartTime, choice.printEndTime)) return kExitUsage;
    // Without a range, all records from index 0 to recordCount - 1 are printed.
    PrintRange range{0, set.recordCount - 1};
    // Without a range the whole history is printed, even when its clock stepped back and its last
    // record is older than its first.
    if (options.Value("--from") || options.Value("--to")) {
        // Only a range the user gave is checked for a start after its end.
        if (choice.printStartTime > choice.printEndTime) {
            std::fprintf(stderr, "%s\n", Tx(TextId::PrintDlgStartAfterEnd));
            return kExitUsage;
        }
        range = ComputePrintRange(set, choice.printStartTime, choice.printEndTime);
    }
    const int pageCount = DataPageCount(range.Count());
    // A page beyond the range is refused: with 3 data pages, --pages 2-4 fails. With no data pages
    // the check is skipped.
    if (pages && pageCount > 0 && toPage > pageCount) {
        std::fprintf(stderr, "zorva-cli: the range has %d data pages\n", pageCount);
        return kExitUsage;
    }
    // Statistics are computed over the chosen records before the report source is built from the
    // set.
    ComputeReportStatistics(set, range.first, range.last);

    const auto gui = StartGui();
    const ReportSource source =
        MakeReportSource(set, context.historyParameters, context.units,
                         MakeChannelListRows(set, context.units, NoValidStatistics::ShowZero),
                         static_cast<int64_t>(std::time(nullptr)));
    const PrintJob::Kind kind = PrintJob::KindOf(choice);
    PrintJob::Outcome outcome = PrintJob::Outcome::StartFailed;
    const bool written = output.Write(
        [&](AtomicFile& file) {
            // The chooser replaces the print dialog. It sends output as A4 PDF to the temporary
            // path, passes the --pages bounds only when page choice is offered, and always
            // accepts.
            const PrintJob::Chooser toFile = [&](QPrinter& printer, bool offerPages, int, int, int* from,
                                                 int* to) {
                printer.setOutputFileName(QString::fromStdString(file.TemporaryPath()));
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setPageSize(QPageSize(QPageSize::A4));
                if (offerPages && pages) {
                    *from = fromPage;
                    *to = toPage;
                }
                return true;
            };
            std::string failure;
            outcome = PrintJob::Run(source, range, choice, kScreenDpi, kScreenDpi, toFile, &failure);
            if (outcome == PrintJob::Outcome::Printed) return CompletePdf(file);
            // A file failure with its own text keeps that text. Otherwise PrintJob's message for
            // this kind and outcome is used, with a generic text as the last resort.
            if (outcome == PrintJob::Outcome::FileFailed && !failure.empty()) return failure;
            TextId message;
            if (PrintJob::Message(kind, outcome, &message)) return std::string(Tx(message));
            return std::string("cannot write the PDF file");
        },
        "cannot write the PDF file");
    if (!written || !output.Finish()) return kExitFailure;
    TextId message;
    // A message PrintJob gives for a finished job goes to standard error when the PDF fills
    // standard output.
    if (PrintJob::Message(kind, outcome, &message))
        std::fprintf(output.ToStdout() ? stderr : stdout, "%s\n", Tx(message));
    return kExitOk;
}
