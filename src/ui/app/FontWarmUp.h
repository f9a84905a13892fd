#pragma once

#include <thread>

// Reads the system's font configuration (fontconfig's XML files and caches) on a thread of its own
// while the application connects to the display: the first text the window measures then finds it
// ready. Only the configuration is read; nothing is chosen or shown differently. Window thread only.
class CFontWarmUp {
public:
    CFontWarmUp();
    ~CFontWarmUp();
    CFontWarmUp(const CFontWarmUp&) = delete;
    CFontWarmUp& operator=(const CFontWarmUp&) = delete;

    // Waits until the configuration is read.
    void Join();

private:
    std::thread thread_;
};
