#include "core/clock/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace std::chrono;

// Each test process runs one test; a fixed zone keeps the readings the same on every machine.
class DateTimeInZone : public testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // a zone with daylight saving
        tzset();
    }
};

TEST_F(DateTimeInZone, SessionDatesRoundTripInTheStoredForm) {
    const DateTime t = FromLocal({2026, 12, 27, 13, 5, 9});
    EXPECT_EQ(FormatSessionDate(t), "27-12-2026 13:05:09");
    EXPECT_EQ(ParseSessionDate("27-12-2026 13:05:09"), t);
    EXPECT_EQ(ParseSessionDate("29-02-2024 00:00:00"), FromLocal({2024, 2, 29, 0, 0, 0}));
}

TEST_F(DateTimeInZone, AnythingElseIsNotADate) {
    for (const char* bad : {"", "27/12/2026 13:05:09", "2026-12-27 13:05:09", "27-12-2026 13:05", "32-01-2026 00:00:00",
                            "29-02-2025 00:00:00", "27-13-2026 00:00:00", "27-12-2026 24:00:00", "27-12-2026 1a:05:09",
                            "27-12-2026 13:05:09 "}) {
        EXPECT_FALSE(ParseSessionDate(bad)) << bad;
    }
}

TEST_F(DateTimeInZone, TheDailyBoundaryIsTomorrowAtFourEvenBeforeFour) {
    const minutes four(4 * 60);
    EXPECT_EQ(NextDailyBoundary(FromLocal({2026, 12, 27, 1, 0, 0}), four), FromLocal({2026, 12, 28, 4, 0, 0}));
    EXPECT_EQ(NextDailyBoundary(FromLocal({2026, 12, 27, 5, 0, 0}), four), FromLocal({2026, 12, 28, 4, 0, 0}));
    EXPECT_EQ(NextDailyBoundary(FromLocal({2026, 12, 31, 23, 0, 0}), four), FromLocal({2027, 1, 1, 4, 0, 0}));
    // Across the spring change the boundary is still 04:00 on the wall clock, 23 hours on.
    const DateTime before = FromLocal({2026, 3, 28, 4, 0, 0});
    EXPECT_EQ(NextDailyBoundary(before, four) - before, hours(23));
}

}  // namespace
