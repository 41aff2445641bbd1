// A whole search at a fixed depth from a fresh table: every per-node cost
// together, the waits for the table's slots included, which no benchmark of
// a single function shows.
#include <benchmark/benchmark.h>

#include "board/make_move.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "search/alpha_beta.h"
#include "search/ordering.h"
#include "start_board.h"

namespace tavrin {
namespace {

void BM_SearchStart(benchmark::State& state) {
    init_keys_with_seed(1);
    Board board = bench::start_board();
    const int depth = static_cast<int>(state.range(0));
    int64_t nodes = 0;
    for (auto _ : state) {
        clear_history();
        reset_search_tables();
        node_count = 0;
        ply = 0;
        benchmark::DoNotOptimize(alpha_beta(board, depth, -WIN_SCORE, WIN_SCORE, WHITE, 0));
        nodes += node_count;
    }
    state.counters["nodes/s"] = benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SearchStart)->Arg(12)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
