/*
 * Checks the helpers that read an eight-bit channel mask. The channel count is the number of set
 * bits, and a record is 6 bytes plus 2 per channel. A channel's value index counts the set bits
 * below it, and a mask exceeds a capacity when it sets any bit at or above that capacity.
 */
#include <gtest/gtest.h>

#include "core/model/LoggerChannels.h"

TEST(LoggerChannels, CountWidthAndPositionFollowAllEightMaskBits) {
    struct Case {
        uint8_t mask;
        int count, recordSize;
        int positionOfChannel7;
        bool beyondSix, beyondEight;
    } cases[] = {
        {0x00, 0, 6, -1, false, false}, {0x01, 1, 8, -1, false, false}, {0x3F, 6, 18, -1, false, false},
        {0xFF, 8, 22, 7, true, false},  {0xC5, 4, 14, 3, true, false},  {0x80, 1, 8, 0, true, false},
        {0x40, 1, 8, -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mask));
        EXPECT_EQ(LoggerChannelCount(c.mask), c.count);
        EXPECT_EQ(LoggerRecordSize(c.mask), c.recordSize);
        // 0xC5 sets bits 0, 2, 6 and 7, so channel 7 is the fourth value, index 3. A cleared or
        // out-of-range channel gives -1.
        EXPECT_EQ(LoggerValueIndex(c.mask, 7), c.positionOfChannel7);
        EXPECT_EQ(LoggerExceedsCapacity(c.mask, 6), c.beyondSix);
        EXPECT_EQ(LoggerExceedsCapacity(c.mask, 8), c.beyondEight);
    }
    EXPECT_EQ(LoggerValueIndex(0xC5, 0), 0);
    EXPECT_EQ(LoggerValueIndex(0xC5, 2), 1);
    EXPECT_EQ(LoggerValueIndex(0xC5, 1), -1);
    EXPECT_EQ(LoggerValueIndex(0xFF, 8), -1);
    EXPECT_EQ(LoggerValueIndex(0xFF, -1), -1);
}
