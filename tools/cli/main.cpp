// zorva-cli: the device link and the history from the command line, with the same code as the window.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "CliArchive.h"
#include "CliOptions.h"
#include "ConfigCommands.h"
#include "DeviceCommands.h"
#include "HistoryCommands.h"
#include "RealtimeCommands.h"
#include "SummaryCommands.h"
#include "core/model/AtomicFile.h"
#ifdef ZORVA_CLI_REPORTS
#include "ReportCommands.h"
#endif
#ifdef ZORVA_CLI_ARCHIVE
#include "ArchiveCommands.h"
#endif

namespace {
// One dispatch entry: a command name and its entry point. The entry point receives the untouched
// argc and argv, so argv[1] is the command name itself and its options begin at argv[2].
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
};

// Dispatch table, searched in order by main with the first matching name winning. The report/print
// and archive entries exist only when ZORVA_CLI_REPORTS or ZORVA_CLI_ARCHIVE is defined. In other
// builds those names fall through to "unknown command".
const Command kCommands[] = {
    {"ports", RunPortsCommand},       {"info", RunInfoCommand},
    {"download", RunDownloadCommand}, {"export", RunExportCommand},
    {"realtime", RunRealtimeCommand}, {"configure", RunConfigureCommand},
    {"clock", RunClockCommand},       {"temperature", RunTemperatureCommand},
    {"stop", RunStopCommand},         {"summary", RunSummaryCommand},
#ifdef ZORVA_CLI_REPORTS
    {"report", RunReportCommand},     {"print", RunPrintCommand},
#endif
#ifdef ZORVA_CLI_ARCHIVE
    {"archive", RunArchiveCommand},
#endif
};

// Writes the top-level usage to the given stream: stderr when no command was given, stdout for
// --help. The ZORVA_CLI_*_USAGE_LINE and ZORVA_CLI_ARCHIVE_NOTE macros are joined to the
// neighbouring literals by adjacent-literal concatenation, so each must expand to a string
// literal, possibly an empty one.
void PrintUsage(FILE* out) {
    std::fputs(
        "usage: zorva-cli COMMAND [options]\n"
        "       zorva-cli COMMAND --help\n"
        "       zorva-cli --version\n"
        "\n"
        "commands:\n"
        "  ports [--json] [--edition zh|en]       list the serial ports present (device path, by-id name,\n"
        "                                         USB product; marks those this user may not open)\n"
        "  info (--port N | --device PATH) [--json] [--edition zh|en]\n"
        "                                         connect and print the logger's properties\n"
        "  download (--port N | --device PATH) --out FILE.jc [--edition zh|en] [--settings FILE]\n"
        ZORVA_CLI_DOWNLOAD_ARCHIVE_USAGE_LINE("           ")
        "                                         download the history into a record file\n"
        "  export FILE.jc --out OUT.txt|OUT.csv|- [--from T] [--to T] [--encoding cp936|utf-8]\n"
        "                                         write the text or CSV export of a record file\n"
        "  summary FILE.jc [--from T] [--to T] [--json] [--edition zh|en]\n"
        "                                         analyse a record file: figures, excursions beyond the\n"
        "                                         alarm limits, MKT; exit status 3 when there is one\n"
        "  realtime (--port N | --device PATH) [--count K] [--interval S] [--edition zh|en]\n"
        "                                         print one line of live values per poll (Ctrl-C ends)\n"
        "  report FILE.jc --out OUT.pdf|- [--from T] [--to T] [--hide N,...]\n"
        "                                         write the PDF report of a range (Chinese edition)\n"
        "  print FILE.jc --out OUT.pdf|- [--curves separate|combined] [--data] [--from T] [--to T]\n"
        "        [--pages A-B] [--edition zh|en]  print curves and/or data pages to a PDF file\n"
        "  configure (--port N | --device PATH) --from FILE [--temperature celsius|fahrenheit]\n"
        "            [--force] [--edition zh|en]  configure the logger as the wizard does, start it, print "
        "it\n"
        ZORVA_CLI_ARCHIVE_USAGE_LINE("            ")
        "  clock (--port N | --device PATH) [--edition zh|en]\n"
        ZORVA_CLI_ARCHIVE_USAGE_LINE("        ")
        "                                         set the logger's clock to this PC's time and restart it\n"
        "  temperature celsius|fahrenheit (--port N | --device PATH) [--edition zh|en]\n"
        ZORVA_CLI_ARCHIVE_USAGE_LINE("              ")
        "                                         set the logger's temperature type and restart it\n"
        "  stop (--port N | --device PATH) [--edition zh|en]\n"
        ZORVA_CLI_ARCHIVE_USAGE_LINE("       ")
        "                                         stop the logger's recording\n"
        "  archive list|show|import|export|verify|review|audit [--archive PATH] [--json] ...\n"
        "                                         the archive of recordings and its audit trail; see\n"
        "                                         zorva-cli archive --help\n"
        "  archive list|show|export|verify|audit --archive-url URL ...\n"
        "                                         the same on a lab server's archive alone\n"
        "  archive init --archive-url URL [--role NAME]\n"
        "                                         make the archive's schema on a lab server and print the\n"
        "                                         GRANT statements for the program's role\n"
        "  archive sync [--archive PATH] --archive-url URL [--json]\n"
        "                                         send the archive's new recordings and entries to the server\n"
        "\n"
        "Ports 1-32 are /dev/ttyS0-31, 33-96 /dev/ttyUSB0-63, 97-160 /dev/ttyACM0-63; --device names any\n"
        "path, for example the link of zorva-logger-sim. Times T are \"YYYY-MM-DD hh:mm:ss\" in local time.\n"
        "Messages and listings are UTF-8; exports are code page 936 unless --encoding says otherwise.\n"
        "Commands that talk to a logger take --settings FILE (the window program's Pelnix_Conifg.ini: COM\n"
        "devices, download wait, online interval); without it the file beside zorva-cli, else the\n"
        "defaults.\n"
        ZORVA_CLI_ARCHIVE_NOTE,
        out);
}
}  // namespace

// The signal setup comes before dispatch so that every command, including any that writes through
// AtomicFile, runs with it in place. Only --help, -h and --version are handled here. A command's
// own --help goes to that command with the rest of argv.
int main(int argc, char** argv) {
    // An interrupted command (Ctrl-C, kill, a closed pipe) leaves no temporary file behind.
    AtomicFile::RemoveTemporariesOnSignals();
    // Past a file-size limit a write fails with its reason (EFBIG) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // No command at all is a usage error, with the usage printed to stderr rather than stdout.
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return kExitOk;
    }
    // kZorvaVersion is printed as it stands, on one line after the program name.
    if (command == "--version") {
        std::printf("zorva-cli %s\n", kZorvaVersion);
        return kExitOk;
    }
    // A linear scan over the small table. A match hands over the whole argv and returns the
    // command's own exit status unchanged.
    for (const Command& entry : kCommands)
        if (command == entry.name) return entry.run(argc, argv);
    // rfind("-", 0) == 0 tests whether the word starts with a dash. "--verbose" is reported as an
    // unrecognized option, while "dowload" is reported as an unknown command.
    CliError(command.rfind("-", 0) == 0 ? "unrecognized option '" + command + "'"
                                        : "unknown command '" + command + "'");
    std::fputs("Try 'zorva-cli --help' for more information.\n", stderr);
    return kExitUsage;
}
