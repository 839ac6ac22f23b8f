#pragma once
// Points in time read from files. A stored time may be anything a damaged or edited file holds
// (0, a date before 1677, the largest 64-bit number), and the system clock counts nanoseconds in
// 64 bits, so a plain conversion can overflow. These conversions never do: they work in whole
// seconds first and bring the result inside the dates the game keeps, 1970 to 2200, where also
// the difference of any two points fits the clock.

#include <chrono>
#include <cstdint>

namespace engine {

inline constexpr int64_t kEarliestStoredSecond = 0;         // 1970-01-01 00:00 UTC
inline constexpr int64_t kLatestStoredSecond = 7258118400;  // 2200-01-01 00:00 UTC

// Seconds since 1970 and a fraction of a second in nanoseconds (0 <= nanos < 1e9), clamped to
// the dates above. `clamped`, when given, tells whether the time was moved.
inline std::chrono::system_clock::time_point StoredTime(int64_t seconds, int64_t nanos = 0, bool* clamped = nullptr) {
    using namespace std::chrono;
    if (nanos < 0 || nanos >= 1'000'000'000) nanos = 0;  // not a fraction of a second
    bool moved = false;
    if (seconds < kEarliestStoredSecond) {
        seconds = kEarliestStoredSecond;
        nanos = 0;
        moved = true;
    } else if (seconds > kLatestStoredSecond || (seconds == kLatestStoredSecond && nanos > 0)) {
        seconds = kLatestStoredSecond;
        nanos = 0;
        moved = true;
    }
    if (clamped) *clamped = moved;
    return system_clock::time_point(duration_cast<system_clock::duration>(std::chrono::seconds(seconds)) +
                                    duration_cast<system_clock::duration>(std::chrono::nanoseconds(nanos)));
}

// `value` as whole units of `divisor` (> 0) and the rest, 0 <= rest < divisor, rounding down:
// -1 ms is the second before 1970 and 999 ms, not -0 s and -1 ms. Never overflows.
struct FloorSplit {
    int64_t whole = 0;
    int64_t rest = 0;
};
inline FloorSplit SplitDown(int64_t value, int64_t divisor) {
    FloorSplit s{value / divisor, value % divisor};
    if (s.rest < 0) {
        s.whole -= 1;
        s.rest += divisor;
    }
    return s;
}

// Milliseconds since 1970, clamped the same way.
inline std::chrono::system_clock::time_point StoredTimeFromMilliseconds(int64_t ms, bool* clamped = nullptr) {
    const FloorSplit s = SplitDown(ms, 1000);
    return StoredTime(s.whole, s.rest * 1'000'000, clamped);
}

}  // namespace engine
