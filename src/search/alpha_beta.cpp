#include "search/alpha_beta.h"

#include <cassert>

#include "board/make_move.h"
#include "board/piece_sets.h"
#include "eval/evaluate.h"
#include "eval/score.h"
#include "hash/transposition_table.h"
#include "search/ordering.h"
#include "search/search_board.h"

// A node's numbered steps below run in this order: search() takes 2-4 and 7
// on entry (10 at the horizon), then expand() takes 1, 5, 6, 7-10, 11-13 and
// 14-17.
namespace tavrin {

#if !defined(TAVRIN_FAST_PATH)
int64_t node_count = 0;
Move root_best_move{};
const int* play_now = nullptr;

bool stop_requested() { return stop_flag_raised(play_now); }
#endif

TAVRIN_PATH_BEGIN
namespace {

// The moves and ordering keys of the nodes on the path being searched, kept
// outside their stack frames so that a search needs little stack however
// deep it goes: a node takes the next free entry and gives it back when it
// returns. A path holds a node for each ply from 0 to PLY_LIMIT (a node
// beyond it is a leaf) and one internal deepening search, which starts at
// the ply of the node that runs it and never starts another.
struct NodeLists {
    MoveList moves;
    OrderKeys keys;
};
constexpr int NODE_LISTS = PLY_LIMIT + 2;
NodeLists node_lists[NODE_LISTS];
NodeLists* free_lists = node_lists;

// A node's entry, held for as long as the node runs.
class HeldLists {
public:
    HeldLists() : lists_(*free_lists++) {}
    ~HeldLists() { --free_lists; }
    HeldLists(const HeldLists&) = delete;
    HeldLists& operator=(const HeldLists&) = delete;
    MoveList& moves() { return lists_.moves; }
    OrderKeys& keys() { return lists_.keys; }

private:
    NodeLists& lists_;
};

template <int Side>
int expand(const SearchBoard& s, int depth, int alpha, int beta, int in_iid, const ManJumps& jumps, bool captures);

// Entering a node: steps 2-4, and step 10 for a quiet position at the
// horizon. Most nodes end here, so this part is inlined wherever a node is
// entered and the rest of the node is a call. A node at the horizon has no
// probe, so asking first whether it must capture changes nothing. The side
// to move is a template argument: the search alternates between the two
// instances, and nothing in it asks which side moves.
template <int Side>
[[gnu::always_inline]] inline int search(const SearchBoard& s, int depth, int alpha, int beta, int in_iid) {
    // Steps 2-4. Stop request, node count, ply limit.
    if (stop_requested()) return 0;
    ++node_count;
    if (ply > PLY_LIMIT) return evaluate(s.sets, s.counts, Side);
    assert(is_consistent(s));

    // Step 7, the question of step 10 asked early.
    const ManJumps jumps = man_jumps<Side>(s.sets);
    const bool captures = must_capture<Side>(s.sets, jumps);
    if (depth <= 0 && !captures) return evaluate_kept<Side>(s.sets, s.counts);
    return expand<Side>(s, depth, alpha, beta, in_iid, jumps, captures);
}

// The rest of a node that did not end on entry.
template <int Side>
int expand(const SearchBoard& s, int depth, int alpha, int beta, int in_iid, const ManJumps& jumps, bool captures) {
    constexpr int ENEMY = opponent(Side);
    // Step 1. Copies of the window taken before the probe can narrow it.
    int running_alpha = alpha;
    const int entry_beta = beta;
    int best = -WIN_SCORE;
    int table_from = -1, table_to = -1;
    bool first_move = true;

    // Step 5. The table may settle the node, narrow the window or name a move.
    const uint64_t key = key_for_side(s.key, Side);
    if (depth > 1) {
        int table_score = 0;
        if (tt_probe_key(key, depth, table_score, alpha, beta, table_from, table_to)) return table_score;
    }

    // Step 6. Children probe other slots; our store must go to ours.
    const int saved_slot = tt_last_slot;
    const uint32_t saved_check = tt_last_check;

    // Only a search started at a ply below 0 could go deeper than the lists
    // allow; its nodes there are scored as beyond the ply limit.
    if (free_lists == node_lists + NODE_LISTS) return evaluate(s.sets, s.counts, Side);
    HeldLists held;
    MoveList& list = held.moves();

    // Steps 7-10. Captures are compulsory; a side without moves has lost. The
    // capture generator is handed the men's jumps that the question found.
    int count;
    if (captures) {
        count = generate_side_captures<Side>(s.sets, jumps, list.data());
    } else {
        count = generate_side_moves<Side>(s.sets, list.data());
        if (count == 0) return ply - WIN_SCORE;
    }

    // Step 11. Internal iterative deepening finds a first move to try.
    if (depth > 3 && count > 1 && in_iid == 0 && table_from == -1 && table_to == -1) {
        search<Side>(s, depth - 3, alpha, beta, 1);
        int scratch_score = 0, scratch_alpha = alpha, scratch_beta = beta;
        tt_probe_key(key, PROBE_MOVE_ONLY, scratch_score, scratch_alpha, scratch_beta, table_from, table_to);
    }

    // Children deep enough to probe the table have their slots loaded now,
    // while the moves are ordered, so that their probes find them in the
    // cache instead of waiting for memory; it costs a few instructions per
    // child and changes nothing else.
    if (depth > 2)
        for (int n = 0; n < count; ++n) tt_prefetch(key_for_side(key_after(s.key, list[n]), ENEMY));

    // Step 12. Order the moves; capture-only nodes keep generation order. A
    // move that sorting would put first on its own is searched before the
    // sort, which a cut-off on it then saves.
    const bool ordered = count > 1 && depth >= 1;
    OrderKeys& keys = held.keys();
    int first = 0;
    bool sorted = false;
    if (ordered) {
        score_moves(list, count, table_from, table_to, keys);
        first = sole_best_move(keys, count);
        if (first < 0) {
            sort_moves(keys, 0, count - 1);
            sorted = true;
            first = order_index(keys[0]);
        }
    }
    int best_index = first;

    // Step 13. Principal variation search.
    for (int n = 0; n < count; ++n) {
        int i = n;
        if (n == 0) {
            i = first;
        } else if (ordered) {
            if (!sorted) {
                sort_moves(keys, 0, count - 1);
                sorted = true;
            }
            i = order_index(keys[n]);
        }
        // The child's board is made from ours, which stays as it is: making
        // the move is all, and taking it back only moves the ply back.
        const Move& move = list[i];
        const SearchBoard child = board_after(s, move);
        ++ply;
        int value;
        if (first_move) {
            value = -search<ENEMY>(child, depth - 1, -beta, -running_alpha, in_iid);
            first_move = false;
        } else {
            value = -search<ENEMY>(child, depth - 1, -running_alpha - 1, -running_alpha, in_iid);
            if (running_alpha < value && value < entry_beta)
                value = -search<ENEMY>(child, depth - 1, -beta, -running_alpha, in_iid);
        }
        --ply;

        if (value > best) best = value;
        if (best >= entry_beta) {
            update_killers(move_from_cell(move), move_to_cell(move));
            best_index = i;
            break;
        }
        if (best > running_alpha) {
            update_killers(move_from_cell(move), move_to_cell(move));
            running_alpha = best;
            best_index = i;
            update_history(move_from_cell(move), move_to_cell(move), depth);
        }
    }

    // Steps 14-17. Credit the best move, store the result, publish the root move.
    const Move& best_move = list[best_index];
    update_history(move_from_cell(best_move), move_to_cell(best_move), depth);
    tt_last_slot = saved_slot;
    tt_last_check = saved_check;
    tt_store(best, depth, alpha, beta, move_from_cell(best_move), move_to_cell(best_move));
    if (ply == 0) root_best_move = best_move;
    return best;
}

}  // namespace

int search_from(const SearchBoard& s, int depth, int alpha, int beta, int side, int in_iid) {
    return side == WHITE ? search<WHITE>(s, depth, alpha, beta, in_iid) : search<BLACK>(s, depth, alpha, beta, in_iid);
}

TAVRIN_PATH_END

#if !defined(TAVRIN_FAST_PATH)
namespace popcnt_bmi {
int search_from(const SearchBoard& s, int depth, int alpha, int beta, int side, int in_iid);
}

// The search works on its own form of the board and leaves `board` as it is.
int alpha_beta(Board& board, int depth, int alpha, int beta, int side, int in_iid) {
    const SearchBoard s = search_board(board);
    return cpu_path() == CpuPath::POPCNT_BMI ? popcnt_bmi::search_from(s, depth, alpha, beta, side, in_iid)
                                             : baseline::search_from(s, depth, alpha, beta, side, in_iid);
}
#endif

}  // namespace tavrin
