/*
 * Converts between points in time and local calendar readings, and writes and reads the fixed text
 * form of a date. Formatting goes through ToLocal, while parsing checks the text strictly and then
 * goes through FromLocal. The daily boundary relies on FromLocal carrying over fields that are out
 * of range.
 */
#include "core/clock/date_time.h"

#include <cstdio>
#include <ctime>

#include "platform/engine/stored_time.h"

namespace {

// Accepts plain digits only, no sign or space, and leaves `out` untouched on failure. "07" gives
// 0, then 0 * 10 + 7 = 7.
bool ReadNumber(std::string_view text, size_t at, size_t digits, int& out) {
    if (at + digits > text.size()) return false;
    int value = 0;
    for (size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    out = value;
    return true;
}

}  // namespace

LocalDateTime ToLocal(DateTime time) {
    // The C library counts years from 1900 and months from 0, hence the offsets here and their
    // reverse in FromLocal.
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

DateTime FromLocal(const LocalDateTime& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;  // let the zone rules decide
    // A year far out (a damaged session date) would overflow the clock: the conversion clamps.
    return engine::StoredTime(int64_t(std::mktime(&tm)));
}

std::string FormatSessionDate(DateTime time) {
    const LocalDateTime l = ToLocal(time);
    // Six ints of up to 11 characters, five separators and the terminator make 6 * 11 + 5 + 1 =
    // 72.
    char text[72];  // room for any int in every field, though a real date needs 20
    std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", l.day, l.month, l.year, l.hour, l.minute,
                  l.second);
    return text;
}

std::optional<DateTime> ParseSessionDate(std::string_view text) {
    // dd-MM-yyyy HH:mm:ss
    if (text.size() != 19 || text[2] != '-' || text[5] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    LocalDateTime l;
    if (!ReadNumber(text, 0, 2, l.day) || !ReadNumber(text, 3, 2, l.month) || !ReadNumber(text, 6, 4, l.year) ||
        !ReadNumber(text, 11, 2, l.hour) || !ReadNumber(text, 14, 2, l.minute) || !ReadNumber(text, 17, 2, l.second)) {
        return std::nullopt;
    }
    // February has 29 here; the leap-year test below rejects the 29th in other years. The month is
    // checked before it indexes the table.
    static constexpr int kDaysIn[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (l.month < 1 || l.month > 12 || l.day < 1 || l.day > kDaysIn[l.month - 1] || l.hour > 23 || l.minute > 59 ||
        l.second > 59 || l.year < 1) {
        return std::nullopt;
    }
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (l.year % 4 == 0 && l.year % 100 != 0) || l.year % 400 == 0;
    if (l.month == 2 && l.day == 29 && !leap) return std::nullopt;
    return FromLocal(l);
}

DateTime NextDailyBoundary(DateTime now, std::chrono::minutes timeOfDay) {
    LocalDateTime l = ToLocal(now);
    // On 31 January this makes day 32, which FromLocal turns into 1 February. A `timeOfDay` of 150
    // minutes becomes 02:30.
    l.day += 1;
    l.hour = int(timeOfDay.count() / 60);
    l.minute = int(timeOfDay.count() % 60);
    l.second = 0;
    return FromLocal(l);
}
