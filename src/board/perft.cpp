#include "board/perft.h"

#include "board/captures.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"

namespace tavrin {

// The capture generator finds a capture exactly when has_capture does, so
// it is asked first and the quiet moves only when it finds none.
int generate_legal_moves(const PieceSets& sets, MoveList& list, int side) {
    const int count = generate_captures(sets, list.data(), MAX_MOVES, side);
    return count > 0 ? count : generate_moves(sets, list, side);
}

int count_legal_moves(const PieceSets& sets, int side) {
    const int count = count_captures(sets, side);
    return count > 0 ? count : count_quiet_moves(sets, side);
}

namespace {

// The last ply. Most positions there have neither a king nor a capture, and
// their moves are the men's free steps, counted on the sets in place.
template <int Side>
int count_last_ply(const PieceSets& s) {
    const uint32_t own = side_pieces(s, Side);
    const uint32_t men = own & ~s.kings;
    const uint32_t empty = empty_cells(s);
    if (!(own & s.kings) && !jumping_men(men, side_pieces(s, opponent(Side)), empty))
        return count_men_steps<Side>(men, empty);
    return count_legal_moves(s, Side);
}

// The tree is walked on the piece sets alone, each child's sets made from
// its parent's; the moves of the last ply are counted, not made. The last
// ply is counted by the parent, so that no call sets up a move list for it.
uint64_t perft_below(const PieceSets& sets, int side, int depth) {
    MoveList list;
    const int count = generate_legal_moves(sets, list, side);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        const PieceSets next = sets_after(sets, list[i]);
        if (depth > 2)
            leaves += perft_below(next, opponent(side), depth - 1);
        else
            leaves += static_cast<uint64_t>(side == BLACK ? count_last_ply<WHITE>(next) : count_last_ply<BLACK>(next));
    }
    return leaves;
}

}  // namespace

int generate_legal_moves(const Board& board, MoveList& list, int side) {
    return generate_legal_moves(piece_sets(board), list, side);
}

int count_legal_moves(const Board& board, int side) { return count_legal_moves(piece_sets(board), side); }

uint64_t perft(const Board& board, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(count_legal_moves(board, side));
    return perft_below(piece_sets(board), side, depth);
}

}  // namespace tavrin
