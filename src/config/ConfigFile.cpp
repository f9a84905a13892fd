/*
 * Reads a text of "key = value" lines into a copy of the wizard pages and hands the copy back only
 * when every line is accepted. Each line loses its '#' comment and surrounding blanks, and a
 * leading byte-order mark is dropped from the text. Each remaining line must be strict UTF-8 and
 * hold an '='. ApplyLine then routes it by key to strict parsers for clock times, calendar
 * date-times, plain decimals, whole integers and fixed word lists. The first refused line ends the
 * run with "line N: reason", and the caller's pages are left as they were.
 */
#include "config/ConfigFile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "model/CodePage.h"

namespace {

// Cutting both ends with the same blank set also strips the '\r' of CRLF files; "  ab \r" gives
// "ab", and an all-blank line gives "".
std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Whole decimal integer, optional sign; false on anything else or on overflow.
bool ParseInteger(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    // errno is cleared first because strtoll only sets it (ERANGE on overflow) and never clears
    // it.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // A nonzero *end refuses trailing characters such as "12x"; end at the start refuses a lone
    // sign such as "-".
    if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
    out = value;
    return true;
}

// A plain decimal number ("-12", "4.35"); strtod alone would also take hex, exponents and "inf".
bool ParseNumber(const std::string& text, double& out) {
    // A sign is skipped only at index 0, so "+.5" counts one digit and passes, while "." and "-"
    // have no digits and fail.
    size_t i = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
    size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0) return false;
    // By now the text is only digits with at most one point and an optional sign, so strtod reads
    // all of it; isfinite refuses a digit string too long for a double.
    out = std::strtod(text.c_str(), nullptr);
    return std::isfinite(out);
}

// The logger holds a limit as signed 16-bit tenths; a value beyond them would not be written as given.
bool FitsTenths(double value) {
    // Truncation goes toward zero: 3276.75 gives 32767 and fits, while 3277 gives 32770 and is
    // refused.
    const double tenths = std::trunc(value * 10.0);
    return tenths >= -32768.0 && tenths <= 32767.0;
}

bool DigitsOnly(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ParseClock(const std::string& text, int& hour, int& minute, int& second) {
    // Each field must be exactly two digits, so "7:00:00" is refused. Digits alone exclude
    // negatives, so only the upper bounds are checked at the end.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    if (!DigitsOnly(text.substr(0, 2), 2) || !DigitsOnly(text.substr(3, 2), 2) ||
        !DigitsOnly(text.substr(6, 2), 2))
        return false;
    // ParseClock stores all three fields before its range check, so a refused value can leave them
    // changed. Callers pass targets inside the working copy, and that copy is discarded on any
    // error.
    hour = std::atoi(text.substr(0, 2).c_str());
    minute = std::atoi(text.substr(3, 2).c_str());
    second = std::atoi(text.substr(6, 2).c_str());
    return hour <= 23 && minute <= 59 && second <= 59;
}

