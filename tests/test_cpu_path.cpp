// The engine's two copies of its hot code (board/cpu_path.h): the baseline
// and the one for processors with POPCNT, LZCNT, BMI1 and BMI2 give the same
// counts and the same searches, node for node, on the same inputs.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board/cpu_path.h"
#include "board/legal_moves.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "move_test_support.h"
#include "search/alpha_beta.h"
#include "search/driver.h"
#include "search/ordering.h"

namespace tavrin::test {
namespace {

// Every copy this processor runs, the baseline first; the chosen copy is
// put back afterwards.
class CpuPathTest : public ::testing::Test {
protected:
    // The newer copy is listed only where the processor has its instructions; running it elsewhere
    // would end the process with an illegal instruction. On such a processor the comparisons below
    // only set the baseline against itself.
    void SetUp() override {
        paths_ = {CpuPath::BASELINE};
        if (cpu_has_popcnt_bmi()) paths_.push_back(CpuPath::POPCNT_BMI);
    }
    void TearDown() override { set_cpu_path(chosen_); }
    // Read when the fixture object is built, which is before SetUp and before the test body can
    // switch copies. GoogleTest builds a new object for each test.
    const CpuPath chosen_ = cpu_path();
    std::vector<CpuPath> paths_;
};

host::Position position_of(const char* fen) {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

TEST(CpuPathChoice, TheNewerCopyUnlessTheProcessorLacksItOrBaselineIsAsked) {
    struct Case {
        const char* asked;
        bool has;
        CpuPath expected;
    };
    const Case cases[] = {
        {nullptr, true, CpuPath::POPCNT_BMI},      {"baseline", true, CpuPath::BASELINE},
        {"popcnt_bmi", true, CpuPath::POPCNT_BMI}, {"", true, CpuPath::POPCNT_BMI},
        {"baselines", true, CpuPath::POPCNT_BMI},  {nullptr, false, CpuPath::BASELINE},
        {"popcnt_bmi", false, CpuPath::BASELINE},  {"baseline", false, CpuPath::BASELINE},
    };
    // Only the exact word "baseline" forces the baseline; an empty or misspelt word counts as
    // unset. Asking for popcnt_bmi does not help on a processor that lacks it.
    for (const Case& c : cases)
        EXPECT_EQ(cpu_path_at_load(c.asked, c.has), c.expected) << (c.asked ? c.asked : "unset") << " " << c.has;
}

TEST_F(CpuPathTest, ACopyTheProcessorCannotRunIsRefused) {
    // Starting from the baseline makes a refusal visible: if the next call returns false, the copy
    // in use must still be this one.
    ASSERT_TRUE(set_cpu_path(CpuPath::BASELINE));
    EXPECT_EQ(cpu_path(), CpuPath::BASELINE);
    EXPECT_EQ(set_cpu_path(CpuPath::POPCNT_BMI), cpu_has_popcnt_bmi());
    EXPECT_EQ(cpu_path(), cpu_has_popcnt_bmi() ? CpuPath::POPCNT_BMI : CpuPath::BASELINE);
}

// Kings' rays, long capture sequences, crowning mid-capture and the start.
const char* const PERFT_POSITIONS[][2] = {
    {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12", "9"},
    {"W:WK18:B6,7,8,14,15,16,22,23,24", "6"},
    {"B:W6,7,15,16,23,24:BK1", "7"},
    {"W:WK1,K3,K30,K32:BK5,K12,K20,K28", "5"},
    {"W:W13,14,15,16,20,K24:B5,6,7,8,K28,K29", "7"},
    {"W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14", "7"},
};

// The counts of every depth from 2 on, as the chosen copy makes them.
std::vector<uint64_t> perft_counts(CpuPath path, const char* fen, int depth) {
    EXPECT_TRUE(set_cpu_path(path));
    const host::Position position = position_of(fen);
    std::vector<uint64_t> counts;
    // Each depth is counted by a call of its own, so a limit of 9 gives eight counts, and a
    // difference shows the first depth at which the copies part.
    for (int d = 2; d <= depth; ++d) counts.push_back(perft(position.board, position.side, d));
    return counts;
}

TEST_F(CpuPathTest, PerftCountsAreTheSameOnEveryCopy) {
    for (const auto& [fen, depth] : PERFT_POSITIONS) {
        // The table holds the depth as text because each row is a pair of C strings, hence stoi.
        const std::vector<uint64_t> expected = perft_counts(CpuPath::BASELINE, fen, std::stoi(depth));
        for (const CpuPath path : paths_)
            EXPECT_EQ(perft_counts(path, fen, std::stoi(depth)), expected) << fen << " " << cpu_path_name(path);
    }
}

TEST_F(CpuPathTest, PerftOfRandomBoardsIsTheSameOnEveryCopy) {
    // The fixed seed draws the same boards on each run, so the board number in a failure message
    // can be found again.
    std::mt19937 rng(2027);
    // Stops after the first board that fails, as one fault in a copy could otherwise fill the log
    // with thousands of reports.
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        // The second argument runs from 0.45 to 0.8955, in steps of 0.0045.
        const Board board = random_board(rng, 0.45 + 0.45 * (rng() % 100) / 100.0);
        const int side = 1 + static_cast<int>(rng() % 2);
        // Depth 2, 3 or 4. Board, side and depth are all drawn before a copy is chosen, so every
        // copy counts the same input.
        const int depth = 2 + static_cast<int>(rng() % 3);
        ASSERT_TRUE(set_cpu_path(CpuPath::BASELINE));
        const uint64_t expected = perft(board, side, depth);
        for (const CpuPath path : paths_) {
            ASSERT_TRUE(set_cpu_path(path));
            EXPECT_EQ(perft(board, side, depth), expected) << "board " << i << " " << cpu_path_name(path);
        }
    }
}

// What a search decides and how much it looked at.
struct SearchResult {
    int score;
    int64_t nodes;
    Board played;
    std::string status;
};

// Brings the engine's shared state to the same point, searches once on the given copy and gathers
// what can be compared. position is a local copy because the search plays its move on the board it
// is given.
SearchResult search_on(CpuPath path, const char* fen, int depth, uint32_t seed) {
    EXPECT_TRUE(set_cpu_path(path));
    host::Position position = position_of(fen);
    // The keys drawn afresh and the killers cleared: the state one search
    // leaves for the next.
    init_fresh_keys(seed);
    clear_killers();
    // play_now points at this local, so it has to be set back to null before the function returns;
    // the pointer would otherwise outlive the variable.
    const int stop = 0;
    play_now = &stop;
    SearchLimits limits;
    limits.max_depth = depth;
    limits.echo_to_stdout = false;
    char status[STATUS_LINE_MAX + 1] = "";
    SearchResult result;
    result.score = find_best_move(position.board, position.side, 1 << 30, status, limits);
    play_now = nullptr;
    // node_count is shared by all searches, so it is read here, before another search can change
    // it.
    result.nodes = node_count;
    result.played = position.board;
    // The time taken is the one figure allowed to differ.
    result.status = status;
    const size_t time = result.status.find("[time ");
    // Cuts from "[time " up to the closing bracket but leaves the bracket itself, so "[time 1.2]"
    // becomes "]". The rest of the line is compared in full.
    if (time != std::string::npos) result.status.erase(time, result.status.find(']', time) - time);
    return result;
}

TEST_F(CpuPathTest, SearchesAreTheSameNodeForNodeOnEveryCopy) {
    const struct {
        const char* fen;
        int depth;
    } searches[] = {
        {"W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12", 10},
        {"W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14", 9},
        {"W:W13,14,15,16,20,K24:B5,6,7,8,K28,K29", 9},
        {"B:WK10,K27,22:BK3,K31,5,12", 10},
        {"W:WK1,K3,K30,K32:BK5,K12,K20,K28", 8},
    };
    for (const auto& s : searches) {
        // All runs use the same seed. Other keys could place positions differently in the hash
        // table and so change the node count without any difference between the copies.
        const SearchResult expected = search_on(CpuPath::BASELINE, s.fen, s.depth, 5);
        // Without this, copies that searched nothing at all would agree with each other and pass.
        EXPECT_GT(expected.nodes, 0) << s.fen;
        // paths_ begins with the baseline, so its search is run a second time. That shows a search
        // can be repeated exactly from the reset state, without which a difference between copies
        // would prove nothing.
        for (const CpuPath path : paths_) {
            const SearchResult result = search_on(path, s.fen, s.depth, 5);
            EXPECT_EQ(result.score, expected.score) << s.fen << " " << cpu_path_name(path);
            EXPECT_EQ(result.nodes, expected.nodes) << s.fen << " " << cpu_path_name(path);
            EXPECT_EQ(result.played, expected.played) << s.fen << " " << cpu_path_name(path);
            EXPECT_EQ(result.status, expected.status) << s.fen << " " << cpu_path_name(path);
        }
    }
}

}  // namespace
}  // namespace tavrin::test
