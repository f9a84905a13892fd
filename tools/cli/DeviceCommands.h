#pragma once

// zorva-cli ports / info. argv[1] is the command name.
int RunPortsCommand(int argc, char** argv);
int RunInfoCommand(int argc, char** argv);

// After a failed connect: the fixed message, then "zorva-cli: PATH: reason" for the cause the
// device link kept on this thread.
void PrintConnectFailure();

// The connect sequence of a command that goes on talking to the logger: on failure the message of
// PrintConnectFailure and false; on success the enabled-channel list rebuilt from the mask (as the
// property panel does) and, for a logger with channels beyond the edition, a notice on stderr.
bool ConnectForCommand();
