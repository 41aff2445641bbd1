// Cost of the static evaluation, which runs at every leaf of the search.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <utility>
#include <vector>

#include "board/board.h"
#include "eval/evaluate.h"
#include "start_board.h"

namespace tavrin {
namespace {

// Boards with up to 12 pieces a side spread over the whole board, so that
// the branches of the cell terms are not all taken the same way.
std::array<Board, 1024> sample_boards() {
    std::array<Board, 1024> boards;
    std::mt19937 rng(12345);
    for (Board& board : boards) {
        board = empty_board();
        for (const int colour : {WHITE, BLACK}) {
            const int pieces = 1 + static_cast<int>(rng() % 12);
            for (int n = 0; n < pieces; ++n) {
                const int cell = PLAYABLE[rng() % PLAYABLE_CELLS];
                if (board[cell] == EMPTY) board[cell] = colour | (rng() % 5 == 0 ? KING : MAN);
            }
        }
    }
    return boards;
}

void BM_Evaluate(benchmark::State& state) {
    const std::array<Board, 1024> boards = sample_boards();
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(boards[n % boards.size()], n % 2 == 0 ? WHITE : BLACK));
        ++n;
    }
}
BENCHMARK(BM_Evaluate);

// The search's form: the counts and sets kept up to date by the moves, so
// only the terms are computed.
void BM_EvaluateKeptCounts(benchmark::State& state) {
    const std::array<Board, 1024> boards = sample_boards();
    std::vector<std::pair<PieceSets, EvalCounts>> kept;
    for (const Board& board : boards) kept.emplace_back(piece_sets(board), eval_counts(board));
    size_t n = 0;
    for (auto _ : state) {
        const size_t i = n % boards.size();
        benchmark::DoNotOptimize(evaluate(kept[i].first, kept[i].second, n % 2 == 0 ? WHITE : BLACK));
        ++n;
    }
}
BENCHMARK(BM_EvaluateKeptCounts);

void BM_EvaluateOpening(benchmark::State& state) {
    Board board = bench::start_board();
    for (auto _ : state) {
        benchmark::DoNotOptimize(board);
        benchmark::DoNotOptimize(evaluate(board, WHITE));
    }
}
BENCHMARK(BM_EvaluateOpening);

}  // namespace
}  // namespace tavrin
