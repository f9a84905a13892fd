#pragma once

#include <string>

struct DeviceContext;

// How a transaction drives the line: the port and its line settings, the retry count and the pacing.
struct LinkSettings {
    int port = 0;
    std::string devicePath;  // the port's device, named in failures
    int baudRate = 115200;
    char parity = 'n';
    int dataBits = 8;
    int stopBits = 1;
    int retries = 3;
    int pacing = 1;  // kPacingFixed or kPacingEventDriven
};

// Fixed sleeps between polls (the schedule every reply was first specified against).
inline constexpr int kPacingFixed = 0;
// Waits on the port with deadlines and takes a reply the moment its last byte is in.
inline constexpr int kPacingEventDriven = 1;

// The context's line settings at this moment, with the port's device path resolved.
LinkSettings LinkSettingsOf(const DeviceContext& context);
