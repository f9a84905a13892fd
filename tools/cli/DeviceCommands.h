#pragma once

#include "core/device/LoggerLink.h"
#include "core/device/SerialPort.h"

struct DeviceContext;

// zorva-cli ports / info. argv[1] is the command name.
int RunPortsCommand(int argc, char** argv);
int RunInfoCommand(int argc, char** argv);

// The serial port a command owns and the link to the logger over it, with the context's port, its
// Com_Devices and line settings as they are when it is made: after the settings and port options.
struct CommandLink {
    explicit CommandLink(const DeviceContext& context);
    CommandLink(const CommandLink&) = delete;
    CommandLink& operator=(const CommandLink&) = delete;

    CSerialPort port;
    LoggerLink link;
};

// After a failed connect: the fixed message, then "zorva-cli: PATH: reason" for the cause the
// device link kept on this thread.
void PrintConnectFailure();

// The connect sequence of a command that goes on talking to the logger: on failure the message of
// PrintConnectFailure and false; on success the enabled-channel list rebuilt from the mask (as the
// property panel does) and, for a logger with channels beyond the edition, a notice on stderr.
bool ConnectForCommand(const LoggerLink& link, DeviceContext& context);
