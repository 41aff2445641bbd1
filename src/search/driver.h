// Iterative deepening with aspiration windows, status lines and time rules.
#pragma once

#include "board/board.h"

namespace tavrin {

inline constexpr int START_DEPTH = 3;
inline constexpr int DEPTH_LIMIT = 50;
inline constexpr int ASPIRATION_MARGIN = 10;
inline constexpr int WIDE_WINDOW = 210;
inline constexpr int DECISIVE_SCORE = 4949;

// Longest status line written, NUL excluded.
inline constexpr int STATUS_LINE_MAX = 255;

// Options of the command-line host; getmove uses the defaults.
struct SearchLimits {
    int max_depth = 0;           // > 0: stop after the iteration of this depth
    bool echo_to_stdout = true;  // print each status line on standard output
};

// Searches the position, plays the chosen move on `board` and fills the
// record buffer. Returns the score from the view of `side`, or -5000 (BLACK)
// / 5000 (WHITE) when the side has no legal move. `status` receives the status
// lines (at most STATUS_LINE_MAX characters and a NUL).
int find_best_move(Board& board, int side, int budget_ms, char* status,
                   const SearchLimits& limits = SearchLimits{});

}  // namespace tavrin
