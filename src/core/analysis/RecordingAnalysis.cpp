#include "core/analysis/RecordingAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/history/BlockSummary.h"
#include "core/history/HistoryDataSet.h"

namespace {

constexpr double kActivationEnergy = 83144.72;  // dH, J/mol
constexpr double kGasConstant = 8.3144;         // R, J/(mol K)
constexpr double kZeroCelsius = 273.15;         // K
constexpr int kCelsiusUnit = 1;
constexpr int kFahrenheitUnit = 32;

double ToKelvin(double value, bool fahrenheit) {
    return fahrenheit ? (value - 32.0) * 5.0 / 9.0 + kZeroCelsius : value + kZeroCelsius;
}

double FromKelvin(double kelvin, bool fahrenheit) {
    return fahrenheit ? (kelvin - kZeroCelsius) * 9.0 / 5.0 + 32.0 : kelvin - kZeroCelsius;
}

// exp(-dH / (R T)) of one sample. Out of line, so that the table and the samples off it compute it
// by the very same instructions and a sum never depends on which of the two a sample took.
[[gnu::noinline]] double MktTerm(double value, bool fahrenheit) {
    return std::exp(-kActivationEnergy / (kGasConstant * ToKelvin(value, fahrenheit)));
}

// The kelvin whose term is the mean of the terms; 0 when they all underflowed.
double KelvinOfMeanTerm(double termSum, int64_t count) {
    const double mean = termSum / static_cast<double>(count);
    return kActivationEnergy / (kGasConstant * -std::log(mean));
}

// The terms of the values on the 0.1 grid, k / 10.0 for 16-bit k, filled over the tenths the samples
// reached so far: a long recording needs a few hundred exp calls instead of one per sample. Beside each
// term, the value it belongs to: a sample takes the term only when it is that value.
class TermTable {
public:
    explicit TermTable(bool fahrenheit) : fahrenheit_(fahrenheit) {}

    // Makes the entries of tenths lo..hi (16-bit) available.
    void Cover(int lo, int hi) {
        if (!values_) {
            values_.reset(new double[kSize]);
            terms_.reset(new double[kSize]);
            lo_ = hi_ = lo;
            Fill(lo);
        }
        for (; lo_ > lo;) Fill(--lo_);
        for (; hi_ < hi;) Fill(++hi_);
    }
    // The tenths filled so far: lo..hi, none when empty.
    bool Empty() const { return !values_; }
    int Lo() const { return lo_; }
    int Hi() const { return hi_; }
    // Indexed by tenths + 32768.
    const double* Values() const { return values_.get(); }
    const double* Terms() const { return terms_.get(); }
    double Value(int tenths) const { return values_[tenths - kLowest]; }
    double Term(int tenths) const { return terms_[tenths - kLowest]; }
    bool fahrenheit() const { return fahrenheit_; }

private:
    static constexpr int kLowest = std::numeric_limits<int16_t>::min();
    static constexpr int kSize = 65536;

    void Fill(int tenths) {
        const double value = tenths / 10.0;
        // No sample takes the invalid sample's entry (NaN equals nothing), so an invalid sample
        // always misses and sends its block the careful way.
        values_[tenths - kLowest] = IsInvalidSample(value) ? std::numeric_limits<double>::quiet_NaN() : value;
        terms_[tenths - kLowest] = MktTerm(value, fahrenheit_);
    }

    bool fahrenheit_;
    std::unique_ptr<double[]> values_, terms_;  // left unfilled outside lo_..hi_
    int lo_ = 0, hi_ = -1;
};

// The tenths nearest to a value within 16 bits: one truncation of a positive number, no library call,
// and never decreasing with the value, so the tenths of a block's extremes bound those of its samples.
// The term table's loop computes it the same way.
int NearestTenths(double value) {
    return static_cast<int>(value * 10.0 + 32768.5) - 32768;
}

bool FitsTermTable(double value) {
    return value >= kLowestTenthsValue && value <= kHighestTenthsValue;
}

// The first bit at or after p (below 128) that is set in the 128-bit mask m, or 128; with flip set,
// the first that is clear.
int NextBit(const uint64_t m[2], int p, bool flip) {
    for (int w = p >> 6; w < 2; ++w) {
        const uint64_t word = (flip ? ~m[w] : m[w]) & (w == p >> 6 ? ~uint64_t{0} << (p & 63) : ~uint64_t{0});
        if (word) return (w << 6) + __builtin_ctzll(word);
    }
    return 128;
}

// One channel's pass over records first..last.
class ChannelPass {
public:
    ChannelPass(const HistoryDataSet& set, const ChannelSeries& channel, TermTable* table,
                ChannelAnalysis& out)
        : set_(set), v_(channel.values.data()), table_(table), out_(out) {
        alarm_ = channel.alarmEnabled;
        upper_ = channel.alarmUpper;
        lower_ = channel.alarmLower;
    }

