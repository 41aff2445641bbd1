// Iterative deepening with aspiration windows, status lines and time rules.
#pragma once

#include <cstdint>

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
    // Handed each status line as it is written, so that the host reads every
    // one, however fast the iterations; null for none.
    void (*on_line)(const char* line, void* context) = nullptr;
    void* line_context = nullptr;
};

// The figures of one status line: "[thinking]" after an iteration, then
// "[interrupted]" or "[done]" (with the principal variation) at the end.
enum class StatusKind { THINKING, INTERRUPTED, DONE };
struct StatusLine {
    StatusKind kind;
    int depth;
    const char* move;  // the move's notation
    double elapsed;    // seconds
    int score;
    int64_t nodes;
    const char* pv;  // DONE only: the principal variation text
};

// Writes the line into the host's buffer: never more than STATUS_LINE_MAX
// characters and a NUL, whatever the figures. Returns the length of the whole
// line, more than STATUS_LINE_MAX when it had to be cut.
int format_status_line(char* status, const StatusLine& line);

// The move that find_best_move played last, for the library frame to hand to
// the host.
extern Move played_move;

// Searches the position and plays the chosen move on `board` and in
// played_move. Returns the score from the view of `side`, or -5000 (BLACK) /
// 5000 (WHITE) when the side has no legal move, and then plays nothing.
// `status` receives the status lines (at most STATUS_LINE_MAX characters and
// a NUL).
int find_best_move(Board& board, int side, int budget_ms, char* status, const SearchLimits& limits = SearchLimits{});

}  // namespace tavrin
