#pragma once

#include <functional>

class LoggerSession;
class QWidget;

// How the configuration wizard ended. A write that failed part-way leaves the steps before it
// written, so its cancel still changed the logger.
enum class WizardEnd { Cancelled, CancelledAfterWrite, Written };

// The popup dialogs the title bar and the main window run, each modal over the main window. The main
// window owns one set, made by MakeAppDialogs; a test may replace an entry of that window's set.
struct AppDialogs {
    std::function<bool()> runPrompt;             // DeviceStartRecord step 1; true on OK
    std::function<WizardEnd()> runDeviceConfig;  // DeviceStartRecord step 2 (the wizard)
    std::function<bool()> runSerialConfig;       // 1003; true on OK
    std::function<bool()> runTimeCheck;          // 1006; true on OK
    // 1005; true when it sent the logger a change (the logger's state is read again).
    std::function<bool()> runSystemConfig;
    std::function<void()> runDeviceInfo;  // 1010
};

// The real dialogs, on the session's settings and blocks, owned by owner. startDownload starts the
// history download as the download button does; the dialogs that erase the logger's records use it
// to archive them first.
AppDialogs MakeAppDialogs(LoggerSession& session, QWidget* owner, std::function<void()> startDownload = {});
