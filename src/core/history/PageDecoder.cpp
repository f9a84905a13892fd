/*
 * Decodes the logger's page replies into the shared HistoryDataSet, holding the set's lock for
 * each call. Begin must come first: it empties the set, maps each loaded channel to its value's
 * position in a record, fixes the record size and restarts the running statistics. DecodePage is
 * then called once per page and appends every record with a possible date, up to the capacity.
 * Finish turns the sums kept across pages into each channel's average.
 */
#include "core/history/PageDecoder.h"

#include <algorithm>
#include <mutex>

#include "core/history/HistoryDataSet.h"
#include "core/model/DateTimeField.h"
#include "core/model/LoggerChannels.h"
#include "core/model/SampleValue.h"

namespace {
// Bytes 0..6 are the frame header and the two leading data bytes; the last three are not records.
constexpr int kRecordsStart = 7;
constexpr int kTrailer = 3;

// The year byte is added to 2000 when decoded, so 1..33 accepts 2001..2033; the day is not checked
// against the month's length.
bool IsPossibleDate(const uint8_t* t) {
    return t[0] >= 1 && t[0] <= 33 && t[1] >= 1 && t[1] <= 12 && t[2] >= 1 && t[2] <= 31 && t[3] <= 23 &&
           t[4] <= 59 && t[5] <= 59;
}
}  // namespace

int PageDecoder::RecordsPerPage(int channelCount) {
    // Example: 4 channels give 14-byte records, so (600 - 7 - 3) / 14 = 42 records; a negative
    // count is taken as 0, giving 6-byte records and 98 per page.
    return (kPageReplySize - kRecordsStart - kTrailer) / (6 + 2 * std::max(channelCount, 0));
}

void PageDecoder::Begin(int64_t capacity, int pageCount, int loggerMask) {
    std::lock_guard<std::mutex> lock(set_.Mutex());
    const int channels = set_.channelCount;
    // Defaults to -1, so a channel left unmapped below reads as having no value.
    valueIndex_.assign(static_cast<size_t>(channels), -1);
    int loggerChannels = channels;
    if (loggerMask == kNoMask) {
        for (int j = 0; j < channels; ++j) valueIndex_[static_cast<size_t>(j)] = j;
    } else {
        const auto mask = static_cast<uint8_t>(loggerMask);
        loggerChannels = LoggerChannelCount(mask);
        // Only channels with a series in the set are mapped.
        for (int j = 0; j < channels && j < static_cast<int>(set_.channels.size()); ++j)
            valueIndex_[static_cast<size_t>(j)] =
                LoggerValueIndex(mask, set_.channels[static_cast<size_t>(j)].channelNumber);
    }
    // The size follows the logger's channels, not the set's, so records stay aligned when the
    // logger sends more.
    recordSize_ = 6 + 2 * loggerChannels;
    const int64_t pages = std::max(pageCount, 0);
    // Example: 10 pages of 42 records give 420, lowered to the capacity if that is smaller; a
    // negative capacity reserves nothing.
    int64_t expected =
        std::min<int64_t>(pages * RecordsPerPage(loggerChannels), std::max<int64_t>(capacity, 0));
    set_.timestamps.clear();
    set_.timestamps.reserve(static_cast<size_t>(expected));
    for (ChannelSeries& c : set_.channels) {
        c.values.clear();
        c.values.reserve(static_cast<size_t>(expected));
        c.validCount = 0;
        c.maximum = c.minimum = c.average = 0;
    }
    set_.breakPoints.clear();
    set_.recordCount = 0;
    set_.rangeFirst = set_.rangeLast = 0;
    sums_.assign(static_cast<size_t>(channels), 0.0);
    started_.assign(static_cast<size_t>(channels), 0);
    beyondCapacity_ = 0;
}

void PageDecoder::DecodePage(const uint8_t* reply, int length, int64_t capacity) {
    std::lock_guard<std::mutex> lock(set_.Mutex());
    HistoryDataSet& s = set_;
    if (reply == nullptr) return;
    const int channels = s.channelCount;
    // Resyncs when Begin was skipped or the channel count changed since, so the indexing below
    // stays in range.
    if (static_cast<int>(sums_.size()) != channels) {
        sums_.resize(static_cast<size_t>(channels), 0.0);
        started_.resize(static_cast<size_t>(channels), 0);
    }
    if (static_cast<int>(valueIndex_.size()) != channels) {
        valueIndex_.resize(static_cast<size_t>(channels));
        // Falls back to one value per set channel, in order, with a matching record size.
        for (int j = 0; j < channels; ++j) valueIndex_[static_cast<size_t>(j)] = j;
        recordSize_ = 6 + 2 * channels;
    }
    const int recordSize = recordSize_;
    const int end = length - kTrailer;
    // Only whole records are taken: a record cut off by the end of the region would hold undefined values.
    for (int pos = kRecordsStart; pos + recordSize <= end; pos += recordSize) {
        const uint8_t* r = reply + pos;
        if (!IsPossibleDate(r)) continue;
        // Only records with a possible date reach this check, so BeyondCapacity counts just those.
        if (s.recordCount >= capacity) {
            ++beyondCapacity_;
            continue;
        }
        const int64_t t = LocalToEpoch(2000 + r[0], r[1], r[2], r[3], r[4], r[5]);
        // A break point is the index of the first record after a break step, so it is never 0.
        if (s.recordCount > 0 && IsBreakStep(s.timestamps.back(), t, s.recordInterval))
            s.breakPoints.push_back(s.recordCount);
        s.timestamps.push_back(t);
        for (int j = 0; j < channels; ++j) {
            ChannelSeries& c = s.channels[static_cast<size_t>(j)];
            const int index = valueIndex_[static_cast<size_t>(j)];
            // A channel the logger does not send has no value in this record.
            const double v = index >= 0 ? DecodeSample(r[6 + 2 * index], r[7 + 2 * index]) : InvalidSample;
            // An invalid sample is stored to keep every series as long as the time stamps, but it
            // stays out of the sums, counts and extremes.
            if (IsInvalidSample(v)) {
                c.values.push_back(InvalidSample);
                continue;
            }
            c.values.push_back(v);
            sums_[static_cast<size_t>(j)] += v;
            ++c.validCount;
            // The first valid sample seeds the extremes, so the 0 set in Begin never becomes a
            // false maximum or minimum.
            if (!started_[static_cast<size_t>(j)]) {
                c.maximum = c.minimum = v;
                started_[static_cast<size_t>(j)] = 1;
            } else {
                if (v > c.maximum) c.maximum = v;
                if (v < c.minimum) c.minimum = v;
            }
        }
        s.rangeLast = s.recordCount;
        ++s.recordCount;
    }
}

void PageDecoder::Finish() {
    std::lock_guard<std::mutex> lock(set_.Mutex());
    for (size_t j = 0; j < set_.channels.size(); ++j) {
        ChannelSeries& c = set_.channels[j];
        const double sum = j < sums_.size() ? sums_[j] : 0.0;
        // Sums are kept as doubles over all pages; a channel without valid samples gets 0.
        c.average = c.validCount ? sum / c.validCount : 0.0;
    }
}
