/*
 * Implements the "download" and "export" commands. Download checks its options and the output
 * path, blocks SIGINT, SIGTERM and SIGUSR1, and connects. It then runs HistoryDownload on a worker
 * thread while the main thread waits in sigwait, cancelling the serial exchange on an interrupt
 * and stopping on the worker's SIGUSR1. The finished set is stored in the archive first, then
 * written atomically as a record file, then sent to the server. Export loads a record file,
 * optionally narrows it to a time range, builds the channel rows and writes text or CSV in the
 * chosen encoding.
 */
#include "HistoryCommands.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <tuple>

#include "CliArchive.h"
#include "CliOptions.h"
#include "CliOutputFile.h"
#include "DeviceCommands.h"
#include "core/device/Commands.h"
#include "core/device/Transaction.h"
#include "core/history/ChannelListRows.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/history/RecordFile.h"
#include "core/model/AtomicFile.h"
#include "core/model/DateTimeField.h"
#include "core/model/DeviceContext.h"
#include "core/model/LoggerChannels.h"
#include "core/model/Texts.h"
#include "core/reports/HistoryExport.h"

namespace {

const char kDownloadHelp[] =
    "usage: zorva-cli download (--port N | --device PATH) --out FILE.jc|- [--edition zh|en] [--settings F]\n"
    ZORVA_CLI_DOWNLOAD_ARCHIVE_USAGE_LINE("                          ")
    "\n"
    "Connects, downloads the logger's history page by page and writes it as a record file (the\n"
    "window's \".jc\", appended unless the name ends in it in any case; \"-\" writes it to standard\n"
    "output). Progress goes to standard error; Ctrl-C cancels and writes no file. A logger that holds\n"
    "no records is refused and nothing is written. Records beyond the logger's storage capacity are\n"
    "left out, and standard error says so. On success prints the file written, a tab and the record\n"
    "count.\n"
    ZORVA_CLI_DOWNLOAD_ARCHIVE_HELP
    "--settings F names the settings file (download wait, COM devices); default the one beside zorva-cli.\n"
    "Exit status: 0 written, 1 the download or the file failed, 2 bad arguments, 130 cancelled"
    ZORVA_CLI_DOWNLOAD_ARCHIVE_EXIT ".\n";

const char kExportHelp[] =
    "usage: zorva-cli export FILE.jc --out OUT.txt|OUT.csv|- [--format txt|csv] [--from T] [--to T]\n"
    "                        [--encoding cp936|utf-8] [--edition zh|en]\n"
    "\n"
    "Writes the tab-separated text or CSV export of a record file, as the history window's save does.\n"
    "The format follows the extension of OUT, or --format; \"-\" (standard output) is text by default.\n"
    "OUT may not be FILE.jc itself. Fields from the logger holding a separator, a double quote or a\n"
    "line break are put in double quotes; one starting with =, + or @ gets a ' before it.\n"
    "--from and --to (\"YYYY-MM-DD hh:mm:ss\", local time) select a range as the query dialog does.\n"
    "The export is code page 936 with CR LF line ends and no byte-order mark; --encoding utf-8 writes\n"
    "UTF-8 instead. Exit status: 0 written, 1 unreadable file or failed write, 2 bad arguments (OUT\n"
    "being FILE.jc included).\n";

// The extension of the last path component, without its point, case kept.
std::string Extension(const std::string& path) {
    // For example, "/tmp/a.b/log" has its point before the last slash and yields "". "out.CSV"
    // yields "CSV" with its case kept. "out." yields "".
    const size_t slash = path.find_last_of('/');
    const size_t point = path.find_last_of('.');
    if (point == std::string::npos || (slash != std::string::npos && point < slash)) return "";
    return path.substr(point + 1);
}

}  // namespace

