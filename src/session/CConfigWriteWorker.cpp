#include "session/CConfigWriteWorker.h"

#include <QMetaObject>

CConfigWriteWorker::~CConfigWriteWorker() {
    // The owner refuses to close during a write; this only covers teardown of the whole program.
    if (thread_.joinable()) thread_.join();
}

bool CConfigWriteWorker::Start(const LoggerLink& link, const WritePlan& plan, DeviceParameters* working) {
    if (thread_.joinable()) return false;
    plan_ = plan;
    thread_ = std::thread([this, link, working] {
        const int result = RunWriteSequence(link, plan_, *working);
        QMetaObject::invokeMethod(
            this, [this, result] { OnDone(result); }, Qt::QueuedConnection);
    });
    return true;
}

void CConfigWriteWorker::OnDone(int result) {
    if (thread_.joinable()) thread_.join();
    emit finished(result);
}
