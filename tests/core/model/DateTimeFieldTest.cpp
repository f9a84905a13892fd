/*
 * Checks that local date-time formatting and breakdown cover the whole 64-bit time range under
 * UTC. Values up to the last second with a representable year format normally, and anything later,
 * or at either extreme, yields a fixed placeholder instead of overflowing.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/history/ChannelListRows.h"
#include "core/model/DateTimeField.h"
#include "support/TimeZoneScope.h"

namespace {

// The last second whose year local time can hold: year INT_MAX + 1900.
constexpr int64_t kLastShowable = 67768036191676799;

TEST(LocalDateTime, EveryTimeStampFormatsWithoutOverflow) {
    // UTC pins the expected strings whatever the host's zone is.
    TimeZoneScope zone("UTC");
    struct Case {
        int64_t t;
        const char* plain;
        const char* padded;
    } cases[] = {
        {0, "1970-01-01 00:00:00", "1970-01-01 00:00:00"},
        {-30610224000, "1000-01-01 00:00:00", "1000-01-01 00:00:00"},
        {-59011459200, "100-01-01 00:00:00", "0100-01-01 00:00:00"},
        {kLastShowable, "2147485547-12-31 23:59:59", "2147485547-12-31 23:59:59"},
        {kLastShowable + 1, "0-00-00 -1:-1:-1", "0000-00-00 -1:-1:-1"},
        {INT64_MAX, "0-00-00 -1:-1:-1", "0000-00-00 -1:-1:-1"},
        {INT64_MIN, "0-00-00 -1:-1:-1", "0000-00-00 -1:-1:-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(FormatLocalDateTime(c.t), c.plain);
        EXPECT_EQ(FormatLocalDateTime(c.t, true), c.padded);
        EXPECT_EQ(RecordTimeText(c.t), c.plain);
    }
    // The breakdown reports success through ok, with a year field wide enough to hold INT_MAX +
    // 1900.
    const LocalDateTime last = LocalDateTimeOf(kLastShowable);
    EXPECT_TRUE(last.ok);
    EXPECT_EQ(last.year, int64_t{INT_MAX} + 1900);
    EXPECT_FALSE(LocalDateTimeOf(kLastShowable + 1).ok);
}

}  // namespace
