// The face of the built-in engine (engine/builtin.h) against the engine
// behind it: the search of a fresh process for a seed, its lines, its stop
// flag, the table's line, the evaluation's terms and the table's figures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "engine/tavrin.h"
#include "eval/evaluate.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "host/position_text.h"
#include "move_test_support.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

namespace tavrin::test {
namespace {

host::Position position_of(const char* fen) {
    host::Position position;
    std::string error;
    EXPECT_TRUE(host::parse_fen(fen, position, error)) << fen << ": " << error;
    return position;
}

constexpr const char* FENS[] = {
    "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12",
    "B:W17,21,22,23,24,25,26,27,28,29,31,32:B1,2,3,4,5,6,7,8,10,11,12,14",
    "W:WK18,25,26,30:B7,8,11,K3",
    "B:W22,23,K4:B13,K29",
};

bool same_move(const Move& a, const Move& b) { return plain(a) == plain(b); }

// The driver as tavrin bench has always called it: the keys of a new process
// from the seed, then the search to a depth.
struct DriverRun {
    int score;
    int64_t nodes;
    Move move;
    Board board;
    std::string status;
};

DriverRun driver_run(const host::Position& position, uint32_t seed, int depth) {
    std::memset(key_table, 0, sizeof key_table);
    init_keys_with_seed(seed);
    play_now = nullptr;
    SearchLimits limits;
    limits.max_depth = depth;
    limits.echo_to_stdout = false;
    char status[STATUS_LINE_MAX + 1] = "";
    DriverRun run{};
    run.board = position.board;
    run.score = find_best_move(run.board, position.side, INT_MAX, status, limits);
    run.nodes = node_count;
    run.move = played_move;
    run.status = status;
    return run;
}

// A status line without its [time ...] field, the one part a busy machine changes.
std::string without_time(std::string line) {
    const size_t start = line.find("[time ");
    if (start != std::string::npos) line.erase(start, line.find(']', start) + 1 - start);
    return line;
}

builtin::SearchResult face_run(const host::Position& position, int64_t seed, int depth, Board& board) {
    builtin::SearchRequest request;
    request.depth = depth;
    request.seed = seed;
    board = position.board;
    return builtin::search(board, position.side, request);
}

// Node for node the driver's search, whatever searches came before it: the
// keys are those a new process draws, not a refill over the last ones. The
// table is small, so that other keys place its entries elsewhere and the
// search visits other nodes.
TEST(BuiltinSearch, IsTheSearchOfANewProcessForASeed) {
    const int saved = builtin::table_figures().entries;
    builtin::set_table_entries(1009);
    for (const char* fen : FENS) {
        const host::Position position = position_of(fen);
        const DriverRun want = driver_run(position, 20261215, 9);
        for (const int64_t before : {int64_t{5}, builtin::CLOCK_KEYS, int64_t{20261215}}) {
            Board board;
            face_run(position, before, 5, board);
            // Twice: a refill from the seed over its own keys would draw others.
            for (int again = 0; again < 2; ++again) {
                const builtin::SearchResult got = face_run(position, 20261215, 9, board);
                EXPECT_TRUE(got.moved) << fen;
                EXPECT_FALSE(got.stopped) << fen;
                EXPECT_EQ(got.score, want.score) << fen;
                EXPECT_EQ(got.nodes, want.nodes) << fen;
                EXPECT_TRUE(same_move(got.move, want.move)) << fen;
                EXPECT_EQ(board, want.board) << fen;
                EXPECT_EQ(without_time(got.status), without_time(want.status)) << fen;
            }
        }
    }
    builtin::set_table_entries(saved);
}

void collect_line(const char* line, void* lines) { static_cast<std::vector<std::string>*>(lines)->push_back(line); }

// Every line reaches the callback and the caller's buffer as it is written,
// and the last stays in the result; the table's line from the searched
// position is the [done] line's principal variation.
TEST(BuiltinSearch, HandsOnEveryLineAndTheTablesLine) {
    const host::Position position = position_of(FENS[1]);
    std::vector<std::string> lines;
    char buffer[TAVRIN_STATUS_MAX + 1] = "";
    builtin::SearchRequest request;
    request.depth = 6;
    request.seed = 1;
    request.status = buffer;
    request.on_line = collect_line;
    request.line_context = &lines;
    Board board = position.board;
    const builtin::SearchResult result = builtin::search(board, position.side, request);
    ASSERT_EQ(lines.size(), 5u);  // depths 3 to 6, then [done]
    for (int depth = 3; depth <= 6; ++depth)
        EXPECT_EQ(lines[depth - 3].rfind("[thinking] [depth " + std::to_string(depth) + "]", 0), 0u)
            << lines[depth - 3];
    EXPECT_EQ(lines.back().rfind("[done] [depth 6]", 0), 0u) << lines.back();
    EXPECT_EQ(std::string(buffer), lines.back());
    EXPECT_EQ(std::string(result.status), lines.back());

    char line[builtin::LINE_TEXT_SIZE];
    builtin::table_line(position.board, position.side, line);
    ASSERT_GT(std::strlen(line), 0u);
    const std::string done = result.status;
    EXPECT_EQ(done.substr(done.find("[PV") + 3), std::string(line) + "]");
}

struct TableLines {
    host::Position position;
    std::vector<std::string> lines;  // each status line, then the table's line after it
};

void read_table_line(const char* line, void* context) {
    auto& read = *static_cast<TableLines*>(context);
    char text[builtin::LINE_TEXT_SIZE];
    builtin::table_line(read.position.board, read.position.side, text);
    read.lines.push_back(line);
    read.lines.push_back(text);
}

// Read between iterations, the table's line changes nothing of the search:
// node for node and line for line it is the search without it, and each
// iteration's line begins with its move.
TEST(BuiltinSearch, ReadingTheTablesLineAfterEachIterationChangesNothing) {
    for (const char* fen : FENS) {
        TableLines read{position_of(fen), {}};
        builtin::SearchRequest request;
        request.depth = 11;
        request.seed = 7;
        request.on_line = collect_line;
        std::vector<std::string> plain_lines;
        request.line_context = &plain_lines;
        Board plain_board = read.position.board;
        const builtin::SearchResult plain = builtin::search(plain_board, read.position.side, request);
        request.on_line = read_table_line;
        request.line_context = &read;
        Board board = read.position.board;
        const builtin::SearchResult got = builtin::search(board, read.position.side, request);
        EXPECT_EQ(got.nodes, plain.nodes) << fen;
        EXPECT_EQ(got.score, plain.score) << fen;
        EXPECT_EQ(board, plain_board) << fen;
        ASSERT_EQ(read.lines.size(), 2 * plain_lines.size()) << fen;
        for (size_t i = 0; i < plain_lines.size(); ++i) {
            EXPECT_EQ(without_time(read.lines[2 * i]), without_time(plain_lines[i])) << fen;
            const std::string& line = plain_lines[i];
            const size_t move = line.find("[move ") + 6;
            std::string first = line.substr(move, line.find(']', move) - move);
            EXPECT_EQ(read.lines[2 * i + 1].substr(0, first.size() + 1), " " + first) << fen << ": " << line;
        }
    }
}

// A raised flag ends the search with the last finished iteration's move; the
// next search no longer reads that flag.
TEST(BuiltinSearch, StopsOnARaisedFlagAndLetsGoOfIt) {
    EXPECT_FALSE(builtin::stop_raised(nullptr));
    int stop = 0;
    EXPECT_FALSE(builtin::stop_raised(&stop));
    stop = 1;
    EXPECT_TRUE(builtin::stop_raised(&stop));

    const host::Position position = position_of(FENS[0]);
    builtin::SearchRequest request;
    request.seed = 3;
    request.stop = &stop;
    Board board = position.board;
    const builtin::SearchResult stopped = builtin::search(board, position.side, request);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.moved);
    EXPECT_EQ(std::string(stopped.status).rfind("[interrupted]", 0), 0u) << stopped.status;
    EXPECT_NE(board, position.board);

