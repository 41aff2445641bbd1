// tavrin analyse: one search as a move request runs it, with its status lines.
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/board_view.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "cli/search_summary.h"
#include "engine/builtin.h"
#include "engine/tavrin.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/status_line.h"

namespace tavrin::cli {

using namespace tavrin::host;
namespace {

// The move that took `before` to `after`: the search plays its choice on the
// board it is given.
const Move* move_between(const Position& before, const Board& after, const MoveList& list, int count) {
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
    char pv[builtin::LINE_TEXT_SIZE] = "";
    builtin::table_line(after, opponent(position.side), pv);
    std::string line = move_text(*best, true);
    for (const Move& move : engine_line(play_move(position, *best), variation_moves(pv)))
        line.append(" ").append(move_text(move, true));
    std::printf("best move: %s\nsearch: %s\nline: %s\n", describe_move(*best).c_str(),
                search_figures(report, position.side).c_str(), line.c_str());
}

void read_line_into(const char* text, void* report) {
    host::StatusLine line;
    if (parse_status_line(text, line)) read_search_line(*static_cast<SearchReport*>(report), line);
}

int analyse_main(const Arguments& arguments) {
    Position position;
    std::string error;
    double seconds = 1.0;
    int64_t depth = 0, seed = builtin::CLOCK_KEYS;
    int hash = 0;
    if (!read_position(arguments, position, error) || !read_seconds(arguments, "--time", 0, 1e6, seconds, error) ||
        !read_count(arguments, "--depth", 1, builtin::MAX_DEPTH, depth, error) ||
        !read_count(arguments, "--seed", 0, UINT32_MAX, seed, error) || !read_hash(arguments, hash, error))
        return usage_error(arguments, error);

    print_board(stdout, position);
    // A finished game is not searched: the verdict is the host's, as in play.
    const Game game = new_game(position, 0);
    if (game.outcome != Outcome::ongoing) {
        std::printf("\n%s: %s\n", game.reason.c_str(), outcome_words(game.outcome));
        return 0;
    }
    if (hash > 0) {
        char reply[TAVRIN_REPLY_MAX + 1];
        enginecommand(("set hashsize " + std::to_string(hash)).c_str(), reply);
    }
    int stop = 0;
    SearchReport report = start_search_report(position);
    builtin::SearchRequest request;
    request.depth = static_cast<int>(depth);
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
     "end the search after the iteration of depth D, 1 to 49; with no --time the depth "
     "alone ends it"},
    {"--seed", "S",
     "draw the position keys from S, 0 to 4294967295, instead of the clock, so that the "
     "same seed, position and depth give the same lines on every build"},
    HASH_OPTION,
};

}  // namespace

constexpr const char DETAILS[] =
    "The engine's status lines as it writes them: [thinking] after each iteration,\n"
    "then [done] with the principal variation, or [interrupted]. eval is in points\n"
    "(a man 200, a king 500) from the side to move's view. Then the move chosen\n"
    "with the figures of the last iteration that finished, and the line.\n"
    "Ctrl-C stops the search: the iteration under way is cut short and its line\n"
    "is no result; a second Ctrl-C quits.\n\n"
    "examples:\n"
    "  tavrin analyse --time 5\n"
    "  tavrin analyse --fen W:W21,22,K29:B1,2,K5 --depth 12 --seed 1";

const CommandEntry analyse_command = {.name = "analyse",
                                      .summary = "search a position and print the status lines",
                                      .operands = "",
                                      .min_operands = 0,
                                      .max_operands = 0,
                                      .options = OPTIONS,
                                      .details = DETAILS,
                                      .run = analyse_main};

}  // namespace tavrin::cli
