// Cost of making a move on the search's board: the piece sets, the key and
// the evaluation counts of the position after it, from those before.
#include <benchmark/benchmark.h>

#include "board/perft.h"
#include "hash/keys.h"
#include "search/search_board.h"

namespace tavrin {
namespace {

void BM_SearchBoardAfterMove(benchmark::State& state) {
    init_keys_with_seed(1);
    Board start = empty_board();
    for (int n = 0; n < 12; ++n) start[PLAYABLE[n]] = BLACK_MAN;
    for (int n = 20; n < 32; ++n) start[PLAYABLE[n]] = WHITE_MAN;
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
