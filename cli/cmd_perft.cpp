#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/make_move.h"
#include "board/perft.h"
#include "cli/cli.h"
#include "host/move_text.h"
#include "cli/board_view.h"

namespace tavrin::cli {

using namespace tavrin::host;

namespace {

constexpr int MAX_PERFT_DEPTH = 30;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void print_line(int depth, uint64_t leaves, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(leaves) / seconds : 0.0;
    std::printf("perft %d %" PRIu64 "  time %.3f s  %.0f leaves/s\n", depth, leaves, seconds, rate);
    std::fflush(stdout);
}

// The leaves under each root move, in generation order.
void print_divide(Position& position, int depth) {
    MoveList list;
    const int count = generate_legal_moves(position.board, list, position.side);
    std::printf("divide %d\n", depth);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        make_move(position.board, list[i]);
        const uint64_t leaves = perft(position.board, opponent(position.side), depth - 1);
        unmake_move(position.board, list[i]);
        total += leaves;
        std::printf("  %s  %-14s %" PRIu64 "\n", numeric_move(list[i]).c_str(),
                    algebraic_move(list[i]).c_str(), leaves);
    }
    std::printf("  %d moves, %" PRIu64 " leaves\n", count, total);
}

}  // namespace

int perft_main(int argc, char** argv) {
    Position position;
    if (!position_from_args(argc, argv, position)) return 2;
    int depth = 0;
    bool divide = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc)
            depth = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--divide") == 0)
            divide = true;
        else if (std::strcmp(argv[i], "--fen") == 0)
            ++i;
        else {
            std::fprintf(stderr, "tavrin perft: unknown option '%s'\n", argv[i]);
            return 2;
        }
    }
    if (depth < 1 || depth > MAX_PERFT_DEPTH) {
        std::fprintf(stderr, "usage: tavrin perft [--fen FEN] --depth D (1..%d) [--divide]\n",
                     MAX_PERFT_DEPTH);
        return 2;
    }
    for (int d = 1; d <= depth; ++d) {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t leaves = perft(position.board, position.side, d);
        print_line(d, leaves, seconds_since(start));
    }
    if (divide) print_divide(position, depth);
    return 0;
}

}  // namespace tavrin::cli
