// tavrin analyse: one search as a move request runs it, with its status lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/board_view.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/search_summary.h"
#include "engine/builtin.h"
#include "engine/tavrin.h"
#include "host/draw_rules.h"
#include "host/egdb_probe.h"
#include "host/game.h"
#include "host/game_analysis.h"
#include "host/move_scores.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/status_line.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The move that took `before` to `after`: the search plays its choice on the
// board it is given.
const Move* move_between(const Position& before, const Board& after, const MoveList& list, int count) {
    // Moves are told apart by the board they lead to. If two of them give the same board, the
    // first in the list is returned.
    for (int i = 0; i < count; ++i)
        if (play_move(before, list[i]).board == after) return &list[i];
    return nullptr;
}

// The move chosen, the figures of the last finished iteration and the line
// the table holds after the move.
void print_best_move(const Position& position, const Board& after, const SearchReport& report) {
    MoveList list;
    const int count = legal_moves(position, list);
    const Move* best = move_between(position, after, list, count);
    if (best == nullptr) return;
    const std::string note = search_note(report);
    if (!note.empty()) std::printf("%s\n", note.c_str());
    std::printf("best move: %s\nsearch: %s\n", describe_move(*best).c_str(),
                search_figures(report, position.side).c_str());
    // The line is the engine's own, its [done] line's PV. A search stopped
    // before it wrote one leaves only the transposition table, whose line is
    // read from the position after the move and said to be so.
    std::string line;
    for (const Move& move : engine_line(position, report.last.pv))
        line.append(line.empty() ? "" : " ").append(move_text(move, true));
    if (!line.empty()) {
        std::printf("line: %s\n", line.c_str());
        return;
    }
    char pv[builtin::LINE_TEXT_SIZE] = "";
    builtin::table_line(after, opponent(position.side), pv);
    line = move_text(*best, true);
    for (const Move& move : engine_line(play_move(position, *best), variation_moves(pv)))
        line.append(" ").append(move_text(move, true));
    std::printf("line (from the transposition table, the search having written none): %s\n", line.c_str());
}

// Called by the search for its status lines, with the report passed back as an untyped pointer.
// Text that does not parse leaves the report as it was.
void read_line_into(const char* text, void* report) {
    host::StatusLine line;
    if (parse_status_line(text, line)) read_search_line(*static_cast<SearchReport*>(report), line);
}

constexpr const char* SCORING_STOPPED_MESSAGE =
    "\n[stop] scoring stopped: the moves scored so far follow; Ctrl-C again quits\n";

// "+0.35", "-1.20", "0.00": engine points in men, as annotate writes them,
// from the mover's view.
std::string men_text(int points) {
    const int hundredths = hundredths_of_points(points);
    std::string text(hundredths > 0 ? "+" : "");
    return text.append(eval_text(hundredths));
}

std::string line_text(const std::vector<Move>& line) {
    std::string text;
    for (const Move& move : line) text.append(text.empty() ? "" : " ").append(move_text(move, true));
    return text;
}

// What a score means when no search gave it.
std::string score_note(const MoveScore& scored) {
    if (!scored.score) return "  (the only legal move: played without a search)";
    if (!scored.ends_game) return {};
    return *scored.score > 0 ? "  (wins: the opponent is left without a move)"
                             : "  (loses: the mover is left without a move)";
}

