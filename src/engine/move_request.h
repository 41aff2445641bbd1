// The host's two board requests: validate a move and play one.
#pragma once

#include "engine/host_exchange.h"

namespace tavrin {

// islegal: 1 when `from`-`to` names a legal move of `side`, whose record is
// then copied into `move`.
int check_move(const HostBoard board, int side, int from, int to, HostMove* move);

// getmove: plays a move within `seconds`; returns the result code (0 for a
// refused call, which touches nothing). A null `stop` never stops the search.
int request_move(HostBoard board, int side, double seconds, char* status, const int* stop, HostMove* move);

// Milliseconds in a budget of seconds, truncated toward zero; NaN counts as 0
// and out-of-range budgets are clamped to the int range.
int budget_milliseconds(double seconds);

// 1 the side to move is winning, 2 losing, 3 otherwise.
int result_code(int score, bool has_legal_move);

}  // namespace tavrin
