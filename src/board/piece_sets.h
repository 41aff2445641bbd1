// What the generators do with the piece sets (PieceSets in board/board.h: bit
// i stands for the i-th playable cell in ascending order). The 32 playable
// cells fill one 32-bit word exactly, so every set operation is one
// machine instruction on 32-bit and 64-bit processors alike, and taking the
// lowest bit visits pieces in the generators' cell order.
//
// A diagonal step is a constant offset on cells but not on bits: between rows
// of four the bit offset depends on the row's parity. Each step is therefore
// two masked shifts, the masks dropping the cells whose step leaves the board.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "board/board.h"
#include "board/cpu_path.h"

namespace tavrin {
TAVRIN_PATH_BEGIN

// The bit of each cell; 0 for the cells off the board.
inline constexpr std::array<uint32_t, BOARD_CELLS> CELL_BIT = [] {
    std::array<uint32_t, BOARD_CELLS> bits{};
    for (const int cell : PLAYABLE) bits[cell] = uint32_t{1} << playable_index(cell);
    return bits;
}();
inline constexpr uint32_t cell_bit(int cell) { return CELL_BIT[cell]; }

// Cell of each bit.
inline constexpr std::array<int8_t, PLAYABLE_CELLS> CELL_OF_BIT = [] {
    std::array<int8_t, PLAYABLE_CELLS> cells{};
    for (int i = 0; i < PLAYABLE_CELLS; ++i) cells[i] = static_cast<int8_t>(PLAYABLE[i]);
    return cells;
}();

// For each cell, its diagonal neighbours on the board, and every cell of its
// two diagonals: a man with no enemy piece among the first, or a king with
// none on the second, has no capture.
inline constexpr std::array<uint32_t, BOARD_CELLS> NEIGHBOURS = [] {
    std::array<uint32_t, BOARD_CELLS> sets{};
    for (const int cell : PLAYABLE)
        for (const int d : DIRECTIONS)
            if (is_playable_cell(cell + d)) sets[cell] |= CELL_BIT[cell + d];
    return sets;
}();
// The cells met going from each cell in each direction, DIRECTIONS[k] for
// ray k, and the four together.
inline constexpr auto RAYS = [] {
    std::array<std::array<uint32_t, 4>, BOARD_CELLS> rays{};
    for (const int cell : PLAYABLE)
        for (int k = 0; k < 4; ++k)
            for (int t = cell + DIRECTIONS[k]; is_playable_cell(t); t += DIRECTIONS[k]) rays[cell][k] |= CELL_BIT[t];
    return rays;
}();
inline constexpr std::array<uint32_t, BOARD_CELLS> DIAGONALS = [] {
    std::array<uint32_t, BOARD_CELLS> sets{};
    for (const int cell : PLAYABLE) sets[cell] = RAYS[cell][0] | RAYS[cell][1] | RAYS[cell][2] | RAYS[cell][3];
    return sets;
}();

// The cell of `on_ray`, cells of ray k of some cell, that a slide along the
// ray meets first: the rays going up (+4, +5) meet their lowest bit first.
inline int first_on_ray(uint32_t on_ray, int k) {
    return CELL_OF_BIT[k < 2 ? std::countr_zero(on_ray) : 31 - std::countl_zero(on_ray)];
}

// True when a king on `cell` could take a piece of `enemy` sliding along
// ray k: the first cell that is not empty holds such a piece, and the cell
// behind it is an empty cell of the board. `occupied` holds every cell that
// is not empty (pieces marked taken included, so that they block).
inline bool capture_along(int cell, int k, uint32_t enemy, uint32_t occupied) {
    const uint32_t on_ray = RAYS[cell][k] & occupied;
    if (!on_ray) return false;
    const int first = first_on_ray(on_ray, k);
    return (enemy & CELL_BIT[first]) && (CELL_BIT[first + DIRECTIONS[k]] & ~occupied);
}

// capture_on_line on sets: the line is 4 (rays 0 and 2) or 5 (rays 1 and 3).
inline bool capture_on_line(int cell, int line, uint32_t enemy, uint32_t occupied) {
    const int k = line == 4 ? 0 : 1;
    return capture_along(cell, k, enemy, occupied) || capture_along(cell, k + 2, enemy, occupied);
}

// True when a king of `kings` could take a piece of `enemy`: along one of its
// rays the first cell that is not empty holds such a piece with an empty
// cell behind it.
inline bool kings_can_capture(uint32_t kings, uint32_t enemy, uint32_t occupied) {
    for (; kings; kings &= kings - 1) {
        const int cell = CELL_OF_BIT[std::countr_zero(kings)];
        if (!(DIAGONALS[cell] & enemy)) continue;
        for (int k = 0; k < 4; ++k)
            if (capture_along(cell, k, enemy, occupied)) return true;
    }
    return false;
}

inline constexpr uint32_t occupied(const PieceSets& s) { return s.white | s.black; }
inline constexpr uint32_t empty_cells(const PieceSets& s) { return ~(s.white | s.black); }

// Pieces of a set in ascending cell order: take the lowest bit, clear it.
inline int pop_lowest_cell(uint32_t& set) {
    const int cell = CELL_OF_BIT[std::countr_zero(set)];
    set &= set - 1;
    return cell;
}

// Population count in a few word operations, with no processor extension.
inline constexpr int count_cells(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

namespace detail {

// One diagonal step `d` (in cells) as bit shifts: the cells of `from_a` move
// by `shift_a` bits, those of `from_b` by `shift_b`; cells whose step leaves
// the board are in neither mask.
struct StepShifts {
    uint32_t from_a;
    int shift_a;
    uint32_t from_b;
    int shift_b;
};

constexpr StepShifts step_shifts(int d, int distance) {
    StepShifts s{0, 0, 0, 0};
    for (int i = 0; i < PLAYABLE_CELLS; ++i) {
        const int cell = PLAYABLE[i];
        bool on_board = true;
        for (int k = 1; k <= distance; ++k) on_board = on_board && is_playable_cell(cell + k * d);
        if (!on_board) continue;
        const int shift = playable_index(cell + distance * d) - i;
        if (s.from_a == 0 || s.shift_a == shift) {
            s.from_a |= uint32_t{1} << i;
            s.shift_a = shift;
        } else {
            s.from_b |= uint32_t{1} << i;
            s.shift_b = shift;
        }
    }
    return s;
}

constexpr uint32_t shift_by(uint32_t set, int shift) { return shift >= 0 ? set << shift : set >> -shift; }

template <int D, int DISTANCE>
inline constexpr StepShifts STEP = step_shifts(D, DISTANCE);

}  // namespace detail

// The cells reached by one step `D` (4, 5, -4 or -5) from the cells of `set`.
template <int D>
constexpr uint32_t step(uint32_t set) {
    constexpr detail::StepShifts s = detail::STEP<D, 1>;
    return detail::shift_by(set & s.from_a, s.shift_a) | detail::shift_by(set & s.from_b, s.shift_b);
}

// The cells two steps `D` on from the cells of `set`: a jump's landing. Two
// rows up or down the parity is the same, so one shift serves every cell.
template <int D>
constexpr uint32_t jump(uint32_t set) {
    constexpr detail::StepShifts s = detail::STEP<D, 2>;
    static_assert(s.from_b == 0, "a jump is one shift");
    return detail::shift_by(set & s.from_a, s.shift_a);
}

// The cells of `set` from which one step `D` lands on a cell of `targets`.
template <int D>
constexpr uint32_t step_back(uint32_t targets) {
    return step<-D>(targets);
}

// The men of `men` that can jump a piece of `enemy` onto an empty cell in
// direction D; all four directions together.
template <int D>
constexpr uint32_t jumping_in(uint32_t men, uint32_t enemy, uint32_t empty) {
    return men & step<-D>(enemy) & jump<-D>(empty);
}
constexpr uint32_t jumping_men(uint32_t men, uint32_t enemy, uint32_t empty) {
    return jumping_in<4>(men, enemy, empty) | jumping_in<5>(men, enemy, empty) | jumping_in<-4>(men, enemy, empty) |
           jumping_in<-5>(men, enemy, empty);
}

// False when `side` surely has no capture: it has no king and none of its
// men has a jump. Most positions of a search answer it here, without a call.
inline bool may_capture(const PieceSets& s, int side) {
    const uint32_t own = side_pieces(s, side);
    return (own & s.kings) || jumping_men(own, side_pieces(s, opponent(side)), empty_cells(s));
}

// The men of a side that can take an enemy piece, one set for each
// direction in the order of DIRECTIONS: where every man's captures begin.
using ManJumps = std::array<uint32_t, 4>;
inline ManJumps man_jumps_of(uint32_t men, uint32_t enemy, uint32_t empty) {
    return {jumping_in<4>(men, enemy, empty), jumping_in<5>(men, enemy, empty), jumping_in<-4>(men, enemy, empty),
            jumping_in<-5>(men, enemy, empty)};
}
inline ManJumps man_jumps(const PieceSets& s, int side) {
    return man_jumps_of(side_pieces(s, side) & ~s.kings, side_pieces(s, opponent(side)), empty_cells(s));
}
template <int Side>
inline ManJumps man_jumps(const PieceSets& s) {
    return man_jumps_of(side_pieces(s, Side) & ~s.kings, side_pieces(s, opponent(Side)), empty_cells(s));
}
inline uint32_t any_jump(const ManJumps& jumps) { return jumps[0] | jumps[1] | jumps[2] | jumps[3]; }

// True exactly when `Side` has a capture, given its men's first jumps.
template <int Side>
inline bool must_capture(const PieceSets& s, const ManJumps& jumps) {
    return any_jump(jumps) ||
           kings_can_capture(side_pieces(s, Side) & s.kings, side_pieces(s, opponent(Side)), occupied(s));
}

// A side's men's forward steps: +4 then +5 for BLACK, -4 then -5 for WHITE.
template <int Side>
inline constexpr int FORWARD1 = Side == BLACK ? 4 : -4;
template <int Side>
inline constexpr int FORWARD2 = Side == BLACK ? 5 : -5;

// The far row of a side, where its men are crowned.
template <int Side>
inline constexpr uint32_t CROWNING_ROW = Side == BLACK ? 0xF0000000u : 0x0000000Fu;

// The number of quiet moves of a side's men: each forward step onto an
// empty cell.
template <int Side>
constexpr int count_men_steps(uint32_t men, uint32_t empty) {
    return count_cells(men & step_back<FORWARD1<Side>>(empty)) + count_cells(men & step_back<FORWARD2<Side>>(empty));
}

// The sets of a board, read cell by cell. Empty cells are in no set.
inline PieceSets piece_sets(const Board& board) {
    PieceSets s{0, 0, 0};
    for (int i = 0; i < PLAYABLE_CELLS; ++i) {
        const auto v = static_cast<uint32_t>(board[PLAYABLE[i]]);
        s.white |= (v & WHITE) << i;
        s.black |= ((v & BLACK) >> 1) << i;
        s.kings |= ((v & KING) >> 3) << i;
    }
    return s;
}

// The sets of a lone piece, indexed by its packed word (code × 256 + cell)
// as moves carry them.
inline constexpr int PACKED_WORDS = BLACK_KING * 256 + BOARD_CELLS;
inline constexpr auto PIECE_SETS = [] {
    std::array<PieceSets, PACKED_WORDS> table{};
    for (const int cell : PLAYABLE)
        for (const int code : {WHITE_MAN, BLACK_MAN, WHITE_KING, BLACK_KING})
            table[pack(code, cell)] = {code & WHITE ? CELL_BIT[cell] : 0, code & BLACK ? CELL_BIT[cell] : 0,
                                       code & KING ? CELL_BIT[cell] : 0};
    return table;
}();

// A piece leaving a cell or arriving on one toggles its bits.
inline PieceSets& operator^=(PieceSets& s, const PieceSets& piece) {
    s.white ^= piece.white;
    s.black ^= piece.black;
    s.kings ^= piece.kings;
    return s;
}
inline void toggle(PieceSets& s, int16_t packed) { s ^= PIECE_SETS[packed]; }

// The sets after make_move(board, move), from those before it. The origin
// is left before the destination is reached, so that a piece that comes back
// to its origin stays.
inline PieceSets sets_after(PieceSets s, const Move& move) {
    toggle(s, move.from);
    toggle(s, move.to);
    for (int k = 0; k < capture_count(move); ++k) toggle(s, move.captured[k]);
    return s;
}

// The generators and the capture test on the sets alone: the same results
// as the plain versions on the board the sets were read from.
int has_capture(const PieceSets& sets, int side);
int generate_moves(const PieceSets& sets, MoveList& list, int side);
int count_quiet_moves(const PieceSets& sets, int side);
int generate_captures(const PieceSets& sets, Move* list, int capacity, int side);
// The same into a list of MAX_MOVES entries, for a side known where it is
// called and whose men's first jumps (man_jumps of the side) are at hand.
template <int Side>
int generate_side_captures(const PieceSets& sets, const ManJumps& jumps, Move* list);
// count_captures for a side known where it is called, with its men's jumps,
// handed over in registers: perft makes them just before, and a callee
// reading back as wider words the narrow ones just stored would wait for
// the stores to reach the cache.
template <int Side>
int count_side_captures_of(const PieceSets& sets, uint32_t jumps_4, uint32_t jumps_5, uint32_t jumps_back_4,
                           uint32_t jumps_back_5);
template <int Side>
inline int count_side_captures(const PieceSets& sets, const ManJumps& jumps) {
    return count_side_captures_of<Side>(sets, jumps[0], jumps[1], jumps[2], jumps[3]);
}
// generate_moves for a side known where it is called.
template <int Side>
int generate_side_moves(const PieceSets& sets, Move* list);
int count_captures(const PieceSets& sets, int side);
// perft of a side (WHITE or BLACK) to a depth of 2 or more, as this copy of
// the code counts it (board/cpu_path.h).
uint64_t perft_of_sets(const PieceSets& sets, int side, int depth);

TAVRIN_PATH_END
}  // namespace tavrin
