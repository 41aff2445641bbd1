/*
 * Checks the table of random 64-bit keys, from the generator that feeds it to the position keys
 * built from it. Draws of 15 bits are packed into keys, a fill writes distinct keys into
 * key_table, and position_key combines the entries of the occupied cells. Fixed seeds make exact
 * values testable, but a fill also depends on what the table already holds, so the fixture clears
 * it before each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

#include "board/board.h"
#include "hash/keys.h"

namespace tavrin {
namespace {

// key_table is process-wide: each test starts from an all-zero table, as a
// fresh process does, and leaves the table as it found it.
class KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy must come before the memset, or TearDown would put back zeros.
        std::memcpy(saved_, key_table, sizeof saved_);
        std::memset(key_table, 0, sizeof key_table);
    }
    void TearDown() override { std::memcpy(key_table, saved_, sizeof saved_); }

    static std::vector<uint64_t> table_entries() {
        std::vector<uint64_t> entries;
        for (const auto& row : key_table) entries.insert(entries.end(), std::begin(row), std::end(row));
        return entries;
    }

private:
    uint64_t saved_[KEY_ROWS][KEY_COLUMNS];
};

struct Piece {
    int cell, code;
};
// If a cell is listed twice, the later piece replaces the earlier one.
Board board_with(std::initializer_list<Piece> pieces) {
    Board board = empty_board();
    for (const Piece& p : pieces) board[p.cell] = p.code;
    return board;
}

// The key values pinned below are built from these draws, so a change to the generator breaks them
// too.
TEST_F(KeysTest, GeneratorDrawsAreTheFifteenBitLinearCongruence) {
    seed_random(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (const int value : expected) EXPECT_EQ(random_15(), value);
}

// Four draws fill bits 0 to 59 and the fifth supplies the top 4. The second key starts at the
// sixth draw, 15724, which is 0x3d6c, its low digits.
TEST_F(KeysTest, RandomKeyPacksFiveDrawsFifteenBitsApart) {
    seed_random(1);
    // 41 | 18467 << 15 | 6334 << 30 | 26500 << 45 | (19169 & 15) << 60
    EXPECT_EQ(random_key(), 0x1cf0862fa4118029ull);
    EXPECT_EQ(random_key(), 0x0d2a5cab966b3d6cull);
}

TEST_F(KeysTest, FillFromAGivenSeedIsReproducible) {
    init_keys_with_seed(1);
    // These are the first two keys of the test above, so the fill starts at row 0, runs along the
    // columns and draws nothing beforehand.
    EXPECT_EQ(key_table[0][0], 0x1cf0862fa4118029ull);
    EXPECT_EQ(key_table[0][1], 0x0d2a5cab966b3d6cull);
    EXPECT_EQ(key_table[46][16], 0x6db645e884f32219ull);
}

TEST_F(KeysTest, FirstFillHoldsDistinctNonZeroKeys) {
    init_keys_with_seed(20240601);
    const std::vector<uint64_t> entries = table_entries();
    const std::set<uint64_t> distinct(entries.begin(), entries.end());
    EXPECT_EQ(distinct.size(), entries.size());
    EXPECT_EQ(distinct.count(0), 0u);
}

// The same seed gives other keys because the table still holds the first fill.
TEST_F(KeysTest, SecondFillFromTheSameSeedSharesNoKeyWithTheFirst) {
    init_keys_with_seed(1);
    const std::vector<uint64_t> first = table_entries();
    init_keys_with_seed(1);
    const std::vector<uint64_t> second = table_entries();

    EXPECT_EQ(key_table[0][0], 0xea8e2a89b1f80790ull);
    EXPECT_EQ(key_table[46][16], 0xd5325fc0a13997d6ull);
    const std::set<uint64_t> old_keys(first.begin(), first.end());
    const std::set<uint64_t> new_keys(second.begin(), second.end());
    EXPECT_EQ(new_keys.size(), second.size());
    for (const uint64_t key : second) EXPECT_EQ(old_keys.count(key), 0u) << std::hex << key;
}

TEST_F(KeysTest, KeyIsNewComparesBothHalves) {
    EXPECT_EQ(key_is_new(0), 0);  // the unwritten table holds zeros
    const uint64_t key = 0x123456789abcdef0ull;
    key_table[46][16] = key;
    EXPECT_EQ(key_is_new(key), 0);
    // Flipping only the top bit, then only the lowest, makes a key that agrees with the stored one
    // in one half; it must still count as new.
    EXPECT_EQ(key_is_new(key ^ (1ull << 63)), 1);
    EXPECT_EQ(key_is_new(key ^ 1), 1);
    key_table[0][0] = 1;
    EXPECT_EQ(key_is_new(1), 0);
}

// Empty cells add nothing, and Black to move inverts all the bits.
TEST_F(KeysTest, BoardWithoutPiecesHasKeyZeroOrAllOnes) {
    init_keys_with_seed(99);
    const Board board = empty_board();
    EXPECT_EQ(position_key(board, WHITE), 0u);
    EXPECT_EQ(position_key(board, BLACK), ~uint64_t{0});
}

TEST_F(KeysTest, KeyIsXorOfTheEntriesOfOccupiedCells) {
    init_keys_with_seed(99);
    // Cells 5 and 40 are the ends of the span that is read.
    const Board board = board_with({{5, WHITE_MAN}, {40, BLACK_KING}, {22, BLACK_MAN}, {17, WHITE_KING}});
    const uint64_t expected =
        key_table[5][WHITE_MAN] ^ key_table[40][BLACK_KING] ^ key_table[22][BLACK_MAN] ^ key_table[17][WHITE_KING];
    EXPECT_EQ(position_key(board, WHITE), expected);
    EXPECT_EQ(position_key(board, BLACK), ~expected);
}

// XOR with the old entry removes it and with the new one adds it. The same change serves both
// sides, since inverting a key does not alter which bits differ.
TEST_F(KeysTest, CrowningChangesTheKeyByTheTwoEntriesOfTheCell) {
    init_keys_with_seed(7);
    const Board board = board_with({{14, WHITE_MAN}, {31, BLACK_MAN}, {8, BLACK_KING}});
    for (const int side : {WHITE, BLACK}) {
        const uint64_t with_men = position_key(board, side);
        Board crowned = board;
        crowned[14] = WHITE_KING;
        EXPECT_EQ(position_key(crowned, side), with_men ^ key_table[14][WHITE_MAN] ^ key_table[14][WHITE_KING]);
        crowned[31] = BLACK_KING;
        EXPECT_EQ(position_key(crowned, side), with_men ^ key_table[14][WHITE_MAN] ^ key_table[14][WHITE_KING] ^
                                                   key_table[31][BLACK_MAN] ^ key_table[31][BLACK_KING]);
    }
}

}  // namespace
}  // namespace tavrin
