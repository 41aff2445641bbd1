#include "board/captures.h"

#include "board/cell_masks.h"
#include "board/make_move.h"

namespace tavrin {
namespace {

// One generator call: the board being marked, the list being filled (null
// when only counting) with its capacity, and the count shared by every level
// of the recursion. The entry at `count` always holds the sequence under
// construction, so no entry is written once the count reaches the capacity.
// `enemy` and `empty` are the enemy and empty cells of the marked board as
// bit sets, kept in step with the marks, so that men test their jumps
// without reading the board.
struct CaptureRun {
    Board& board;
    Move* list;
    int capacity;
    int count;
    uint64_t enemy;
    uint64_t empty;
};

// The line crossing a king's line of movement on its landing cell.
constexpr int crossing_line(int d) { return d == 4 || d == -4 ? 5 : 4; }

template <int Side, bool Record>
void continue_man_capture(CaptureRun& run, int a, int taken);
template <int Side, bool Record>
void continue_king_capture(CaptureRun& run, int a, int taken);

// One capture: the piece on `e` is taken and the mover lands on `l` as
// `code`, after `taken` earlier captures whose record is `*prefix`. Writes the
// extended sequence into the entry at the count, closes `e` for the rest of
// the sequence, follows every continuation and reopens `e`. `first` is true
// while the entry still equals the prefix, which saves copying it. Returns
// false, having done nothing, when the list is full.
template <int Side, bool Record>
bool take(CaptureRun& run, const Move* prefix, bool first, int taken, int e, int l, int code) {
    if (run.count == run.capacity) return false;
    Board& board = run.board;
    const int taken_value = board[e];
    if constexpr (Record) {
        Move& m = run.list[run.count];
        if (taken == 0)
            m.from = prefix->from;
        else if (!first)
            m = *prefix;
        m.length = static_cast<int16_t>(taken + 3);
        m.to = pack(code, l);
        m.captured[taken] = pack(taken_value, e);
        m.path[taken] = static_cast<int16_t>(l);
    }
    board[e] = OFF_BOARD;
    run.enemy &= ~cell_bit(e);
    if (code & KING)
        continue_king_capture<Side, Record>(run, l, taken + 1);
    else
        continue_man_capture<Side, Record>(run, l, taken + 1);
    board[e] = taken_value;
    run.enemy |= cell_bit(e);
    return true;
}

// Every capture of a man standing on `a`; true when there was at least one.
template <int Side, bool Record>
bool man_captures(CaptureRun& run, int a, int taken, const Move* prefix) {
    bool found = false;
    for (const int d : DIRECTIONS) {
        if (!(shifted(shifted(cell_bit(a), d) & run.enemy, d) & run.empty)) continue;
        const int e = a + d;
        const int l = e + d;
        // Only a forward jump can reach the far row.
        const int code = is_promotion_cell(Side, l) ? king_code(Side) : man_code(Side);
        if (!take<Side, Record>(run, prefix, !found, taken, e, l, code)) return true;
        found = true;
    }
    return found;
}

// Every capture of a king standing on `a`. Behind the first enemy piece on a
// line, the landing cells from which the capture can go on across the line
// are taken; only when there is none is every landing cell taken.
template <int Side, bool Record>
bool king_captures(CaptureRun& run, int a, int taken, const Move* prefix) {
    constexpr int ENEMY = opponent(Side);
    const Board& board = run.board;
    bool found = false;
    for (const int d : DIRECTIONS) {
        int e = a + d;
        while (board[e] & EMPTY) e += d;
        if (!(board[e] & ENEMY)) continue;
        const int cross = crossing_line(d);
        bool crossed = false;
        for (int l = e + d; board[l] & EMPTY; l += d) {
            if (!capture_on_line(board, l, cross, ENEMY)) continue;
            crossed = true;
            if (!take<Side, Record>(run, prefix, !found, taken, e, l, king_code(Side))) return true;
            found = true;
        }
        if (crossed) continue;
        for (int l = e + d; board[l] & EMPTY; l += d) {
            if (!take<Side, Record>(run, prefix, !found, taken, e, l, king_code(Side))) return true;
            found = true;
        }
    }
    return found;
}

// A sequence that cannot go on is complete, and the next one is built in the
// next entry. One that has taken MAX_CAPTURES pieces is complete as it stands:
// that is every enemy piece of a legal position, so only a made-up board with
// more enemy pieces could continue it, and the record has no room.
template <int Side, bool Record>
void continue_man_capture(CaptureRun& run, int a, int taken) {
    Move saved;
    if constexpr (Record) saved = run.list[run.count];
    if (taken == MAX_CAPTURES || !man_captures<Side, Record>(run, a, taken, &saved)) ++run.count;
}

template <int Side, bool Record>
void continue_king_capture(CaptureRun& run, int a, int taken) {
    Move saved;
    if constexpr (Record) saved = run.list[run.count];
    if (taken == MAX_CAPTURES || !king_captures<Side, Record>(run, a, taken, &saved)) ++run.count;
}

// The piece's own cell is empty while its captures are built, so that a
// sequence may pass over it or end on it. Men that cannot jump from where
// they stand have no sequence and are passed over.
template <int Side, bool Record>
int captures_of(Board& board, const CellMasks& m, Move* list, int capacity) {
    const uint64_t own = Side == WHITE ? m.white : m.black;
    const uint64_t enemy = Side == WHITE ? m.black : m.white;
    CaptureRun run{board, list, capacity, 0, enemy, m.empty};
    uint64_t movers = (own & m.kings) | jumping_men(own & ~m.kings, enemy, m.empty);
    while (movers && run.count < capacity) {
        const int c = pop_lowest_cell(movers);
        const int value = board[c];
        Move start;
        start.from = pack(value, c);
        board[c] = EMPTY;
        run.empty |= cell_bit(c);
        if (value & MAN)
            man_captures<Side, Record>(run, c, 0, &start);
        else
            king_captures<Side, Record>(run, c, 0, &start);
        board[c] = value;
        run.empty &= ~cell_bit(c);
    }
    return run.count;
}

}  // namespace

int generate_captures(Board& board, const CellMasks& masks, Move* list, int capacity, int side) {
    if (capacity > MAX_MOVES) capacity = MAX_MOVES;
    if (capacity < 0) capacity = 0;
    if (side == BLACK) return captures_of<BLACK, true>(board, masks, list, capacity);
    if (side == WHITE) return captures_of<WHITE, true>(board, masks, list, capacity);
    return 0;
}

int count_captures(Board& board, const CellMasks& masks, int side) {
    if (side == BLACK) return captures_of<BLACK, false>(board, masks, nullptr, MAX_MOVES);
    if (side == WHITE) return captures_of<WHITE, false>(board, masks, nullptr, MAX_MOVES);
    return 0;
}

int generate_captures(Board& board, MoveList& list, int side) {
    return generate_captures(board, cell_masks(board), list.data(), MAX_MOVES, side);
}

int generate_captures(Board& board, Move* list, int capacity, int side) {
    return generate_captures(board, cell_masks(board), list, capacity, side);
}

int count_captures(Board& board, int side) { return count_captures(board, cell_masks(board), side); }

}  // namespace tavrin
