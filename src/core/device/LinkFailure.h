#pragma once

#include <string>

// Why the last transaction of a thread failed, so the message that follows can name the cause.
enum class LinkFailureKind {
    None,
    NoPermission,   // the user may not open the device
    Missing,        // no such device (unplugged, wrong path)
    Busy,           // another program holds the port
    NotSerialPort,  // not a terminal (a regular file, a FIFO, ...)
    NoDevicePath,   // the port number maps to no device
    LineSettings,   // the port refused the line settings
    NoValidReply,   // the port opened but no valid reply came (or the exchange was cancelled)
    Other,          // any other system error (see error)
};

struct LinkFailure {
    LinkFailureKind kind = LinkFailureKind::None;
    int error = 0;     // errno behind the kind, 0 when there is none
    int port = 0;      // port number of the transaction
    std::string path;  // device path tried ("" when the port number maps to none)
};

// The classification of an open's errno.
LinkFailureKind LinkFailureKindOf(int error);

// The calling thread's record: set by each transaction that fails, cleared by each that succeeds.
LinkFailure LastLinkFailure();
void SetLastLinkFailure(const LinkFailure& failure);

// "PATH: reason" (or "COM<n>: reason" without a path) in the edition's language; "" for None.
// A permission error says how to gain access; a busy port says another program holds it.
std::string LinkFailureLine(const LinkFailure& failure);
// The reason alone.
std::string LinkFailureReason(const LinkFailure& failure);