    void Run(int first, int last);

private:
    static constexpr int kBlock = BlockSummary::kBlock;
    static constexpr int kGroup = BlockSummary::kGroup;
    static constexpr int kAhead = 4;

    void Sample(int i, double x);
    void WholeBlock(int64_t block, bool inGroup);
    void Prefetch(int start) const;
    void ExcursionsOfBlock(int start, const BlockSummary::Stats& s);
    // A whole block whose samples are all valid and all in the table, in one loop: its summary, added
    // up as BlockSummary adds it, and its terms into lane[i % 4]. False for any other block (then s
    // and lane are not meaningful).
    bool FastBlock(const double* v, BlockSummary::Stats& s, double lane[4]) const;
    // The terms of a block's valid samples added into lane[i % 4] from the table (tenths lo..hi covered);
    // false when a valid sample lies off the grid (the lanes are then incomplete).
    template <bool kAllValid>
    bool GridTerms(const double* v, int lo, int hi, double lane[4]) const;
    void MktOfBlock(int start, const BlockSummary::Stats& s);
    void Extremes(int at, double hi, double lo);
    // The samples of a block beyond the upper limit and (not above it) beyond the lower one: bit i of
    // the 128 is sample i.
    struct Beyond {
        uint64_t above[2];
        uint64_t below[2];
    };
    void MarkBeyond(const double* v, Beyond& out) const;
    // Runs over block offsets a..b-1 (none of them a break point after a) of the block at start.
    void RunsOfMasks(int start, const Beyond& beyond, int a, int b);
    // Runs over samples a..b-1, of which only a may be a break point.
    void Excursions(int a, int b);
    // Whether i is a break point; the break points before i are passed for good.
    bool BreakAt(int i);
    // The first break point after a and before b, or b.
    int NextBreak(int a, int b) const;
    void Close(int last);
    void Finish(int first, int last);

    const HistoryDataSet& set_;
    const double* v_;
    TermTable* table_;  // null: no MKT
    ChannelAnalysis& out_;
    bool alarm_;
    double upper_, lower_;

    int64_t count_ = 0;
    double sum_ = 0;  // added up as BlockSummary::ValidStats adds, for the same average as the list
    double groupSum_ = 0;
    int64_t groupCount_ = 0;
    double maximum_ = 0, minimum_ = 0;
    int maximumFrom_ = 0, minimumFrom_ = 0;  // the first occurrence is the first equal sample from here
    double termSum_ = 0;

