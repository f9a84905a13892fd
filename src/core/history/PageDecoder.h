#pragma once

#include <cstdint>
#include <vector>

class HistoryDataSet;

// Decodes the logger's history pages into a HistoryDataSet: records with a possible date, samples,
// break points and the running statistics. Used by the download worker only; each page is decoded
// under the set's lock.
class PageDecoder {
public:
    // Largest page reply the logger sends.
    static constexpr int kPageReplySize = 600;

    explicit PageDecoder(HistoryDataSet& set) : set_(set) {}

    // Records a page reply of kPageReplySize bytes can hold with this many channels.
    static int RecordsPerPage(int channelCount);

    // Starts a download into the set's loaded channels: no records, range 0..0, statistics restarted.
    // Memory is reserved for what pageCount full pages can hold, never more than capacity: the
    // logger's announced storage may be far larger than what it sends.
    // loggerMask is the logger's channel mask: its records hold one value per bit set, and each loaded
    // channel takes the value of its own bit, so a logger with more channels than the set still decodes
    // aligned. Without a mask the records hold exactly the set's channels, in order.
    void Begin(int64_t capacity, int pageCount, int loggerMask = kNoMask);

    static constexpr int kNoMask = -1;

    // Appends the records of one page reply of length bytes. Records beyond capacity are counted and
    // left out,
    // a record with an impossible date is skipped whole, a record cut off by the end of the records
    // region is dropped.
    void DecodePage(const uint8_t* reply, int length, int64_t capacity);

    // Averages of the whole download (0 for a channel without a valid sample).
    void Finish();

    // Records with a possible date left out since Begin because the capacity was reached.
    int64_t BeyondCapacity() const { return beyondCapacity_; }

private:
    HistoryDataSet& set_;
    std::vector<double> sums_;
    std::vector<int> started_;
    int recordSize_ = 6;
    int64_t beyondCapacity_ = 0;
    std::vector<int> valueIndex_;  // per loaded channel: its value's position in a record
};
