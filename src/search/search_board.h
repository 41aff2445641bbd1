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

// Everything computed afresh from the board.
inline SearchBoard search_board(const Board& board) {
    return {board, piece_sets(board), pieces_key(board), eval_counts(board)};
}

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

inline SearchUndo make_move(SearchBoard& s, const Move& move) {
    const SearchUndo undo{s.sets, s.key, s.counts};
    s.sets = sets_after(s.sets, move);
    s.key ^= key_change(move);
    s.counts = counts_after(s.counts, move);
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
