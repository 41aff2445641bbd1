// The endgame database's numbering of positions: each material slice (the
// men and kings of each side) numbers its positions 0 .. size - 1 without a
// gap, either side to move, men never on the row where they would have been
// crowned. Squares are the bits of PieceSets (bit 0 is cell 5, on White's
// crowning row).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

namespace tavrin::host::egdb {

struct Material {
    int white_men = 0, white_kings = 0, black_men = 0, black_kings = 0;

    int pieces() const { return white_men + white_kings + black_men + black_kings; }
    int men() const { return white_men + black_men; }
    bool operator==(const Material&) const = default;
};

// The material of a set of pieces.
Material material_of(const PieceSets& sets);

// A number for each material, for maps of slices.
int material_key(const Material& material);

// The board turned half a turn with the colours swapped: a position and its
// mirror, the other side to move, have the same value. Of a slice and its
// mirror only one is solved and stored (the one with the greater key); a
// slice with the same material on both sides is its own mirror.
Material mirror_material(const Material& material);
PieceSets mirror_sets(const PieceSets& sets);
bool stored_material(const Material& material);

// Whether a slice of this material can be numbered: both sides present, at
// most 12 pieces a side, men that fit on their squares.
bool valid_material(const Material& material);

// A short name for the slice and its file: White's kings and men, "v",
// Black's: "KMvK" is a king and a man against a king.
std::string slice_name(const Material& material);

// Every slice of 2 to `pieces` pieces with both sides present, in the order
// they are solved: fewer pieces first, then fewer men, so that a capture or
// a crowning always leads into a slice that comes earlier.
std::vector<Material> slices_up_to(int pieces);

// Positions of the slice, both sides to move: what index_of numbers.
uint64_t slice_size(const Material& material);

// The number of a position; its material must be `material`.
uint64_t index_of(const Material& material, const PieceSets& sets, int side);

// The position of a number below slice_size.
PieceSets position_at(const Material& material, uint64_t index, int& side);

}  // namespace tavrin::host::egdb

namespace tavrin::host::egdb {

// A position's value for the side to move: DRAW, or the plies to the end
// with best play plus one. The side that wins moves last, so an odd number
// of plies is a win and an even one a loss (0: no move left).
using Value = uint16_t;
inline constexpr Value DRAW = 0;
inline constexpr Value MAX_VALUE = 0xffff;
inline constexpr Value value_of_plies(int plies) { return static_cast<Value>(plies + 1); }
inline constexpr int plies_of(Value value) { return value - 1; }
inline constexpr bool is_win(Value value) { return value != DRAW && plies_of(value) % 2 == 1; }
inline constexpr bool is_loss(Value value) { return value != DRAW && plies_of(value) % 2 == 0; }

// A win or a loss whose distance the files do not keep (the largest slices
// keep the result alone). Their parity keeps is_win and is_loss true.
inline constexpr Value WIN_NO_DISTANCE = 0xfffe;
inline constexpr Value LOSS_NO_DISTANCE = 0xffff;
inline constexpr bool has_distance(Value value) { return value != WIN_NO_DISTANCE && value != LOSS_NO_DISTANCE; }

}  // namespace tavrin::host::egdb
