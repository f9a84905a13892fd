#pragma once

#include <functional>

class QString;
class QWidget;

// The windows and commands of the real-time, history, download and configuration areas, reached
// through replaceable entries so that the main window and title bar do not depend on those areas.
// Set on the window thread before the main window is built; read on the window thread only.
// An empty entry means "not available": the command does nothing (a dialog counts as cancelled).

// How the configuration wizard ended. A write that failed part-way leaves the steps before it
// written, so its cancel still changed the logger.
enum class WizardEnd { Cancelled, CancelledAfterWrite, Written };

struct AppHooks {
    // Child windows 6 to 8 of the main window; empty entries give plain placeholders.
    std::function<QWidget*(QWidget* parent)> createRealtimeWindow;
    std::function<QWidget*(QWidget* parent)> createHistoryWindow;
    std::function<QWidget*(QWidget* parent)> createProgressWindow;

    // FileHandle: asks for a record file and loads it; 1 when loaded, 0 otherwise.
    std::function<int()> openRecordFile;
    // A record file named on the command line, dropped on the window or handed over by a later
    // start: checked and loaded like a chosen one; 1 when loaded, 0 otherwise.
    std::function<int(const QString& path)> loadRecordFile;
    // Ctrl+S: presses the history window's save button.
    std::function<void()> pressSave;
    // StartRealRecord / StopRealRecord: the real-time window's polling. Stopping ends the timer at
    // once; whenIdle runs when no poll is in flight any more (at once, or when the last one ended).
    std::function<void()> startRealtime;
    std::function<void(std::function<void()> whenIdle)> stopRealtime;
    // HisdataDownload: clears the history window's downloadComplete and dataValid, then StopWorker,
    // ClearData, LoadChannels, InitDataListColumns, FillChannelList, StartWorker.
    std::function<void()> startDownload;
    // Shutdown: stops a running download and waits for its worker while dispatching events.
    std::function<void()> stopDownloadWorker;

    // Popup dialogs; true when confirmed with OK.
    std::function<bool()> runPrompt;             // DeviceStartRecord step 1
    std::function<WizardEnd()> runDeviceConfig;  // DeviceStartRecord step 2 (the wizard)
    std::function<bool()> runSerialConfig;       // 1003
    std::function<bool()> runTimeCheck;          // 1006
    // 1005; true when it sent the logger a change (the logger's state is read again).
    std::function<bool()> runSystemConfig;
    std::function<void()> runDeviceInfo;  // 1010
    // Chinese edition, history window's data: 1012 text, 1013 picture report.
    std::function<void()> saveText;
    std::function<void()> savePicture;
};

AppHooks& GetAppHooks();

// Fills the hooks with the windows and dialogs of the other areas. Called once by the application
// before the main window is built; tests set the entries they need instead.
void InstallWindowHooks();
// The real-time window's part of InstallWindowHooks.
void InstallRealtimeHooks();
