#include "core/history/HistoryDownload.h"

#include <vector>

#include "core/device/Commands.h"
#include "core/device/LinkSettings.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/PageDecoder.h"
#include "core/model/DeviceParameters.h"

DownloadOutcome HistoryDownload::Run(HistoryDataSet& set, const DeviceParameters& history,
                                     const LoggerLink& link, int downloadWait,
                                     const std::atomic<int>& workerRunning, const Callbacks& callbacks) {
    auto fail = [&] {
        const bool cancelled = workerRunning.load() == 0;
        set.ClearData();
        if (callbacks.failed) callbacks.failed(cancelled);
        return cancelled ? DownloadOutcome::Cancelled : DownloadOutcome::Failed;
    };

    if (!workerRunning.load()) return DownloadOutcome::Cancelled;
    int pageCount = 0;
    // A failed download shows nothing, whichever step failed: the loaded channels go too.
    if (ReadHistoryPageCount(link, pageCount) != 0 || !workerRunning.load()) return fail();
    if (pageCount <= 0) return DownloadOutcome::NoPages;
    if (callbacks.started) callbacks.started(pageCount);

    // Its size in bytes must fit 32 bits: a larger capacity is a bogus block, not a logger to trust.
    const int64_t capacity = history.StorageCapacity();
    if (capacity == 0 || capacity >= kCapacityLimit) return fail();

    PageDecoder decoder(set);
    // The logger's records follow its own channel mask, which may enable more channels than the set.
    decoder.Begin(capacity, pageCount, history.ChannelMask());
    std::vector<uint8_t> reply(kHistoryPageCapacity);
    // Pages always travel at 115200 baud, whatever rate the settings hold.
    LinkSettings pageSettings = link.Settings();
    pageSettings.baudRate = kPageBaudRate;
    const LoggerLink pageLink = link.WithSettings(pageSettings);
    for (int page = 1; page <= pageCount; ++page) {
        if (!workerRunning.load()) return fail();
        const int result =
            ReadHistoryPage(pageLink, page, downloadWait, reply.data(), static_cast<int>(reply.size()));
        if (result < 0) return fail();
        decoder.DecodePage(reply.data(), result, capacity);
        if (callbacks.pageDone) callbacks.pageDone(page);
    }
    if (!workerRunning.load()) return fail();
    decoder.Finish();
    if (decoder.BeyondCapacity() > 0 && callbacks.beyondCapacity)
        callbacks.beyondCapacity(capacity, decoder.BeyondCapacity());
    return DownloadOutcome::Complete;
}
