#include "host/move_scores.h"

#include <algorithm>

#include "engine/builtin.h"
#include "host/game.h"

namespace tavrin::host {
namespace {

// The engine scores a win as WIN_SCORE less the plies to it; no search
// reaches this many.
constexpr int WIN_HORIZON = 200;

// A win or loss seen `plies` further from the root than where it was scored
// is that much further away.
int farther(int score, int plies) {
    if (score > WIN_SCORE - WIN_HORIZON) return score - plies;
    if (score < WIN_HORIZON - WIN_SCORE) return score + plies;
    return score;
}

void insert_best_first(std::vector<MoveScore>& moves, MoveScore scored) {
    const int score = scored.score.value_or(0);
    const auto at = std::find_if(moves.begin(), moves.end(),
                                 [score](const MoveScore& other) { return other.score.value_or(0) < score; });
    moves.insert(at, std::move(scored));
}

}  // namespace

bool score_move(const Position& position, const Move& move, const PositionSearch& search, MoveScore& scored,
                std::string& error) {
    MoveScore found;
    found.move = move;
    found.line = {move};
    Position at = play_move(position, move);
    // Plies from `position` to `at`; the side to move at `at` is the mover's
    // opponent when it is odd.
    int plies = 1;
    for (;;) {
        MoveList list;
        const int count = legal_moves(at, list);
        const int sign = plies % 2 == 1 ? -1 : 1;
        if (count == 0) {
            found.score = sign * (plies - WIN_SCORE);
            found.ends_game = true;
            break;
        }
        if (count > 1 || plies > MAX_FORCED_REPLIES) {
            SearchResult result;
            if (!search(at, result, error)) return false;
            found.score = sign * farther(result.score, plies);
            found.line.insert(found.line.end(), result.line.begin(), result.line.end());
            break;
        }
        found.line.push_back(list[0]);
        at = play_move(at, list[0]);
        ++plies;
    }
    scored = std::move(found);
    return true;
}

bool score_moves(const Position& position, const PositionSearch& search, const int* stop, const MoveScoreReport& report,
                 MoveScores& scores, std::string& error) {
    scores = MoveScores{};
    MoveList list;
    scores.legal = legal_moves(position, list);
    if (scores.legal == 1) {
        MoveScore only;
        only.move = list[0];
        only.line = {list[0]};
        scores.moves.push_back(only);
        if (report) report(scores.moves.front(), scores);
        return true;
    }
    for (int i = 0; i < scores.legal; ++i) {
        if (builtin::stop_raised(stop)) {
            scores.stopped = true;
            return true;
        }
        MoveScore scored;
        if (!score_move(position, list[i], search, scored, error)) {
            // A search cut short by the flag is no score; the moves before it stand.
            if (builtin::stop_raised(stop)) {
                scores.stopped = true;
                error.clear();
                return true;
            }
            return false;
        }
        const MoveScore copy = scored;
        insert_best_first(scores.moves, std::move(scored));
        if (report) report(copy, scores);
    }
    return true;
}

}  // namespace tavrin::host
