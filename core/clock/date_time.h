#pragma once
// Dates and times of the game clock: points on the system clock, shown and stored in local time.
// The device clock is behind an interface so tests can set the time and the time zone's effect.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

using DateTime = std::chrono::system_clock::time_point;

struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const LocalDateTime&) const = default;
};

// The local calendar reading of a point in time (the process's time zone).
LocalDateTime ToLocal(DateTime time);
// The point in time of a local reading; out-of-range fields carry over (day 32 is the next
// month's 1st). A reading that does not exist (skipped by a clock change) moves forward.
DateTime FromLocal(const LocalDateTime& local);

// "dd-MM-yyyy HH:mm:ss" in local time, digits only, whatever the device's language: the form
// stored in the save.
std::string FormatSessionDate(DateTime time);
// Reads that form back; nullopt for anything else.
std::optional<DateTime> ParseSessionDate(std::string_view text);

// The next daily boundary after `now`: tomorrow's local date at `timeOfDay` past midnight. Also
// between midnight and the boundary the answer is tomorrow's, as the daily reset expects.
DateTime NextDailyBoundary(DateTime now, std::chrono::minutes timeOfDay);

// Where the game clock reads the device's time.
class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual DateTime Now() const { return std::chrono::system_clock::now(); }
    // Never jumps when the user or daylight saving changes the wall clock.
    virtual std::chrono::steady_clock::time_point Monotonic() const { return std::chrono::steady_clock::now(); }
};