int RunDownloadCommand(int argc, char** argv) {
    CliOptions options(
        argc, argv, 2,
        {{"--port", true}, {"--device", true}, {"--edition", true}, {"--out", true}, {"--settings", true}},
        kDownloadArchiveOptions);
    if (int code = FinishOptions(options, "download", kDownloadHelp); code >= 0) return code;
    if (!ApplyEditionOption(options)) return kExitUsage;
    CliArchive archive;
    // Archive options are checked before the settings and the port, so a bad archive option fails
    // as a usage error before anything else is prepared.
    if (!archive.ReadOptions(options)) return kExitUsage;
    DeviceContext context;
    if (!ApplySettingsOption(options, context) || !ApplyPortOption(options, context)) return kExitUsage;
    const auto out = options.Value("--out");
    if (!out || !options.Positionals().empty()) {
        CliError("download needs --out FILE.jc and no other argument");
        return kExitUsage;
    }
    // Opening accepts "jc" in any case, so a name ending in ".JC" is kept as it is.
    CliOutputFile output(
        *out, [](const std::string& path) { return RecordFile::HasExtension(path) ? path : path + ".jc"; });
    // The output path and its folder are checked before connecting, so a bad path never costs a
    // download.
    if (!output.Ready()) return kExitFailure;
    if (!output.CheckFolder()) return kExitFailure;

    // Signals are taken by this thread with sigwait, never by a handler: cancelling touches the
    // serial port's run flag, which is no work for a signal handler. The worker inherits the mask.
    sigset_t signals, previousMask;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);  // the worker's "finished"
    // The mask is set before the worker thread exists, so the worker inherits it. previousMask is
    // kept to be restored once the worker has joined.
    pthread_sigmask(SIG_BLOCK, &signals, &previousMask);

    CommandLink device(context);
    if (!ConnectForCommand(device.link, context)) return kExitFailure;
    // The download works on historyParameters, a copy of the block read at connect, and the record
    // file is later written from that same copy.
    context.historyParameters = context.deviceParameters;

    HistoryDataSet set;
    set.ClearData();
    set.LoadChannels(context.historyParameters);

    // On a terminal each progress line overwrites the last one with '\r'. Otherwise one line per
    // page is printed, which suits a log file.
    const bool terminal = isatty(STDERR_FILENO);
    std::atomic<int> workerRunning{1};
    std::atomic<int> pageCount{0};
    int64_t capacity = 0, beyondCapacity = 0;
    HistoryDownload::Callbacks callbacks;
    callbacks.started = [&](int pages) {
        pageCount = pages;
        std::fprintf(stderr, "%s\n", Tx(TextId::HistProgressStart));
    };
    callbacks.pageDone = [&](int page) {
        // For example, page 3 of 12 gives 100.0 * 3 / 12 = 25.0 percent.
        const std::string line = FormatText(Tx(TextId::HistProgressPage), 100.0 * page / pageCount.load());
        std::fprintf(stderr, terminal ? "\r%s" : "%s\n", line.c_str());
    };
    // The counts are only stored here. The warning is printed after the download, once the outcome
    // is known.
    callbacks.beyondCapacity = [&](int64_t kept, int64_t left) {
        capacity = kept;
        beyondCapacity = left;
    };
    DownloadOutcome outcome = DownloadOutcome::Failed;
    // The main thread's id is taken so that the worker's SIGUSR1 goes to this thread's sigwait and
    // not to the process at large.
    const pthread_t waiter = pthread_self();
    std::thread worker([&] {
        outcome = HistoryDownload::Run(set, context.historyParameters, device.link, context.downloadWait,
                                       workerRunning, callbacks);
        // The signal is sent whatever the outcome. Because it is blocked, it stays pending until
        // sigwait takes it, even if it comes before the loop starts.
        pthread_kill(waiter, SIGUSR1);
    });
    bool cancelled = false;
    // The loop ends only on SIGUSR1 or a sigwait error. A second Ctrl-C simply repeats the cancel
    // while waiting for the worker.
    for (int signal = 0; signal != SIGUSR1;) {
        if (sigwait(&signals, &signal) != 0) break;
        if (signal == SIGINT || signal == SIGTERM) {
            cancelled = true;
            workerRunning = 0;
            // Clearing workerRunning stops further pages, and CancelTransaction breaks an exchange
            // already waiting on the port.
            CancelTransaction(device.port);
        }
    }
    // outcome is read only after the join, so the worker's write to it is complete.
    worker.join();
    // From here on a signal ends the command through the handlers, which remove a half-written file.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // This ends the last '\r' progress line so the following messages start on a fresh line.
    if (terminal && pageCount.load() > 0) std::fputc('\n', stderr);

    // A received interrupt counts as a cancel even when the worker returned another outcome.
    if (cancelled || outcome == DownloadOutcome::Cancelled) {
        std::fprintf(stderr, "zorva-cli: download cancelled, no file written\n");
        return kExitCancelled;
    }
    if (outcome == DownloadOutcome::Failed) {
        std::fprintf(stderr, "%s\n", Tx(TextId::HistDownloadFailed));
        return kExitFailure;
    }
    // An empty file would pass for a download in a script, and could replace a good file.
    if (outcome == DownloadOutcome::NoPages || set.recordCount < 1) {
        // A failure exit, not success, so that a script cannot mistake an empty download for a
        // real one.
        CliError("the logger holds no records; no file written");
        return kExitFailure;
    }
    if (beyondCapacity > 0)
        std::fprintf(stderr,
                     "zorva-cli: the logger sent %lld records beyond its storage capacity of %lld; "
                     "only the first %lld are kept\n",
                     static_cast<long long>(beyondCapacity), static_cast<long long>(capacity),
                     static_cast<long long>(capacity));
    // The whole set is put in range before it goes to the archive and into the file.
    set.SetRangeAll();
    // Into the archive first, as the window does; a refusal loses nothing, the file follows.
    const bool archived = archive.StoreDownload(set, context);
    const bool saved = output.Write(
        [&](AtomicFile& file) {
            const std::vector<uint8_t> bytes = RecordFile::Bytes(set, context.historyParameters);
            file.Write(bytes.data(), bytes.size());
            return std::string();
        },
        Tx(TextId::RecordFileCreateFailed));
    if (!saved || !output.Finish()) return kExitFailure;
    // With "-" standard output carries the record bytes, so the summary line is printed only for a
    // named file.
    if (!output.ToStdout()) std::printf("%s\t%d\n", output.Path().c_str(), set.recordCount);
    // Once the file is safe: a slow or absent server delays nothing the user needs.
    if (archived) archive.SendToServer();
    // The file is saved either way. kExitNotArchived tells a script that the archive refused it.
    return archived ? kExitOk : kExitNotArchived;
}

