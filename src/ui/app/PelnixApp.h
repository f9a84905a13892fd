#pragma once

#include <QStringList>
#include <atomic>

#include "ui/app/SingleInstanceLock.h"

class QApplication;

// The application object: single instance, settings, popup skin, the main window, ordered exit.
// Window thread only, except Running(), which any thread may read.
class CPelnixApp {
public:
    CPelnixApp();
    ~CPelnixApp();

    // What main() of either edition runs once it has fixed the edition: the program when this is
    // the user's first start, else the hand-over to the running one. Returns the exit code.
    static int Main(int argc, char** argv);

    // Takes this user's single-instance lock; false when another start of this user holds it.
    // Called before the display is opened, so a second start ends without touching the display.
    // Without a private folder for the lock the program runs without it (and says so).
    bool AcquireInstanceLock();

    // For a start that did not get the lock: hands the record file named in the arguments to the
    // running program, or without a file asks it to come to the front. Returns 0 when the running
    // program took the request, kNoAnswer when none did. Needs no display.
    static int HandOver(int argc, char** argv);
    static int HandOver(const QStringList& arguments);
    static constexpr int kNoAnswer = 1;

    // Runs the program to its end; returns the process exit code.
    int Run(QApplication& application);

    // False once the main window starts closing: a failing download then reports nothing.
    static bool Running() { return running_.load(); }
    static void SetRunning(bool running) { running_ = running; }

    // Name of the single-instance lock.
    static constexpr const char* kLockName = "Pelnix";

private:
    static std::atomic<bool> running_;
    CSingleInstanceLock lock_;
};

// Maps the font faces the windows ask for ("宋体", "粗体") to the installed CJK family, so that
// screen, print and PDF agree. Once, before the first window.
void InstallFontSubstitutions();
