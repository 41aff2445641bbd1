// Costs of the per-node table work and of the per-request key fill.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "search/ordering.h"
#include "start_board.h"

namespace tavrin {
namespace {

void BM_InitKeys(benchmark::State& state) {
    uint32_t seed = 1;
    // Each iteration passes a new seed, so the same fill is not simply repeated.
    for (auto _ : state) init_keys_with_seed(seed++);
}
BENCHMARK(BM_InitKeys);

void BM_PositionKey(benchmark::State& state) {
    init_keys_with_seed(1);
    const Board board = bench::start_board();
    for (auto _ : state) benchmark::DoNotOptimize(position_key(board, WHITE));
}
BENCHMARK(BM_PositionKey);

void BM_ProbeAndStore(benchmark::State& state) {
    init_keys_with_seed(1);
    reset_search_tables();
    Board board = bench::start_board();
    int depth = 2;
    for (auto _ : state) {
        // These are set afresh in each iteration: alpha and beta go on to the store after the
        // probe, so neither may carry over from an earlier pass.
        int score = 0, alpha = -100, beta = 100, from = -1, to = -1;
        benchmark::DoNotOptimize(tt_probe(board, depth, score, alpha, beta, from, to, WHITE));
        tt_store(10, depth, alpha, beta, 22, 18);
        // The depth runs from 2 to 40 and starts again at 2, which gives 39 different depths.
        depth = depth == 40 ? 2 : depth + 1;
    }
}
BENCHMARK(BM_ProbeAndStore);

void BM_OrderMoves(benchmark::State& state) {
    clear_history();
    clear_killers();
    MoveList list{};
    const int count = 12;
    for (int n = 0; n < count; ++n) {
        list[n].length = 2;
        list[n].from = pack(WHITE_MAN, PLAYABLE[n + 8]);
        list[n].to = pack(WHITE_MAN, PLAYABLE[n + 4]);
        // The scores run 0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 0, so the list starts out of order and
        // its first and last moves tie.
        history_table[PLAYABLE[n + 8]][PLAYABLE[n + 4]] = (n * 37) % 11;
    }
    OrderKeys keys{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(list);
        order_moves(list, count, -1, -1, keys);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_OrderMoves);

// The quicksort alone, on lists with many equal scores as history gives them.
void BM_SortMoves(benchmark::State& state) {
    OrderKeys unsorted{};
    const int count = static_cast<int>(state.range(0));
    // The score sits above the low byte and the move's index in it: n = 1 gives score 4 and key
    // 1025. Thirty moves share five scores, yet every key is distinct.
    for (int n = 0; n < count; ++n) unsorted[n] = static_cast<uint32_t>((n * 7919) % 5) << 8 | static_cast<uint32_t>(n);
    OrderKeys keys{};
    for (auto _ : state) {
        // The sort works in place, so each iteration needs the unsorted keys again; this copy is
        // part of the measured time.
        keys = unsorted;
        sort_moves(keys, 0, count - 1);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_SortMoves)->Arg(8)->Arg(30);

}  // namespace
}  // namespace tavrin
