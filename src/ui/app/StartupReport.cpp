/*
 * Times the start for a harness: Install makes a report, owned by the window, only when the
 * variable is set to something other than "0", and it then filters every event of the application.
 * The filter records the window's first exposure and the paints of the window and of watched
 * widgets made while ready, and after any event arms a zero-interval timer. When that timer fires
 * with no other event counted since arming and Settled() holds, the report prints the time and
 * resident size, drops its filter and, for "exit", ends the process.
 */
#include "ui/app/StartupReport.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
constexpr char kVariable[] = "ZORVA_REPORT_STARTUP";

// Returns VmRSS in kB, or -1 when the file cannot be opened or has no such line.
long ResidentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            // strtol skips the padding after the colon and stops at the " kB" unit.
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}
}  // namespace

double CStartupReport::MsSinceProcessStart() {
    // Field 22 of /proc/self/stat is the start in clock ticks since boot; the command name (field 2)
    // may hold spaces, so the count starts after its closing parenthesis.
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char text[1024];
    const size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = '\0';
    const char* at = std::strrchr(text, ')');
    if (!at) return -1;
    unsigned long long start = 0;
    // at + 2 skips ") " to field 3 (%*c); fields 4 to 21 are skipped, so %llu reads field 22.
    if (std::sscanf(at + 2,
                    "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1e3 + now.tv_nsec / 1e6;
    // Example: a start at 500 ticks with 100 ticks per second is 5000 ms after boot; at a boot
    // time of 5250 ms the result is 250 ms.
    return nowMs - static_cast<double>(start) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

CStartupReport* CStartupReport::Install(QWidget& window, std::function<bool()> ready,
                                        std::function<QList<QWidget*>()> watched) {
    const char* value = std::getenv(kVariable);
    if (!value || !*value || std::strcmp(value, "0") == 0) return nullptr;
    // Only the exact value "exit" ends the process; any other non-"0" value just reports.
    return new CStartupReport(window, std::move(ready), std::move(watched), std::strcmp(value, "exit") == 0);
}

CStartupReport::CStartupReport(QWidget& window, std::function<bool()> ready,
                               std::function<QList<QWidget*>()> watched, bool exit)
    : QObject(&window),
      window_(&window),
      ready_(std::move(ready)),
      watched_(std::move(watched)),
      exit_(exit) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool CStartupReport::eventFilter(QObject* object, QEvent* event) {
    // The report's own timer events are not counted, so a pass that only fires the timer reads as
    // quiet.
    if (done_ || object == this) return false;
    ++eventsSinceArmed_;
    if (event->type() == QEvent::Expose && !exposed_ && window_ && object == window_->windowHandle() &&
        static_cast<QWindow*>(object)->isExposed()) {
        exposed_ = true;
        std::fprintf(stderr, "zorva-startup exposed %.1f ms\n", MsSinceProcessStart());
        std::fflush(stderr);
    } else if (event->type() == QEvent::Paint) {
        if (object == window_) windowPainted_ = true;
        const QList<QWidget*> watched = Watched();
        for (QWidget* widget : watched)
            if (object == widget && !paintedWhenReady_.contains(widget) && Ready())
                paintedWhenReady_.append(widget);
    }
    // Something happened: look again on the next quiet pass.
    if (!pass_.isActive()) Arm();
    return false;
}

void CStartupReport::Arm() {
    eventsSinceArmed_ = 0;
    pass_.start(0, this);
}

bool CStartupReport::Settled() const {
    if (!exposed_ || !windowPainted_ || !Ready()) return false;
    for (QWidget* widget : Watched())
        if (widget->isVisible() && !paintedWhenReady_.contains(widget)) return false;
    return true;
}

void CStartupReport::timerEvent(QTimerEvent* event) {
    if (event->timerId() != pass_.timerId()) return QObject::timerEvent(event);
    pass_.stop();
    // A pass that dispatched nothing but this timer: the queue was empty.
    if (eventsSinceArmed_ > 0 || !Settled()) {
        // Idle but not settled: the next event (a worker's hand-over, a paint) arms it again.
        if (eventsSinceArmed_ > 0) Arm();
        return;
    }
    done_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    std::fprintf(stderr, "zorva-startup settled %.1f ms rss %ld kB\n", MsSinceProcessStart(), ResidentKb());
    std::fflush(stderr);
    // _Exit runs no destructors or atexit handlers.
    if (exit_) std::_Exit(0);
}
