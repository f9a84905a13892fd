/*
 * Runs a history download on a std::thread and hands every visible step to the window thread
 * through hooks_.post. Start stops any previous thread, bumps generation_ and runs WorkerMain.
 * When no complete set is held, WorkerMain clears dataValid, posts begin, downloads through
 * HistoryDownload::Run and posts downloaded; once complete, it posts fillDataList. Each step
 * carries its generation and is dropped on arrival if a newer Start has run, unless it is marked
 * always. Stop clears workerRunning, cancels the exchange while downloading, and joins.
 */
#include "session/CHistoryDownloadWorker.h"

#include <utility>

#include "core/device/LinkFailure.h"
#include "core/device/LoggerLink.h"
#include "core/device/Transaction.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/HistoryDownload.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Texts.h"
#include "session/DownloadMessage.h"

namespace {

// Runs on the worker thread right after the failure, where the link's record of it is kept.
std::string CauseOfFailure(const DeviceParameters& history) {
    // A failed exchange is reported first; the capacity is checked only when the link recorded no
    // failure.
    const LinkFailure link = LastLinkFailure();
    if (link.kind != LinkFailureKind::None) return LinkFailureLine(link);
    // The one failure that is no exchange's: a capacity the download refuses.
    const int64_t capacity = history.StorageCapacity();
    // A capacity of 0 or of at least kCapacityLimit is the refused case; any other capacity yields
    // "" (no known cause).
    if (capacity == 0 || capacity >= HistoryDownload::kCapacityLimit)
        return FormatText(Tx(TextId::HistDownloadBadCapacity), static_cast<long long>(capacity));
    return "";
}

}  // namespace

CHistoryDownloadWorker::CHistoryDownloadWorker(HistoryDataSet& set, Hooks hooks)
    : set_(set), hooks_(std::move(hooks)) {}

CHistoryDownloadWorker::~CHistoryDownloadWorker() {
    Stop();
}

void CHistoryDownloadWorker::Start(const LoggerLink& link, const DeviceParameters& history,
                                   int downloadWait) {
    if (Exists()) Stop();
    // Pre-increment: the first Start gives generation 1, and its steps run until a second Start
    // makes generation_ 2.
    const int generation = ++generation_;
    workerRunning = 1;
    // The transport is kept only so that Stop can cancel its exchange; the link itself is copied
    // into the thread.
    transport_ = &link.Transport();
    thread_ = std::thread([this, generation, link, history, downloadWait] {
        WorkerMain(generation, link, history, downloadWait);
    });
}

void CHistoryDownloadWorker::Stop() {
    workerRunning = 0;
    // Only a worker inside the exchanges is cancelled, so a stop outside the download leaves
    // cancelled untouched.
    if (downloading_) {
        cancelled = 1;
        if (transport_ != nullptr) CancelTransaction(*transport_);
    }
    if (thread_.joinable()) thread_.join();
}

std::string CHistoryDownloadWorker::FailureCause() const {
    std::lock_guard<std::mutex> lock(causeMutex_);
    return failureCause_;
}

// The generation is compared when the step runs on the window thread, not when it is posted, so a
// Start made in between still drops it.
void CHistoryDownloadWorker::Post(int generation, const std::function<void()>& step, bool always) {
    if (!step || !hooks_.post) return;
    hooks_.post([this, generation, step, always] {
        if (always || generation == generation_.load()) step();
    });
}

void CHistoryDownloadWorker::WorkerMain(int generation, const LoggerLink& link,
                                        const DeviceParameters& history, int downloadWait) {
    // RefillHistory sets downloadComplete before Start, so that path skips the download and only
    // posts fillDataList.
    if (!downloadComplete) {
        set_.dataValid = 0;
        Post(generation, hooks_.begin);
        DownloadHistory(generation, link, history, downloadWait);
        Post(generation, hooks_.downloaded);
    }
    if (downloadComplete) Post(generation, hooks_.fillDataList);
}

void CHistoryDownloadWorker::DownloadHistory(int generation, const LoggerLink& link,
                                             const DeviceParameters& history, int downloadWait) {
    cancelled = 0;
    auto message = [this, generation](int id, int w, int l) {
        if (hooks_.message) Post(generation, [this, id, w, l] { hooks_.message(id, w, l); });
    };
    if (workerRunning) {
        HistoryDownload::Callbacks callbacks;
        callbacks.started = [&](int pageCount) { message(WM_DOWNLOAD_PROGRESS, 0, pageCount); };
        callbacks.pageDone = [&](int page) { message(WM_DOWNLOAD_PROGRESS, 1, page); };
        callbacks.failed = [&](bool) {
            {
                std::lock_guard<std::mutex> lock(causeMutex_);
                // The cause is stored under the mutex before the result message is posted, so the
                // window reading FailureCause on that message finds it.
                failureCause_ = CauseOfFailure(history);
            }
            message(WM_DOWNLOAD_RESULT, 1, 0);
        };
        // Reset before each run, so an earlier download's excess does not stay reported.
        beyondCapacity_ = 0;
        callbacks.beyondCapacity = [this](int64_t capacity, int64_t beyond) {
            capacity_ = capacity;
            beyondCapacity_ = beyond;
        };
        downloading_ = 1;
        const DownloadOutcome outcome =
            HistoryDownload::Run(set_, history, link, downloadWait, workerRunning, callbacks);
        downloading_ = 0;
        // A download that completed after the worker was stopped is not counted as complete.
        if (outcome == DownloadOutcome::Complete && workerRunning) downloadComplete = 1;
    }
    Post(generation, hooks_.downloadIdle, true);
}