    request.stop = nullptr;
    request.depth = 4;
    board = position.board;
    const builtin::SearchResult after = builtin::search(board, position.side, request);
    EXPECT_FALSE(after.stopped);
    EXPECT_EQ(std::string(after.status).rfind("[done] [depth 4]", 0), 0u) << after.status;
}

TEST(BuiltinSearch, PlaysNothingForASideWithoutMoves) {
    // White's man on 29 is blocked by 25, whose jump lands on 22, taken too.
    const host::Position position = position_of("W:W29:B22,25");
    builtin::SearchRequest request;
    request.seed = 1;
    Board board = position.board;
    const builtin::SearchResult result = builtin::search(board, position.side, request);
    EXPECT_FALSE(result.moved);
    EXPECT_EQ(board, position.board);
    EXPECT_EQ(result.score, WIN_SCORE);
    EXPECT_STREQ(result.status, builtin::engine_name());
}

// Each term where the evaluation puts it, for boards of every kind.
TEST(BuiltinEvaluation, IsTheEvaluationsOwn) {
    std::mt19937 rng(2718);
    for (int i = 0; i < 2000; ++i) {
        const Board board = random_board(rng, 0.3 + 0.65 * (rng() % 100) / 100.0);
        const int side = 1 + static_cast<int>(rng() % 2);
        const EvaluationTerms want = evaluation_terms(board, side);
        const builtin::EvaluationTerms got = builtin::evaluation_terms(board, side);
        ASSERT_EQ(builtin::evaluate(board, side), evaluate(board, side)) << i;
        for (int half = 0; half < 2; ++half) {
            ASSERT_EQ(got.white_men[half], want.white_men[half]) << i;
            ASSERT_EQ(got.white_kings[half], want.white_kings[half]) << i;
            ASSERT_EQ(got.black_men[half], want.black_men[half]) << i;
            ASSERT_EQ(got.black_kings[half], want.black_kings[half]) << i;
        }
        ASSERT_EQ(got.pieces, want.pieces) << i;
        ASSERT_EQ(got.no_material, want.no_material) << i;
        ASSERT_EQ(got.material, want.material) << i;
        ASSERT_EQ(got.exchange, want.exchange) << i;
        const std::pair<builtin::TermColumns, TermColumns> terms[] = {
            {got.side_to_move, want.side_to_move}, {got.balance, want.balance},       {got.only_kings, want.only_kings},
            {got.back_row, want.back_row},         {got.centre, want.centre},         {got.side_edge, want.side_edge},
            {got.cell_24_21, want.cell_24_21},     {got.cell_30_15, want.cell_30_15}, {got.cell_25_20, want.cell_25_20},
            {got.cell_29_16, want.cell_29_16},
        };
        for (size_t t = 0; t < std::size(terms); ++t) {
            ASSERT_EQ(terms[t].first.black, terms[t].second.black) << i << " term " << t;
            ASSERT_EQ(terms[t].first.white, terms[t].second.white) << i << " term " << t;
        }
        ASSERT_EQ(got.raw, want.raw) << i;
        ASSERT_EQ(got.score, want.score) << i;
    }
}

// The size set by the text command or by the face, and the size a search
// then allocates.
TEST(BuiltinTable, FiguresFollowTheSizeSet) {
    const int saved = builtin::table_figures().entries;
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    ASSERT_EQ(enginecommand("set hashsize 5", reply), 1);
    builtin::TableFigures figures = builtin::table_figures();
    EXPECT_EQ(figures.entries, tt_size);
    EXPECT_LE(figures.entries, 3 * builtin::HASH_ENTRIES_PER_MB);
    EXPECT_GT(figures.entries, 3 * builtin::HASH_ENTRIES_PER_MB - 100);
    EXPECT_EQ(figures.entry_bytes, static_cast<int>(sizeof(TTEntry)));

    builtin::set_table_entries(10007);
    EXPECT_EQ(builtin::table_figures().entries, 10007);
    const host::Position position = position_of(FENS[2]);
    builtin::SearchRequest request;
    request.depth = 3;
    request.seed = 1;
    Board board = position.board;
    builtin::search(board, position.side, request);
    figures = builtin::table_figures();
    EXPECT_EQ(figures.entries, 10007);
    EXPECT_EQ(figures.allocated, 10007);
    EXPECT_EQ(figures.allocated, tt_allocated_size());
    builtin::set_table_entries(saved);
}

TEST(BuiltinEngine, NameIsTheNameCommandsReply) {
    char reply[TAVRIN_REPLY_MAX + 1] = "";
    ASSERT_EQ(enginecommand("name", reply), 1);
    EXPECT_STREQ(builtin::engine_name(), reply);
}

}  // namespace
}  // namespace tavrin::test
