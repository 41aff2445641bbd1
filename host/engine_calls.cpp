/*
 * Asks an engine for a move, either one behind a library interface or the built-in search, and
 * turns the reply into a move of the host's own legal list. Both routes hand over the position,
 * take back the board after the move and a record of its squares, and let find_played_move match
 * these against the legal moves. An answer is filled only when a match is found. The rest sends an
 * engine library its hash size and asks its name.
 */
#include "host/engine_calls.h"

#include <cstring>

#include "host/game.h"
#include "host/status_line.h"

namespace tavrin::host {
namespace {

int record_cell(const int32_t pair[2]) { return xy_to_cell(pair[0], pair[1]); }

// Compares square by square in order of capture. The caller must have found the two counts equal,
// as only the count of `move` is looked at.
bool same_captures(const Move& move, const HostMove& record) {
    for (int k = 0; k < capture_count(move); ++k)
        if (record_cell(record.captured_squares[k]) != packed_cell(move.captured[k])) return false;
    return true;
}

// Line ends at the end of the text are dropped first, so "a\nb\n" gives "b" and not an empty line.
std::string last_line(const char* text) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    const size_t newline = line.rfind('\n');
    return newline == std::string::npos ? line : line.substr(newline + 1);
}

using LineHandler = std::function<void(const std::string& line)>;

// A plain function, as the search takes a function pointer and an untyped context. `context` must
// point to the pair built in ask_builtin_engine.
void hand_on_line(const char* text, void* context) {
    const auto& on_line = *static_cast<const std::pair<const LineHandler*, const Position*>*>(context);
    std::string line(text);
    StatusLine read;
    if (parse_status_line(line, read) && read.kind == LineKind::thinking) {
        char pv[builtin::LINE_TEXT_SIZE] = "";
        // Starts from the position asked about, not from the board handed to the search, which the
        // search changes.
        builtin::table_line(on_line.second->board, on_line.second->side, pv);
        line.append(" [PV").append(pv).append("]");
    }
    (*on_line.first)(line);
}

}  // namespace

// Returns a pointer into `list`, valid as long as the list is, or null when no legal move fits.
// Captures in the recorded order decide at once; failing that, the first move with the same ends,
// number of captures and resulting board is taken.
const Move* find_played_move(const Position& position, const MoveList& list, int count, const Board& after,
                             const HostMove& record) {
    const Move* found = nullptr;
    const int captures = record.capture_count;
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        // The cheap comparisons come first, so a move is played out only when its squares and
        // count already fit.
        if (move_from_cell(move) != record_cell(record.from_square) ||
            move_to_cell(move) != record_cell(record.to_square) || capture_count(move) != captures ||
            play_move(position, move).board != after)
            continue;
        if (same_captures(move, record)) return &move;
        // Two routes may take the same pieces in another order and end on the same board, so
        // either is a true account of what was played.
        if (found == nullptr) found = &move;
    }
    return found;
}

// `after` must be the board as the search left it. The move is returned by value because the list
// it is found in ends with this call.
std::optional<Move> builtin_move_played(const Position& position, const Board& after,
                                        const builtin::SearchResult& searched) {
    if (!searched.moved) return std::nullopt;
    MoveList list;
    const int count = legal_moves(position, list);
    HostMove record{};
    move_to_host(searched.move, record);
    const Move* move = find_played_move(position, list, count, after, record);
    if (move == nullptr) return std::nullopt;
    return *move;
}

void position_to_host(const Position& position, HostBoard host) {
    // The size is that of the type: `host` is an array parameter, hence a pointer, and its own
    // size would be too small.
    std::memset(host, 0, sizeof(HostBoard));
    board_to_host(position.board, host);
}

bool ask_engine(const EngineLibrary& engine, const Position& position, double seconds, int* stop, EngineAnswer& answer,
                std::string& error) {
    EngineStatus status{};
    return ask_engine(engine, position, seconds, stop, status, answer, error);
}

// The whole status text stays with the caller, also when the call fails; the answer keeps only its
// last line.
bool ask_engine(const EngineLibrary& engine, const Position& position, double seconds, int* stop, EngineStatus& status,
                EngineAnswer& answer, std::string& error) {
    HostBoard host;
    position_to_host(position, host);
    HostMove record{};
    // The engine writes its move into `host` and `record`, which is why the legal moves below come
    // from `position`, still unchanged.
    const int code = engine.getmove(host, position.side, seconds, status.data(), stop, 0, 0, &record);
    // Ends the text within the buffer whatever the engine wrote, before last_line reads it as a
    // string.
    status.back() = '\0';
    if (code == 0) {
        error = "the engine refused the position";
        return false;
    }
    MoveList list;
    const int count = legal_moves(position, list);
    const Move* move = find_played_move(position, list, count, board_from_host(host), record);
    if (move == nullptr) {
        error = "the engine played an illegal move";
        // Squares are named only when both convert to a cell; otherwise the message stays general.
        if (record_cell(record.from_square) != 0 && record_cell(record.to_square) != 0)
            error += " from " + square_name(cell_to_square(record_cell(record.from_square))) + " to " +
                     square_name(cell_to_square(record_cell(record.to_square)));
        return false;
    }
    answer.move = *move;
    answer.result_code = code;
    answer.status = last_line(status.data());
    return true;
}

bool ask_builtin_engine(const Position& position, double seconds, const int* stop, const LineHandler& on_line,
                        EngineAnswer& answer, std::string& error) {
    // Holds pointers to the arguments, which outlive the search since it returns before this
    // function does.
    std::pair<const LineHandler*, const Position*> context{&on_line, &position};
    builtin::SearchRequest request;
    request.seconds = seconds;
    request.stop = stop;
    request.echo = true;
    request.on_line = on_line ? hand_on_line : nullptr;
    request.line_context = &context;
    // The search plays its move on this copy; `position` remains the board before it, which the
    // matching needs.
    Board board = position.board;
    const builtin::SearchResult searched = builtin::search(board, position.side, request);
    const std::optional<Move> move = builtin_move_played(position, board, searched);
    if (!move) {
        error = "the engine's search gave no move";
        return false;
    }
    answer.move = *move;
    answer.result_code = builtin::move_result(searched.score, searched.moved);
    answer.status = last_line(searched.status);
    return true;
}

bool set_engine_hash(const EngineLibrary& engine, int megabytes, std::string& error) {
    char reply[ENGINE_STATUS_SIZE] = {};
    const std::string command = "set hashsize " + std::to_string(megabytes);
    // Zero means the command was not accepted, any other reply that it was; the text of the reply
    // is not used.
    if (engine.enginecommand(command.c_str(), reply) != 0) return true;
    error = "the engine refuses a hash size of " + std::to_string(megabytes) + " MB";
    return false;
}

// The fallback serves both an engine that does not answer the command and one that answers with an
// empty name.
std::string engine_name(const EngineLibrary& engine, const std::string& fallback) {
    char reply[ENGINE_STATUS_SIZE] = {};
    if (engine.enginecommand("name", reply) == 0) return fallback;
    reply[ENGINE_STATUS_SIZE - 1] = '\0';
    const std::string name = last_line(reply);
    return name.empty() ? fallback : name;
}

}  // namespace tavrin::host