    bool open_ = false;  // an excursion runs up to the previous sample
    Excursion run_;
    size_t nextBreak_ = 0;  // index into the break points: the first one not yet passed
};

void ChannelPass::Extremes(int at, double hi, double lo) {
    if (count_ == 0 || hi > maximum_) {
        maximum_ = hi;
        maximumFrom_ = at;
    }
    if (count_ == 0 || lo < minimum_) {
        minimum_ = lo;
        minimumFrom_ = at;
    }
}

void ChannelPass::Close(int last) {
    if (!open_) return;
    open_ = false;
    run_.last = last;
    out_.excursions.push_back(run_);
}

bool ChannelPass::BreakAt(int i) {
    const std::vector<BreakPoint>& breaks = set_.breakPoints;
    while (nextBreak_ < breaks.size() && breaks[nextBreak_] < i) ++nextBreak_;
    return nextBreak_ < breaks.size() && breaks[nextBreak_] == i;
}

int ChannelPass::NextBreak(int a, int b) const {
    const std::vector<BreakPoint>& breaks = set_.breakPoints;
    size_t j = nextBreak_;
    while (j < breaks.size() && breaks[j] <= a) ++j;
    return j < breaks.size() && breaks[j] < b ? breaks[j] : b;
}

void ChannelPass::Excursions(int a, int b) {
    if (BreakAt(a)) Close(a - 1);
    // 0: within the limits or invalid, 1: above, 2: below (above is looked at first).
    int side = !open_ ? 0 : run_.side == ExcursionSide::Above ? 1 : 2;
    for (int i = a; i < b; ++i) {
        const double x = v_[i];
        const int now = IsInvalidSample(x) ? 0 : x > upper_ ? 1 : x < lower_ ? 2 : 0;
        if (now == side) {
            if (now == 1) run_.peak = std::max(run_.peak, x);
            if (now == 2) run_.peak = std::min(run_.peak, x);
            continue;
        }
        Close(i - 1);
        side = now;
        if (now == 0) continue;
        open_ = true;
        run_ = {};
        run_.side = now == 1 ? ExcursionSide::Above : ExcursionSide::Below;
        run_.first = i;
        run_.peak = x;
    }
}

// A sample of a partial block at either end of the range.
void ChannelPass::Sample(int i, double x) {
    if (alarm_) Excursions(i, i + 1);
    if (IsInvalidSample(x)) return;
    Extremes(i, x, x);
    ++count_;
    sum_ += x;
    if (table_) termSum_ += MktTerm(x, table_->fahrenheit());
}

void ChannelPass::ExcursionsOfBlock(int start, const BlockSummary::Stats& s) {
    if (s.count == 0 || (s.maximum <= upper_ && s.minimum >= lower_)) {
        // Nothing beyond a limit here: the first sample (or a break point before it) ends any run.
        Close(start - 1);
        return;
    }
    // Every sample valid and beyond one limit, no break point after the first: one run goes on through
    // the block (the first sample decides whether it is a new one). Above is looked at first.
    const bool allAbove = s.minimum > upper_;
    const bool allBelow = s.maximum < lower_ && s.maximum <= upper_;
    const int end = start + kBlock;
    if (s.count == kBlock && (allAbove || allBelow) && NextBreak(start, end) == end) {
        Excursions(start, start + 1);
        run_.peak = allAbove ? std::max(run_.peak, s.maximum) : std::min(run_.peak, s.minimum);
        return;
    }
    // Where runs start and end, from masks of the samples beyond each limit: no guess per sample.
    Beyond beyond;
    MarkBeyond(v_ + start, beyond);
    for (int a = start; a < end;) {
        const int b = NextBreak(a, end);
        if (BreakAt(a)) Close(a - 1);
        RunsOfMasks(start, beyond, a - start, b - start);
        a = b;
    }
}

void ChannelPass::MarkBeyond(const double* v, Beyond& out) const {
    out = {};
#if defined(__SSE2__)
    const __m128d invalid = _mm_set1_pd(InvalidSample), upper = _mm_set1_pd(upper_),
                  lower = _mm_set1_pd(lower_);
    for (int i = 0; i < kBlock; i += 2) {
        const __m128d x = _mm_loadu_pd(v + i);
        const __m128d valid = _mm_cmpneq_pd(x, invalid);
        const __m128d above = _mm_and_pd(_mm_cmpgt_pd(x, upper), valid);
        const __m128d below = _mm_andnot_pd(above, _mm_and_pd(_mm_cmplt_pd(x, lower), valid));
        out.above[i >> 6] |= static_cast<uint64_t>(_mm_movemask_pd(above)) << (i & 63);
        out.below[i >> 6] |= static_cast<uint64_t>(_mm_movemask_pd(below)) << (i & 63);
    }
#else
    for (int i = 0; i < kBlock; ++i) {
        const double x = v[i];
        if (IsInvalidSample(x)) continue;
        if (x > upper_)
            out.above[i >> 6] |= uint64_t{1} << (i & 63);
        else if (x < lower_)
            out.below[i >> 6] |= uint64_t{1} << (i & 63);
    }
#endif
}

void ChannelPass::RunsOfMasks(int start, const Beyond& beyond, int a, int b) {
    auto peakOver = [&](int from, int to) {  // block offsets from..to-1, all beyond run_'s side
        for (int i = from; i < to; ++i)
            run_.peak = run_.side == ExcursionSide::Above ? std::max(run_.peak, v_[start + i])
                                                          : std::min(run_.peak, v_[start + i]);
    };
    int p = a;
    if (open_) {
        const uint64_t* m = run_.side == ExcursionSide::Above ? beyond.above : beyond.below;
        const int e = std::min(NextBit(m, p, true), b);
        peakOver(p, e);
        if (e == b) return;  // the run goes on past this piece
        Close(start + e - 1);
        p = e;
    }
    while (p < b) {
        const int up = NextBit(beyond.above, p, false), down = NextBit(beyond.below, p, false);
        const int first = std::min(up, down);
        if (first >= b) return;
        open_ = true;
        run_ = {};
        run_.side = up < down ? ExcursionSide::Above : ExcursionSide::Below;
        run_.first = start + first;
        run_.peak = v_[start + first];
        const int e = std::min(NextBit(up < down ? beyond.above : beyond.below, first, true), b);
        peakOver(first + 1, e);
        if (e == b) return;
        Close(start + e - 1);
        p = e;
    }
}

template <bool kAllValid>
bool ChannelPass::GridTerms(const double* v, int lo, int hi, double lane[4]) const {
#if defined(__SSE2__)
    // Two samples at a time: their tenths pick two entries (the truncation of x * 10 + 32768.5 is the
    // entry's index, as NearestTenths computes it); a term counts where the entry's value is the sample.
    // An invalid sample's tenths may lie outside the table: with one in the block they are clamped.
    const double* values = table_->Values();
    const double* termOf = table_->Terms();
    const __m128d invalid = _mm_set1_pd(InvalidSample), ten = _mm_set1_pd(10.0);
    const __m128d offset = _mm_set1_pd(32768.5);
    const __m128d low = _mm_set1_pd(lo + 32768.0), high = _mm_set1_pd(hi + 32768.5);
    __m128d sum01 = _mm_setzero_pd(), sum23 = sum01, offGrid = sum01;
    __m128d allHit = _mm_castsi128_pd(_mm_set1_epi32(-1));
    auto pair = [&](const double* x2, __m128d& sum) {
        const __m128d x = _mm_loadu_pd(x2);
        __m128d t = _mm_add_pd(_mm_mul_pd(x, ten), offset);
        if (!kAllValid) t = _mm_min_pd(_mm_max_pd(t, low), high);
        const uint64_t k = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(t)));
        const uint32_t k0 = static_cast<uint32_t>(k), k1 = static_cast<uint32_t>(k >> 32);
        const __m128d hit = _mm_cmpeq_pd(_mm_loadh_pd(_mm_load_sd(values + k0), values + k1), x);
        const __m128d terms = _mm_loadh_pd(_mm_load_sd(termOf + k0), termOf + k1);
        if (kAllValid) {
            // Every sample counts; one that misses makes the caller sum the block again.
            allHit = _mm_and_pd(allHit, hit);
            sum = _mm_add_pd(sum, terms);
        } else {
            const __m128d valid = _mm_cmpneq_pd(x, invalid);
            offGrid = _mm_or_pd(offGrid, _mm_andnot_pd(hit, valid));
            sum = _mm_add_pd(sum, _mm_and_pd(_mm_and_pd(valid, hit), terms));
        }
    };
    for (int i = 0; i < kBlock; i += 4) {
        pair(v + i, sum01);
        pair(v + i + 2, sum23);
    }
    _mm_storeu_pd(lane, sum01);
    _mm_storeu_pd(lane + 2, sum23);
    return _mm_movemask_pd(offGrid) == 0 && _mm_movemask_pd(allHit) == 3;
