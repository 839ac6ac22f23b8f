/*
 * Checks that a live LogCapture records plain, warning and error lines alike, and that its counts
 * can filter by level, by text fragment or by both.
 */
#include "platform/engine/log.h"

#include <gtest/gtest.h>

using engine::Debug;
using engine::LogCapture;
using engine::LogLevel;

TEST(LogCapture, SeesEveryLevelAndCountsByFragment) {
    LogCapture log;
    Debug::Log("scene loaded: Garage");
    Debug::LogWarning("save: backup used");
    Debug::LogError("save: unreadable");
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Count("save:"), 2);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "unreadable"), 1);
    EXPECT_FALSE(log.Contains("Level"));
}
