// Speed of the move generators: perft from the start position, and single
// generator calls on fixed positions.
#include <benchmark/benchmark.h>

#include "board/captures.h"
#include "board/legal_moves.h"
#include "board/make_move.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"
#include "start_board.h"

namespace {

using namespace tavrin;
using tavrin::bench::start_board;

// Leaves per second, the last ply counted from the generated lists.
void BM_PerftStart(benchmark::State& state) {
    Board board = start_board();
    const int depth = static_cast<int>(state.range(0));
    uint64_t leaves = 0;
    for (auto _ : state) {
        leaves = perft(board, WHITE, depth);
        benchmark::DoNotOptimize(leaves);
    }
    state.SetItemsProcessed(static_cast<int64_t>(leaves) * state.iterations());
}
BENCHMARK(BM_PerftStart)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);

// A middle-game position with men and kings of both sides and no capture.
Board quiet_board() {
    Board board = empty_board();
    for (const int cell : {6, 7, 11, 13, 16, 20}) board[cell] = BLACK_MAN;
    for (const int cell : {28, 30, 31, 34, 38}) board[cell] = WHITE_MAN;
    board[10] = WHITE_KING;
    board[39] = BLACK_KING;
    return board;
}

void BM_GenerateMoves(benchmark::State& state) {
    const Board board = quiet_board();
    MoveList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate_moves(board, list, WHITE));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateMoves);

void BM_HasCapture(benchmark::State& state) {
    const Board board = quiet_board();
    for (auto _ : state) benchmark::DoNotOptimize(has_capture(board, WHITE) + has_capture(board, BLACK));
}
BENCHMARK(BM_HasCapture);

// A king taking ten men in many ways.
void BM_GenerateCapturesKing(benchmark::State& state) {
    Board board = empty_board();
    board[22] = WHITE_KING;
    for (const int cell : {10, 11, 12, 19, 20, 21, 25, 29, 30, 33, 35}) board[cell] = BLACK_MAN;
    MoveList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate_captures(board, list, WHITE));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateCapturesKing);

// Men in contact in the middle of the board: the capture that most nodes
// with a capture have, one man taking one piece.
void BM_GenerateCapturesMen(benchmark::State& state) {
    Board board = quiet_board();
    board[26] = BLACK_MAN;  // the white men on 30 and 31 can each take it
    MoveList list;
    state.counters["captures"] = generate_captures(board, list, WHITE);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generate_captures(board, list, WHITE));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GenerateCapturesMen);

// The question every node asks first, on a position without any capture:
// the generator looks at every man and king and finds nothing.
void BM_GenerateCapturesNone(benchmark::State& state) {
    PieceSets sets = piece_sets(quiet_board());
    MoveList list;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sets);
        benchmark::DoNotOptimize(generate_captures(sets, list.data(), MAX_MOVES, WHITE) +
                                 generate_captures(sets, list.data(), MAX_MOVES, BLACK));
    }
}
BENCHMARK(BM_GenerateCapturesNone);

}  // namespace
