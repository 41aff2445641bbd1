#include "host/game_clock.h"

#include <algorithm>

#include "board/board.h"
#include "host/move_stop.h"

namespace tavrin::host {
namespace {

// The moves a game is still expected to last, whatever its stage: the share of
// the time left that one move may spend.
constexpr double MOVES_TO_PLAN_FOR = 30;
// The stop flag is raised by this share of the time left at the latest: the
// engine answers within moments of it, and its flag stays up.
constexpr double HARD_SHARE_OF_TIME_LEFT = 0.5;
constexpr double MIN_SECONDS = 0.01;
constexpr double MAX_BUDGET_SECONDS = 600;

bool is_side(int side) { return side == WHITE || side == BLACK; }

}  // namespace

Reason time_control_error(const TimeControl& control) {
    if (!(control.minutes >= 0 && control.minutes <= MAX_CLOCK_MINUTES))
        return {"clock_minutes_range"_kind, "minutes per side must be from 0 (no clock) to 600"};
    if (!(control.increment >= 0 && control.increment <= MAX_CLOCK_INCREMENT))
        return {"clock_increment_range"_kind, "the increment must be from 0 to 600 seconds"};
    return {};
}

GameClock start_clock(const TimeControl& control, int side, double now) {
    GameClock clock;
    clock.control = control;
    clock.left[WHITE] = clock.left[BLACK] = control.minutes * 60;
    clock.running = is_side(side) ? side : 0;
    clock.since = now;
    return clock;
}

double time_left(const GameClock& clock, int side, double now) {
    if (!is_side(side)) return 0;
    const double spent = clock.running == side ? std::max(0.0, now - clock.since) : 0;
    return std::max(0.0, clock.left[side] - spent);
}

int flag_fallen(const GameClock& clock, double now) {
    if (!clock.control.on() || clock.running == 0) return 0;
    return time_left(clock, clock.running, now) <= 0 ? clock.running : 0;
}

void press_clock(GameClock& clock, int next, double now, bool moved) {
    if (clock.running != 0) {
        clock.left[clock.running] = time_left(clock, clock.running, now);
        if (moved) clock.left[clock.running] += clock.control.increment;
    }
    clock.running = is_side(next) ? next : 0;
    clock.since = now;
}

void stop_clock(GameClock& clock, double now) { press_clock(clock, 0, now, false); }

MoveTime move_time(const GameClock& clock, int side, double now) {
    const double left = time_left(clock, side, now);
    MoveTime time;
    time.seconds = std::min(left / MOVES_TO_PLAN_FOR + clock.control.increment, MAX_BUDGET_SECONDS);
    time.max_seconds =
        std::max(std::min(default_max_seconds(time.seconds), left * HARD_SHARE_OF_TIME_LEFT), MIN_SECONDS);
    // An increment larger than the time left must not carry the budget past
    // the limit: the engine looks at its budget only between iterations.
    time.seconds = std::max(std::min(time.seconds, time.max_seconds / 2), MIN_SECONDS / 2);
    return time;
}

Reason flag_fall_reason(int side) {
    return {"time_ran_out"_kind,
            std::string(side_name(side)) + "'s time ran out",
            {{"side", side == WHITE ? "white" : "black"}}};
}

}  // namespace tavrin::host
