/*
 * Carries a host's request into the search, the evaluation and the table, and copies the answers
 * into the records of builtin.h, which keeps the engine's own types out of the hosts' view. A
 * search takes its settings through SearchLimits and play_now; its score comes back as a return
 * value, but the move and the node count are picked up from process-wide variables right after it.
 * The other functions forward a call or convert a record, and the static asserts hold constants
 * declared on both sides equal.
 */
#include "engine/builtin.h"

#include <chrono>
#include <cstring>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "engine/move_request.h"
#include "eval/evaluate.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "search/alpha_beta.h"
#include "search/driver.h"
#include "search/principal_variation.h"
#include "settings/settings.h"

namespace tavrin::builtin {

// The face's figures are the engine's.
static_assert(MAX_DEPTH == DEPTH_LIMIT - 1);
static_assert(TAVRIN_STATUS_MAX == STATUS_LINE_MAX);
static_assert(LINE_TEXT_SIZE == PV_TEXT_SIZE);
// Inside this namespace the bare name is the constant of builtin.h and the qualified one the
// engine's, so two separate definitions are compared.
static_assert(HASH_MB_MAX == tavrin::HASH_MB_MAX);
static_assert(HASH_ENTRIES_PER_MB == tavrin::HASH_ENTRIES_PER_MB);
// A field added to the engine's terms and not here shows in the size.
static_assert(sizeof(EvaluationTerms) == sizeof(tavrin::EvaluationTerms));

namespace {

TermColumns columns(const tavrin::TermColumns& c) { return {c.black, c.white}; }

}  // namespace

SearchResult search(Board& board, int side, const SearchRequest& request) {
    SearchResult result;
    if (request.seed >= 0) init_fresh_keys(static_cast<uint32_t>(request.seed));
    else init_keys();
    // Asked before the search, which plays its move on this board and so changes the position in
    // question.
    result.moved = has_legal_move(sets_of_board(board), side);
    SearchLimits limits;
    limits.max_depth = request.depth;
    limits.echo_to_stdout = request.echo;
    limits.on_line = request.on_line;
    limits.line_context = request.line_context;
    char* status = request.status != nullptr ? request.status : result.status;
    play_now = request.stop;
    const auto start = std::chrono::steady_clock::now();
    // A budget of 2.5 seconds is passed as 2500 milliseconds, and the infinite NO_TIME_LIMIT as
    // INT_MAX.
    result.score = find_best_move(board, side, budget_milliseconds(request.seconds), status, limits);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Read while play_now still points at the caller's flag; the pointer is dropped next, so it
    // does not outlast the call.
    result.stopped = stop_requested();
    play_now = nullptr;
    // Without a legal move the result keeps its zeroed Move instead of whatever played_move holds.
    if (result.moved) result.move = played_move;
    result.nodes = node_count;
    // The full array is copied whatever the line's length, so a caller's buffer must really have
    // TAVRIN_STATUS_MAX + 1 chars.
    if (status != result.status) std::memcpy(result.status, status, sizeof result.status);
    return result;
}

int move_result(int score, bool moved) { return result_code(score, moved); }

bool stop_raised(const int* flag) { return stop_flag_raised(flag); }

void table_line(const Board& board, int side, char text[LINE_TEXT_SIZE]) {
    // Read between two iterations, the line must leave the search as it
    // found it: the ply count its moves raise and the table's last slot.
    const int saved_ply = ply;
    const int saved_slot = tt_last_slot;
    const uint32_t saved_check = tt_last_check;
    build_pv(board, text, side);
    ply = saved_ply;
    tt_last_slot = saved_slot;
    tt_last_check = saved_check;
}

int evaluate(const Board& board, int side) { return tavrin::evaluate(board, side); }

// Fields are matched by name, so the two structs need not share an order. A field added to both
// structs passes the size check, yet stays zero here until it gets its own line.
EvaluationTerms evaluation_terms(const Board& board, int side) {
    const tavrin::EvaluationTerms t = tavrin::evaluation_terms(board, side);
    EvaluationTerms terms{};
    for (int half = 0; half < 2; ++half) {
        terms.white_men[half] = t.white_men[half];
        terms.white_kings[half] = t.white_kings[half];
        terms.black_men[half] = t.black_men[half];
        terms.black_kings[half] = t.black_kings[half];
    }
    terms.pieces = t.pieces;
    terms.no_material = t.no_material;
    terms.material = t.material;
    terms.exchange = t.exchange;
    terms.side_to_move = columns(t.side_to_move);
    terms.balance = columns(t.balance);
    terms.only_kings = columns(t.only_kings);
    terms.back_row = columns(t.back_row);
    terms.centre = columns(t.centre);
    terms.side_edge = columns(t.side_edge);
    terms.cell_24_21 = columns(t.cell_24_21);
    terms.cell_30_15 = columns(t.cell_30_15);
    terms.cell_25_20 = columns(t.cell_25_20);
    terms.cell_29_16 = columns(t.cell_29_16);
    terms.raw = t.raw;
    terms.score = t.score;
    return terms;
}

TableFigures table_figures() { return {tt_size, tt_allocated_size(), static_cast<int>(sizeof(TTEntry))}; }

void set_table_entries(int entries) { tt_size = entries; }

const char* engine_name() { return ENGINE_NAME; }

}  // namespace tavrin::builtin
