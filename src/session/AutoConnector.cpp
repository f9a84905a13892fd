/*
 * Runs the start-up connection attempt on a std::thread. Start launches Run with copies of the
 * link, the port map and the port list. Run reads the device state on the link's own port, or on
 * each listed port until one answers. It posts each outcome and a final finished through queued
 * invokeMethod calls, so the signals are emitted on the object's thread. running_ is the only
 * state shared with the worker.
 */
#include "session/AutoConnector.h"

#include <QEventLoop>
#include <QMetaObject>
#include <utility>

#include "core/device/Commands.h"
#include "core/device/SerialPorts.h"

CAutoConnector::CAutoConnector(QObject* parent) : QObject(parent) {}

CAutoConnector::~CAutoConnector() {
    Join();
}

void CAutoConnector::Start(const LoggerLink& link, std::map<int, std::string> comDevices,
                           std::vector<int> ports) {
    // Assigning to a still-joinable std::thread would call std::terminate, so any earlier worker
    // is joined first.
    Join();
    running_ = true;
    thread_ = std::thread(
        [this, link, devices = std::move(comDevices), list = std::move(ports)] { Run(link, devices, list); });
}

void CAutoConnector::Join() {
    if (thread_.joinable()) thread_.join();
}

void CAutoConnector::WaitDispatching() {
    if (running_) {
        QEventLoop loop;
        connect(this, &CAutoConnector::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        // Checked again so no loop is started for a worker that is already done.
        if (running_) loop.exec();
    }
    Join();
}

void CAutoConnector::Run(const LoggerLink& link, const std::map<int, std::string>& comDevices,
                         const std::vector<int>& ports) {
    // The parameters are captured by value, since the worker's copy goes out of scope before the
    // queued call runs.
    auto report = [this](bool ok, int port, const DeviceParameters& parameters) {
        QMetaObject::invokeMethod(
            this, [this, ok, port, parameters] { emit attempted(ok, port, parameters); },
            Qt::QueuedConnection);
    };
    if (link.Settings().port != 0) {
        DeviceParameters parameters;
        const bool ok = ReadDeviceState(link, parameters);
        report(ok, link.Settings().port, parameters);
    } else {
        for (int port : ports) {
            LinkSettings settings = link.Settings();
            settings.port = port;
            settings.devicePath = DevicePathForPort(comDevices, port);
            DeviceParameters parameters;
            const bool ok = ReadDeviceState(link.WithSettings(settings), parameters);
            report(ok, port, parameters);
            if (ok) break;
        }
    }
    // Cleared before finished is posted, so a slot on finished sees Running() false.
    running_ = false;
    QMetaObject::invokeMethod(
        this, [this] { emit finished(); }, Qt::QueuedConnection);
}
