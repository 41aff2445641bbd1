// The clock of a game with time controls, on a time source of the test's own:
// time charged only to the side to move, the increment after a move, the
// flag, and the engine's time for a move taken from its clock.
#include <gtest/gtest.h>

#include <limits>

#include "board/board.h"
#include "host/game_clock.h"
#include "host/move_stop.h"

namespace tavrin::host {
namespace {

// A time source the test moves by hand.
struct TestTime {
    double now = 1000;
    void pass(double seconds) { now += seconds; }
};

TEST(GameClock, OnlyTheSideToMoveSpendsItsTimeAndAMoveEarnsTheIncrement) {
    TestTime time;
    GameClock clock = start_clock({5, 3}, WHITE, time.now);
    time.pass(10);
    EXPECT_DOUBLE_EQ(time_left(clock, WHITE, time.now), 290);
    EXPECT_DOUBLE_EQ(time_left(clock, BLACK, time.now), 300);
    press_clock(clock, BLACK, time.now, true);
    time.pass(20);
    EXPECT_DOUBLE_EQ(time_left(clock, WHITE, time.now), 293);
    EXPECT_DOUBLE_EQ(time_left(clock, BLACK, time.now), 280);
    // A move taken back hands the turn over without an increment.
    press_clock(clock, WHITE, time.now, false);
    EXPECT_DOUBLE_EQ(time_left(clock, BLACK, time.now), 280);
    stop_clock(clock, time.now);
    time.pass(100);
    EXPECT_DOUBLE_EQ(time_left(clock, WHITE, time.now), 293);
    EXPECT_EQ(flag_fallen(clock, time.now), 0);
}

TEST(GameClock, TheFlagFallsWhenTheRunningSidesTimeIsGone) {
    TestTime time;
    GameClock clock = start_clock({1, 0}, BLACK, time.now);
    time.pass(59.9);
    EXPECT_EQ(flag_fallen(clock, time.now), 0);
    time.pass(0.1);
    EXPECT_EQ(flag_fallen(clock, time.now), BLACK);
    time.pass(30);
    EXPECT_DOUBLE_EQ(time_left(clock, BLACK, time.now), 0) << "time left never goes below 0";
    // Pressed late, the side keeps nothing but its increment.
    press_clock(clock, WHITE, time.now, true);
    EXPECT_DOUBLE_EQ(clock.left[BLACK], 0);
    EXPECT_EQ(flag_fall_reason(BLACK), "Black's time ran out");
}

TEST(GameClock, AGameWithoutClocksNeverLosesOnTime) {
    TestTime time;
    const GameClock clock = start_clock({0, 0}, WHITE, time.now);
    time.pass(1e6);
    EXPECT_EQ(flag_fallen(clock, time.now), 0);
}

TEST(GameClock, TheEnginesBudgetIsAShareOfItsTimePlusTheIncrementUnderItsLimit) {
    struct Case {
        TimeControl control;
        double spent;  // by the engine's side before its move
    };
    const Case cases[] = {
        {{5, 0}, 0},        {{5, 3}, 0},   {{1, 0}, 55},     {{1, 30}, 58},
        {{0.5, 600}, 29.9}, {{600, 0}, 0}, {{3, 2}, 179.99}, {{1, 1}, 60},
    };
    for (const Case& c : cases) {
        TestTime time;
        const GameClock clock = start_clock(c.control, WHITE, time.now);
        time.pass(c.spent);
        const double left = time_left(clock, WHITE, time.now);
        const MoveTime move = move_time(clock, WHITE, time.now);
        SCOPED_TRACE(testing::Message() << c.control.minutes << "+" << c.control.increment << " after " << c.spent);
        EXPECT_GT(move.seconds, 0);
        EXPECT_GT(move.max_seconds, 0) << "0 would mean no limit at all";
        EXPECT_LT(move.seconds, move.max_seconds);
        if (left > 1) {
            EXPECT_LE(move.max_seconds, left / 2) << "the engine's flag must not fall while it thinks";
        }
        EXPECT_LE(move.seconds, left / 30 + c.control.increment + 1e-9);
    }
    // With time to spare the share is what it says: a thirtieth plus the increment.
    const MoveTime roomy = move_time(start_clock({5, 2}, WHITE, 0), WHITE, 0);
    EXPECT_DOUBLE_EQ(roomy.seconds, 300.0 / 30 + 2);
    EXPECT_DOUBLE_EQ(roomy.max_seconds, default_max_seconds(roomy.seconds));
}

TEST(GameClock, TimeControlsOutsideTheirRangeAreRefused) {
    EXPECT_EQ(time_control_error({5, 3}), "");
    EXPECT_EQ(time_control_error({0, 0}), "");
    EXPECT_NE(time_control_error({-1, 0}), "");
    EXPECT_NE(time_control_error({601, 0}), "");
    EXPECT_NE(time_control_error({5, -2}), "");
    EXPECT_NE(time_control_error({5, 1e9}), "");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(time_control_error({nan, 0}), "");
    EXPECT_NE(time_control_error({5, nan}), "");
}

}  // namespace
}  // namespace tavrin::host
