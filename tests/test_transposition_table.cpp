/*
 * Checks the search's hash table through its probe and store calls: what a hit returns, how it
 * narrows the window, what a store keeps, and how the table is sized. A probe reduces the
 * position's key to a slot and a check word and leaves both in process-wide variables; the store
 * that follows writes there, so each store here comes after a probe. The fixture gives every test
 * an empty table of known size and hand-made keys, which lets the tests work out slots and
 * collisions by arithmetic. The last tests swap the allocator to see which size is used when
 * memory is short.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "engine/commands.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "search/ordering.h"

namespace tavrin {
namespace {

constexpr int SMALL_SIZE = 1009;  // a prime

// The keys are set by hand: a board with one white man has exactly that
// cell's entry as its key, so each test chooses slots and check words.
// tt_size, the table, key_table and the killers are process-wide and are put
// back afterwards.
class TranspositionTableTest : public ::testing::Test {
protected:
    // The old values are saved before the reset, since the reset clears the killers. tt_size must
    // be set before it too, because only a reset brings a new size into effect.
    void SetUp() override {
        std::memcpy(saved_keys_, key_table, sizeof saved_keys_);
        std::memset(key_table, 0, sizeof key_table);
        saved_size_ = tt_size;
        saved_killers_ = killer_moves;
        tt_size = SMALL_SIZE;
        reset_search_tables();
    }
    void TearDown() override {
        // The allocator goes back first and the size second, so that the reset rebuilds the table
        // with the ordinary allocator at the ordinary size. The killers follow the reset, which
        // would otherwise wipe the restored values.
        tt_allocate = saved_allocate_;
        tt_size = saved_size_;
        reset_search_tables();
        killer_moves = saved_killers_;
        std::memcpy(key_table, saved_keys_, sizeof saved_keys_);
    }

    // A position whose key (WHITE to move) is `key`, built on `cell`.
    static Board position_with_key(uint64_t key, int cell = 20) {
        // The key is read from key_table when the board is probed, not when it is built. Two
        // positions used in the same test therefore need different cells; on one cell the second
        // call would change the first board's key as well.
        key_table[cell][WHITE_MAN] = key;
        Board board = empty_board();
        board[cell] = WHITE_MAN;
        return board;
    }

    // The window and the move are passed to the probe by reference; this keeps their values
    // afterwards, so a test can see which of them the probe touched.
    struct ProbeResult {
        int found, score, alpha, beta, from, to;
    };
    static ProbeResult probe(const Board& board, int depth, int alpha, int beta) {
        // The score -12345 and the cells -1 are marks that no stored entry here uses. If they are
        // still there afterwards, the probe wrote nothing to that field.
        ProbeResult r{0, -12345, alpha, beta, -1, -1};
        r.found = tt_probe(board, depth, r.score, r.alpha, r.beta, r.from, r.to, WHITE);
        return r;
    }
    // Probes (to set the slot) and stores, as a node does.
    static void store(const Board& board, int score, int depth, int alpha, int beta, int from, int to) {
        // A move-only probe never settles, so it serves purely to point the slot and check word at
        // this board.
        probe(board, PROBE_MOVE_ONLY, -5000, 5000);
        tt_store(score, depth, alpha, beta, from, to);
    }

private:
    uint64_t saved_keys_[KEY_ROWS][KEY_COLUMNS];
    int saved_size_ = 0;
    KillerTables saved_killers_{};
    TTAllocator saved_allocate_ = tt_allocate;
};

// The high half, 0xABCDEF01, is the check word. It is not zero, so a cleared entry, whose check
// word is 0, cannot pass for this position.
constexpr uint64_t KEY = 0xABCDEF0100000077ull;

TEST_F(TranspositionTableTest, ProbeExamples) {
    struct Case {
        const char* what;
        // A score at or below store_alpha is stored as an upper bound, one at or above store_beta
        // as a lower bound, anything between as exact. So 30 stored with 0 to 30 is a lower bound,
        // and -20 stored with -20 to 0 an upper one.
        int stored_score, stored_depth, store_alpha, store_beta;  // the bound follows from these
        int depth, alpha, beta;                                   // the probe
        ProbeResult expected;
    };
    const int NO = -1;
    const int UNSET = -12345;
    // Scores beyond 4949 in size come back one nearer to zero: 4950 as 4949, -8000 as -7999. The
    // adjustment comes before the bound tests: a lower bound of 4950 probed with beta 4950 counts
    // as 4949, so it raises alpha instead of settling.
    const Case cases[] = {
        {"exact, deep enough: settles, no move", 10, 4, 0, 20, 4, -100, 100, {1, 10, -100, 100, NO, NO}},
        {"exact, shallower: move only", 10, 4, 0, 20, 5, -100, 100, {0, UNSET, -100, 100, 12, 17}},
        {"move-only probe never settles", 10, 6, 0, 20, PROBE_MOVE_ONLY, 0, 20, {0, UNSET, 0, 20, 12, 17}},
        {"lower inside the window raises alpha", 30, 4, 0, 30, 4, -10, 50, {0, UNSET, 30, 50, 12, 17}},
        {"lower at beta settles", 30, 4, 0, 30, 4, -10, 30, {1, 30, -10, 30, NO, NO}},
        {"lower at alpha: move only", 30, 4, 0, 30, 4, 30, 50, {0, UNSET, 30, 50, 12, 17}},
        {"lower below alpha: move only", 30, 4, 0, 30, 4, 40, 60, {0, UNSET, 40, 60, 12, 17}},
        {"upper inside the window lowers beta", -20, 4, -20, 0, 4, -50, 40, {0, UNSET, -50, -20, 12, 17}},
        {"upper at alpha settles", -20, 4, -20, 0, 4, -20, 40, {1, -20, -20, 40, NO, NO}},
        {"upper at beta: move only", -20, 4, -20, 0, 4, -50, -20, {0, UNSET, -50, -20, 12, 17}},
        {"upper above beta: move only", -20, 4, -20, 0, 4, -80, -60, {0, UNSET, -80, -60, 12, 17}},
        {"deeper entry serves a shallower probe", -20, 9, -20, 0, 2, -20, 40, {1, -20, -20, 40, NO, NO}},
        {"won score comes back a step nearer", 4950, 4, 0, 5000, 4, -100, 100, {1, 4949, -100, 100, NO, NO}},
        {"lost score comes back a step nearer", -4950, 4, -5000, 0, 4, -100, 100, {1, -4949, -100, 100, NO, NO}},
        {"4949 unchanged", 4949, 4, 0, 5000, 4, -100, 100, {1, 4949, -100, 100, NO, NO}},
        {"-4949 unchanged", -4949, 4, -5000, 0, 4, -100, 100, {1, -4949, -100, 100, NO, NO}},
        {"static score beyond a win", 5200, 4, 0, 6000, 4, -100, 100, {1, 5199, -100, 100, NO, NO}},
        {"bound tests use the adjusted score", 4950, 4, 0, 4950, 4, 0, 4950, {0, UNSET, 4949, 4950, 12, 17}},
        {"extreme negative score", -8000, 4, -8100, 0, 4, -100, 100, {1, -7999, -100, 100, NO, NO}},
    };
    for (const Case& c : cases) {
        // Without a fresh table, the depth 9 entry of one case would outlive the depth 4 store of
        // the next, as all cases share one key.
        reset_search_tables();
        const Board board = position_with_key(KEY);
        store(board, c.stored_score, c.stored_depth, c.store_alpha, c.store_beta, 12, 17);
        const ProbeResult r = probe(board, c.depth, c.alpha, c.beta);
        const ProbeResult& e = c.expected;
        EXPECT_EQ(r.found, e.found) << c.what;
        EXPECT_EQ(r.score, e.score) << c.what;
        EXPECT_EQ(r.alpha, e.alpha) << c.what;
        EXPECT_EQ(r.beta, e.beta) << c.what;
        EXPECT_EQ(r.from, e.from) << c.what;
        EXPECT_EQ(r.to, e.to) << c.what;
    }
}

TEST_F(TranspositionTableTest, ProbeSetsSlotAndCheckWordFromTheWholeKey) {
    // The high half changes the slot: 2^32 is not a multiple of the size.
    const uint64_t key = 0x0000000500000003ull;
    // 2^32 leaves 383 when divided by 1009, so the slot is 5 * 383 + 3 = 1918, less 1009, which is
    // 909. The low half alone would give 3.
    const Board board = position_with_key(key);
    probe(board, 3, -10, 10);
    EXPECT_EQ(tt_last_slot, static_cast<int>(key % SMALL_SIZE));
    EXPECT_NE(tt_last_slot, 3);
    EXPECT_EQ(tt_last_check, 5u);

    // BLACK to move has the complemented key.
    int score = 0, alpha = -10, beta = 10, from = -1, to = -1;
    tt_probe(board, 3, score, alpha, beta, from, to, BLACK);
    EXPECT_EQ(tt_last_slot, static_cast<int>(~key % SMALL_SIZE));
    // The complement of the high half 5.
    EXPECT_EQ(tt_last_check, 0xFFFFFFFAu);
}

TEST_F(TranspositionTableTest, ForeignEntryIsAMiss) {
    const Board stored = position_with_key(KEY, 20);
    store(stored, 10, 4, 0, 20, 12, 17);
    // Same slot, another check word.
    const Board other = position_with_key(KEY + (uint64_t{SMALL_SIZE} << 32), 21);
    // Adding 1009 * 2^32 leaves the remainder by 1009 unchanged but turns the check word into
    // 0xABCDF2F2. The stored entry is exact and deeper than this probe, so only the check word
    // keeps it from settling.
    const ProbeResult r = probe(other, 2, -100, 100);
    EXPECT_EQ(tt_last_slot, static_cast<int>(KEY % SMALL_SIZE));
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.alpha, -100);
    EXPECT_EQ(r.beta, 100);
    EXPECT_EQ(r.from, -1);
    EXPECT_EQ(r.to, -1);
}

TEST_F(TranspositionTableTest, EmptyEntryMatchesAKeyWithZeroHighHalf) {
    const Board board = position_with_key(0x00000000DEADBEEFull);
    // A cleared entry has check word 0, the same as this key's high half. The match shows in the
    // move, which becomes 0 and 0 instead of staying -1; depth 2 is more than the entry's 0, so
    // the score is not used.
    ProbeResult r = probe(board, 2, -100, 100);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(r.from, 0);
    EXPECT_EQ(r.to, 0);
    // Depth 0 reaches no searched depth, but it reads as an upper bound 0.
    r = probe(board, 0, 0, 100);
    EXPECT_EQ(r.found, 1);
    EXPECT_EQ(r.score, 0);
}

TEST_F(TranspositionTableTest, StoreClassifiesTheScoreByTheWindow) {
    struct Case {
        int score, alpha, beta;
        unsigned bound;
    };
    // Both edges belong to the bounds: a score equal to alpha is an upper bound and one equal to
    // beta a lower bound, while one point inside either edge is exact.
    const Case cases[] = {
        {-30, -20, 20, BOUND_UPPER}, {-20, -20, 20, BOUND_UPPER}, {-19, -20, 20, BOUND_EXACT},
        {19, -20, 20, BOUND_EXACT},  {20, -20, 20, BOUND_LOWER},  {300, -20, 20, BOUND_LOWER},
    };
    const Board board = position_with_key(KEY);
    // Starts at 2 because depth 1 is not stored, and grows with each case so that the entry of the
    // case before, for the same key, is always replaced.
    int depth = 2;
    for (const Case& c : cases) {
        store(board, c.score, depth++, c.alpha, c.beta, 33, 37);
        const TTEntry& e = tt_entry(tt_last_slot);
        EXPECT_EQ(e.bound, c.bound) << c.score;
        EXPECT_EQ(e.score, c.score);
    }
}

TEST_F(TranspositionTableTest, StoreWritesEveryField) {
    const Board board = position_with_key(KEY);
    store(board, -4321, 7, -5000, 5000, 40, 36);
    const TTEntry& e = tt_entry(static_cast<int>(KEY % SMALL_SIZE));
    EXPECT_EQ(e.check, 0xABCDEF01u);
    EXPECT_EQ(e.score, -4321);
    EXPECT_EQ(e.depth, 7);
    EXPECT_EQ(e.bound, unsigned{BOUND_EXACT});
    EXPECT_EQ(e.best_from, 40);
    EXPECT_EQ(e.best_to, 36);
}

TEST_F(TranspositionTableTest, ReplacementKeepsDeeperEntries) {
    const Board first = position_with_key(KEY, 20);
    const Board rival = position_with_key(KEY + (uint64_t{SMALL_SIZE} << 32), 21);
    const int slot = static_cast<int>(KEY % SMALL_SIZE);

    store(first, 10, 1, -100, 100, 12, 17);
    // The check word is still 0 from the reset, which shows that the slot was never written.
    EXPECT_EQ(tt_entry(slot).check, 0u) << "depth 1 stores nothing";

    store(first, 10, 4, -100, 100, 12, 17);
    store(first, 99, 3, -100, 100, 13, 18);
    EXPECT_EQ(tt_entry(slot).score, 10) << "a shallower result of the same position";
    EXPECT_EQ(tt_entry(slot).depth, 4);

    store(rival, 55, 4, -100, 100, 14, 19);
    // The store has just probed the rival, so tt_last_check holds the rival's check word.
    EXPECT_EQ(tt_entry(slot).check, tt_last_check) << "equal depth replaces another position";
    EXPECT_EQ(tt_entry(slot).score, 55);
    EXPECT_EQ(tt_entry(slot).best_from, 14);

    store(first, -7, 6, -100, 100, 15, 20);
    EXPECT_EQ(tt_entry(slot).score, -7) << "a deeper result replaces";
    EXPECT_EQ(tt_entry(slot).depth, 6);
    // One slot holds one entry, so the deeper store has pushed the rival out.
    EXPECT_EQ(probe(rival, 2, -100, 100).found, 0);
}

TEST_F(TranspositionTableTest, StoreGoesToTheSlotOfTheLastProbe) {
    const Board a = position_with_key(KEY, 20);
    // KEY + 1 has the same check word as KEY and differs only in its slot. A store into the wrong
    // slot would thus look like a valid entry for b.
    const Board b = position_with_key(KEY + 1, 21);
    probe(a, 2, -100, 100);
    const int slot_a = tt_last_slot;
    const uint32_t check_a = tt_last_check;
    probe(b, 2, -100, 100);  // a child's probe in between
    // A node that stores after its children were probed has to put its own slot and check word
    // back; otherwise the 42 would land in b's slot and the last probe would find it.
    tt_last_slot = slot_a;
    tt_last_check = check_a;
    tt_store(42, 3, -100, 100, 12, 17);
    EXPECT_EQ(probe(a, 3, -100, 100).score, 42);
    EXPECT_EQ(probe(b, 2, -100, 100).found, 0);
}

TEST_F(TranspositionTableTest, ResetEmptiesTheTableAndTheKillers) {
    const Board board = position_with_key(KEY);
    store(board, 10, 4, 0, 20, 12, 17);
    killer_moves.first_from[3] = 12;
    killer_moves.second_to[50] = 17;
    reset_search_tables();
    EXPECT_EQ(killer_moves.first_from[3], 0);
    EXPECT_EQ(killer_moves.second_to[50], 0);
    EXPECT_EQ(tt_entry(static_cast<int>(KEY % SMALL_SIZE)).check, 0u);
    EXPECT_EQ(probe(board, 2, -100, 100).found, 0);
}

TEST_F(TranspositionTableTest, SizeChangeTakesEffectAtTheNextReset) {
    ASSERT_EQ(tt_allocated_size(), SMALL_SIZE);
    tt_size = 2003;
    const Board board = position_with_key(KEY);
    probe(board, 2, -100, 100);
    // The slot is taken by the allocated size, not by the setting. Dividing by 2003 while 1009
    // entries exist could point past the end of the table.
    EXPECT_EQ(tt_last_slot, static_cast<int>(KEY % SMALL_SIZE)) << "the old table until the reset";
    reset_search_tables();
    EXPECT_EQ(tt_allocated_size(), 2003);
    probe(board, 2, -100, 100);
    EXPECT_EQ(tt_last_slot, static_cast<int>(KEY % 2003));
    store(board, 10, 4, 0, 20, 12, 17);
    EXPECT_EQ(probe(board, 4, -100, 100).score, 10);
}

// Fails every request for more than this many entries.
constexpr int AFFORDABLE_ENTRIES = 50000;
// The memory must come back zeroed, as calloc gives it, because an empty entry is one whose fields
// are all 0.
void* limited_allocation(std::size_t count, std::size_t size) {
    return count > AFFORDABLE_ENTRIES ? nullptr : std::calloc(count, size);
}
void* failing_allocation(std::size_t, std::size_t) { return nullptr; }

TEST_F(TranspositionTableTest, FallsBackToASmallerPrimeSize) {
    tt_allocate = limited_allocation;
    tt_size = 199999;
    reset_search_tables();
    // 199999 and then 99991 fail; the prime at or below 49995 fits.
    EXPECT_EQ(tt_allocated_size(), largest_odd_prime(49995));
    // Each failed size is halved and lowered to an odd prime: 199999 gives 99999 and so 99991,
    // which gives 49995 and so 49993. The literal also checks largest_odd_prime itself.
    EXPECT_EQ(tt_allocated_size(), 49993);
    const Board board = position_with_key(KEY);
    store(board, 10, 4, 0, 20, 12, 17);
    EXPECT_EQ(tt_last_slot, static_cast<int>(KEY % 49993));
    EXPECT_EQ(probe(board, 4, -100, 100).score, 10);
    EXPECT_EQ(tt_size, 199999) << "the setting is kept for the next search";
}

TEST_F(TranspositionTableTest, WithNoMemoryUsesTheBuiltInTable) {
    tt_allocate = failing_allocation;
    tt_size = 199999;
    reset_search_tables();
    EXPECT_EQ(tt_allocated_size(), TT_FLOOR_ENTRIES);
    const Board board = position_with_key(KEY);
    store(board, 10, 4, 0, 20, 12, 17);
    EXPECT_EQ(probe(board, 4, -100, 100).score, 10);
    // Reused at the next search, it starts empty again.
    reset_search_tables();
    // The built-in table is the same memory at each search, so no new allocation clears it; the
    // reset has to, or the depth 4 entry would settle this probe.
    EXPECT_EQ(probe(board, 2, -100, 100).found, 0);
    EXPECT_EQ(tt_entry(static_cast<int>(KEY % TT_FLOOR_ENTRIES)).check, 0u);
}

}  // namespace
}  // namespace tavrin
