#pragma once

// zorva-cli ports / info. argv[1] is the command name.
int RunPortsCommand(int argc, char** argv);
int RunInfoCommand(int argc, char** argv);

// After a failed connect: the fixed message, then "zorva-cli: PATH: reason" for the cause the
// device link kept on this thread.
void PrintConnectFailure();
