#pragma once

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// A diagnostic of the start, for the start-up timing harness; off unless ZORVA_REPORT_STARTUP is set.
// It writes one line to stderr when the main window is first exposed and one when the start has
// settled: the window exposed and painted, `ready` true, every watched widget that shows painted
// since, and a pass of the event loop with nothing else to do. Each line gives the milliseconds since
// the process started; the second one also the resident size. With ZORVA_REPORT_STARTUP=exit the
// process then ends at once with status 0. Window thread only.
class CStartupReport : public QObject {
public:
    // The report for this window, or nullptr when the variable is not set.
    // `watched` is asked for the widgets at each paint, so that none is made for the report.
    static CStartupReport* Install(QWidget& window, std::function<bool()> ready = {},
                                   std::function<QList<QWidget*>()> watched = {});

    // Milliseconds since the kernel started this process (before the libraries were loaded).
    static double MsSinceProcessStart();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    CStartupReport(QWidget& window, std::function<bool()> ready, std::function<QList<QWidget*>()> watched,
                   bool exit);
    QList<QWidget*> Watched() const { return watched_ ? watched_() : QList<QWidget*>(); }
    bool Ready() const { return !ready_ || ready_(); }
    bool Settled() const;
    void Arm();

    QPointer<QWidget> window_;
    std::function<bool()> ready_;
    std::function<QList<QWidget*>()> watched_;
    QList<QWidget*> paintedWhenReady_;
    QBasicTimer pass_;
    bool exit_ = false;
    bool exposed_ = false;
    bool windowPainted_ = false;
    bool done_ = false;
    int eventsSinceArmed_ = 0;
};
