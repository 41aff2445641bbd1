/*
 * Wraps a search by the built-in engine or by a library's getmove in the same kind of function
 * object, so that a caller runs either alike. Both match the move to a legal one, parse the status
 * line for the principal variation, and write the result only once nothing more can fail.
 */
#include "host/engine_search.h"

#include "engine/builtin.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "host/status_line.h"

namespace tavrin::host {
namespace {

// The engine's move, then the rest of its principal variation when that
// begins with the same move.
std::vector<Move> line_of(const Position& position, const Move& move, const std::vector<std::string>& pv) {
    std::vector<Move> line = engine_line(position, pv);
    // A variation that opens with another move is dropped whole, so the line always starts with
    // the move played.
    if (line.empty() || !same_move(line.front(), move)) return {move};
    return line;
}

}  // namespace

PositionSearch builtin_search(int depth, double seconds, const int* stop, uint32_t seed) {
    // `stop` is captured as a pointer: the flag must outlive the returned function.
    return [depth, seconds, stop, seed](const Position& position, SearchResult& result, std::string& error) {
        builtin::SearchRequest request;
        request.depth = depth;
        // Depth 12 with 3 seconds ignores the time; depth 0 keeps the 3 seconds.
        request.seconds = depth > 0 ? builtin::NO_TIME_LIMIT : seconds;
        request.seed = seed;
        request.stop = stop;
        // The search plays on this copy; `position` stays as the board before the move.
        Board board = position.board;
        const builtin::SearchResult searched = builtin::search(board, position.side, request);
        if (searched.stopped) {
            error = "stopped";
            return false;
        }
        const std::optional<Move> move = builtin_move_played(position, board, searched);
        StatusLine line;
        if (!move || !parse_status_line(searched.status, line)) {
            error = "the engine's search gave no move";
            return false;
        }
        result.line = line_of(position, *move, line.pv);
        result.score = searched.score;
        return true;
    };
}

PositionSearch library_search(const EngineLibrary& engine, double seconds, int* stop) {
    return [engine, seconds, stop](const Position& position, SearchResult& result, std::string& error) {
        EngineAnswer answer;
        if (!ask_engine(engine, position, seconds, stop, answer, error)) return false;
        // An engine stopped early may still have answered with a legal move.
        if (builtin::stop_raised(stop)) {
            error = "stopped";
            return false;
        }
        StatusLine line;
        if (!parse_status_line(answer.status, line)) {
            error = "the engine's status line gives no evaluation: '" + answer.status + "'";
            return false;
        }
        result.line = line_of(position, answer.move, line.pv);
        // getmove's result code tells only win, loss or otherwise, so the score comes from the
        // status line.
        result.score = line.eval;
        return true;
    };
}

}  // namespace tavrin::host