#else
    for (int i = 0; i < kBlock; i += 4) {
        for (int k = 0; k < 4; ++k) {
            const double x = v[i + k];
            if (IsInvalidSample(x)) continue;
            const int tenths = std::clamp(NearestTenths(x), lo, hi);
            if (table_->Value(tenths) != x) return false;
            lane[k] += table_->Term(tenths);
        }
    }
    return true;
#endif
}

bool ChannelPass::FastBlock(const double* v, BlockSummary::Stats& s, double lane[4]) const {
#if defined(__SSE2__)
    if (table_->Empty()) return false;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double* values = table_->Values();
    const double* termOf = table_->Terms();
    const __m128d ten = _mm_set1_pd(10.0), offset = _mm_set1_pd(32768.5);
    // A value beyond the table is clamped to its edge, whose entry then is not the value: a miss. So is
    // an invalid sample, whose entry matches nothing.
    const __m128d low = _mm_set1_pd(table_->Lo() + 32768.0), high = _mm_set1_pd(table_->Hi() + 32768.5);
    __m128d sum0 = _mm_setzero_pd(), sum1 = sum0, terms01 = sum0, terms23 = sum0;
    __m128d lo0 = _mm_set1_pd(kInf), lo1 = lo0, hi0 = _mm_set1_pd(-kInf), hi1 = hi0;
    __m128d allHit = _mm_castsi128_pd(_mm_set1_epi32(-1));
    auto terms = [&](const __m128d x, __m128d& sum) {
        const __m128d t = _mm_min_pd(_mm_max_pd(_mm_add_pd(_mm_mul_pd(x, ten), offset), low), high);
        const uint64_t k = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_cvttpd_epi32(t)));
        const uint32_t k0 = static_cast<uint32_t>(k), k1 = static_cast<uint32_t>(k >> 32);
        allHit = _mm_and_pd(allHit, _mm_cmpeq_pd(_mm_loadh_pd(_mm_load_sd(values + k0), values + k1), x));
        sum = _mm_add_pd(sum, _mm_loadh_pd(_mm_load_sd(termOf + k0), termOf + k1));
    };
    for (int i = 0; i < kBlock; i += 4) {
        const __m128d x0 = _mm_loadu_pd(v + i), x1 = _mm_loadu_pd(v + i + 2);
        // The very operations of BlockSummary::SummarizeBlock, whose masks keep every valid sample as
        // it is: with none invalid, the same sum, smallest and largest to the bit.
        sum0 = _mm_add_pd(sum0, x0);
        sum1 = _mm_add_pd(sum1, x1);
        lo0 = _mm_min_pd(x0, lo0);
        lo1 = _mm_min_pd(x1, lo1);
        hi0 = _mm_max_pd(x0, hi0);
        hi1 = _mm_max_pd(x1, hi1);
        terms(x0, terms01);
        terms(x1, terms23);
    }
    if (_mm_movemask_pd(allHit) != 3) return false;
    double sum[2], l[2], h[2];
    _mm_storeu_pd(sum, _mm_add_pd(sum0, sum1));
    _mm_storeu_pd(l, _mm_min_pd(lo0, lo1));
    _mm_storeu_pd(h, _mm_max_pd(hi0, hi1));
    s = {std::max(h[0], h[1]), std::min(l[0], l[1]), sum[0] + sum[1], kBlock};
    _mm_storeu_pd(lane, terms01);
    _mm_storeu_pd(lane + 2, terms23);
    return true;
