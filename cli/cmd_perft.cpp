// tavrin perft: the leaves of the move tree, depth by depth.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/interrupt.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/perft.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

// The help text of --depth repeats this limit as "1 to 30", and that of --jobs repeats the next
// one; change them together.
constexpr int MAX_PERFT_DEPTH = 30;
constexpr int MAX_PERFT_JOBS = 64;

// The steady clock never runs backwards, so a change of the system time during a long count cannot
// spoil the result.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The rate only from a time long enough to measure; below a hundredth of a
// second it would be the clock's noise.
void print_line(int depth, uint64_t leaves, double seconds) {
    // For example, 22444032 leaves in 2 seconds print a rate of 11222016 leaves/s.
    std::printf("perft %d %" PRIu64 "  time %.3f s", depth, leaves, seconds);
    if (seconds >= 0.01) std::printf("  %.0f leaves/s", static_cast<double>(leaves) / seconds);
    std::printf("\n");
    // Shows each finished depth at once, even through a pipe, while the next and much longer one
    // is being counted.
    std::fflush(stdout);
}

// The leaves under each root move, in generation order; for the distinct
// count, the first move of each set with one result, and how many it stands for.
void print_divide(const Position& position, int depth, PerftCount count, int jobs) {
    // Adds up both leaves and routes over the lines. With six root moves of which two reach one
    // position, the distinct count has five lines, one of them marked "(2 moves, one position)",
    // and ends with "5 distinct moves of 6".
    std::printf("divide %d\n", depth);
    uint64_t total = 0;
    int routes = 0;
    const std::vector<DivideLine> lines = divide_leaves(position, depth, count, jobs);
    for (const DivideLine& line : lines) {
        total += line.leaves;
        routes += line.routes;
        std::printf("  %-14s %-14s %" PRIu64, move_text(line.move, false).c_str(), move_text(line.move, true).c_str(),
                    line.leaves);
        if (line.routes > 1) std::printf("  (%d moves, one position)", line.routes);
        std::printf("\n");
    }
    // The sum of routes is printed only for the distinct count, where it can exceed the number of
    // lines.
    if (count == PerftCount::distinct)
        std::printf("  %d distinct moves of %d, %" PRIu64 " leaves\n", static_cast<int>(lines.size()), routes, total);
    else std::printf("  %d moves, %" PRIu64 " leaves\n", static_cast<int>(lines.size()), total);
}

int perft_main(const Arguments& arguments) {
    Position position;
    std::string error;
    int depth = 0;
    int jobs = 1;
    if (!read_position(arguments, position, error) ||
        !read_count(arguments, "--depth", 1, MAX_PERFT_DEPTH, depth, error) ||
        !read_count(arguments, "--jobs", 1, MAX_PERFT_JOBS, jobs, error))
        return usage_error(arguments, error);
    // read_count refuses a typed 0 because its lower limit is 1, so a depth still at 0 means that
    // the option was left out.
    if (depth == 0) return usage_error(arguments, "--depth is needed");
    const PerftCount count = arguments.flag("--distinct") ? PerftCount::distinct : PerftCount::every_move;
    // perft has no stop flag: Ctrl-C quits, saying how far the counts went.
    install_interrupt_handler();
    char note[128];
    // Every depth is counted afresh from the root, so each line is complete in itself and stays
    // valid if a deeper count is interrupted.
    for (int d = 1; d <= depth; ++d) {
        std::snprintf(note, sizeof note, "\nperft stopped at depth %d of %d: the depths above are counted whole\n", d,
                      depth);
        // Lives for one turn of the loop. It is destroyed before the next snprintf rewrites the
        // buffer it was made from, so keep it inside the loop body.
        const QuitNote quit(note);
        const auto start = std::chrono::steady_clock::now();
        const uint64_t leaves = count_leaves(position, d, count, jobs);
        print_line(d, leaves, seconds_since(start));
    }
    // By now each depth up to the last has been printed, so the note for the divide can call them
    // all whole. The buffer is free again because the QuitNote of the loop is gone.
    std::snprintf(note, sizeof note, "\nperft stopped in the divide of depth %d: the depths above are counted whole\n",
                  depth);
    const QuitNote quit(note);
    if (arguments.flag("--divide")) print_divide(position, depth, count, jobs);
    return 0;
}

constexpr OptionEntry OPTIONS[] = {
    FEN_OPTION,
    {"--depth", "D", "count the leaves at every depth from 1 to D, 1 to 30 (needed)"},
    {"--divide", nullptr, "then the leaves under each move of the position at depth D"},
    {"--distinct", nullptr,
     "count the moves of a node that lead to the same position once, as the published table of positions "
     "does; without it every capture sequence the generator lists counts (the engine's own count)"},
    {"--jobs", "N", "threads sharing the tree, 1 to 64 (default 1); the counts do not change"},
};

}  // namespace

// The table is plain text; nothing here computes or compares it, so a change to the move generator
// that alters the counts has to be carried over by hand.
constexpr const char DETAILS[] =
    "Two counts. Without --distinct, every capture sequence the generator lists\n"
    "counts: a capture that takes the same pieces to the same square by another\n"
    "route, a ring run the other way round or a king landing elsewhere on its\n"
    "way, is a move of its own. This is the engine's own count, the one its\n"
    "checks rest on. With --distinct the moves of a position that lead to the\n"
    "same position (the same men and kings, the same side to move) count once,\n"
    "as in the published table that counts positions. From the start:\n"
    "  depth   distinct      engine's own\n"
    "  1-7     7, 49, 302, 1469, 7482, 37986, 190146 (both)\n"
    "  8       929899        929905\n"
    "  9       4570586       4570667\n"
    "  10      22444032      22450647\n"
    "  11      110917189     110961393\n"
    "  12      544770444     545062139\n"
    "  13      2673979569    2676021094\n"
    "The other published table merges only captures of the same pieces in the\n"
    "same order: it has the engine's count to depth 9, 19 fewer at 10 and 224\n"
    "fewer at 11. With --divide, the distinct count lists the first move of each\n"
    "set with one result and says how many moves it stands for. --jobs shares\n"
    "the tree between threads; the counts are the same for any number.\n"
    "Ctrl-C quits, saying the depth it stopped at (exit status 130).\n\n"
    "examples:\n"
    "  tavrin perft --depth 10\n"
    "  tavrin perft --depth 12 --distinct --jobs 4\n"
    "  tavrin perft --fen W:WKc3:Bb4,d4,b6,d6,h8 --depth 2 --divide --distinct";

const CommandEntry perft_command = {.name = "perft",
                                    .summary = "count the leaves of the move tree",
                                    .operands = "",
                                    .min_operands = 0,
                                    .max_operands = 0,
                                    .options = OPTIONS,
                                    .details = DETAILS,
                                    .run = perft_main};

}  // namespace tavrin::cli
