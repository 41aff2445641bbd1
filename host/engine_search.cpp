#include "host/engine_search.h"

#include <climits>
#include <cstring>

#include "engine/host_exchange.h"
#include "engine/move_request.h"
#include "hash/keys.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "host/status_line.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

namespace tavrin::host {
namespace {

constexpr int NEVER_STOP = 0;

// The engine's move, then the rest of its principal variation when that
// begins with the same move.
std::vector<Move> line_of(const Position& position, const Move& move, const std::vector<std::string>& pv) {
    std::vector<Move> line = engine_line(position, pv);
    if (line.empty() || !same_move(line.front(), move)) return {move};
    return line;
}

}  // namespace

bool stop_raised(const int* stop) { return stop != nullptr && __atomic_load_n(stop, __ATOMIC_RELAXED) != 0; }

PositionSearch builtin_search(int depth, double seconds, const int* stop) {
    return [depth, seconds, stop](const Position& position, SearchResult& result, std::string& error) {
        // A refill of the keys depends on the keys before it: start from the
        // empty table of a new process, so that every search draws the same.
        std::memset(key_table, 0, sizeof key_table);
        init_keys_with_seed(ANALYSIS_SEED);
        play_now = stop != nullptr ? stop : &NEVER_STOP;
        SearchLimits limits;
        limits.max_depth = depth;
        limits.echo_to_stdout = false;
        char status[STATUS_LINE_MAX + 1] = "";
        Board board = position.board;
        const int score =
            find_best_move(board, position.side, depth > 0 ? INT_MAX : budget_milliseconds(seconds), status, limits);
        play_now = &NEVER_STOP;
        if (stop_raised(stop)) {
            error = "stopped";
            return false;
        }
        MoveList list;
        const int count = legal_moves(position, list);
        if (count > 0) move_to_host(played_move);
        const Move* move = find_played_move(position, list, count, board, host_move_buffer);
        StatusLine line;
        if (move == nullptr || !parse_status_line(status, line)) {
            error = "the engine's search gave no move";
            return false;
        }
        result.line = line_of(position, *move, line.pv);
        result.score = score;
        return true;
    };
}

PositionSearch library_search(const EngineLibrary& engine, double seconds, int* stop) {
    return [engine, seconds, stop](const Position& position, SearchResult& result, std::string& error) {
        EngineAnswer answer;
        if (!ask_engine(engine, position, seconds, stop, answer, error)) return false;
        if (stop_raised(stop)) {
            error = "stopped";
            return false;
        }
        StatusLine line;
        if (!parse_status_line(answer.status, line)) {
            error = "the engine's status line gives no evaluation: '" + answer.status + "'";
            return false;
        }
        result.line = line_of(position, answer.move, line.pv);
        result.score = line.eval;
        return true;
    };
}

}  // namespace tavrin::host
