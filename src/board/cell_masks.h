// The board's cells as bit sets: bit c stands for cell c. Built in one pass
// over the board, they let the generators skip empty cells and answer the
// common questions about men (can one capture, how many steps are free) with
// a few shifts instead of a walk over every cell.
#pragma once

#include <bit>
#include <cstdint>

#include "board/board.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrin {

struct CellMasks {
    uint64_t empty;
    uint64_t white;
    uint64_t black;
    uint64_t kings;
};

inline constexpr uint64_t cell_bit(int cell) { return uint64_t{1} << cell; }

// A plain pass over the playable rows; the reference for the fast version.
inline CellMasks scan_cell_masks(const Board& board) {
    CellMasks m{0, 0, 0, 0};
    for (int c = FIRST_CELL; c <= LAST_CELL; ++c) {
        const auto v = static_cast<uint64_t>(board[c]);
        m.empty |= ((v >> 4) & 1) << c;
        m.white |= (v & 1) << c;
        m.black |= ((v >> 1) & 1) << c;
        m.kings |= ((v >> 3) & 1) << c;
    }
    return m;
}

#if defined(__SSE2__)
namespace detail {

// Bit `k` of each of the 16 bytes, gathered into 16 bits: shifting the 16-bit
// lanes left by 7-k brings bit k of both bytes of a lane to their top bits.
template <int K>
inline uint64_t byte_bits(__m128i bytes) {
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7 - K)));
}

template <int K>
inline uint64_t gather_bit(__m128i low, __m128i middle, __m128i high) {
    return (byte_bits<K>(low) | byte_bits<K>(middle) << 16 | byte_bits<K>(high) << 32) << 4;
}

inline __m128i load4(const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

}  // namespace detail

// Cells 4..43 narrowed to bytes (every cell value fits one), then one bit
// of every byte at a time. Cells 41..43 are border cells and give no bits.
inline CellMasks cell_masks(const Board& board) {
    using namespace detail;
    const int* p = board.data();
    const __m128i low = _mm_packus_epi16(_mm_packs_epi32(load4(p + 4), load4(p + 8)),
                                         _mm_packs_epi32(load4(p + 12), load4(p + 16)));
    const __m128i middle = _mm_packus_epi16(_mm_packs_epi32(load4(p + 20), load4(p + 24)),
                                            _mm_packs_epi32(load4(p + 28), load4(p + 32)));
    const __m128i high = _mm_packus_epi16(_mm_packs_epi32(load4(p + 36), load4(p + 40)), _mm_setzero_si128());
    return {gather_bit<4>(low, middle, high), gather_bit<0>(low, middle, high),
            gather_bit<1>(low, middle, high), gather_bit<3>(low, middle, high)};
}
#else
inline CellMasks cell_masks(const Board& board) { return scan_cell_masks(board); }
#endif

// Pieces of a side in ascending cell order: take the lowest bit, clear it.
inline int pop_lowest_cell(uint64_t& mask) {
    const int cell = std::countr_zero(mask);
    mask &= mask - 1;
    return cell;
}

// Population count without relying on a processor instruction.
inline int count_bits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Cells `d` steps on from the cells of `mask` (d may be negative).
inline constexpr uint64_t shifted(uint64_t mask, int d) { return d > 0 ? mask << d : mask >> -d; }

// The men of `men` that can jump a piece of `enemy` onto an empty cell.
inline uint64_t jumping_men(uint64_t men, uint64_t enemy, uint64_t empty) {
    uint64_t movers = 0;
    for (const int d : DIRECTIONS) movers |= men & shifted(enemy, -d) & shifted(empty, -2 * d);
    return movers;
}

// The bit sets after make_move(board, move), from those before it: the
// origin is emptied first, so that a piece back on its origin stays there.
inline CellMasks masks_after(const CellMasks& m, const Move& move) {
    const uint64_t from = cell_bit(packed_cell(move.from));
    const int to_cell = packed_cell(move.to);
    const auto to_code = static_cast<uint64_t>(packed_code(move.to));
    uint64_t cleared = from;
    for (int k = 0; k < capture_count(move); ++k) cleared |= cell_bit(packed_cell(move.captured[k]));
    const uint64_t to = cell_bit(to_cell);
    return {((m.empty | cleared) & ~to), (m.white & ~cleared) | ((to_code & WHITE) << to_cell),
            (m.black & ~cleared) | (((to_code & BLACK) >> 1) << to_cell),
            (m.kings & ~cleared) | (((to_code & KING) >> 3) << to_cell)};
}

// The generators and the capture test on a board whose bit sets the caller
// already holds (built once for several questions, or kept up to date move
// by move with masks_after). Same results as the plain versions.
int has_capture(const Board& board, const CellMasks& masks, int side);
int generate_moves(const Board& board, const CellMasks& masks, MoveList& list, int side);
int count_quiet_moves(const Board& board, const CellMasks& masks, int side);
int generate_captures(Board& board, const CellMasks& masks, Move* list, int capacity, int side);
int count_captures(Board& board, const CellMasks& masks, int side);

}  // namespace tavrin
