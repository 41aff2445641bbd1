// tavrin perft: the leaves of the move tree, depth by depth.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "board/legal_moves.h"
#include "cli/cli.h"
#include "cli/interrupt.h"
#include "host/game.h"
#include "host/notation.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

constexpr int MAX_PERFT_DEPTH = 30;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rate only from a time long enough to measure; below a hundredth of a
// second it would be the clock's noise.
void print_line(int depth, uint64_t leaves, double seconds) {
    std::printf("perft %d %" PRIu64 "  time %.3f s", depth, leaves, seconds);
    if (seconds >= 0.01) std::printf("  %.0f leaves/s", static_cast<double>(leaves) / seconds);
    std::printf("\n");
    std::fflush(stdout);
}

// The leaves under each root move, in generation order.
void print_divide(const Position& position, int depth) {
    MoveList list;
    const int count = generate_legal_moves(position.board, list, position.side);
    std::printf("divide %d\n", depth);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const Position after = play_move(position, list[i]);
        const uint64_t leaves = perft(after.board, after.side, depth - 1);
        total += leaves;
        std::printf("  %-14s %-14s %" PRIu64 "\n", move_text(list[i], false).c_str(), move_text(list[i], true).c_str(),
                    leaves);
    }
    std::printf("  %d moves, %" PRIu64 " leaves\n", count, total);
}

int perft_main(const Arguments& arguments) {
    Position position;
    std::string error;
    int depth = 0;
    if (!read_position(arguments, position, error) ||
        !read_count(arguments, "--depth", 1, MAX_PERFT_DEPTH, depth, error))
        return usage_error(arguments, error);
    if (depth == 0) return usage_error(arguments, "--depth is needed");
    // perft has no stop flag: Ctrl-C quits, saying how far the counts went.
    install_interrupt_handler();
    char note[128];
    for (int d = 1; d <= depth; ++d) {
        std::snprintf(note, sizeof note, "\nperft stopped at depth %d of %d: the depths above are counted whole\n", d,
                      depth);
        const QuitNote quit(note);
        const auto start = std::chrono::steady_clock::now();
        const uint64_t leaves = perft(position.board, position.side, d);
        print_line(d, leaves, seconds_since(start));
    }
    std::snprintf(note, sizeof note, "\nperft stopped in the divide of depth %d: the depths above are counted whole\n",
                  depth);
    const QuitNote quit(note);
    if (arguments.flag("--divide")) print_divide(position, depth);
    return 0;
}

constexpr OptionEntry OPTIONS[] = {
    FEN_OPTION,
    {"--depth", "D", "count the leaves at every depth from 1 to D, 1 to 30 (needed)"},
    {"--divide", nullptr, "then the leaves under each move of the position at depth D"},
};

}  // namespace

constexpr const char DETAILS[] =
    "Ctrl-C quits, saying the depth it stopped at (exit status 130).\n\n"
    "examples:\n"
    "  tavrin perft --depth 10\n"
    "  tavrin perft --fen W:WK32,22,23:B9,10,K1 --depth 5 --divide";

const CommandEntry perft_command = {.name = "perft",
                                    .summary = "count the leaves of the move tree",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = perft_main};

}  // namespace tavrin::cli
