// The position as the search keeps it: the board together with its piece
// sets, the key of its pieces and its evaluation counts, all brought up to
// date by each move made instead of recomputed from the cells at every node.
#pragma once

#include <cstdint>

#include "board/make_move.h"
#include "board/piece_sets.h"
#include "eval/eval_counts.h"
#include "hash/keys.h"

namespace tavrin {

struct SearchBoard {
    Board board;
    PieceSets sets;     // piece_sets(board)
    uint64_t key;       // pieces_key(board): the side to move is applied at the probe
    EvalCounts counts;  // eval_counts(board)
};

// What one piece on one cell adds to the key, the sets and the counts,
// indexed by the packed word of the piece and its cell, as moves carry them.
struct PieceShare {
    uint64_t key;
    PieceSets sets;
    EvalCounts counts;
};
extern PieceShare piece_shares[PACKED_WORDS];

// Everything computed afresh from the board. The shares are drawn from the
// key table as it stands, so the board must be made after init_keys.
SearchBoard search_board(const Board& board);

// True when every part agrees with the board; for checks in debug builds
// and tests.
inline bool is_consistent(const SearchBoard& s) {
    const PieceSets sets = piece_sets(s.board);
    const EvalCounts counts = eval_counts(s.board);
    return s.sets.white == sets.white && s.sets.black == sets.black && s.sets.kings == sets.kings &&
           s.key == pieces_key(s.board) && s.counts.pieces == counts.pieces && s.counts.man_cells == counts.man_cells;
}

// What a move changes besides the cells: taking it back puts these back.
struct SearchUndo {
    PieceSets sets;
    uint64_t key;
    EvalCounts counts;
};

// A piece leaves or arrives: the key and the sets toggle its share, the
// counts lose or gain it. The origin is left before the destination is
// reached, so a move back to its own origin cell comes out right.
template <bool ARRIVES>
inline void apply_share(SearchBoard& s, int16_t packed) {
    const PieceShare& share = piece_shares[packed];
    s.key ^= share.key;
    s.sets.white ^= share.sets.white;
    s.sets.black ^= share.sets.black;
    s.sets.kings ^= share.sets.kings;
    if constexpr (ARRIVES) {
        s.counts.pieces += share.counts.pieces;
        s.counts.man_cells += share.counts.man_cells;
    } else {
        s.counts.pieces -= share.counts.pieces;
        s.counts.man_cells -= share.counts.man_cells;
    }
}

inline SearchUndo make_move(SearchBoard& s, const Move& move) {
    const SearchUndo undo{s.sets, s.key, s.counts};
    apply_share<false>(s, move.from);
    apply_share<true>(s, move.to);
    for (int k = 0; k < capture_count(move); ++k) apply_share<false>(s, move.captured[k]);
    make_move(s.board, move);
    return undo;
}

inline void unmake_move(SearchBoard& s, const Move& move, const SearchUndo& undo) {
    unmake_move(s.board, move);
    s.sets = undo.sets;
    s.key = undo.key;
    s.counts = undo.counts;
}

}  // namespace tavrin
