// Cost of making a move on the search's board: the piece sets, the key and
// the evaluation counts of the position after it, from those before.
#include <benchmark/benchmark.h>

#include "board/legal_moves.h"
#include "hash/keys.h"
#include "search/search_board.h"
#include "start_board.h"

namespace tavrin {
namespace {

void BM_SearchBoardAfterMove(benchmark::State& state) {
    init_keys_with_seed(1);
    const Board start = bench::start_board();
    SearchBoard s = search_board(start);
    MoveList list;
    const int count = generate_legal_moves(start, list, WHITE);
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(board_after(s, list[n++ % count]));
    }
}
BENCHMARK(BM_SearchBoardAfterMove);

}  // namespace
}  // namespace tavrin
