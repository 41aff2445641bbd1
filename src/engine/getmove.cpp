/*
 * Carries out one move request in a fixed order: check the arguments, set up the keys, convert the
 * board, search, then write the results back. The search works on a converted copy, so the host's
 * board and move record are written only once it has finished.
 */
#include <climits>
#include <cmath>

#include "board/captures.h"
#include "board/quiet_moves.h"
#include "engine/move_request.h"
#include "hash/keys.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

namespace tavrin {
namespace {

constexpr int DECISIVE_RESULT = 4000;

// The flag a host gets when it passes none: never raised.
constexpr int NEVER_STOP = 0;

bool side_can_move(Board& board, int side) {
    MoveList list;
    return generate_captures(board, list, side) > 0 || generate_moves(board, list, side) > 0;
}

}  // namespace

int budget_milliseconds(double seconds) {
    const double ms = seconds * 1000.0;
    // NaN fails both range tests below, and converting it to int would be undefined.
    if (std::isnan(ms)) return 0;
    if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (ms <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(ms);
}

// One meaning for both colours, from the view of the side to move.
int result_code(int score, bool has_legal_move) {
    // The limits are strict: with a legal move, 4001 gives 1, while 4000 and -4000 give 3.
    if (!has_legal_move || score < -DECISIVE_RESULT) return 2;
    if (score > DECISIVE_RESULT) return 1;
    return 3;
}

int request_move(HostBoard host, int side, double seconds, char* status, const int* stop,
                 HostMove* move) {
    if (status == nullptr || move == nullptr ||
        !host_position_is_valid(host, side))
        return 0;
    const int budget_ms = budget_milliseconds(seconds);
    init_keys();
    Board board = board_from_host(host);
    const bool can_move = side_can_move(board, side);
    play_now = stop != nullptr ? stop : &NEVER_STOP;
    const int score = find_best_move(board, side, budget_ms, status);
    // Without a legal move the buffer is not refilled, so the host receives the record already
    // there.
    if (can_move) move_to_host(played_move);
    board_to_host(board, host);
    *move = host_move_buffer;
    return result_code(score, can_move);
}

}  // namespace tavrin