// Each move as its search finishes, in the engine's order, then all of them
// best first: the move, its evaluation and the line the search expects.
int analyse_all_moves(const Arguments& arguments, const Position& position, int depth, double seconds, int64_t seed) {
    int stop = 0;
    // The move is the first ply: a move's position is searched one ply less,
    // so that --depth D looks as far ahead as a search of the position to D.
    const int move_depth = depth > 0 ? depth - 1 : 0;
    const PositionSearch search =
        builtin_search(move_depth, depth > 0 ? 0 : seconds, &stop, static_cast<uint32_t>(seed));
    MoveList list;
    const int count = legal_moves(position, list);
    char how[96];
    if (depth > 0) std::snprintf(how, sizeof how, "each searched to depth %d after it", move_depth);
    else std::snprintf(how, sizeof how, "each searched for %g s", seconds);
    if (count == 1) std::printf("\n%s to move: one legal move\n", side_name(position.side));
    else std::printf("\n%s to move: %d legal moves, %s\n", side_name(position.side), count, how);
    std::fflush(stdout);
    const MoveScoreReport report = [count](const MoveScore& scored, const MoveScores& so_far) {
        if (!scored.score) return;
        std::printf("  %zu/%d  %-24s %6s\n", so_far.moves.size(), count, describe_move(scored.move).c_str(),
                    men_text(*scored.score).c_str());
        std::fflush(stdout);
    };
    MoveScores scores;
    std::string error;
    bool scored = false;
    install_interrupt_handler();
    {
        const InterruptTarget interrupt(&stop, SCORING_STOPPED_MESSAGE);
        scored = score_moves(position, search, &stop, report, scores, error);
    }
    if (!scored) return command_error(arguments, error, 1);
    std::printf("\n");
    if (scores.stopped)
        std::printf("stopped: %zu of %d moves scored; the others are left out\n", scores.moves.size(), count);
    std::printf("the moves, best first (evaluations in men, a man 1.00, for %s):\n", side_name(position.side));
    size_t width = 0;
    for (const MoveScore& move : scores.moves) width = std::max(width, describe_move(move.move).size());
    int rank = 0;
    for (const MoveScore& move : scores.moves)
        std::printf("%3d. %-*s %6s  %s%s\n", ++rank, static_cast<int>(width), describe_move(move.move).c_str(),
                    move.score ? men_text(*move.score).c_str() : "-", line_text(move.line).c_str(),
                    score_note(move).c_str());
    return scores.stopped ? 130 : 0;
}

int analyse_main(const Arguments& arguments) {
    Position position;
    std::string error;
    double seconds = 1.0;
    int64_t seed = builtin::CLOCK_KEYS;
    int depth = 0, hash = 0;
    const bool all_moves = arguments.flag("--all-moves");
    // With --all-moves the move is the first ply, searched below it.
    const int lowest_depth = all_moves ? FIRST_SEARCH_DEPTH + 1 : FIRST_SEARCH_DEPTH;
    if (!read_position(arguments, position, error) || !read_seconds(arguments, "--time", 0, 1e6, seconds, error) ||
        !read_search_depth(arguments, lowest_depth, depth, error) ||
        !read_count(arguments, "--seed", 0, UINT32_MAX, seed, error) || !read_hash(arguments, hash, error))
        return usage_error(arguments, error);
    if (all_moves && arguments.flag("--depth") && arguments.flag("--time"))
        return usage_error(arguments, "with --all-moves give --depth or --time, not both");
    // Every move's search then draws the same keys, so that the moves are
    // weighed alike; the default is the seed of every analysis.
    if (all_moves && !arguments.flag("--seed")) seed = ANALYSIS_SEED;
    std::unique_ptr<egdb::Database> database;
    if (!read_database(arguments, database, error)) return usage_error(arguments, error);

    print_board(stdout, position);
    // A finished game is not searched: the verdict is the host's, as in play.
    const Game game = new_game(position, 0);
    if (game.outcome != Outcome::ongoing) {
        std::printf("\n%s: %s\n", game.reason.c_str(), outcome_words(game.outcome));
        return 0;
    }
    // The database's exact result beside the engine's search, which stays as it is.
    if (database != nullptr &&
        count_pieces(position.board, WHITE) + count_pieces(position.board, BLACK) <= database->pieces()) {
        egdb::ProbeResult found;
        if (egdb::probe_position(*database, position, found, error)) {
            std::printf("\ndatabase: %s", value_words_with_rules(position, found.value).c_str());
            if (!found.best.empty()) std::printf("\ndatabase moves:");
            for (const Move& move : found.best) std::printf(" %s", move_text(move, false).c_str());
            std::printf("\n");
        } else {
            std::printf("\ndatabase: %s\n", error.c_str());
        }
    }
    if (hash > 0) {
        char reply[TAVRIN_REPLY_MAX + 1];
        enginecommand(("set hashsize " + std::to_string(hash)).c_str(), reply);
    }
    if (all_moves) return analyse_all_moves(arguments, position, depth, seconds, seed);
    int stop = 0;
    SearchReport report = start_search_report(position);
    builtin::SearchRequest request;
    request.depth = depth;
    // With a depth and no time, the depth alone ends the search.
    request.seconds = depth > 0 && !arguments.flag("--time") ? builtin::NO_TIME_LIMIT : seconds;
    request.seed = seed;
    request.stop = &stop;
    request.echo = true;
    request.on_line = read_line_into;
    request.line_context = &report;
    std::fflush(stdout);
    Board board = position.board;
    install_interrupt_handler();
    {
        const InterruptTarget interrupt(&stop, SEARCH_STOPPED_MESSAGE);
        builtin::search(board, position.side, request);
    }
    std::printf("\n\n");
    print_best_move(position, board, report);
    return 0;
}

