// Every legal move of a position scored by the engine: each move's position
// searched with the same search and its score negated, so that the moves can
// be shown side by side, best first. The engine's search is called as it is,
// once a move; a host gets the moves one at a time as their searches finish
// and may stop between any two. Nothing here is global: the board's engine
// thread calls it as the command line does.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/engine_search.h"
#include "host/position_text.h"

namespace tavrin::host {

// Forced replies played through after a move before its position is
// searched, since the engine scores a position with one legal move as even;
// more than any game has in a row, few enough to bound a made-up position.
inline constexpr int MAX_FORCED_REPLIES = 64;

// One legal move and the engine's view of it.
struct MoveScore {
    Move move{};
    // Engine points (a man 200) from the mover's view; none for the only
    // legal move, which is not searched.
    std::optional<int> score;
    std::vector<Move> line;  // the move, any forced replies, then the line the search expects
    // The move, or the forced replies after it, leave a side without a move:
    // a game over, scored without a search.
    bool ends_game = false;
};

struct MoveScores {
    int legal = 0;                 // the legal moves of the position
    std::vector<MoveScore> moves;  // those scored so far, best first; equal scores in generation order
    bool stopped = false;          // the stop flag ended the work before every move was scored
};

// Told of each move as its score is known: the move, and every move scored so
// far, best first.
using MoveScoreReport = std::function<void(const MoveScore& scored, const MoveScores& so_far)>;

// The score of one legal move of `position`: its forced replies played
// through, then `search` of the position reached, negated as the side to move
// there requires. A side left without a move scores a win or a loss without
// a search, nearer wins higher as the engine counts them. False with the
// reason when the search fails.
bool score_move(const Position& position, const Move& move, const PositionSearch& search, MoveScore& scored,
                std::string& error);

// Every legal move of `position` scored by score_move, in generation order,
// each handed to `report` (when set) as it is done. The only legal move is
// given without a search. A raised `*stop` (null for none) ends the work
// before the next move, and a search it cuts short is left out: then
// `scores.stopped` is set and the result holds the moves done. False with the
// reason when a search fails for another cause.
bool score_moves(const Position& position, const PositionSearch& search, const int* stop, const MoveScoreReport& report,
                 MoveScores& scores, std::string& error);

}  // namespace tavrin::host
