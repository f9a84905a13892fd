// The page decoder with the statistics, the time query, zoom and drag: whatever pages a logger sends
// and whatever the user does next, the set stays consistent and nothing is read outside it.
#include <cmath>
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "core/history/HistoryDataSet.h"
#include "core/history/PageDecoder.h"
#include "core/model/DeviceParameters.h"
#include "core/model/Edition.h"
#include "support/TimeZoneScope.h"

namespace {
// Asserts the structure every later step relies on: the timestamps and each channel's values hold
// exactly recordCount entries, validCount lies in 0..recordCount, and minimum <= maximum whenever
// any value is valid.
void CheckSet(const HistoryDataSet& s) {
    FUZZ_CHECK(s.recordCount >= 0);
    FUZZ_CHECK(s.timestamps.size() == static_cast<size_t>(s.recordCount));
    FUZZ_CHECK(s.channels.size() == static_cast<size_t>(s.channelCount));
    for (const ChannelSeries& c : s.channels) {
        FUZZ_CHECK(c.values.size() == static_cast<size_t>(s.recordCount));
        FUZZ_CHECK(c.validCount >= 0 && c.validCount <= s.recordCount);
        if (c.validCount > 0) FUZZ_CHECK(c.minimum <= c.maximum);
    }
    for (size_t i = 0; i < s.breakPoints.size(); ++i) {
        // Break points must lie strictly inside the records (1..recordCount-1) and strictly
        // increase, so a break at 0, at recordCount or a repeated one fails.
        FUZZ_CHECK(s.breakPoints[i] > 0 && s.breakPoints[i] < s.recordCount);
        if (i > 0) FUZZ_CHECK(s.breakPoints[i] > s.breakPoints[i - 1]);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Static, so the zone is set up once for the process and kept across every input.
    static const TimeZoneScope zone("Asia/Shanghai");
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    SetEdition(flags & 1 ? Edition::English : Edition::Chinese);
    DeviceParameters block;
    const uint8_t mask = in.Byte();
    block.SetByte(DeviceParameters::kChannelMask, mask);
    block.RebuildEnabledChannels();
    block.SetBigEndian32(DeviceParameters::kRecordInterval, in.Byte());
    // Word() gives 0..65535, so capacity is 1..65536 and never zero.
    const int64_t capacity = 1 + in.Word();

    HistoryDataSet set;
    set.LoadChannels(block);
    PageDecoder decoder(set);
    const int pages = in.Byte() % 8;
    // Bit 1 of flags makes the decoder ignore the channel mask (kNoMask), while bit 0 picked the
    // edition above.
    decoder.Begin(capacity, pages, flags & 2 ? PageDecoder::kNoMask : mask);
    for (int p = 0; p < pages; ++p) {
        // Page lengths run from 0 up to a full reply, so empty and truncated pages reach the
        // decoder but never an oversized one.
        const std::vector<uint8_t> page = in.Bytes(in.Word() % (PageDecoder::kPageReplySize + 1));
        decoder.DecodePage(page.data(), static_cast<int>(page.size()), capacity);
    }
    decoder.Finish();
    CheckSet(set);
    FUZZ_CHECK(set.recordCount <= capacity);

    // What the user does next: queries, zooms, drags, resets.
    while (!in.Empty()) {
        switch (in.Byte() % 5) {
            case 0: {
                // Casting through int32_t makes the offsets signed, so bounds can fall before the
                // first timestamp or come reversed; an empty set uses base 0.
                const int64_t start = static_cast<int32_t>(in.Long());
                const int64_t end = static_cast<int32_t>(in.Long());
                const int64_t base = set.recordCount > 0 ? set.timestamps.front() : 0;
                set.ApplyQuery(base + start, base + end);
                break;
            }
            case 1: {
                const int width = in.Range(1, 2000), height = in.Range(1, 2000);
                int x1 = in.Range(0, width), x2 = in.Range(0, width);
                int y1 = in.Range(0, height), y2 = in.Range(0, height);
                // Swapping only orders the corners; equal coordinates still give a zero-width or
                // zero-height rectangle.
                if (x1 > x2) std::swap(x1, x2);
                if (y1 > y2) std::swap(y1, y2);
                set.ZoomToRect(width, height, x1, y1, x2, y2);
                break;
            }
            case 2:
                // The int8_t casts turn each byte into a step of -128..127, so drags go both ways.
                set.PanByStep(static_cast<int8_t>(in.Byte()), static_cast<int8_t>(in.Byte()));
                break;
            case 3:
                set.ResetZoom();
                break;
            default:
                set.SetRangeAll();
                set.RecomputeRangeStatistics();
                break;
        }
        CheckSet(set);
        // Capped at 64 records to keep each step cheap on large sets.
        for (int i = 0; i < set.recordCount && i < 64; ++i) (void)set.IsBreakPoint(i);
    }
    return 0;
}
