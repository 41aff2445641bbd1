// A chess clock for a game with time controls: minutes for each side plus an
// increment for every move made. Times are seconds on any steady scale that
// the caller reads (a real clock, or a test's own), so that the arithmetic
// never looks at the time itself.
#pragma once

#include <string>

#include "host/position_text.h"
#include "host/reason.h"

namespace tavrin::host {

struct TimeControl {
    double minutes = 0;    // per side; 0 for a game without clocks
    double increment = 0;  // seconds added after each move of that side
    bool on() const { return minutes > 0; }
};

inline constexpr double MAX_CLOCK_MINUTES = 600;
inline constexpr double MAX_CLOCK_INCREMENT = 600;

struct GameClock {
    TimeControl control;
    BySide<double> left;  // when it last stopped
    int running = 0;      // the side whose time runs, 0 when stopped
    double since = 0;     // when the running clock was last started
};

// Why a time control cannot be played, its text empty when it can.
Reason time_control_error(const TimeControl& control);

// Both sides given their minutes; `side`'s time starts running `now`.
GameClock start_clock(const TimeControl& control, int side, double now);
// The time `side` has left at `now`, never below 0.
double time_left(const GameClock& clock, int side, double now);
// The side whose time has run out at `now`, or 0.
int flag_fallen(const GameClock& clock, double now);
// Ends the running side's turn: its time is charged (never below 0), the
// increment added when it made a move, and `next`'s time starts.
void press_clock(GameClock& clock, int next, double now, bool moved);
// Stops the clock, charging the running side.
void stop_clock(GameClock& clock, double now);

// What the engine is given for a move on its clock: a share of its time left
// plus its increment as the budget, and a hard limit (its stop flag) that is
// above the budget and well inside the time it has, so that the engine's
// flag does not fall while it thinks.
struct MoveTime {
    double seconds = 0;
    double max_seconds = 0;
};
MoveTime move_time(const GameClock& clock, int side, double now);

// "White's time ran out": the reason of a game lost on time.
Reason flag_fall_reason(int side);

}  // namespace tavrin::host
