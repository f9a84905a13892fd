/*
 * Converts between the logger's 6-byte local date-time, seconds since 1970 and text. Every
 * conversion goes through the C library's mktime and localtime_r, so the results follow the
 * system's time zone and daylight-saving rules.
 */
#include "core/model/DateTimeField.h"

#include <cstdio>

// The bytes are taken in the order year, month, day, hour, minute, second, and the caller must
// supply six readable bytes.
DateTimeField DateTimeField::FromBytes(const uint8_t* b) {
    return {b[0], b[1], b[2], b[3], b[4], b[5]};
}

void DateTimeField::ToBytes(uint8_t* b) const {
    b[0] = year;
    b[1] = month;
    b[2] = day;
    b[3] = hour;
    b[4] = minute;
    b[5] = second;
}

std::string DateTimeField::Format() const {
    char text[64];
    // No field is range-checked: a year byte of 24 prints 2024, and a month of 0 prints 00.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year + 2000, month, day, hour, minute,
                  second);
    return text;
}

int64_t LocalToEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // A tm_isdst of -1 lets mktime decide daylight saving itself. mktime also normalises
    // out-of-range fields and returns -1 when it cannot convert.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

int64_t LocalToEpoch(const DateTimeField& f) {
    return LocalToEpoch(f.year + 2000, f.month, f.day, f.hour, f.minute, f.second);
}

std::tm EpochToLocal(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

DateTimeField FieldFromEpoch(int64_t seconds) {
    std::tm t = EpochToLocal(seconds);
    const int64_t year = int64_t{t.tm_year} + 1900;
    // Because 2000 is 7 x 256 + 208, (year + 48) mod 256 equals (year - 2000) mod 256. For
    // example, 2024 gives 2072 % 256 = 24.
    return {static_cast<uint8_t>((year + 48) % 256), static_cast<uint8_t>(t.tm_mon + 1),
            static_cast<uint8_t>(t.tm_mday),         static_cast<uint8_t>(t.tm_hour),
            static_cast<uint8_t>(t.tm_min),          static_cast<uint8_t>(t.tm_sec)};
}

LocalDateTime LocalDateTimeOf(int64_t seconds) {
    LocalDateTime f;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // On a failed conversion the default fields are returned, with ok still false.
    if (localtime_r(&t, &local) == nullptr) return f;
    f.year = int64_t{local.tm_year} + 1900;
    f.month = local.tm_mon + 1;
    f.day = local.tm_mday;
    f.hour = local.tm_hour;
    f.minute = local.tm_min;
    f.second = local.tm_sec;
    f.ok = true;
    return f;
}

std::string FormatLocalDateTime(int64_t seconds, bool padYear) {
    const LocalDateTime f = LocalDateTimeOf(seconds);
    char text[96];
    // The fields come from LocalDateTimeOf, so a stamp that cannot be converted prints those
    // defaults. The 64-bit year is passed as long long to match %lld.
    std::snprintf(text, sizeof text,
                  padYear ? "%04lld-%02d-%02d %02d:%02d:%02d" : "%lld-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(f.year), f.month, f.day, f.hour, f.minute, f.second);
    return text;
}
