/*
 * Numbers the positions of a material slice and rebuilds a position from its number. Each group of
 * pieces is ranked as a combination among the squares still open to it, and the ranks become
 * digits of one mixed-radix number whose radices come from section_sizes. index_of builds that
 * number group by group and position_at takes it apart in the opposite order, so a change to the
 * order, the rooms or the sizes must be made in both. The material functions decide which slices
 * exist, which of two mirrors is stored and in what order slices are listed.
 */
#include "host/egdb_index.h"

#include <array>
#include <bit>

namespace tavrin::host::egdb {
namespace {

constexpr uint32_t ALL_SQUARES = 0xffffffffu;
// White men crown on the first four bits, Black men on the last four.
constexpr uint32_t WHITE_MEN_ROOM = 0xfffffff0u;
constexpr uint32_t BLACK_MEN_ROOM = 0x0fffffffu;
// White men on Black's crowning row stand where no Black man can: the slice
// is split by how many stand there, so that the room left to Black's men is
// the same throughout a section.
constexpr uint32_t WHITE_BACK_ROW = 0xf0000000u;
constexpr uint32_t WHITE_MIDDLE = WHITE_MEN_ROOM & BLACK_MEN_ROOM;

// Pascal's triangle built at compile time, up to row 32 for a group that may stand anywhere on the
// board. The largest entry, choose(32, 16) = 601080390, is far inside 64 bits.
constexpr auto BINOMIALS = [] {
    std::array<std::array<uint64_t, 33>, 33> c{};
    for (int n = 0; n <= 32; ++n) {
        c[n][0] = 1;
        for (int k = 1; k <= n; ++k) c[n][k] = c[n - 1][k - 1] + (k <= n - 1 ? c[n - 1][k] : 0);
    }
    return c;
}();

// Zero outside the triangle matters to unrank_in: its search may step c below i, and there a term
// of 0 always fits the rank.
uint64_t choose(int n, int k) { return k < 0 || n < 0 || k > n ? 0 : BINOMIALS[n][k]; }

// The colex rank of `squares` among the squares of `room`, each numbered by
// how many squares of the room lie below it.
uint64_t rank_in(uint32_t squares, uint32_t room) {
    // The i-th lowest square, with c squares of the room below it, adds choose(c, i). Squares
    // numbered 1 and 3 in the room give choose(1, 1) + choose(3, 2) = 1 + 3 = 4.
    uint64_t rank = 0;
    int i = 1;
    for (uint32_t left = squares; left != 0; left &= left - 1, ++i) {
        const uint32_t below = (left & (0u - left)) - 1;
        rank += choose(std::popcount(room & below), i);
    }
    return rank;
}

// The n-th square of the room (n from 0).
uint32_t nth_square(uint32_t room, int n) {
    for (; n > 0; --n) room &= room - 1;
    return room & (0u - room);
}

// Undoes rank_in from the highest square down: the largest c whose choose(c, i) does not exceed
// the rank is the i-th square. Rank 4 with two squares gives c = 3, leaving 1, and then c = 1.
uint32_t unrank_in(uint64_t rank, int count, uint32_t room) {
    uint32_t squares = 0;
    int top = std::popcount(room);
    for (int i = count; i >= 1; --i) {
        int c = top - 1;
        while (choose(c, i) > rank) --c;
        rank -= choose(c, i);
        squares |= nth_square(room, c);
        // The next square must lie below this one, so the search goes on from c - 1 and no square
        // is taken twice.
        top = c;
    }
    return squares;
}

// Sizes of the section of a slice with `back` White men on Black's crowning row.
struct SectionSizes {
    uint64_t back, middle, black_men, white_kings, black_kings;
    uint64_t total() const { return back * middle * black_men * white_kings * black_kings; }
};

// Each factor counts the placements of one group once the groups before it stand. White men on the
// back row are outside Black's 28 squares, so only the middle ones shrink that room. For valid
// material no factor is 0, which position_at relies on when it divides by them. A White man
// against a king has 24 * 31 = 744 placements with back 0 and 4 * 31 = 124 with back 1.
SectionSizes section_sizes(const Material& m, int back) {
    const int middle = m.white_men - back;
    const int free = 32 - m.white_men - m.black_men;
    return {choose(4, back), choose(24, middle), choose(28 - middle, m.black_men), choose(free, m.white_kings),
            choose(free - m.white_kings, m.black_kings)};
}

uint64_t section_offset(const Material& m, int back) {
    uint64_t offset = 0;
    for (int k = 0; k < back; ++k) offset += section_sizes(m, k).total();
    return offset;
}

}  // namespace

Material material_of(const PieceSets& sets) {
    return {std::popcount(sets.white & ~sets.kings), std::popcount(sets.white & sets.kings),
            std::popcount(sets.black & ~sets.kings), std::popcount(sets.black & sets.kings)};
}

// Four bits a count, enough for the 12 that valid_material allows, with White's men weighing most.
// KMvK is 0x1101 and its mirror 0x0111, so KMvK is the one stored.
int material_key(const Material& m) {
    return m.white_men << 12 | m.white_kings << 8 | m.black_men << 4 | m.black_kings;
}

Material mirror_material(const Material& m) { return {m.black_men, m.black_kings, m.white_men, m.white_kings}; }

namespace {

// Square n becomes square 31 - n: the half turn of the board.
uint32_t reverse_squares(uint32_t v) {
    v = (v >> 1 & 0x55555555u) | (v & 0x55555555u) << 1;
    v = (v >> 2 & 0x33333333u) | (v & 0x33333333u) << 2;
    v = (v >> 4 & 0x0f0f0f0fu) | (v & 0x0f0f0f0fu) << 4;
    v = (v >> 8 & 0x00ff00ffu) | (v & 0x00ff00ffu) << 8;
    return v >> 16 | v << 16;
}

}  // namespace

PieceSets mirror_sets(const PieceSets& s) {
    return {reverse_squares(s.black), reverse_squares(s.white), reverse_squares(s.kings)};
}

bool stored_material(const Material& m) { return material_key(m) >= material_key(mirror_material(m)); }

bool valid_material(const Material& m) {
    for (int count : {m.white_men, m.white_kings, m.black_men, m.black_kings})
        if (count < 0 || count > 12) return false;
    return m.white_men + m.white_kings > 0 && m.black_men + m.black_kings > 0 && m.white_men + m.white_kings <= 12 &&
           m.black_men + m.black_kings <= 12 && m.white_men + m.black_men <= 28;
}

std::string slice_name(const Material& m) {
    std::string name;
    name.append(static_cast<size_t>(m.white_kings), 'K').append(static_cast<size_t>(m.white_men), 'M').append("v");
    name.append(static_cast<size_t>(m.black_kings), 'K').append(static_cast<size_t>(m.black_men), 'M');
    return name;
}

// For two pieces the order is KvK, MvK, KvM, MvM: mirrors are listed too, and callers that want
// only stored slices filter them. The loops also produce negative counts, which the check drops.
std::vector<Material> slices_up_to(int pieces) {
    std::vector<Material> slices;
    for (int n = 2; n <= pieces; ++n)
        for (int men = 0; men <= n; ++men)
            for (int wm = men; wm >= 0; --wm)
                for (int white = n - 1; white >= 1; --white) {
                    const Material m{wm, white - wm, men - wm, n - white - (men - wm)};
                    if (m.white_kings >= 0 && m.black_men >= 0 && m.black_kings >= 0 && valid_material(m))
                        slices.push_back(m);
                }
    return slices;
}

uint64_t slice_size(const Material& m) {
    if (!valid_material(m)) return 0;
    uint64_t placements = 0;
    for (int back = 0; back <= 4 && back <= m.white_men; ++back) placements += section_sizes(m, back).total();
    return 2 * placements;
}

uint64_t index_of(const Material& m, const PieceSets& sets, int side) {
    const uint32_t white_men = sets.white & ~sets.kings;
    const uint32_t black_men = sets.black & ~sets.kings;
    const uint32_t white_kings = sets.white & sets.kings;
    const uint32_t black_kings = sets.black & sets.kings;
    const int back = std::popcount(white_men & WHITE_BACK_ROW);
    const SectionSizes s = section_sizes(m, back);
    const uint32_t men = white_men | black_men;
    // The back row's rank is the leading digit, so its own radix, s.back, is never multiplied in.
    uint64_t index = rank_in(white_men & WHITE_BACK_ROW, WHITE_BACK_ROW);
    index = index * s.middle + rank_in(white_men & WHITE_MIDDLE, WHITE_MIDDLE);
    // White's middle men are taken out of the room first, leaving exactly the 28 - middle squares
    // that section_sizes counted. The kings' rooms below shrink in the same way.
    index = index * s.black_men + rank_in(black_men, BLACK_MEN_ROOM & ~white_men);
    index = index * s.white_kings + rank_in(white_kings, ALL_SQUARES & ~men);
    index = index * s.black_kings + rank_in(black_kings, ALL_SQUARES & ~men & ~white_kings);
    // The side to move is the lowest bit, so the two numbers of one placement are neighbours,
    // White's the even one.
    return 2 * (section_offset(m, back) + index) + (side == BLACK ? 1 : 0);
}

PieceSets position_at(const Material& m, uint64_t index, int& side) {
    side = index % 2 == 0 ? WHITE : BLACK;
    uint64_t placement = index / 2;
    int back = 0;
    // Finds the section by subtracting the sizes of those before it. The last section is taken
    // without a test, which is right only for an index below slice_size.
    for (; back < 4 && back < m.white_men; ++back) {
        const uint64_t size = section_sizes(m, back).total();
        if (placement < size) break;
        placement -= size;
    }
    const SectionSizes s = section_sizes(m, back);
    // The digits come off last group first; what remains after the divisions is the back row's
    // rank.
    const uint64_t black_king_rank = placement % s.black_kings;
    placement /= s.black_kings;
    const uint64_t white_king_rank = placement % s.white_kings;
    placement /= s.white_kings;
    const uint64_t black_man_rank = placement % s.black_men;
    placement /= s.black_men;
    const uint64_t middle_rank = placement % s.middle;
    placement /= s.middle;
    const uint32_t white_men =
        unrank_in(placement, back, WHITE_BACK_ROW) | unrank_in(middle_rank, m.white_men - back, WHITE_MIDDLE);
    // From here the groups must be rebuilt in index_of's order, since each room depends on the
    // pieces already placed.
    const uint32_t black_men = unrank_in(black_man_rank, m.black_men, BLACK_MEN_ROOM & ~white_men);
    const uint32_t men = white_men | black_men;
    const uint32_t white_kings = unrank_in(white_king_rank, m.white_kings, ALL_SQUARES & ~men);
    const uint32_t black_kings = unrank_in(black_king_rank, m.black_kings, ALL_SQUARES & ~men & ~white_kings);
    return {white_men | white_kings, black_men | black_kings, white_kings | black_kings};
}

}  // namespace tavrin::host::egdb
