/*
 * Runs the connection attempt on a std::thread and sends each outcome back to this object's thread
 * through queued calls. Start joins any earlier worker first. Join and the destructor wait without
 * dispatching events, while WaitDispatching runs an event loop until finished arrives. running_ is
 * shared between the threads: it is set before the thread starts and cleared just before finished
 * is queued.
 */
#include "ui/app/AutoConnector.h"

#include <QEventLoop>
#include <QMetaObject>

#include "core/device/Commands.h"
#include "core/model/DeviceContext.h"
#include "core/model/Settings.h"

CAutoConnector::CAutoConnector(QObject* parent) : QObject(parent) {}

CAutoConnector::~CAutoConnector() {
    Join();
}

void CAutoConnector::Start() {
    Join();
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

void CAutoConnector::Join() {
    if (thread_.joinable()) thread_.join();
}

void CAutoConnector::WaitDispatching() {
    if (running_) {
        QEventLoop loop;
        connect(this, &CAutoConnector::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // The flag is checked again because the worker may have ended after the first check; the
        // loop is then skipped.
        if (running_) loop.exec();
    }
    Join();
}

void CAutoConnector::Run() {
    DeviceContext& context = GetDeviceContext();
    // parameters is copied into the queued call, so the signal gets a value that outlives the
    // worker's local.
    auto report = [this](bool ok, const DeviceParameters& parameters) {
        QMetaObject::invokeMethod(
            this, [this, ok, parameters] { emit attempted(ok, parameters); }, Qt::QueuedConnection);
    };
    if (context.portNumber != 0) {
        DeviceParameters parameters;
        const bool ok = ReadDeviceState(parameters);
        report(ok, parameters);
    } else {
        const std::vector<int> ports = context.portList;  // the list is fixed once settings are loaded
        bool found = false;
        for (int port : ports) {
            // ReadDeviceState takes no port argument, so each candidate goes into the shared
            // context before it is tried.
            context.portNumber = port;
            DeviceParameters parameters;
            if (ReadDeviceState(parameters)) {
                report(true, parameters);
                SaveSetting(kSaveComPort);
                found = true;
                break;
            }
            report(false, parameters);
        }
        // After a search in which no port answered, the port goes back to 0.
        if (!found) context.portNumber = 0;
    }
    // Cleared before finished is queued, so a caller that receives finished also reads the worker
    // as done.
    running_ = false;
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}
