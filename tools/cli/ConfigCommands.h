#pragma once

// zorva-cli configure / clock / temperature / stop: the wizard, the clock dialog, the system
// dialog's temperature type and the title bar's stop, with the same code and messages as the
// window. argv[1] is the command name. Exit codes: 0 success, 1 a failed exchange, 2 bad arguments
// or (configure) a file or page the wizard would refuse.
int RunConfigureCommand(int argc, char** argv);
int RunClockCommand(int argc, char** argv);
int RunTemperatureCommand(int argc, char** argv);
int RunStopCommand(int argc, char** argv);