bool IsLeapYear(int year) {
    // Gregorian rule: 2000 and 2024 are leap years, 2100 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "YYYY-MM-DD hh:mm:ss", a real calendar day in the years the logger's date byte can hold.
bool ParseDateTime(const std::string& text, WizardTime& out) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return false;
    if (!DigitsOnly(text.substr(0, 4), 4) || !DigitsOnly(text.substr(5, 2), 2) ||
        !DigitsOnly(text.substr(8, 2), 2))
        return false;
    WizardTime t;
    t.year = std::atoi(text.substr(0, 4).c_str());
    t.month = std::atoi(text.substr(5, 2).c_str());
    t.day = std::atoi(text.substr(8, 2).c_str());
    // substr(11) passes the eight clock characters after the space to the same strict hh:mm:ss
    // check.
    if (!ParseClock(text.substr(11), t.hour, t.minute, t.second)) return false;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The year and month are bounded before kDays is indexed, so only months 1..12 reach it.
    // Through FieldOf's (year + 48) mod 256, years 2000..2207 become year bytes 0..207.
    if (t.year < 2000 || t.year > 2207 || t.month < 1 || t.month > 12 || t.day < 1) return false;
    // February takes 29 days only in a leap year: 2024-02-29 passes, and 2100-02-29 is refused.
    const int days = kDays[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    if (t.day > days) return false;
    // out is assigned only after every check, so a refused value leaves the previous time in
    // place.
    out = t;
    return true;
}

// Strict UTF-8: a file saved in a legacy code page (GBK, say) would otherwise reach the logger as '?'.
bool IsUtf8(const std::string& text) {
    // The lead byte gives the sequence length and its payload bits. Each continuation byte
    // (10xxxxxx) adds six more bits. The code point is then refused if it is overlong (below the
    // smallest value for its length), above U+10FFFF or a surrogate. For example, C0 80 decodes to
    // 0, which is below 0x80, so it is refused; E4 B8 AD decodes to 0x4E2D and passes.
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0, lowest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its continuation bytes are
        // read.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

template <size_t N>
bool PickWord(const std::string& value, const char* const (&words)[N], const int (&items)[N], int& out) {
    for (size_t i = 0; i < N; ++i) {
        if (value == words[i]) {
            out = items[i];
            return true;
        }
    }
    return false;
}

// One "key = value" into pages; "" or the reason it is refused.
std::string ApplyLine(const std::string& key, const std::string& value, WizardPages& pages) {
    if (key == "user_name" || key == "title") {
        // The count is in characters, not bytes. The code-page round trip below refuses any
        // character that would not come back unchanged.
        if (CharacterCount(value) > kNameCharacters) return key + " has more than 15 characters";
        // The logger stores the edition's code page; what it cannot hold would be sent as '?'.
        if (DecodeAnsi(EncodeAnsi(value)) != value) return key + " has characters the logger cannot store";
        (key == "user_name" ? pages.userName : pages.title) = value;
        return "";
    }
    if (key == "display_refresh") {
        if (value != "fast" && value != "sync") return "display_refresh must be fast or sync";
        pages.syncRefresh = value == "sync";
        return "";
    }
    if (key == "record_interval") {
        // A zero interval such as "00:00:00" passes here; ValidatePages refuses it later.
        if (!ParseClock(value, pages.intervalHours, pages.intervalMinutes, pages.intervalSeconds))
            return "record_interval must be hh:mm:ss";
        return "";
    }
    if (key == "record_mode") {
        static const char* const kWords[] = {"manual", "auto"};
        static const int kItems[] = {kRecordManual, kRecordAuto};
        return PickWord(value, kWords, kItems, pages.recordMode) ? "" : "record_mode must be manual or auto";
    }
    if (key == "start_mode") {
        static const char* const kWords[] = {"immediate", "timed"};
        static const int kItems[] = {kStartImmediate, kStartTimed};
        return PickWord(value, kWords, kItems, pages.startMode) ? ""
                                                                : "start_mode must be immediate or timed";
    }
    if (key == "stop_mode") {
        static const char* const kWords[] = {"memory-full", "timed", "fifo", "count"};
        static const int kItems[] = {kStopMemoryFull, kStopTimed, kStopFifo, kStopByCount};
        return PickWord(value, kWords, kItems, pages.stopMode)
                   ? ""
                   : "stop_mode must be memory-full, timed, fifo or count";
    }
    if (key == "start_time" || key == "stop_time") {
        // The start and stop times are not compared here; TakeRecordPage later replaces a stop
        // that lies before the start with the start time.
        WizardTime& target = key == "start_time" ? pages.startTime : pages.stopTime;
        return ParseDateTime(value, target) ? "" : key + " must be YYYY-MM-DD hh:mm:ss";
    }
    if (key == "stop_count") {
        int64_t count = 0;
        // Only negatives are refused here. Counts above the logger's 16-bit field are refused or
        // capped later in TakeRecordPage.
        if (!ParseInteger(value, count) || count < 0) return "stop_count must be a whole number of 0 or more";
        pages.stopCount = count;
        return "";
    }
    if (key.rfind("alarm.", 0) == 0) {
        int64_t number = 0;
        // The text after "alarm." is a one-based channel number read by strtoll, so "alarm.02" and
        // "alarm.+2" both name channel 2. It must fall within the rows and name a present row.
        if (!ParseInteger(key.substr(6), number) || number < 1 ||
            number > static_cast<int64_t>(pages.rows.size()) ||
            !pages.rows[static_cast<size_t>(number - 1)].present)
            return "channel " + key.substr(6) + " is not enabled in the logger";
        std::vector<std::string> parts;
        std::stringstream stream(value);
        // The value is split at commas and each part trimmed: "on, -10, 25.5" becomes "on", "-10"
        // and "25.5".
        for (std::string part; std::getline(stream, part, ',');) parts.push_back(Trim(part));
        // The row is edited as a copy and written back only after every check passes. The lower
        // limit is not compared with the upper one here; ValidatePages refuses lower above upper.
        AlarmRow row = pages.rows[static_cast<size_t>(number - 1)];
        if (parts.size() != 3 || (parts[0] != "on" && parts[0] != "off") ||
            !ParseNumber(parts[1], row.lower) || !ParseNumber(parts[2], row.upper))
            return key + " must be on|off, LOWER, UPPER";
        if (!FitsTenths(row.lower) || !FitsTenths(row.upper))
            return key + " limits must lie between -3276.8 and 3276.7";
        row.enabled = parts[0] == "on";
        pages.rows[static_cast<size_t>(number - 1)] = row;
        return "";
    }
    // Unknown keys are refused rather than skipped, so a misspelt key is reported with its line.
    return "unknown key " + key;
}

}  // namespace

std::string ApplyConfigFile(const std::string& text, WizardPages& pages) {
    // All changes go to this copy, and pages is assigned only after the last line. A bad line
    // anywhere leaves the caller's pages exactly as they were.
    WizardPages changed = pages;
    // Editors on Windows like to start a UTF-8 file with a byte-order mark; it is no part of a key.
    const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // The byte-order mark is removed only at the very start of the text, not at the start of later
    // lines.
    std::stringstream stream(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(kByteOrderMark.size()) : text);
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        // Line numbers count blank and comment lines too, so a reported number matches the line in
        // an editor.
        ++number;
        const size_t hash = line.find('#');
        // Everything from the first '#' is dropped, so no value can contain '#'.
        if (hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        std::string reason;
        // The UTF-8 check runs after the comment is removed, so only the key and value text must
        // be valid.
        if (!IsUtf8(line)) {
            reason = "not UTF-8 text";
        } else if (eq == std::string::npos) {
            reason = "expected key = value";
        } else {
            // Lines are applied in order, so a key given twice keeps the later value. "title =
            // Cold room " sets the title to "Cold room".
            reason = ApplyLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), changed);
        }
        if (!reason.empty()) return "line " + std::to_string(number) + ": " + reason;
    }
    pages = changed;
    return "";
}