int RunExportCommand(int argc, char** argv) {
    CliOptions options(argc, argv, 2,
                       {{"--out", true},
                        {"--format", true},
                        {"--from", true},
                        {"--to", true},
                        {"--encoding", true},
                        {"--edition", true}});
    if (int code = FinishOptions(options, "export", kExportHelp); code >= 0) return code;
    if (!ApplyEditionOption(options)) return kExitUsage;
    DeviceContext context;
    // There is no port here; the settings supply the context that LoadRecordFileArgument and the
    // unit texts read.
    if (!ApplySettingsOption(options, context)) return kExitUsage;
    const auto out = options.Value("--out");
    if (options.Positionals().size() != 1 || !out) {
        CliError("export needs FILE.jc and --out OUT.txt|OUT.csv|-");
        return kExitUsage;
    }
    // Standard output has no extension to go by: text, as the window's save offers first.
    const std::string outExtension =
        options.Value("--format").value_or(*out == "-" ? "txt" : Extension(*out));
    if (outExtension != "txt" && outExtension != "csv") {
        CliError(options.Has("--format") ? "--format must be txt or csv"
                                         : "--out must end in .txt or .csv (or give --format)");
        return kExitUsage;
    }
    const std::string encoding = options.Value("--encoding").value_or("cp936");
    if (encoding != "cp936" && encoding != "utf-8") {
        CliError("--encoding must be cp936 or utf-8");
        return kExitUsage;
    }
    int64_t from = 0, to = 0;
    const auto fromText = options.Value("--from");
    const auto toText = options.Value("--to");
    // Both bounds are parsed the same way, and the error names the option that failed.
    for (const auto& [name, text, value] :
         {std::tuple{"--from", fromText, &from}, std::tuple{"--to", toText, &to}}) {
        if (text && !ParseCliTime(*text, *value)) {
            CliError(std::string(name) + ": '" + *text + "' is not a time \"YYYY-MM-DD hh:mm:ss\"");
            return kExitUsage;
        }
    }

    const std::string& input = options.Positionals().front();
    CliOutputFile output(*out);
    if (!output.Ready()) return kExitFailure;
    // Refusing OUT when it is the input file is a usage error, exit 2, before the input is read.
    if (output.IsInput(input)) return kExitUsage;
    HistoryDataSet set;
    // A non-zero code from loading is returned as it is; the callback prints the export's no-data
    // message.
    if (const int code = LoadRecordFileArgument(
            input, set, context, [] { std::fprintf(stderr, "%s\n", Tx(TextId::ExportNoData)); }))
        return code;

    // Without a range the list shows the file's statistics ("0.0" for a channel without a valid
    // sample); a query recomputes them and leaves such cells empty, as in the window.
    NoValidStatistics noValid = NoValidStatistics::ShowZero;
    if (fromText || toText) {
        // A missing bound is taken from the set's current range. With only --from given, the end
        // is the timestamp at rangeLast.
        const int64_t start = fromText ? from : set.timestamps[static_cast<size_t>(set.rangeFirst)];
        const int64_t end = toText ? to : set.timestamps[static_cast<size_t>(set.rangeLast)];
        // A start after the end is refused before ApplyQuery runs.
        if (start > end) {
            std::fprintf(stderr, "%s\n", Tx(TextId::HistQueryStartAfterEnd));
            return kExitUsage;
        }
        set.ApplyQuery(start, end);
        noValid = NoValidStatistics::ShowEmpty;
    }

    const std::vector<ChannelListRow> rows = MakeChannelListRows(set, context.units, noValid);
    // The device number comes from the serial number stored in the record file, not from any
    // connected logger.
    const std::string deviceNumber = DeviceNumberText(context.historyParameters.SerialNumber());
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const ExportEncoding textEncoding = encoding == "utf-8" ? ExportEncoding::Utf8 : ExportEncoding::Cp936;
    const ExportResult result =
        outExtension == "csv" ? WriteCsvExport(output.Path(), set, rows, deviceNumber, now, textEncoding)
                              : WriteTextExport(output.Path(), set, rows, deviceNumber, now, textEncoding);
    if (!result.Succeeded()) {
        std::string message = result.Message();
        // strerror is appended only to a create failure that carries a system error; other results
        // keep their own message.
        if (result.code == ExportResult::CreateFailed && result.systemError != 0)
            message += std::string(": ") + std::strerror(result.systemError);
        CliError(*out, message);
        return kExitFailure;
    }
    // Even after a successful export, a failed Finish makes the exit status 1.
    return output.Finish() ? kExitOk : kExitFailure;
}
