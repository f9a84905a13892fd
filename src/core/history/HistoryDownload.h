#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class DeviceParameters;
class HistoryDataSet;
class LoggerLink;

// How a download ended.
enum class DownloadOutcome {
    Complete,   // every page fetched; statistics final
    NoPages,    // the logger reported no page: the set stays empty, nothing to tell the user
    Failed,     // page count or a page failed, or a storage capacity of 0 or from 2^29: the set is emptied
    Cancelled,  // workerRunning was cleared: the set is emptied
};

// The paged history download over the device link, without any window. Runs on the history
// window's worker thread; the callbacks are called on that thread, in order, and the window turns
// them into its messages. The set must have its channels loaded (LoadChannels) before Run.
class HistoryDownload {
public:
    struct Callbacks {
        std::function<void(int pageCount)> started;  // before the first page
        std::function<void(int page)> pageDone;      // page 1..pageCount decoded
        // The download did not complete after it was asked for; cancelled is true when workerRunning
        // was cleared (the window then shows no message).
        std::function<void(bool cancelled)> failed;
        // A complete download whose pages held more records than the storage capacity: capacity
        // records were kept, beyond more were left out. Called once, before Run returns Complete.
        std::function<void(int64_t capacity, int64_t beyond)> beyondCapacity;
    };

    // Reads the page count, then every page at 115200 baud on the link's port, waiting downloadWait
    // ms for each page's first byte, decoding each into the set. Records beyond the history
    // parameters' storage capacity are left out (beyondCapacity says how many).
    static DownloadOutcome Run(HistoryDataSet& set, const DeviceParameters& history, const LoggerLink& link,
                               int downloadWait, const std::atomic<int>& workerRunning,
                               const Callbacks& callbacks);

    static constexpr int kPageBaudRate = 115200;
    // Storage capacities from this value up fail the download.
    static constexpr int64_t kCapacityLimit = int64_t{1} << 29;
};
