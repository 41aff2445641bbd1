#include <climits>
#include <cmath>

#include "engine/builtin.h"
#include "engine/move_request.h"

namespace tavrin {
namespace {

constexpr int DECISIVE_RESULT = 4000;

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

// The search the hosts of this program call too, with getmove's settings:
// keys from the clock, the budget alone, the lines on standard output and in
// the host's buffer as they come.
int request_move(HostBoard host, int side, double seconds, char* status, const int* stop, HostMove* move) {
    if (status == nullptr || move == nullptr || !host_position_is_valid(host, side)) return 0;
    Board board = board_from_host(host);
    builtin::SearchRequest request;
    request.seconds = seconds;
    request.stop = stop;
    request.echo = true;
    request.status = status;
    const builtin::SearchResult result = builtin::search(board, side, request);
    if (result.moved) move_to_host(result.move);
    board_to_host(board, host);
    *move = host_move_buffer;
    return result_code(result.score, result.moved);
}

}  // namespace tavrin