#else
    (void)v, (void)s, (void)lane;
    return false;
#endif
}

void ChannelPass::MktOfBlock(int start, const BlockSummary::Stats& s) {
    const double* v = v_ + start;
    const bool fahrenheit = table_->fahrenheit();
    if (!FitsTermTable(s.minimum) || !FitsTermTable(s.maximum)) {
        for (int i = 0; i < kBlock; ++i)
            if (!IsInvalidSample(v[i])) termSum_ += MktTerm(v[i], fahrenheit);
        return;
    }
    const int lo = NearestTenths(s.minimum), hi = NearestTenths(s.maximum);
    table_->Cover(lo, hi);
    // Four running sums (sample i into sum i % 4) keep the additions from waiting on each other. A valid
    // sample off the grid is rare (only a record file can hold one): the block is then summed again
    // with its exact terms in the same order, so the result is the one a per-sample choice gives.
    double lane[4] = {0, 0, 0, 0};
    const bool onGrid =
        s.count == kBlock ? GridTerms<true>(v, lo, hi, lane) : GridTerms<false>(v, lo, hi, lane);
    if (!onGrid) {
        for (int k = 0; k < 4; ++k) lane[k] = 0;
        for (int i = 0; i < kBlock; i += 4) {
            for (int k = 0; k < 4; ++k) {
                const double x = v[i + k];
                if (IsInvalidSample(x)) continue;
                const int tenths = NearestTenths(x);
                lane[k] += table_->Value(tenths) == x ? table_->Term(tenths) : MktTerm(x, fahrenheit);
            }
        }
    }
    termSum_ += (lane[0] + lane[1]) + (lane[2] + lane[3]);
}

