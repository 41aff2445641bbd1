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
    EXPECT_EQ(flag_fall_reason(BLACK).text, "Black's time ran out");
    EXPECT_STREQ(flag_fall_reason(BLACK).kind.name, "time_ran_out");
    EXPECT_EQ(flag_fall_reason(WHITE).params, (std::vector<std::pair<std::string, std::string>>{{"side", "white"}}));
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
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        TimeControl control;
        const char* kind;  // "" for a control that can be played
    } cases[] = {
        {{5, 3}, ""},
        {{0, 0}, ""},
        {{-1, 0}, "clock_minutes_range"},
        {{601, 0}, "clock_minutes_range"},
        {{nan, 0}, "clock_minutes_range"},
        {{5, -2}, "clock_increment_range"},
        {{5, 1e9}, "clock_increment_range"},
        {{5, nan}, "clock_increment_range"},
    };
    for (const auto& c : cases) {
        const Reason error = time_control_error(c.control);
        EXPECT_STREQ(error.kind.name, c.kind) << c.control.minutes << "+" << c.control.increment;
        EXPECT_EQ(error.text.empty(), *c.kind == '\0') << error.text;
    }
}

}  // namespace
}  // namespace tavrin::host
