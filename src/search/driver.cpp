#include "search/driver.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/square_numbers.h"
#include "hash/transposition_table.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "search/principal_variation.h"
#include "settings/settings.h"

namespace tavrin {

Move played_move{};

namespace {

int64_t clock_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Formatted output into the status buffer, cut at STATUS_LINE_MAX characters;
// returns the length of the whole text.
int format_bounded(char* status, const char* format, ...) __attribute__((format(printf, 2, 3)));

int format_bounded(char* status, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(status, STATUS_LINE_MAX + 1, format, args);
    va_end(args);
    return length;
}

// Writes one status line into the host's buffer and echoes it on standard
// output.
void write_status(char* status, const SearchLimits& limits, const StatusLine& line) {
    format_status_line(status, line);
    if (limits.echo_to_stdout) {
        std::printf("\n%s", status);
        std::fflush(stdout);
    }
    if (limits.on_line != nullptr) limits.on_line(status, limits.line_context);
}

int table_root_move(const Board& board, int side, int& from, int& to) {
    int score = 0, alpha = -WIN_SCORE, beta = WIN_SCORE;
    from = -1;
    to = -1;
    return tt_probe(board, PROBE_MOVE_ONLY, score, alpha, beta, from, to, side);
}

// One iteration's aspiration loop: the window around the last score, then
// (-210, 210), then the full window, whose score is taken as it comes.
int aspiration_search(Board& board, int depth, int alpha, int beta, int side) {
    int score = alpha_beta(board, depth, alpha, beta, side, 0);
    if (alpha < score && score < beta) return score;
    score = alpha_beta(board, depth, -WIDE_WINDOW, WIDE_WINDOW, side, 0);
    if (-WIDE_WINDOW < score && score < WIDE_WINDOW) return score;
    return alpha_beta(board, depth, -WIN_SCORE, WIN_SCORE, side, 0);
}

}  // namespace

int format_status_line(char* status, const StatusLine& line) {
    const long long nodes = line.nodes;
    switch (line.kind) {
        case StatusKind::THINKING:
            return format_bounded(status, "[thinking] [depth %i] [move %s] [time %.2f] [eval %i] [nodes %lld]",
                                  line.depth, line.move, line.elapsed, line.score, nodes);
        case StatusKind::INTERRUPTED:
            return format_bounded(status, "[interrupted] [depth %i] [move %s] [time %.2f] [eval %i] [nodes %lld]",
                                  line.depth, line.move, line.elapsed, line.score, nodes);
        case StatusKind::DONE:
            return format_bounded(status, "[done] [depth %i] [move %s] [time %.2f] [eval %i] [nodes %lld] [PV%s]",
                                  line.depth, line.move, line.elapsed, line.score, nodes, line.pv);
    }
    return 0;
}

int find_best_move(Board& board, int side, int budget_ms, char* status, const SearchLimits& limits) {
    // Start.
    node_count = 0;
    int alpha = -WIN_SCORE, beta = WIN_SCORE;
    int reported = 0;
    ply = 0;
    clear_history();
    reset_search_tables();
    const int64_t start = clock_ms();
    std::snprintf(status, STATUS_LINE_MAX + 1, "%s", ENGINE_NAME);

    MoveList list;
    // A stop request before the depth-1 search has a move must not leave the
    // move of an earlier request to be played: start from this position's first.
    if (generate_legal_moves(board, list, side) > 0) root_best_move = list[0];
    alpha_beta(board, 1, -WIN_SCORE, WIN_SCORE, side, 0);

    int depth = START_DEPTH;
    int score = 0;
    double elapsed = 0.0;
    Move saved_move{};
    char move_text[NOTATION_SIZE] = "";
    for (;;) {
        // One iteration.
        saved_move = root_best_move;
        score = aspiration_search(board, depth, alpha, beta, side);
        alpha = score - ASPIRATION_MARGIN;
        beta = score + ASPIRATION_MARGIN;
        elapsed = static_cast<double>(clock_ms() - start) * 0.001;

        int table_from, table_to;
        table_root_move(board, side, table_from, table_to);
        const int count = generate_legal_moves(board, list, side);
        if (count == 0) return side == BLACK ? -WIN_SCORE : WIN_SCORE;
        for (int i = 0; i < count; ++i)
            if (move_from_cell(list[i]) == table_from && move_to_cell(list[i]) == table_to) reported = i;
        move_notation(list[reported], move_text);
        write_status(status, limits, {StatusKind::THINKING, depth, move_text, elapsed, score, node_count, ""});

        // Whether to go one ply deeper, in this order.
        if (budget_ms < elapsed * 1000 || (limits.max_depth > 0 && depth >= limits.max_depth)) break;
        if (std::abs(score) > DECISIVE_SCORE) break;
        if (count == 1) {
            score = 0;
            root_best_move = list[0];
            break;
        }
        if (stop_requested()) break;
        clear_killers();
        if (++depth >= DEPTH_LIMIT) break;
    }

    // End: on a stop request the move of the last finished iteration is played.
    if (stop_requested()) {
        --depth;
        move_notation(saved_move, move_text);
        write_status(status, limits, {StatusKind::INTERRUPTED, depth, move_text, elapsed, score, node_count, ""});
        make_move(board, saved_move);
        played_move = saved_move;
        return score;
    }
    char pv[PV_TEXT_SIZE];
    build_pv(board, pv, side);
    write_status(status, limits, {StatusKind::DONE, depth, move_text, elapsed, score, node_count, pv});
    make_move(board, root_best_move);
    played_move = root_best_move;
    return score;
}

}  // namespace tavrin
