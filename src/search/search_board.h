// The position as the search keeps it: the pieces as sets, the key of the
// pieces and the evaluation counts, each move's made from its parent's with
// a few table rows instead of being read from the cells at every node.
#pragma once

#include <cstdint>

#include "board/piece_sets.h"
#include "eval/eval_counts.h"
#include "hash/keys.h"

namespace tavrin {

struct SearchBoard {
    PieceSets sets;
    uint64_t key;       // pieces_key of the board: the side to move is applied at the probe
    EvalCounts counts;  // eval_counts of the board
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

// The board whose pieces the sets hold.
Board board_of(const PieceSets& sets);

// True when the key and the counts agree with the sets; for checks in debug
// builds and tests.
bool is_consistent(const SearchBoard& s);

TAVRIN_PATH_BEGIN

// The search of `s` by this copy of the code (board/cpu_path.h), as
// alpha_beta runs it.
int search_from(const SearchBoard& s, int depth, int alpha, int beta, int side, int in_iid);

// A piece leaves or arrives: the key and the sets toggle its share, the
// counts lose or gain it. The origin is left before the destination is
// reached, so a move back to its own origin cell comes out right.
template <bool ARRIVES>
inline void apply_share(SearchBoard& s, int16_t packed) {
    const PieceShare& share = piece_shares[packed];
    s.key ^= share.key;
    s.sets ^= share.sets;
    if constexpr (ARRIVES) s.counts.fields += share.counts.fields;
    else s.counts.fields -= share.counts.fields;
}

// The key of the pieces after `move`.
inline uint64_t key_after(uint64_t key, const Move& move) {
    key ^= piece_shares[move.from].key ^ piece_shares[move.to].key;
    for (int k = 0; k < capture_count(move); ++k) key ^= piece_shares[move.captured[k]].key;
    return key;
}

// The position after `move`. The search keeps the position before it, so
// nothing needs taking back; the caller moves `ply` as make_move and
// unmake_move do.
inline SearchBoard board_after(const SearchBoard& s, const Move& move) {
    SearchBoard next = s;
    apply_share<false>(next, move.from);
    apply_share<true>(next, move.to);
    for (int k = 0; k < capture_count(move); ++k) apply_share<false>(next, move.captured[k]);
    return next;
}

TAVRIN_PATH_END
}  // namespace tavrin
