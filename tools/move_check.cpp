/*
 * Lists a side's legal moves, counts its pieces, and finds the legal move that explains a board
 * and record. The index from played_move refers to the list that legal_moves filled.
 */
#include "move_check.h"

#include "board/captures.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"
#include "engine/host_exchange.h"

namespace tavrin::cli {

int legal_moves(const Board& board, int side, MoveList& list) {
    Board scratch = board;
    const int count = generate_captures(scratch, list, side);
    return count > 0 ? count : generate_moves(scratch, list, side);
}

// A cell counts only when it has a man or king bit as well as the colour bit.
int count_pieces(const Board& board, int colour) {
    int pieces = 0;
    for (const int cell : PLAYABLE)
        if ((board[cell] & (MAN | KING)) && (board[cell] & colour)) ++pieces;
    return pieces;
}

// Compares the record's ends and capture count first, as that is cheap, then plays each remaining
// candidate on a copy and compares whole boards. The first match wins.
int played_move(const Board& before, const MoveList& list, int count, const HostMove& record,
                const Board& after) {
    const int from = xy_to_cell(record.from_square[0], record.from_square[1]);
    const int to = xy_to_cell(record.to_square[0], record.to_square[1]);
    for (int i = 0; i < count; ++i) {
        const Move& move = list[i];
        if (move_from_cell(move) != from || move_to_cell(move) != to ||
            capture_count(move) != record.capture_count)
            continue;
        // Made and taken back, so that the engine's ply counter stays as it was.
        Board played = before;
        make_move(played, move);
        // The comparison has to come before unmake_move, which takes the copy back to the position
        // before the move.
        const bool same = played == after;
        unmake_move(played, move);
        if (same) return i;
    }
    return -1;
}

}  // namespace tavrin::cli
