#include "board/captures.h"

#include <bit>

#include "board/piece_sets.h"

namespace tavrin {
TAVRIN_PATH_BEGIN
namespace {

// One generator call: the list being filled (null when only counting) with
// its capacity, and the count shared by every level of the recursion. The
// entry at `count` always holds the sequence under construction, so no entry
// is written once the count reaches the capacity.
//
// The board's marks are kept as sets: `enemy` holds the enemy pieces not yet
// taken in the sequence under construction, `occupied` the cells that are not
// empty, which is every piece but the mover (whose cell is empty while it
// moves), pieces taken included (they can be neither passed nor landed on).
struct CaptureRun {
    Move* list;
    int capacity;
    int count;
    uint32_t enemy;
    uint32_t occupied;
    uint32_t kings;
};

// The code of the enemy piece on `cell`.
template <int Side>
int enemy_code(const CaptureRun& run, int cell) {
    return opponent(Side) | (run.kings & cell_bit(cell) ? KING : MAN);
}

// True when `cell` is an empty cell of the board.
bool is_free(const CaptureRun& run, int cell) { return cell_bit(cell) & ~run.occupied; }

// The line crossing a king's line of movement on its landing cell.
constexpr int crossing_line(int d) { return d == 4 || d == -4 ? 5 : 4; }

template <int Side, bool Record>
void continue_man_capture(CaptureRun& run, int a, int taken);
template <int Side, bool Record>
void continue_king_capture(CaptureRun& run, int a, int taken);

// Writes the capture of the piece on `e`, landing on `l` as `code`, as the
// last of a sequence after `taken` earlier ones.
template <int Side>
void write_capture(const CaptureRun& run, Move& m, int taken, int e, int l, int code) {
    m.length = static_cast<int16_t>(taken + 3);
    m.to = pack(code, l);
    m.captured[taken] = pack(enemy_code<Side>(run, e), e);
    m.path[taken] = static_cast<int16_t>(l);
}

// One capture: the piece on `e` is taken and the mover lands on `l` as
// `code`, after `taken` earlier captures. Writes the extended sequence into
// the entry at the count, closes `e` for the rest of the sequence, follows
// every continuation and reopens `e`. Returns false, having done nothing,
// when the list is full.
//
// The entry at the count holds the sequence so far when the first capture of
// a level is written. For a later one the earlier branches have completed
// sequences that begin with that same prefix, so it is copied from the last
// of them: only the words of the `taken` captures, never a whole record.
template <int Side, bool Record>
bool take(CaptureRun& run, bool first, int taken, int e, int l, int code) {
    if (run.count == run.capacity) return false;
    if constexpr (Record) {
        Move& m = run.list[run.count];
        if (!first) {
            const Move& earlier = run.list[run.count - 1];
            m.from = earlier.from;
            for (int k = 0; k < taken; ++k) {
                m.captured[k] = earlier.captured[k];
                m.path[k] = earlier.path[k];
            }
        }
        write_capture<Side>(run, m, taken, e, l, code);
    }
    run.enemy ^= cell_bit(e);
    if (code & KING) continue_king_capture<Side, Record>(run, l, taken + 1);
    else continue_man_capture<Side, Record>(run, l, taken + 1);
    run.enemy ^= cell_bit(e);
    return true;
}

// The directions in which a man standing on `a` can jump, bit k for
// DIRECTIONS[k], taking a piece of `enemy` onto a cell outside `occupied`.
// A cell holding a piece is playable, so the landing cell behind it lies
// inside the board array.
unsigned man_jump_directions(uint32_t enemy, uint32_t occupied, int a) {
    if (!(NEIGHBOURS[a] & enemy)) return 0;
    unsigned directions = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = DIRECTIONS[k];
        if ((cell_bit(a + d) & enemy) && (cell_bit(a + 2 * d) & ~occupied)) directions |= 1u << k;
    }
    return directions;
}

// Every capture of a man standing on `a` in the given directions; true when
// there was at least one.
template <int Side, bool Record>
bool man_captures(CaptureRun& run, int a, int taken, unsigned directions) {
    bool found = false;
    for (; directions; directions &= directions - 1) {
        const int d = DIRECTIONS[std::countr_zero(directions)];
        const int e = a + d;
        const int l = e + d;
        // Only a forward jump can reach the far row.
        const int code = is_promotion_cell(Side, l) ? king_code(Side) : man_code(Side);
        if (!take<Side, Record>(run, !found, taken, e, l, code)) return true;
        found = true;
    }
    return found;
}

// Every capture of a king standing on `a`. Behind the first enemy piece on a
// line, the landing cells from which the capture can go on across the line
// are taken; only when there is none is every landing cell taken.
template <int Side, bool Record>
bool king_captures(CaptureRun& run, int a, int taken) {
    if (!(DIAGONALS[a] & run.enemy)) return false;
    bool found = false;
    for (int k = 0; k < 4; ++k) {
        const uint32_t on_ray = RAYS[a][k] & run.occupied;
        if (!on_ray) continue;
        const int e = first_on_ray(on_ray, k);
        if (!(run.enemy & cell_bit(e))) continue;
        const int d = DIRECTIONS[k];
        const int cross = crossing_line(d);
        bool crossed = false;
        for (int l = e + d; is_free(run, l); l += d) {
            if (!capture_on_line(l, cross, run.enemy, run.occupied)) continue;
            crossed = true;
            if (!take<Side, Record>(run, !found, taken, e, l, king_code(Side))) return true;
            found = true;
        }
        if (crossed) continue;
        for (int l = e + d; is_free(run, l); l += d) {
            if (!take<Side, Record>(run, !found, taken, e, l, king_code(Side))) return true;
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
    if (taken == MAX_CAPTURES ||
        !man_captures<Side, Record>(run, a, taken, man_jump_directions(run.enemy, run.occupied, a)))
        ++run.count;
}

template <int Side, bool Record>
void continue_king_capture(CaptureRun& run, int a, int taken) {
    if (taken == MAX_CAPTURES || !king_captures<Side, Record>(run, a, taken)) ++run.count;
}

// The men of `men` that, just landed after a jump in direction D, could jump
// on: in any direction but back, where the piece just taken blocks the way.
// In those directions the board is the same as before the first jump (the
// mover's origin and the taken piece lie only on the way back), so the sets
// of the board as it stands answer.
template <int D>
constexpr uint32_t could_go_on(uint32_t men, uint32_t enemy, uint32_t empty) {
    return (D != -4 ? jumping_in<4>(men, enemy, empty) : 0) | (D != -5 ? jumping_in<5>(men, enemy, empty) : 0) |
           (D != 4 ? jumping_in<-4>(men, enemy, empty) : 0) | (D != 5 ? jumping_in<-5>(men, enemy, empty) : 0);
}

// When only counting, the men's jumps in direction D whose sequence ends with
// that one capture (the man neither crowns nor can go on) are counted all at
// once; `jumps` keeps the men whose sequence must be followed.
template <int Side, int D>
int count_single_jumps(uint32_t& jumps, uint32_t enemy, uint32_t empty) {
    if (!jumps) return 0;
    const uint32_t landings = jump<D>(jumps);
    const uint32_t ending = landings & ~CROWNING_ROW<Side> & ~could_go_on<D>(landings, enemy, empty);
    jumps &= ~jump<-D>(ending);
    return count_cells(ending);
}

// The first capture of a man on `c` over `e` onto `l` and every sequence
// that goes on from it, written from the count on; `occupied` is every cell
// but the mover's.
template <int Side>
[[gnu::noinline]] void man_capture_going_on(const PieceSets& s, Move* list, int& count, int capacity, int e, int l,
                                            uint32_t occupied) {
    CaptureRun run{list, capacity, count, side_pieces(s, opponent(Side)), occupied, s.kings};
    take<Side, true>(run, true, 0, e, l, is_promotion_cell(Side, l) ? king_code(Side) : man_code(Side));
    count = run.count;
}

// The first capture of a man on `c` over `e` onto `l`, written at the
// count with every sequence that follows it. A capture that ends there, the
// man short of its crowning row and with nothing to take from its landing
// cell, is by far the most frequent: it is written whole at once, and only
// a sequence that goes on sets up the recursion's state. False when the
// list is full.
template <int Side>
[[gnu::always_inline]] inline bool first_man_capture(const PieceSets& s, Move* list, int& count, int capacity, int c,
                                                     int e, int l, uint32_t enemy, uint32_t occupied) {
    if (count == capacity) return false;
    Move& m = list[count];
    m.from = pack(man_code(Side), c);
    if (is_promotion_cell(Side, l) || man_jump_directions(enemy & ~cell_bit(e), occupied, l)) {
        man_capture_going_on<Side>(s, list, count, capacity, e, l, occupied);
        return true;
    }
    m.length = 3;
    m.to = pack(man_code(Side), l);
    m.captured[0] = pack(opponent(Side) | (s.kings & cell_bit(e) ? KING : MAN), e);
    m.path[0] = static_cast<int16_t>(l);
    ++count;
    return true;
}

// The captures of a king on `c`, written from the count on; `occupied` is
// every cell but the king's.
template <int Side>
[[gnu::noinline]] void first_king_captures(const PieceSets& s, Move* list, int& count, int capacity, int c,
                                           uint32_t occupied) {
    list[count].from = pack(king_code(Side), c);
    CaptureRun run{list, capacity, count, side_pieces(s, opponent(Side)), occupied, s.kings};
    king_captures<Side, true>(run, c, 0);
    count = run.count;
}

// The piece's own cell is empty while its captures are built, so that a
// sequence may pass over it or end on it. The men's first jumps are read off
// the sets, all men and directions at once; men without one are passed over.
template <int Side>
int recorded_captures(const PieceSets& s, const ManJumps& jumps, Move* list, int capacity) {
    const uint32_t own = side_pieces(s, Side);
    const uint32_t enemy = side_pieces(s, opponent(Side));
    int count = 0;
    for (uint32_t movers = (own & s.kings) | any_jump(jumps); movers && count < capacity; movers &= movers - 1) {
        const uint32_t bit = movers & (0u - movers);
        const int c = CELL_OF_BIT[std::countr_zero(movers)];
        const uint32_t others = occupied(s) & ~bit;
        if (s.kings & bit) {
            first_king_captures<Side>(s, list, count, capacity, c, others);
            continue;
        }
        // In the order of DIRECTIONS; a full list ends the search.
        if ((jumps[0] & bit) && !first_man_capture<Side>(s, list, count, capacity, c, c + 4, c + 8, enemy, others))
            break;
        if ((jumps[1] & bit) && !first_man_capture<Side>(s, list, count, capacity, c, c + 5, c + 10, enemy, others))
            break;
        if ((jumps[2] & bit) && !first_man_capture<Side>(s, list, count, capacity, c, c - 4, c - 8, enemy, others))
            break;
        if ((jumps[3] & bit) && !first_man_capture<Side>(s, list, count, capacity, c, c - 5, c - 10, enemy, others))
            break;
    }
    return count;
}

// When only counting, the sequences that end with their first capture are
// counted all at once, and only the others followed.
template <int Side>
[[gnu::always_inline]] inline int counted_captures(const PieceSets& s, ManJumps jumps, int capacity) {
    const uint32_t own = side_pieces(s, Side);
    const uint32_t enemy = side_pieces(s, opponent(Side));
    const uint32_t empty = empty_cells(s);
    int single_jumps = 0;
    if (any_jump(jumps)) {
        single_jumps =
            count_single_jumps<Side, 4>(jumps[0], enemy, empty) + count_single_jumps<Side, 5>(jumps[1], enemy, empty) +
            count_single_jumps<Side, -4>(jumps[2], enemy, empty) + count_single_jumps<Side, -5>(jumps[3], enemy, empty);
        if (single_jumps >= capacity) return capacity;
    }
    uint32_t movers = (own & s.kings) | any_jump(jumps);
    CaptureRun run{nullptr, capacity, single_jumps, enemy, 0, s.kings};
    while (movers && run.count < capacity) {
        const uint32_t bit = movers & (0u - movers);
        const int c = pop_lowest_cell(movers);
        run.occupied = occupied(s) & ~bit;
        if (s.kings & bit) {
            king_captures<Side, false>(run, c, 0);
        } else {
            const unsigned directions = (jumps[0] & bit ? 1u : 0u) | (jumps[1] & bit ? 2u : 0u) |
                                        (jumps[2] & bit ? 4u : 0u) | (jumps[3] & bit ? 8u : 0u);
            man_captures<Side, false>(run, c, 0, directions);
        }
    }
    return run.count;
}

template <int Side, bool Record>
int captures_of(const PieceSets& s, const ManJumps& jumps, Move* list, int capacity) {
    if constexpr (Record) return recorded_captures<Side>(s, jumps, list, capacity);
    else return counted_captures<Side>(s, jumps, capacity);
}

// The entries for any capacity and side.
template <bool Record>
int captures_for(const PieceSets& s, const ManJumps& jumps, Move* list, int capacity, int side) {
    if (capacity > MAX_MOVES) capacity = MAX_MOVES;
    if (capacity < 0) capacity = 0;
    if (side == BLACK) return captures_of<BLACK, Record>(s, jumps, list, capacity);
    if (side == WHITE) return captures_of<WHITE, Record>(s, jumps, list, capacity);
    return 0;
}

}  // namespace

int generate_captures(const PieceSets& sets, Move* list, int capacity, int side) {
    return captures_for<true>(sets, man_jumps(sets, side), list, capacity, side);
}

template <int Side>
int generate_side_captures(const PieceSets& sets, const ManJumps& jumps, Move* list) {
    return captures_of<Side, true>(sets, jumps, list, MAX_MOVES);
}
template int generate_side_captures<WHITE>(const PieceSets&, const ManJumps&, Move*);
template int generate_side_captures<BLACK>(const PieceSets&, const ManJumps&, Move*);

template <int Side>
int count_side_captures_of(const PieceSets& sets, uint32_t jumps_4, uint32_t jumps_5, uint32_t jumps_back_4,
                           uint32_t jumps_back_5) {
    return counted_captures<Side>(sets, {jumps_4, jumps_5, jumps_back_4, jumps_back_5}, MAX_MOVES);
}
template int count_side_captures_of<WHITE>(const PieceSets&, uint32_t, uint32_t, uint32_t, uint32_t);
template int count_side_captures_of<BLACK>(const PieceSets&, uint32_t, uint32_t, uint32_t, uint32_t);

int count_captures(const PieceSets& sets, int side) {
    return captures_for<false>(sets, man_jumps(sets, side), nullptr, MAX_MOVES, side);
}

int generate_captures(const Board& board, MoveList& list, int side) {
    return generate_captures(piece_sets(board), list.data(), MAX_MOVES, side);
}

int generate_captures(const Board& board, Move* list, int capacity, int side) {
    return generate_captures(piece_sets(board), list, capacity, side);
}

int count_captures(const Board& board, int side) { return count_captures(piece_sets(board), side); }

TAVRIN_PATH_END
}  // namespace tavrin
