/*
 * Reads a text configuration of "key = value" lines into a copy of the wizard pages, checks each
 * value against the same limits the wizard keeps, and writes the copy back only when every line
 * passes. ApplyConfigFile strips a leading byte-order mark, drops '#' comments and blank lines,
 * checks UTF-8, splits at the first '=' and hands the trimmed key and value to ApplyLine, which
 * dispatches on the key. The first refused line ends the run with its reason, and the caller's
 * pages stay exactly as they were.
 */
#include "core/config/ConfigFile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/config/WizardFinish.h"
#include "core/model/Texts.h"

namespace {

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A string of blanks alone, or an empty one, gives ""; once a non-blank exists,
    // find_last_not_of cannot return npos, so the length is never negative.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Whole decimal integer, optional sign; false on anything else or on overflow.
bool ParseInteger(const std::string& text, int64_t& out) {
    if (text.empty()) return false;
    // strtoll sets errno only on a range error, so a stale value left by an earlier call would
    // otherwise refuse good text.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // ERANGE catches overflow, a non-NUL end catches trailing text such as "12x", and end at the
    // start catches text with no digits such as "-".
    if (errno != 0 || *end != '\0' || end == text.c_str()) return false;
    out = value;
    return true;
}

// A plain decimal number ("-12", "4.35"); strtod alone would also take hex, exponents and "inf".
bool ParseNumber(const std::string& text, double& out) {
    // Skips one leading sign; for "-4.35" the loop starts at 1, counts three digits and accepts
    // one point, while "1.2.3" fails at the second point and "." fails for want of digits.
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
    out = std::strtod(text.c_str(), nullptr);
    // The pattern bounds the syntax but not the size: a few hundred digits still overflow strtod
    // to infinity, which is refused here.
    return std::isfinite(out);
}

bool DigitsOnly(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ParseClock(const std::string& text, int& hour, int& minute, int& second) {
    // Fixed positions only: "01:30:00" gives 1, 30 and 0, and "1:30:00" is refused for its length.
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    if (!DigitsOnly(text.substr(0, 2), 2) || !DigitsOnly(text.substr(3, 2), 2) ||
        !DigitsOnly(text.substr(6, 2), 2))
        return false;
    hour = std::atoi(text.substr(0, 2).c_str());
    minute = std::atoi(text.substr(3, 2).c_str());
    second = std::atoi(text.substr(6, 2).c_str());
    // atoi cannot fail on two checked digits, so only the ranges remain; the longest accepted
    // clock is 23:59:59.
    return hour <= 23 && minute <= 59 && second <= 59;
}

// "YYYY-MM-DD hh:mm:ss"; "" or the reason. The years are the logger's, as the pickers hold them.
std::string ParseDateTime(const std::string& key, const std::string& text, WizardTime& out) {
    const std::string format = key + " must be YYYY-MM-DD hh:mm:ss";
    // Positions 4 and 7 must hold '-' and position 10 a space; the time part from position 11 is
    // left to ParseClock.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ') return format;
    if (!DigitsOnly(text.substr(0, 4), 4) || !DigitsOnly(text.substr(5, 2), 2) ||
        !DigitsOnly(text.substr(8, 2), 2))
        return format;
    WizardTime t;
    t.year = std::atoi(text.substr(0, 4).c_str());
    t.month = std::atoi(text.substr(5, 2).c_str());
    t.day = std::atoi(text.substr(8, 2).c_str());
    if (!ParseClock(text.substr(11), t.hour, t.minute, t.second)) return format;
    // A bad clock returns the format reason before the year is looked at, so the range reason is
    // given only for otherwise well-formed text.
    if (t.year < 2000 || t.year > 2207) return key + " must lie in the years 2000 to 2207";
    if (!t.FitsLogger()) return format;
    // out is written only after every check passes, so a refused date leaves the page's earlier
    // value.
    out = t;
    return "";
}

// Strict UTF-8: a file saved in a legacy code page (GBK, say) would otherwise reach the logger as '?'.
bool IsUtf8(const std::string& text) {
    // The lead byte fixes the sequence length and its payload bits; each continuation byte adds
    // six more. A code below the least for its length is an overlong form, so 0xC0 0x80 decodes to
    // 0 and is refused.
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
        // A sequence cut off by the end of the line is refused rather than read past the end.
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

// Both arrays share N through the template, so words and items cannot differ in length; matching
// is exact and case-sensitive, and out is untouched on a miss.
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
        // The wizard's own rule, so that the file is refused before the logger hears anything.
        const bool user = key == "user_name";
        if (std::string reason =
                CheckNameText(user ? TextId::CfgUserNameField : TextId::CfgTitleField, value);
            !reason.empty())
            return reason;
        (user ? pages.userName : pages.title) = value;
        return "";
    }
    if (key == "display_refresh") {
        if (value != "fast" && value != "sync") return "display_refresh must be fast or sync";
        pages.syncRefresh = value == "sync";
        return "";
    }
    if (key == "record_interval") {
        // ParseClock writes into the pages before its range check, but these are the caller's
        // copy, discarded when any line is refused.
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
        return ParseDateTime(key, value, key == "start_time" ? pages.startTime : pages.stopTime);
    }
    if (key == "stop_count") {
        int64_t count = 0;
        if (!ParseInteger(value, count) || count < 0) return "stop_count must be a whole number of 0 or more";
        pages.stopCount = count;
        return "";
    }
    // "alarm.N" names a 1-based channel; N must index a row whose channel is present, so "alarm.0"
    // and numbers past the rows are refused alike.
    if (key.rfind("alarm.", 0) == 0) {
        int64_t number = 0;
        if (!ParseInteger(key.substr(6), number) || number < 1 ||
            number > static_cast<int64_t>(pages.rows.size()) ||
            !pages.rows[static_cast<size_t>(number - 1)].present)
            return "channel " + key.substr(6) + " is not enabled in the logger";
        std::vector<std::string> parts;
        std::stringstream stream(value);
        // "on, -10, 25.5" splits into "on", "-10" and "25.5" after trimming each part.
        for (std::string part; std::getline(stream, part, ',');) parts.push_back(Trim(part));
        // A copy, because ParseNumber writes the lower limit before a later check may refuse the
        // line; the row is stored only once all checks pass.
        AlarmRow row = pages.rows[static_cast<size_t>(number - 1)];
        if (parts.size() != 3 || (parts[0] != "on" && parts[0] != "off") ||
            !ParseNumber(parts[1], row.lower) || !ParseNumber(parts[2], row.upper))
            return key + " must be on|off, LOWER, UPPER";
        if (!LimitFitsLogger(row.lower) || !LimitFitsLogger(row.upper))
            return key + " limits must lie between " +
                   FormatText("%.1f and %.1f", kLowestLimit, kHighestLimit);
        row.enabled = parts[0] == "on";
        pages.rows[static_cast<size_t>(number - 1)] = row;
        return "";
    }
    return "unknown key " + key;
}

}  // namespace

std::string ApplyConfigFile(const std::string& text, WizardPages& pages) {
    WizardPages changed = pages;
    // Editors on Windows like to start a UTF-8 file with a byte-order mark; it is no part of a key.
    const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // rfind at position 0 is a prefix test, so a mark elsewhere in the text is left alone.
    std::stringstream stream(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(kByteOrderMark.size()) : text);
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        ++number;
        // A '#' anywhere ends the line, so no value, title included, can hold one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first '=' splits, so a value may itself contain '='.
        const size_t eq = line.find('=');
        std::string reason;
        if (!IsUtf8(line)) {
            reason = "not UTF-8 text";
        } else if (eq == std::string::npos) {
            reason = "expected key = value";
        } else {
            reason = ApplyLine(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)), changed);
        }
        // number counts every line read, blank and comment lines included, so it matches the line
        // an editor shows.
        if (!reason.empty()) return "line " + std::to_string(number) + ": " + reason;
    }
    pages = changed;
    return "";
}
