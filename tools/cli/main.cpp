// zorva-cli: the device link and the history from the command line, with the same code as the window.
#include <cstdio>
#include <cstring>
#include <string>

#include "CliOptions.h"
#include "ConfigCommands.h"
#include "DeviceCommands.h"
#include "HistoryCommands.h"

namespace {
void PrintUsage(FILE* out) {
    std::fputs(
        "usage: zorva-cli COMMAND [options]\n"
        "\n"
        "commands:\n"
        "  ports                                  list the serial ports present and their device paths\n"
        "  info (--port N | --device PATH) [--edition zh|en]\n"
        "                                         connect and print the logger's properties\n"
        "  download (--port N | --device PATH) --out FILE.jc [--edition zh|en]\n"
        "                                         download the history into a record file\n"
        "  export FILE.jc --out OUT.txt|OUT.csv [--from \"YYYY-MM-DD hh:mm:ss\"] [--to ...] [--edition zh|en]\n"
        "                                         write the text or CSV export of a record file\n"
        "  configure (--port N | --device PATH) --from FILE [--temperature celsius|fahrenheit] [--edition zh|en]\n"
        "                                         configure the logger as the wizard does, start it, print it\n"
        "  clock (--port N | --device PATH) [--edition zh|en]\n"
        "                                         set the logger's clock to this PC's time and restart it\n"
        "  temperature celsius|fahrenheit (--port N | --device PATH) [--edition zh|en]\n"
        "                                         set the logger's temperature type and restart it\n"
        "  stop (--port N | --device PATH) [--edition zh|en]\n"
        "                                         stop the logger's recording\n"
        "\n"
        "configure FILE: UTF-8, one \"key = value\" per line, '#' starts a comment. Keys: user_name, title (at most\n"
        "15 characters), display_refresh = fast|sync, record_interval = hh:mm:ss, record_mode = manual|auto,\n"
        "start_mode = immediate|timed, start_time and stop_time = YYYY-MM-DD hh:mm:ss,\n"
        "stop_mode = memory-full|timed|fifo|count, stop_count = N, alarm.N = on|off, LOWER, UPPER (channel N from 1).\n"
        "An absent key keeps what the wizard shows on opening. Step 6 writes --temperature (default celsius).\n"
        "\n"
        "Ports 1-32 are /dev/ttyS0-31, 33-96 /dev/ttyUSB0-63, 97-160 /dev/ttyACM0-63; --device names any path,\n"
        "for example the link of zorva-logger-sim. Output is UTF-8.\n",
        out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    if (command == "ports") return RunPortsCommand(argc, argv);
    if (command == "info") return RunInfoCommand(argc, argv);
    if (command == "download") return RunDownloadCommand(argc, argv);
    if (command == "export") return RunExportCommand(argc, argv);
    if (command == "configure") return RunConfigureCommand(argc, argv);
    if (command == "clock") return RunClockCommand(argc, argv);
    if (command == "temperature") return RunTemperatureCommand(argc, argv);
    if (command == "stop") return RunStopCommand(argc, argv);
    std::fprintf(stderr, "zorva-cli: unknown command '%s'\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
