#include "foundation/tq_limit_occurrence.h"

#include "engine/core/time.h"
#include "foundation/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km {
namespace {

constexpr const char* kRefusedLine =
    "<color=red>TQLimitOccurrence: Not allow to run, wait for cooldown.</color>";

class TQLimitOccurrenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetRealClock([this] { return now; });
    }
    void TearDown() override { Time::SetRealClock(nullptr); }
    bool At(double seconds) {
        now = seconds;
        return limiter.AllowToRun();
    }

    double now = 0.0;
    TQLimitOccurrence limiter;
};

TEST_F(TQLimitOccurrenceTest, SuspendsAfterTheEleventhAttemptInAMinute) {
    test::LogCapture log;
    // Started well after launch: the first attempt opens a window whatever the clock says.
    const double start = 1000.0;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(At(start + i * 5.0)) << "attempt " << i + 1;
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(At(start + 59.0));
    EXPECT_EQ(log.lines, std::vector<std::string>{kRefusedLine});
    // Past the minute but still inside the suspension.
    EXPECT_FALSE(At(start + 61.0));
    EXPECT_FALSE(At(start + 7199.0));
    EXPECT_EQ(log.lines.size(), 3u);
    // The suspension counts from the start of the window; then a new window opens.
    EXPECT_TRUE(At(start + 7200.5));
    EXPECT_EQ(limiter.countOccurInMinute, 1);
    EXPECT_FLOAT_EQ(limiter.lastOccurTime, static_cast<float>(start + 7200.5));
    for (int i = 1; i < 10; ++i) {
        EXPECT_TRUE(At(start + 7201.0 + i));
    }
    EXPECT_FALSE(At(start + 7215.0));
}

TEST_F(TQLimitOccurrenceTest, TenRunsThenAPauseOpensANewWindow) {
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(At(i));
    }
    EXPECT_TRUE(At(60.0));
    EXPECT_EQ(limiter.countOccurInMinute, 1);
    EXPECT_TRUE(At(61.0));
}

TEST_F(TQLimitOccurrenceTest, FirstAttemptRightAfterStartUpIsAllowed) {
    EXPECT_TRUE(At(0.0));
}

} // namespace
} // namespace km
