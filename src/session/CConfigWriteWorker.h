#pragma once

#include <QObject>
#include <thread>

#include "core/config/WizardFinish.h"
#include "core/device/LoggerLink.h"

// Runs the wizard's six-step write on a thread of its own and reports the result code on the
// thread that owns this object (queued), so that messages are shown on the dialog's thread.
// Start and the destructor belong to the owning thread; while the write runs, the plan and the
// working copy belong to the worker and the owner must not touch them.
class CConfigWriteWorker : public QObject {
    Q_OBJECT
public:
    explicit CConfigWriteWorker(QObject* parent = nullptr) : QObject(parent) {}
    ~CConfigWriteWorker() override;

    // False when a write is still running (nothing is started then).
    bool Start(const LoggerLink& link, const WritePlan& plan, DeviceParameters* working);
    bool Running() const { return thread_.joinable(); }

signals:
    // On the owner's thread, after the worker thread has ended.
    void finished(int result);

private:
    void OnDone(int result);

    std::thread thread_;
    WritePlan plan_;
};
