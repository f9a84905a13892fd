#include "ui/config/CConfigWriteWorker.h"

#include <QMetaObject>

CConfigWriteWorker::~CConfigWriteWorker() {
    // The owner refuses to close during a write; this only covers teardown of the whole program.
    if (thread_.joinable()) thread_.join();
}

bool CConfigWriteWorker::Start(const WritePlan& plan, DeviceParameters* working) {
    if (thread_.joinable()) return false;
    plan_ = plan;
    thread_ = std::thread([this, working] {
        const int result = RunWriteSequence(plan_, *working);
        QMetaObject::invokeMethod(
            this, [this, result] { OnDone(result); }, Qt::QueuedConnection);
    });
    return true;
}

void CConfigWriteWorker::OnDone(int result) {
    if (thread_.joinable()) thread_.join();
    emit finished(result);
}
