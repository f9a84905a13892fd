#pragma once

#include <QObject>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/device/LoggerLink.h"
#include "core/model/DeviceParameters.h"

// The start-up connection attempt on a worker thread: the link's port, or (when the link names no
// port) each port of the list until one answers. The worker touches nothing but its own copies; each
// outcome comes back as a signal on the owner's thread.
class CAutoConnector : public QObject {
    Q_OBJECT
public:
    explicit CAutoConnector(QObject* parent = nullptr);
    ~CAutoConnector() override;

    // comDevices resolves the listed ports to device paths, as the port itself will.
    void Start(const LoggerLink& link, std::map<int, std::string> comDevices, std::vector<int> ports);
    // Waits for the worker to end (owner's thread; no events are dispatched meanwhile).
    void Join();
    // Waits for the worker while dispatching events, so that its queued results are delivered.
    void WaitDispatching();
    bool Running() const { return running_.load(); }

signals:
    // ok: the logger on port answered and parameters hold its block. Emitted once per attempted
    // port (failures) and once for the success.
    void attempted(bool ok, int port, const DeviceParameters& parameters);
    void finished();

private:
    void Run(const LoggerLink& link, const std::map<int, std::string>& comDevices,
             const std::vector<int>& ports);

    std::thread thread_;
    std::atomic<bool> running_{false};
};