void ChannelPass::Prefetch(int start) const {
#if defined(__SSE2__)
    // The hardware's own prefetch falls behind on some machines: ask for the block kAhead blocks on.
    // The address is reckoned as a number, as it may lie past the values; a prefetch never faults.
    const uintptr_t ahead = reinterpret_cast<uintptr_t>(v_ + start) + kAhead * kBlock * sizeof(double);
    for (uintptr_t byte = 0; byte < kBlock * sizeof(double); byte += 64)
        _mm_prefetch(reinterpret_cast<const char*>(ahead + byte), _MM_HINT_T0);
#else
    (void)start;
#endif
}

void ChannelPass::WholeBlock(int64_t block, bool inGroup) {
    const int start = static_cast<int>(block * kBlock);
    Prefetch(start);
    BlockSummary::Stats s;
    double lane[4];
    const bool fast = table_ && FastBlock(v_ + start, s, lane);
    if (!fast) s = BlockSummary::WholeBlockStats(v_ + start);
    if (inGroup) {
        groupSum_ += s.sum;
        groupCount_ += s.count;
        if (block % kGroup == kGroup - 1) {
            if (groupCount_ > 0) sum_ += groupSum_;
            groupSum_ = 0;
            groupCount_ = 0;
        }
    } else if (s.count > 0) {
        sum_ += s.sum;
    }
    if (alarm_) ExcursionsOfBlock(start, s);
    if (s.count == 0) return;
    Extremes(start, s.maximum, s.minimum);
    count_ += s.count;
    if (fast)
        termSum_ += (lane[0] + lane[1]) + (lane[2] + lane[3]);
    else if (table_)
        MktOfBlock(start, s);
}

void ChannelPass::Run(int first, int last) {
    const std::vector<BreakPoint>& breaks = set_.breakPoints;
    nextBreak_ = static_cast<size_t>(std::lower_bound(breaks.begin(), breaks.end(), first) - breaks.begin());
    // The blocks and groups wholly inside the range, as BlockSummary::ValidStats takes them.
    const int64_t firstBlock = (static_cast<int64_t>(first) + kBlock - 1) / kBlock;
    const int64_t endBlock = (static_cast<int64_t>(last) + 1) / kBlock;
    if (firstBlock >= endBlock) {
        for (int i = first; i <= last; ++i) Sample(i, v_[i]);
    } else {
        const int64_t g0 = (firstBlock + kGroup - 1) / kGroup;
        const int64_t g1 = endBlock / kGroup;
        for (int i = first; i < firstBlock * kBlock; ++i) Sample(i, v_[i]);
        for (int64_t b = firstBlock; b < endBlock; ++b)
            WholeBlock(b, g0 < g1 && b >= g0 * kGroup && b < g1 * kGroup);
        for (int i = static_cast<int>(endBlock * kBlock); i <= last; ++i) Sample(i, v_[i]);
    }
    Close(last);
    Finish(first, last);
}

void ChannelPass::Finish(int first, int last) {
    // Time stamps are looked up once the runs are known, in one go: not from the middle of the pass,
    // where each would wait on memory the values' stream has pushed out.
    for (Excursion& e : out_.excursions) {
        e.start = set_.timestamps[static_cast<size_t>(e.first)];
        e.end = set_.timestamps[static_cast<size_t>(e.last)];
    }
    const int64_t records = static_cast<int64_t>(last) - first + 1;
    out_.validCount = static_cast<int>(count_);
    out_.invalidCount = static_cast<int>(records - count_);
    if (count_ == 0) return;
    out_.hasFigures = true;
    out_.maximum = maximum_;
    out_.minimum = minimum_;
    out_.average = sum_ / static_cast<double>(count_);
    int at = maximumFrom_;
    while (v_[at] != maximum_) ++at;
    out_.maximumTime = set_.timestamps[static_cast<size_t>(at)];
    at = minimumFrom_;
    while (v_[at] != minimum_) ++at;
    out_.minimumTime = set_.timestamps[static_cast<size_t>(at)];
    if (table_) {
        // Below absolute zero (a mislabelled unit) the formula means nothing.
        const bool fahrenheit = table_->fahrenheit();
        if (ToKelvin(minimum_, fahrenheit) > 0) {
            out_.hasMkt = true;
            // A mean lies between the extremes; rounding must not carry it out (a constant stays itself).
            out_.mkt =
                std::clamp(FromKelvin(KelvinOfMeanTerm(termSum_, count_), fahrenheit), minimum_, maximum_);
        }
    }
}

