// The capture generator on arbitrary boards of valid cell values (any number
// of pieces, men on any row): the board comes back unchanged, the count stays
// within MAX_MOVES and agrees with has_capture and the counting generator, a
// smaller list receives the first moves of the full one, and every move takes
// only enemy pieces and is taken back exactly.
#include <cstdint>

#include "board/captures.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"
#include "fuzz_checks.h"
#include "host/game.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const uint8_t side_byte = in.byte();
    const int side = side_byte % 3 == 2 ? in.int32() : 1 + side_byte % 3;
    Board board = empty_board();
    for (const int cell : PLAYABLE) board[cell] = fuzz::CELL_CODES[in.byte() % 5];
    const int capacity = 1 + in.byte() % MAX_MOVES;
    const Board original = board;

    MoveList list;
    const int count = generate_captures(board, list, side);
    FUZZ_CHECK(board == original);
    FUZZ_CHECK(count >= 0 && count <= MAX_MOVES);
    FUZZ_CHECK(has_capture(board, side) == (count > 0 ? 1 : 0));
    FUZZ_CHECK(count_captures(board, side) == count);
    FUZZ_CHECK(board == original);

    MoveList part;
    const int part_count = generate_captures(board, part.data(), capacity, side);
    FUZZ_CHECK(board == original);
    FUZZ_CHECK(part_count == (count < capacity ? count : capacity));
    for (int i = 0; i < part_count; ++i) FUZZ_CHECK(fuzz::same_move(part[i], list[i]));

    const int mover_before = host::count_pieces(board, side & 3);
    const int enemy_before = host::count_pieces(board, opponent(side) & 3);
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        FUZZ_CHECK(capture_count(move) >= 1 && capture_count(move) <= MAX_CAPTURES);
        FUZZ_CHECK(packed_code(move.from) == board[move_from_cell(move)]);
        for (int k = 0; k < capture_count(move); ++k) {
            const int taken = packed_cell(move.captured[k]);
            FUZZ_CHECK(is_playable_cell(taken) && (board[taken] & opponent(side)) &&
                       packed_code(move.captured[k]) == board[taken]);
        }
        const int before_ply = ply;
        make_move(board, move);
        FUZZ_CHECK(host::count_pieces(board, side & 3) == mover_before);
        FUZZ_CHECK(host::count_pieces(board, opponent(side) & 3) == enemy_before - capture_count(move));
        unmake_move(board, move);
        FUZZ_CHECK(board == original && ply == before_ply);
    }

    const int quiet = generate_moves(board, list, side);
    FUZZ_CHECK(quiet >= 0 && quiet <= MAX_MOVES && count_quiet_moves(board, side) == quiet);
    FUZZ_CHECK(board == original);
    return 0;
}
