// The search and the move request: results by ply, the capture search at the
// horizon, the driver's stopping rules and status lines, and getmove as the
// host sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "board/captures.h"
#include "board/make_move.h"
#include "board/quiet_moves.h"
#include "engine/host_exchange.h"
#include "engine/move_request.h"
#include "engine/tavrin.h"
#include "eval/evaluate.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "search/alpha_beta.h"
#include "search/driver.h"
#include "search/ordering.h"

namespace tavrin {
namespace {

// A bad FEN fails the running test through EXPECT_TRUE but does not stop it: the caller still gets
// a position back and goes on with it.
host::Position position_of(const char* fen) {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

// Captures are compulsory, so quiet moves are generated only when the capture count is 0. The
// board is taken by value, which keeps the caller's own board out of the generators' reach.
int legal_moves(Board board, int side, MoveList& list) {
    const int count = generate_captures(board, list, side);
    return count > 0 ? count : generate_moves(board, list, side);
}

// All 64 ints are cleared first, because the random-position test compares whole arrays with
// memcmp and needs every cell defined. The size is spelled out since host is a pointer here, and
// sizeof host would give the pointer's size.
void host_board_of(const Board& board, int host[8][8]) {
    std::memset(host, 0, sizeof(int) * 64);
    board_to_host(board, host);
}

// A fresh search state, as find_best_move makes it, for calling alpha_beta alone.
class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keys, ply, node count, history and tables are shared by every search in the process, and
        // some tests leave ply at 7 or at the limit. Each test therefore starts by setting them
        // all again.
        init_keys_with_seed(7);
        play_now = &stop_flag;
        stop_flag = 0;
        ply = 0;
        node_count = 0;
        clear_history();
        reset_search_tables();
    }
    // play_now points into this fixture object, which is destroyed after each test, so the pointer
    // must not outlive it.
    void TearDown() override { play_now = nullptr; }
    int stop_flag = 0;
};

TEST_F(SearchTest, SideWithoutMovesLosesByPly) {
    // White's man on 32 is blocked, and the jump over 27 lands on 23, taken too.
    host::Position position = position_of("W:W32:B23,27,28");
    MoveList list;
    ASSERT_EQ(legal_moves(position.board, WHITE, list), 0);
    // A loss costs one point less for each ply it lies from the root: -WIN_SCORE at ply 0, 7 -
    // WIN_SCORE at ply 7. The tables are not cleared between rounds, so a score kept from one ply
    // must not come back unchanged at another.
    for (const int at_ply : {0, 1, 7}) {
        ply = at_ply;
        EXPECT_EQ(alpha_beta(position.board, 3, -WIN_SCORE, WIN_SCORE, WHITE, 0), at_ply - WIN_SCORE);
    }
}

TEST_F(SearchTest, BeyondThePlyLimitTheNodeIsScoredStatically) {
    // Black to move has a capture pending, yet beyond ply 50 the node is a leaf.
    host::Position position = position_of("B:W18:B14");
    ASSERT_EQ(has_capture(position.board, BLACK), 1);
    ply = PLY_LIMIT + 1;
    EXPECT_EQ(alpha_beta(position.board, 5, -WIN_SCORE, WIN_SCORE, BLACK, 0), evaluate(position.board, BLACK));
    EXPECT_EQ(node_count, 1);
    // The limit itself is still searched. At PLY_LIMIT the pending capture is followed, so the
    // score differs from the static one; one ply further the same position was a single counted
    // leaf.
    ply = PLY_LIMIT;
    EXPECT_NE(alpha_beta(position.board, 5, -WIN_SCORE, WIN_SCORE, BLACK, 0), evaluate(position.board, BLACK));
}

// Minimax over the capture tree alone, down to quiet positions: what a
// full-window search at depth 0 must return. Counts the nodes it visits.
int capture_tree_value(Board& board, int side, int64_t& nodes) {
    ++nodes;
    // There is no standing pat: a side that can capture must, so the static score counts only
    // where no capture is pending.
    if (!has_capture(board, side)) return evaluate(board, side);
    MoveList list;
    const int count = generate_captures(board, list, side);
    int best = -WIN_SCORE;
    for (int i = 0; i < count; ++i) {
        make_move(board, list[i]);
        // Each child is scored from the opponent's side and negated. If two captures return -30
        // and 10, they are worth 30 and -10 here, and best becomes 30.
        best = std::max(best, -capture_tree_value(board, opponent(side), nodes));
        // The board is shared by the whole recursion, so each move is taken back before the next
        // one from the same list is made.
        unmake_move(board, list[i]);
    }
    return best;
}

TEST_F(SearchTest, HorizonSearchesPendingCapturesToQuietPositions) {
    // White must capture at depth 0; some captures allow recaptures.
    for (const char* fen : {"W:W21,22:B17,18", "W:W22,23,K30:B18,19,26", "B:W18,19,23,K30:B10,14,15"}) {
        host::Position position = position_of(fen);
        ASSERT_EQ(has_capture(position.board, position.side), 1) << fen;
        int64_t nodes = 0;
        const int expected = capture_tree_value(position.board, position.side, nodes);
        node_count = 0;
        EXPECT_EQ(alpha_beta(position.board, 0, -WIN_SCORE, WIN_SCORE, position.side, 0), expected) << fen;
        // More than two nodes means the tree goes beyond the root and a single reply, so the
        // comparison covers a real choice or a recapture.
        EXPECT_GT(nodes, 2) << fen;
    }
}

TEST_F(SearchTest, QuietPositionAtDepthZeroIsALeaf) {
    host::Position position = position_of(host::START_FEN);
    EXPECT_EQ(alpha_beta(position.board, 0, -WIN_SCORE, WIN_SCORE, WHITE, 0), evaluate(position.board, WHITE));
    EXPECT_EQ(node_count, 1);
}

TEST_F(SearchTest, StopFlagSetBeforeTheCallReturnsZeroUncounted) {
    host::Position position = position_of(host::START_FEN);
    stop_flag = 1;
    // The flag is checked before the node is counted, so the 0 means an abandoned search and not
    // an even position.
    EXPECT_EQ(alpha_beta(position.board, 6, -WIN_SCORE, WIN_SCORE, WHITE, 0), 0);
    EXPECT_EQ(node_count, 0);
}

TEST_F(SearchTest, SearchLeavesBoardAndPlyAsTheyWere) {
    for (const char* fen : {host::START_FEN, "W:W22,23,K30:B18,19,26", "B:WK15,K20:BK1,5,6"}) {
        host::Position position = position_of(fen);
        const Board before = position.board;
        alpha_beta(position.board, 7, -WIN_SCORE, WIN_SCORE, position.side, 0);
        EXPECT_EQ(position.board, before) << fen;
        // ply is a global that goes up on the way down the tree. A missing step back would make
        // the next search start too deep and shift its win and loss scores.
        EXPECT_EQ(ply, 0) << fen;
    }
}

// ---- the driver --------------------------------------------------------

struct DriverRun {
    int score;
    // The position after the driver's move, or the input unchanged when there was no move to play.
    Board board;
    std::string status;
    std::string out;
};

// Makes one complete request from a FEN and collects all its results. Callers pass max_depth 0 to
// set no depth of their own; such runs still report depth 3, so 0 is not a cap at zero plies.
DriverRun run_driver(const char* fen, int budget_ms, int max_depth, const int* stop) {
    host::Position position = position_of(fen);
    // The same seed on every run makes the hash keys repeat, which the comparison of two runs
    // depends on.
    init_keys_with_seed(11);
    play_now = stop;
    SearchLimits limits;
    limits.max_depth = max_depth;
    char status[STATUS_LINE_MAX + 1] = "";
    // Google Test allows one capture of standard output at a time, so a caller must not have its
    // own open around this function.
    testing::internal::CaptureStdout();
    DriverRun run;
    run.score = find_best_move(position.board, position.side, budget_ms, status, limits);
    run.out = testing::internal::GetCapturedStdout();
    run.board = position.board;
    run.status = status;
    play_now = nullptr;
    return run;
}

TEST(Driver, NoLegalMoveLeavesBoardRecordAndNameInStatus) {
    const int stop = 0;
    // The record is filled with a pattern so that any write to it shows in the memcmp below.
    std::memset(&host_move_buffer, 0x5a, sizeof host_move_buffer);
    const HostMove before = host_move_buffer;
    // With no legal move the sign follows the colour: WIN_SCORE when White is stuck, -WIN_SCORE
    // when Black is. This differs from alpha_beta, which gives -WIN_SCORE at ply 0 to either side.
    const std::pair<const char*, int> cases[] = {{"W:W32:B23,27,28", WIN_SCORE}, {"B:W18:B", -WIN_SCORE}};
    for (const auto& [fen, expected] : cases) {
        const DriverRun run = run_driver(fen, 100, 0, &stop);
        EXPECT_EQ(run.score, expected) << fen;
        EXPECT_EQ(run.board, position_of(fen).board);
        EXPECT_EQ(run.status, "Tavrin variklis v1.1");
        EXPECT_EQ(std::memcmp(&host_move_buffer, &before, sizeof before), 0);
    }
}

TEST(Driver, SingleLegalMoveIsPlayedWithScoreZero) {
    const int stop = 0;
    // White's only move is the capture of the man on 18.
    const char* fen = "W:W22:B18,1";
    MoveList list;
    ASSERT_EQ(legal_moves(position_of(fen).board, WHITE, list), 1);
    // The ten-second budget is not what ends this run: with one legal move the deepening stops
    // after its first iteration, depth 3.
    const DriverRun run = run_driver(fen, 10000, 0, &stop);
    EXPECT_EQ(run.score, 0);
    Board expected = position_of(fen).board;
    // Comparing whole boards covers the jump from 22 to 15 and the removal of the man on 18
    // together.
    make_move(expected, list[0]);
    EXPECT_EQ(run.board, expected);
    EXPECT_NE(run.status.find("[done] [depth 3]"), std::string::npos) << run.status;
    EXPECT_NE(run.status.find("[eval 0]"), std::string::npos) << run.status;
}

TEST(Driver, DecisiveScoreEndsTheDeepening) {
    const int stop = 0;
    // Black's king takes White's last piece at once.
    const DriverRun run = run_driver("B:W18:BK4,K31", 100000, 0, &stop);
    EXPECT_GT(std::abs(run.score), DECISIVE_SCORE);
    EXPECT_NE(run.status.find("[done] [depth 3]"), std::string::npos) << run.status;
}

TEST(Driver, StatusLinesHaveTheirFormats) {
    const int stop = 0;
    // With the largest budget only the depth cap of 6 can end the search, so the number of status
    // lines does not depend on the machine's speed.
    const DriverRun run = run_driver(host::START_FEN, INT_MAX, 6, &stop);
    // Squares are padded to two characters, as in " 9-14", with a hyphen for a quiet move and an x
    // for a capture.
    const std::regex thinking(
        R"(\[thinking\] \[depth [3-6]\] \[move [ 0-9]{2}[-x][ 0-9]{2}\] \[time \d+\.\d\d\] \[eval -?\d+\] \[nodes \d+\])");
    const std::regex done(
        R"(\[done\] \[depth 6\] \[move [ 0-9]{2}-[ 0-9]{2}\] \[time \d+\.\d\d\] \[eval -?\d+\] \[nodes \d+\] \[PV( [ 0-9]{2}[-x][ 0-9]{2}){1,10}\])");
    EXPECT_TRUE(std::regex_match(run.status, done)) << run.status;
    // Standard output: each status line after a newline; four iterations and the end.
    size_t lines = 0, at = 0;
    while ((at = run.out.find("\n[", at)) != std::string::npos) {
        const size_t end = run.out.find('\n', at + 1);
        const std::string line = run.out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        EXPECT_TRUE(std::regex_match(line, thinking) || std::regex_match(line, done)) << line;
        ++lines;
        // Steps past the newline just found, or the same line would be found again. It goes no
        // further because the newline that ends one line may also open the next.
        ++at;
    }
    // Deepening starts at depth 3, so a cap of 6 gives thinking lines for 3, 4, 5 and 6, then the
    // done line.
    EXPECT_EQ(lines, 5u);
}

TEST(Driver, StopBeforeTheSearchPlaysTheFirstMoveOfThisPosition) {
    const int stop = 1;
    // A move of another position is left over from an earlier request.
    root_best_move = Move{};
    // root_best_move survives between requests. With the stop flag already up no iteration
    // replaces it, so a driver that trusted it would play Black's 10-15 with White to move.
    root_best_move.length = 2;
    root_best_move.from = pack(BLACK_MAN, 10);
    root_best_move.to = pack(BLACK_MAN, 15);
    const DriverRun run = run_driver(host::START_FEN, 1000, 0, &stop);
    MoveList list;
    legal_moves(position_of(host::START_FEN).board, WHITE, list);
    Board expected = position_of(host::START_FEN).board;
    make_move(expected, list[0]);
    EXPECT_EQ(run.board, expected);
    // No iteration was finished, so the status names depth 2, one below the first iteration.
    EXPECT_NE(run.status.find("[interrupted] [depth 2]"), std::string::npos) << run.status;
}

TEST(Driver, SameSeedSameDepthGivesTheSameSearch) {
    const int stop = 0;
    const char* fen = "W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14";
    const DriverRun first = run_driver(fen, INT_MAX, 7, &stop);
    // Copied now because the next run overwrites the global counter.
    const int64_t nodes = node_count;
    const DriverRun second = run_driver(fen, INT_MAX, 7, &stop);
    EXPECT_EQ(node_count, nodes);
    EXPECT_EQ(first.score, second.score);
    EXPECT_EQ(first.board, second.board);
    // Elapsed time is the one field that may differ between equal searches, so it is cut out
    // before the outputs are compared.
    const auto strip_time = [](const std::string& s) {
        return std::regex_replace(s, std::regex(R"(\[time [0-9.]+\])"), "");
    };
    EXPECT_EQ(strip_time(first.out), strip_time(second.out));
}

TEST(Driver, PrincipalVariationIsALegalLineOfAtMostTenMoves) {
    const int stop = 0;
    const char* fen = "W:W16,19,21,25,26,27,30,32:B3,4,6,7,9,10,14,17";
    const DriverRun run = run_driver(fen, INT_MAX, 12, &stop);
    const size_t open = run.status.find("[PV");
    ASSERT_NE(open, std::string::npos);
    // Skips the three characters of "[PV" and drops the closing bracket. "[PV 11-15 23-18]" leaves
    // " 11-15 23-18", twelve characters for two steps of six.
    const std::string pv = run.status.substr(open + 3, run.status.size() - open - 4);
    ASSERT_EQ(pv.size() % 6, 0u) << pv;
    EXPECT_GT(pv.size(), 0u);
    EXPECT_LE(pv.size(), 60u);
    host::Position position = position_of(fen);
    for (size_t at = 0; at < pv.size(); at += 6) {
        // In a step such as "  9-14" the squares start at offsets 1 and 4, after the separating
        // space and the hyphen. std::stoi skips the padding blank before the 9.
        const int from = std::stoi(pv.substr(at + 1, 2)), to = std::stoi(pv.substr(at + 4, 2));
        MoveList list;
        const int count = legal_moves(position.board, position.side, list);
        int found = -1;
        for (int i = 0; i < count; ++i)
            if (cell_to_square(move_from_cell(list[i])) == from && cell_to_square(move_to_cell(list[i])) == to)
                found = i;
        ASSERT_GE(found, 0) << "illegal step " << pv.substr(at, 6) << " in" << pv;
        // Each step is played before the next is looked up, so every move is checked in the
        // position it is meant for, with the sides alternating.
        make_move(position.board, list[found]);
        position.side = opponent(position.side);
    }
}

// ---- getmove through the export ----------------------------------------

TEST(MoveRequest, BudgetBecomesWholeMillisecondsTruncated) {
    EXPECT_EQ(budget_milliseconds(0.25), 250);
    // 0.0015 seconds is 1.5 milliseconds, cut to 1; anything below one millisecond becomes 0.
    EXPECT_EQ(budget_milliseconds(0.0015), 1);
    EXPECT_EQ(budget_milliseconds(0.0009), 0);
    EXPECT_EQ(budget_milliseconds(-0.5), -500);
    // Converting NaN or an out-of-range double to int is undefined in C++, so these inputs need
    // cases of their own: NaN gives 0 and huge values stop at the int limits.
    EXPECT_EQ(budget_milliseconds(std::nan("")), 0);
    EXPECT_EQ(budget_milliseconds(1e300), INT_MAX);
    EXPECT_EQ(budget_milliseconds(-1e300), INT_MIN);
}

TEST(MoveRequest, ResultCodeHasOneMeaningForBothColours) {
    // The threshold of 4000 is exclusive: 4001 gives 1, -4001 gives 2, and both 4000 and -4000
    // give 3. When the second argument is false the result is 2 whatever the score.
    EXPECT_EQ(result_code(4001, true), 1);
    EXPECT_EQ(result_code(4000, true), 3);
    EXPECT_EQ(result_code(-4000, true), 3);
    EXPECT_EQ(result_code(-4001, true), 2);
    EXPECT_EQ(result_code(5000, false), 2);
    EXPECT_EQ(result_code(-5000, false), 2);
}

TEST(MoveRequest, RefusedCallTouchesNothing) {
    int board[8][8];
    host_board_of(position_of(host::START_FEN).board, board);
    board[1][0] = 77;  // a non-playable square: never read
    int before[8][8];
    std::memcpy(before, board, sizeof board);
    HostMove record;
    std::memset(&record, 0x33, sizeof record);
    const HostMove record_before = record;
    char status[300];
    std::memset(status, 'q', sizeof status);
    int stop = 0;
    EXPECT_EQ(getmove(board, 3, 0.01, status, &stop, 0, 0, &record), 0);  // bad side
    board[0][0] = 7;                                                      // bad piece value
    EXPECT_EQ(getmove(board, WHITE, 0.01, status, &stop, 0, 0, &record), 0);
    // The valid piece goes back so that the next two calls can be refused only for their null
    // pointers, and so that the final comparison of the board holds.
    board[0][0] = before[0][0];
    EXPECT_EQ(getmove(board, WHITE, 0.01, nullptr, &stop, 0, 0, &record), 0);
    EXPECT_EQ(getmove(board, WHITE, 0.01, status, &stop, 0, 0, nullptr), 0);
    EXPECT_EQ(std::memcmp(board, before, sizeof board), 0);
    EXPECT_EQ(std::memcmp(&record, &record_before, sizeof record), 0);
    EXPECT_EQ(status[0], 'q');
}

// A host without a stop flag passes null: the search runs to its budget and
// plays, as with a flag that is never raised.
TEST(MoveRequest, NullStopFlagNeverStops) {
    int board[8][8];
    host_board_of(position_of(host::START_FEN).board, board);
    HostMove record{};
    char status[TAVRIN_STATUS_MAX + 1];
    EXPECT_EQ(getmove(board, WHITE, 0.01, status, nullptr, 0, 0, &record), 3);
    // rfind with position 0 can match only at the start of the string, so this tests that the
    // status begins with "[done]".
    EXPECT_EQ(std::string(status).rfind("[done]", 0), 0u) << status;
    EXPECT_EQ(record.piece_before, WHITE_MAN);
}

TEST(MoveRequest, PlaysALegalMoveOnRandomPositions) {
    // A fixed seed repeats the same games on every run, so a failing game number can be
    // reproduced.
    std::mt19937 random(2026);
    int searched = 0;
    for (int game = 0; game < 40; ++game) {
        Board board = position_of(host::START_FEN).board;
        int side = WHITE;
        // A random walk from the start gives varied legal positions.
        const int walk = static_cast<int>(random() % 40);
        bool over = false;
        for (int step = 0; step < walk && !over; ++step) {
            MoveList list;
            const int count = legal_moves(board, side, list);
            if (count == 0) over = true;
            else {
                make_move(board, list[random() % count]);
                side = opponent(side);
            }
        }
        MoveList moves;
        if (over || legal_moves(board, side, moves) == 0) continue;
        int host[8][8];
        host_board_of(board, host);
        host[1][0] = -9;  // non-playable: must survive
        HostMove record{};
        char status[STATUS_LINE_MAX + 1];
        int stop = 0;
        testing::internal::CaptureStdout();
        // The budget comes to one millisecond. The two integers before the record take values
        // other than the usual 0, and the move played must be legal all the same.
        const int code = getmove(host, side, 0.001, status, &stop, 12345, -1, &record);
        testing::internal::GetCapturedStdout();
        ASSERT_GE(code, 1);
        ASSERT_LE(code, 3);
        EXPECT_EQ(host[1][0], -9);
        MoveList list;
        const int count = legal_moves(board, side, list);
        ASSERT_GT(count, 0);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) {
            // getmove reports no move index, so each legal move is tried on a copy until one gives
            // exactly the host's board and also matches the record's origin and capture count.
            Board after = board;
            make_move(after, list[i]);
            int expected[8][8];
            host_board_of(after, expected);
            // The expected board needs the same marker, since memcmp also covers the non-playable
            // squares.
            expected[1][0] = -9;
            if (std::memcmp(expected, host, sizeof host) != 0) continue;
            const HostSquare from = cell_to_xy(move_from_cell(list[i]));
            found = record.from_square[0] == from.x && record.from_square[1] == from.y &&
                    record.capture_count == capture_count(list[i]);
        }
        EXPECT_TRUE(found) << "game " << game;
        ++searched;
    }
    // Games that ended during the walk are skipped; this keeps the test from passing with hardly
    // any position searched.
    EXPECT_GT(searched, 20);
}

TEST(MoveRequest, StopFromAnotherThreadEndsTheSearch) {
    int host[8][8];
    host_board_of(position_of("W:W17,18,21,22,24,25,27,28,30,31:B1,2,3,5,6,7,9,10,11,14").board, host);
    HostMove record{};
    char status[STATUS_LINE_MAX + 1];
    int stop = 0;
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The search may be reading the flag on the other thread at this moment, so the store is
        // atomic. Relaxed order is enough because no other data is handed over with it.
        __atomic_store_n(&stop, 1, __ATOMIC_RELAXED);
    });
    testing::internal::CaptureStdout();
    // A million seconds is 1,000,000,000 milliseconds, which still fits an int, so in practice
    // only the flag can end this search.
    const int code = getmove(host, WHITE, 1e6, status, &stop, 0, 0, &record);
    testing::internal::GetCapturedStdout();
    // The thread must be joined before stop and stopper leave scope: it writes to stop, and
    // destroying a joinable std::thread terminates the program.
    stopper.join();
    EXPECT_GE(code, 1);
    EXPECT_EQ(std::string(status).rfind("[interrupted]", 0), 0u) << status;
}

}  // namespace
}  // namespace tavrin
