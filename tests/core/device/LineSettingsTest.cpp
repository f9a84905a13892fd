/*
 * Checks ApplyLineSettings, which rewrites a termios struct for a speed, a parity letter, data
 * bits and stop bits, and returns false for a speed or byte size it cannot set. Every test starts
 * from CookedSettings, where the flags a raw line must not have are already set. A passing test
 * thus shows those flags were actively cleared, not merely left unset.
 */
#include <gtest/gtest.h>

#include "core/device/LineSettings.h"

namespace {

// Starts from a cooked terminal's settings, as a freshly opened tty reports them.
termios CookedSettings() {
    // Each flag set here is one the tests expect to be replaced or cleared: size, parity and two
    // stop bits for the parity table, and flow control and line editing for the raw test. VMIN 1
    // must end up as 0.
    termios t{};
    t.c_iflag = ICRNL | IXON | IXOFF | INPCK | ISTRIP;
    t.c_oflag = OPOST | ONLCR;
    t.c_cflag = CS7 | PARENB | PARODD | CSTOPB | CRTSCTS;
    t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
    t.c_cc[VMIN] = 1;
    return t;
}

// Parity letters work in either case. n, e, o, m and s set the listed PARENB, PARODD and CMSPAR
// bits and turn INPCK on whenever parity is used, while an unknown letter or '\0' means no parity.
// Only a stop-bit count of 2 sets CSTOPB; 0 and 3 give one stop bit.
TEST(LineSettings, ParityDataAndStopBitsFollowTheCall) {
    const struct {
        char parity;
        int dataBits, stopBits;
        tcflag_t size, parityBits;
        bool checking, twoStopBits;
    } cases[] = {
        {'n', 8, 1, CS8, 0, false, false},
        {'N', 7, 2, CS7, 0, false, true},
        {'E', 8, 1, CS8, PARENB, true, false},
        {'e', 7, 1, CS7, PARENB, true, false},
        {'O', 6, 2, CS6, PARENB | PARODD, true, true},
        {'o', 5, 1, CS5, PARENB | PARODD, true, false},
        {'M', 8, 1, CS8, PARENB | PARODD | CMSPAR, true, false},
        {'m', 8, 3, CS8, PARENB | PARODD | CMSPAR, true, false},
        {'S', 8, 1, CS8, PARENB | CMSPAR, true, false},
        {'s', 8, 0, CS8, PARENB | CMSPAR, true, false},
        {'x', 8, 1, CS8, 0, false, false},
        {'\0', 8, 1, CS8, 0, false, false},
    };
    for (const auto& c : cases) {
        termios t = CookedSettings();
        // Every row uses a supported speed and size, so a refusal is itself a failure.
        ASSERT_TRUE(ApplyLineSettings(t, 115200, c.parity, c.dataBits, c.stopBits)) << c.parity;
        EXPECT_EQ(t.c_cflag & CSIZE, c.size) << c.parity;
        EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parityBits) << c.parity;
        EXPECT_EQ((t.c_iflag & INPCK) != 0, c.checking) << c.parity;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.parity << c.stopBits;
    }
}

// After 115200 8N1 both speeds are B115200, and the receiver is enabled with modem control lines
// ignored. VMIN and VTIME are 0, so a read returns at once with whatever is queued.
TEST(LineSettings, BytesPassRawWithoutFlowControlOrWaiting) {
    termios t = CookedSettings();
    ASSERT_TRUE(ApplyLineSettings(t, 115200, 'n', 8, 1));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
}

// Speeds with no termios constant (12345, 0, a negative value) and byte sizes of 9 or 4 bits are
// refused.
TEST(LineSettings, UnsupportedSpeedOrByteSizeIsRefused) {
    const struct { int baud, dataBits; } cases[] = {{12345, 8}, {0, 8}, {-9600, 8}, {115200, 9}, {115200, 4}};
    for (const auto& c : cases) {
        termios t = CookedSettings();
        EXPECT_FALSE(ApplyLineSettings(t, c.baud, 'n', c.dataBits, 1)) << c.baud << " " << c.dataBits;
    }
}

}  // namespace
