// perft, declared in board/legal_moves.h: the leaves of the legal-move tree.
#include "board/captures.h"
#include "board/legal_moves.h"
#include "board/piece_sets.h"
#include "board/quiet_moves.h"

namespace tavrin {
TAVRIN_PATH_BEGIN
namespace {

// The last ply of a side with a king or a man's jump, out of line.
template <int Side>
[[gnu::noinline]] int count_last_ply_rest(const PieceSets& s, uint32_t jumps_4, uint32_t jumps_5, uint32_t jumps_back_4,
                                          uint32_t jumps_back_5) {
    const int captures = count_side_captures_of<Side>(s, jumps_4, jumps_5, jumps_back_4, jumps_back_5);
    return captures > 0 ? captures : count_quiet_moves(s, Side);
}

// The last ply. Most positions there have neither a king nor a capture, and
// their moves are the men's free steps, counted on the sets in place where
// the position is made; only the others cost a call.
template <int Side>
[[gnu::always_inline]] inline int count_last_ply(const PieceSets& s) {
    const ManJumps jumps = man_jumps<Side>(s);
    if (!any_jump(jumps) && !(side_pieces(s, Side) & s.kings))
        return count_men_steps<Side>(side_pieces(s, Side), empty_cells(s));
    return count_last_ply_rest<Side>(s, jumps[0], jumps[1], jumps[2], jumps[3]);
}

// The next-to-last ply of a side without a capture: each quiet move is made
// on the sets in place, bit by bit, and the replies to it counted; no move
// record is written. The order of the moves does not matter to a count.
template <int Side>
uint64_t count_replies_to_quiet_moves(const PieceSets& s) {
    const uint32_t empty = empty_cells(s);
    const uint32_t own = side_pieces(s, Side);
    const uint32_t men = own & ~s.kings;
    uint64_t leaves = 0;
    // `moved` holds the origin and the destination; `kings` what changes in
    // the kings' set.
    const auto count_after = [&](uint32_t moved, uint32_t kings) {
        PieceSets next = s;
        if constexpr (Side == WHITE) next.white ^= moved;
        else next.black ^= moved;
        next.kings ^= kings;
        leaves += static_cast<uint64_t>(count_last_ply<opponent(Side)>(next));
    };
    for (uint32_t movers = men & step_back<FORWARD1<Side>>(empty); movers; movers &= movers - 1) {
        const uint32_t to = step<FORWARD1<Side>>(movers & (0u - movers));
        count_after((movers & (0u - movers)) | to, to & CROWNING_ROW<Side>);
    }
    for (uint32_t movers = men & step_back<FORWARD2<Side>>(empty); movers; movers &= movers - 1) {
        const uint32_t to = step<FORWARD2<Side>>(movers & (0u - movers));
        count_after((movers & (0u - movers)) | to, to & CROWNING_ROW<Side>);
    }
    for (uint32_t kings = own & s.kings; kings; kings &= kings - 1) {
        const uint32_t from = kings & (0u - kings);
        for (uint32_t to = step<4>(from); to & empty; to = step<4>(to)) count_after(from | to, from | to);
        for (uint32_t to = step<5>(from); to & empty; to = step<5>(to)) count_after(from | to, from | to);
        for (uint32_t to = step<-4>(from); to & empty; to = step<-4>(to)) count_after(from | to, from | to);
        for (uint32_t to = step<-5>(from); to & empty; to = step<-5>(to)) count_after(from | to, from | to);
    }
    return leaves;
}

// The tree is walked on the piece sets alone, each child's sets made from
// its parent's; the moves of the last ply are counted, not made. The last
// ply is counted by the parent, so that no call sets up a move list for it.
// The generator is called only for a side that must capture.
template <int Side>
uint64_t perft_below(const PieceSets& sets, int depth) {
    MoveList list;
    const ManJumps jumps = man_jumps<Side>(sets);
    int count;
    if (must_capture<Side>(sets, jumps)) {
        count = generate_side_captures<Side>(sets, jumps, list.data());
    } else {
        if (depth == 2) return count_replies_to_quiet_moves<Side>(sets);
        count = generate_side_moves<Side>(sets, list.data());
    }
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        const PieceSets next = sets_after(sets, list[i]);
        if (depth > 2) leaves += perft_below<opponent(Side)>(next, depth - 1);
        else leaves += static_cast<uint64_t>(count_last_ply<opponent(Side)>(next));
    }
    return leaves;
}

}  // namespace

uint64_t perft_of_sets(const PieceSets& sets, int side, int depth) {
    return side == WHITE ? perft_below<WHITE>(sets, depth) : perft_below<BLACK>(sets, depth);
}

TAVRIN_PATH_END

#if !defined(TAVRIN_FAST_PATH)
namespace popcnt_bmi {
uint64_t perft_of_sets(const PieceSets& sets, int side, int depth);
}

uint64_t perft(const Board& board, int side, int depth) {
    if (depth <= 0) return 1;
    if (depth == 1 || (side != WHITE && side != BLACK)) return static_cast<uint64_t>(count_legal_moves(board, side));
    const PieceSets sets = piece_sets(board);
    return cpu_path() == CpuPath::POPCNT_BMI ? popcnt_bmi::perft_of_sets(sets, side, depth)
                                             : baseline::perft_of_sets(sets, side, depth);
}
#endif

}  // namespace tavrin
