// Cost of making and taking back a move on the search's board, which brings
// the piece sets, the key and the evaluation counts up to date with it.
#include <benchmark/benchmark.h>

#include "board/perft.h"
#include "hash/keys.h"
#include "search/search_board.h"

namespace tavrin {
namespace {

void BM_SearchBoardMakeUnmake(benchmark::State& state) {
    init_keys_with_seed(1);
    Board start = empty_board();
    for (int n = 0; n < 12; ++n) start[PLAYABLE[n]] = BLACK_MAN;
    for (int n = 20; n < 32; ++n) start[PLAYABLE[n]] = WHITE_MAN;
    SearchBoard s = search_board(start);
    MoveList list;
    const int count = generate_legal_moves(s.board, list, WHITE);
    int n = 0;
    for (auto _ : state) {
        const Move& move = list[n++ % count];
        const SearchUndo undo = make_move(s, move);
        benchmark::DoNotOptimize(s);
        unmake_move(s, move, undo);
    }
}
BENCHMARK(BM_SearchBoardMakeUnmake);

}  // namespace
}  // namespace tavrin
