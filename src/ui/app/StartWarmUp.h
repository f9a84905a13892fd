#pragma once

#include <thread>

// Work the main window's first frame needs that can be done on a thread of its own while the
// application connects to the display: the system's font configuration (fontconfig's XML files and
// caches) is read, and the images the skin files of the settings name are decoded into the skin image
// cache (SkinImages.h), where the bars then find them. Nothing is chosen or shown differently: a
// bar still reads its files itself and takes a decoded image only for the same bytes.
// Made before the QApplication, joined after it. Window thread only.
class CStartWarmUp {
public:
    CStartWarmUp();
    ~CStartWarmUp();
    CStartWarmUp(const CStartWarmUp&) = delete;
    CStartWarmUp& operator=(const CStartWarmUp&) = delete;

    // Waits until the work is done.
    void Join();

private:
    std::thread thread_;
};
