#pragma once

#include <sys/types.h>

struct DeviceContext;

// Another process that holds a serial port open, as a second program would: a forked child opens
// the port through the context's mapping and waits until Release() or the destructor ends it.
class PortHolder {
public:
    PortHolder(const DeviceContext& context, int port);
    ~PortHolder();
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

    // Whether the child managed to open the port.
    bool Holds() const { return holds_; }
    // The child closes the port as a program does on exit (its exclusive mode cleared) and ends; the
    // port is free again afterwards.
    void Release();

private:
    pid_t child_ = -1;
    int release_ = -1;  // closing it tells the child to close the port and end
    bool holds_ = false;
};