void SummarizeSide(ChannelAnalysis& c, ExcursionSide side, SideSummary& out, int interval) {
    for (size_t j = 0; j < c.excursions.size(); ++j) {
        const Excursion& e = c.excursions[j];
        if (e.side != side) continue;
        if (out.count == 0) out.firstStart = e.start;
        if (out.longest < 0 || e.Samples() > c.excursions[static_cast<size_t>(out.longest)].Samples())
            out.longest = static_cast<int>(j);
        ++out.count;
        out.durationSeconds += static_cast<int64_t>(e.Samples()) * interval;
    }
}

}  // namespace

bool RecordingAnalysis::AnyExcursion() const {
    for (const ChannelAnalysis& c : channels)
        if (!c.excursions.empty()) return true;
    return false;
}

bool IsTemperatureUnit(int unitCode) {
    return unitCode == kCelsiusUnit || unitCode == kFahrenheitUnit;
}

bool IsFahrenheitUnit(int unitCode) {
    return unitCode == kFahrenheitUnit;
}

double MeanKineticTemperatureCelsius(const std::vector<double>& celsius) {
    if (celsius.empty()) return 0;
    double sum = 0;
    double lo = celsius.front(), hi = celsius.front();
    for (double x : celsius) {
        sum += MktTerm(x, false);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    return std::clamp(FromKelvin(KelvinOfMeanTerm(sum, static_cast<int64_t>(celsius.size())), false), lo, hi);
}

RecordingAnalysis AnalyseRecording(const HistoryDataSet& set, int first, int last) {
    RecordingAnalysis r;
    const int records = std::min(set.recordCount, static_cast<int>(set.timestamps.size()));
    first = std::max(first, 0);
    last = std::min(last, records - 1);
    r.recordInterval = set.recordInterval;
    if (first <= last) {
        r.first = first;
        r.last = last;
        r.recordCount = last - first + 1;
        r.firstTime = set.timestamps[static_cast<size_t>(first)];
        r.lastTime = set.timestamps[static_cast<size_t>(last)];
        r.tripSeconds = r.lastTime - r.firstTime;
        r.recordingSeconds = static_cast<int64_t>(r.recordCount) * set.recordInterval;
    }
    // One table per temperature scale, shared by the channels in it.
    TermTable celsius(false), fahrenheit(true);
    r.channels.resize(set.channels.size());
    for (size_t k = 0; k < set.channels.size(); ++k) {
        const ChannelSeries& s = set.channels[k];
        ChannelAnalysis& c = r.channels[k];
        c.channelNumber = s.channelNumber;
        c.typeCode = s.typeCode;
        c.unitCode = s.unitCode;
        c.alarmEnabled = s.alarmEnabled;
        c.alarmUpper = s.alarmUpper;
        c.alarmLower = s.alarmLower;
        // A channel holding fewer samples than the set has records: the records it lacks count as invalid.
        const int channelLast = std::min(r.last, static_cast<int>(s.values.size()) - 1);
        if (r.recordCount == 0) continue;
        if (channelLast < first) {
            c.invalidCount = r.recordCount;
            continue;
        }
        TermTable* table = !IsTemperatureUnit(s.unitCode) ? nullptr
                           : IsFahrenheitUnit(s.unitCode) ? &fahrenheit
                                                          : &celsius;
        ChannelPass(set, s, table, c).Run(first, channelLast);
        c.invalidCount += r.last - channelLast;
        SummarizeSide(c, ExcursionSide::Above, c.above, set.recordInterval);
        SummarizeSide(c, ExcursionSide::Below, c.below, set.recordInterval);
    }
    return r;
}

RecordingAnalysis AnalyseRecording(const HistoryDataSet& set) {
    return AnalyseRecording(set, 0, set.recordCount - 1);
}

bool RecordRangeOfTimes(const HistoryDataSet& set, int64_t from, int64_t to, int* first, int* last) {
    const int records = std::min(set.recordCount, static_cast<int>(set.timestamps.size()));
    auto inside = [&](int i) {
        const int64_t t = set.timestamps[static_cast<size_t>(i)];
        return t >= from && t <= to;
    };
    // Time stamps may step backwards at a break point: look from both ends rather than bisect.
    int a = 0;
    while (a < records && !inside(a)) ++a;
    if (a == records) return false;
    int b = records - 1;
    while (!inside(b)) --b;
    *first = a;
    *last = b;
    return true;
}