constexpr OptionEntry OPTIONS[] = {
    FEN_OPTION,
    {"--time", "S",
     "seconds the search may use, 0 to 1000000 (default 1); the iteration under way "
     "when they run out is finished"},
    {"--depth", "D",
     "end the search after the iteration of depth D, 3 to 49 (the engine's first "
     "iteration is depth 3; with --all-moves 4 to 49); with no --time the depth alone ends it"},
    {"--seed", "S",
     "draw the position keys from S, 0 to 4294967295, instead of the clock, so that the "
     "same seed, position and depth give the same lines on every build"},
    HASH_OPTION,
    EGDB_OPTION,
    NO_EGDB_OPTION,
    {"--all-moves", nullptr,
     "score every legal move instead: each move's position searched alone (with --depth D "
     "to depth D-1 after the move, with --time S for S seconds a move; the keys from --seed, "
     "default 1), shown as each search finishes, then all best first with their "
     "evaluations in men and their lines"},
};

}  // namespace

constexpr const char DETAILS[] =
    "The engine's status lines as it writes them: [thinking] after each iteration,\n"
    "then [done] with the principal variation, or [interrupted]. eval is in points\n"
    "(a man 200, a king 500) from the side to move's view. Then the move chosen\n"
    "with the figures of the last iteration that finished, and the line: the\n"
    "[done] line's PV in algebraic squares (a stopped search, which writes none,\n"
    "gives the line of the transposition table, and says so).\n"
    "A position the endgame database holds (--egdb) first gets the database's\n"
    "result and best moves ('database: White wins in 7 moves (13 plies)').\n"
    "Ctrl-C stops the search: the iteration under way is cut short and its line\n"
    "is no result; a second Ctrl-C quits.\n"
    "With --all-moves every legal move is searched on its own and the moves are\n"
    "listed best first, each with its evaluation in men for the side to move\n"
    "(+1.00 a man ahead; about 25 a win the search saw through) and its line; the\n"
    "only legal move is given without a search. Ctrl-C then lists the moves\n"
    "scored so far.\n\n"
    "examples:\n"
    "  tavrin analyse --time 5\n"
    "  tavrin analyse --fen W:W21,22,K29:B1,2,K5 --depth 12 --seed 1\n"
    "  tavrin analyse --fen W:Wa1,d2,g3,h2,h4:Ba5,a7,d6,f8,h6 --all-moves --depth 12";

const CommandEntry analyse_command = {.name = "analyse",
                                      .summary = "search a position and print the status lines",
                                      .operands = "",
                                      .min_operands = 0,
                                      .max_operands = 0,
                                      .options = OPTIONS,
                                      .details = DETAILS,
                                      .run = analyse_main};

}  // namespace tavrin::cli
