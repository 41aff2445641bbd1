// The engine's status lines read back into their fields: moves written with a
// blank inside ("18x 9"), lines of each kind, and text that is no search line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "hash/keys.h"
#include "host/engine_search.h"
#include "host/notation.h"
#include "host/status_line.h"
#include "host_test_support.h"
#include "search/alpha_beta.h"
#include "search/driver.h"

namespace tavrin::host {
namespace {

TEST(StatusLine, ReadsTheFieldsOfEachKind) {
    StatusLine line;
    ASSERT_TRUE(parse_status_line("[thinking] [depth 7] [move  9-14] [time 0.12] [eval -15] [nodes 48211]", line));
    EXPECT_EQ(line.kind, LineKind::thinking);
    EXPECT_EQ(line.depth, 7);
    EXPECT_EQ(line.move, "9-14");
    EXPECT_DOUBLE_EQ(line.seconds, 0.12);
    EXPECT_EQ(line.eval, -15);
    EXPECT_EQ(line.nodes, 48211);
    EXPECT_TRUE(line.pv.empty());

    ASSERT_TRUE(
        parse_status_line("[done] [depth 17] [move 18x 9] [time 1.50] [eval 1] [nodes 11480990] "
                          "[PV 18x 9  5x14 25-22 11- 2]",
                          line));
    EXPECT_EQ(line.kind, LineKind::done);
    EXPECT_EQ(line.move, "18x9");
    EXPECT_EQ(line.pv, (std::vector<std::string>{"18x9", "5x14", "25-22", "11-2"}));

    ASSERT_TRUE(parse_status_line("[interrupted] [depth 2] [move 22-18] [time 0.00] [eval 0] [nodes 3]", line));
    EXPECT_EQ(line.kind, LineKind::interrupted);
    ASSERT_TRUE(parse_status_line("[done] [depth 3] [move 22-18] [time 0.00] [eval 0] [nodes 3] [PV]", line));
    EXPECT_TRUE(line.pv.empty());
}

TEST(StatusLine, VariationMovesLoseThePaddingOfTheirNumbers) {
    EXPECT_EQ(variation_moves("  9-14 18x 9  5- 1 32x27"), (std::vector<std::string>{"9-14", "18x9", "5-1", "32x27"}));
    EXPECT_TRUE(variation_moves("").empty());
}

TEST(StatusLine, RefusesWhatIsNoSearchLine) {
    StatusLine line;
    for (const char* text : {"", "Tavrin variklis v1.1", "[pondering] [depth 3]", "[thinking] [depth x]",
                             "[thinking] [depth 3", "[thinking] depth 3", "[thinking] [eval 99999999999]"})
        EXPECT_FALSE(parse_status_line(text, line)) << text;
}

// A report read from lines of text, all of which must be status lines.
SearchReport report_of(const char* fen, const std::vector<std::string>& texts) {
    SearchReport report = start_search_report(position_of(fen));
    for (const std::string& text : texts) {
        StatusLine line;
        EXPECT_TRUE(parse_status_line(text, line)) << text;
        read_search_line(report, line);
    }
    return report;
}

std::string thinking(int depth, const char* move, int eval) {
    return "[thinking] [depth " + std::to_string(depth) + "] [move " + move + "] [time 0.50] [eval " +
           std::to_string(eval) + "] [nodes " + std::to_string(1000 * depth) + "]";
}

struct ReportCase {
    const char* name;
    const char* fen;
    std::vector<std::string> lines;
    bool stopped, forced, figures;
    int depth, eval;   // the figures kept, when there are some
    const char* move;  // the move chosen
};

TEST(SearchReport, KeepsTheFiguresOfTheLastFinishedIteration) {
    const ReportCase cases[] = {
        {"ended_by_itself",
         START_FEN,
         {thinking(3, "22-18", 5), thinking(4, "23-18", 7),
          "[done] [depth 4] [move 23-18] [time 0.50] [eval 7] [nodes 4000] [PV 23-18 9-13]"},
         false,
         false,
         true,
         4,
         7,
         "23-18"},
        // Stopped during depth 12: its line carries the score of a search
        // cut short and the move of no finished iteration.
        {"stopped_in_an_iteration",
         START_FEN,
         {thinking(10, "22-18", 30), thinking(11, "22-18", 35), thinking(12, "21-17", 0),
          "[interrupted] [depth 11] [move 22-18] [time 0.50] [eval 0] [nodes 12000]"},
         true,
         false,
         true,
         11,
         35,
         "22-18"},
        // Stopped as depth 12 ended: its move is not the one played.
        {"stopped_between_iterations",
         START_FEN,
         {thinking(11, "22-18", 35), thinking(12, "21-17", 40),
          "[interrupted] [depth 11] [move 22-18] [time 0.50] [eval 40] [nodes 12000]"},
         true,
         false,
         true,
         11,
         35,
         "22-18"},
        // A host polling the buffer missed depth 11.
        {"stopped_with_lines_missed",
         START_FEN,
         {thinking(10, "22-18", 30), thinking(12, "21-17", 0),
          "[interrupted] [depth 11] [move 22-18] [time 0.50] [eval 0] [nodes 12000]"},
         true,
         false,
         true,
         10,
         30,
         "22-18"},
        {"stopped_before_the_first_iteration_ended",
         START_FEN,
         {thinking(3, "21-17", 0), "[interrupted] [depth 2] [move 22-18] [time 0.01] [eval 0] [nodes 30]"},
         true,
         false,
         false,
         0,
         0,
         "22-18"},
        // One legal move: the closing eval 0 is no score, the iteration's is.
        {"forced",
         "W:W22:B18,1",
         {thinking(3, "22x15", 4999), "[done] [depth 3] [move 22x15] [time 0.00] [eval 0] [nodes 4] [PV 22x15]"},
         false,
         true,
         true,
         3,
         4999,
         "22x15"},
        {"forced_without_its_iteration",
         "W:W22:B18,1",
         {"[done] [depth 3] [move 22x15] [time 0.00] [eval 0] [nodes 4] [PV 22x15]"},
         false,
         true,
         false,
         0,
         0,
         "22x15"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchReport report = report_of(c.fen, c.lines);
        EXPECT_TRUE(report.ended);
        EXPECT_EQ(report.stopped, c.stopped);
        EXPECT_EQ(report.forced, c.forced);
        EXPECT_EQ(report.figures, c.figures);
        EXPECT_EQ(report.move, c.move);
        if (c.figures) {
            EXPECT_EQ(report.last.depth, c.depth);
            EXPECT_EQ(report.last.eval, c.eval);
        }
    }
    // The figures come with the variation once the search is done.
    EXPECT_EQ(report_of(START_FEN, cases[0].lines).last.pv, (std::vector<std::string>{"23-18", "9-13"}));
    EXPECT_EQ(report_of("W:W22:B18,1", cases[5].lines).last.pv, (std::vector<std::string>{"22x15"}));
}

// The engine's own lines, read as the command-line host reads them.
struct EngineSearch {
    SearchReport report;
    std::vector<std::string> lines;
};

void read_engine_line(const char* text, void* context) {
    auto& search = *static_cast<EngineSearch*>(context);
    search.lines.emplace_back(text);
    StatusLine line;
    if (parse_status_line(text, line)) read_search_line(search.report, line);
}

// The engine's search of `fen` with the keys drawn as they are.
EngineSearch engine_search_of(const char* fen, int* stop, int max_depth) {
    const Position position = position_of(fen);
    EngineSearch search;
    search.report = start_search_report(position);
    play_now = stop;
    SearchLimits limits;
    limits.max_depth = max_depth;
    limits.echo_to_stdout = false;
    limits.on_line = read_engine_line;
    limits.line_context = &search;
    char status[STATUS_LINE_MAX + 1] = "";
    Board board = position.board;
    find_best_move(board, position.side, 1000000, status, limits);
    play_now = nullptr;
    return search;
}

EngineSearch search_with_report(const char* fen, int* stop, int max_depth) {
    init_keys_with_seed(3);
    return engine_search_of(fen, stop, max_depth);
}

TEST(SearchReport, ReadsTheEnginesForcedMoveAndStop) {
    int stop = 0;
    const EngineSearch forced = search_with_report("W:W22:B18,1", &stop, 0);
    ASSERT_FALSE(forced.lines.empty());
    EXPECT_NE(forced.lines.back().find("[eval 0]"), std::string::npos) << forced.lines.back();
    EXPECT_TRUE(forced.report.forced);
    ASSERT_TRUE(forced.report.figures);
    EXPECT_GT(forced.report.last.eval, 0);  // a man up at once, not even

    // Stopped while it searches: the report keeps the depth of the move played.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::atomic_ref<int>(stop).store(1);
    });
    const EngineSearch stopped = search_with_report(START_FEN, &stop, 0);
    stopper.join();
    ASSERT_FALSE(stopped.lines.empty());
    StatusLine closing;
    ASSERT_TRUE(parse_status_line(stopped.lines.back(), closing));
    EXPECT_EQ(closing.kind, LineKind::interrupted);
    EXPECT_TRUE(stopped.report.stopped);
    ASSERT_TRUE(stopped.report.figures);
    EXPECT_EQ(stopped.report.last.depth, closing.depth);
    // Those figures are the engine's line of that depth, word for word.
    StatusLine same_depth;
    for (const std::string& text : stopped.lines) {
        StatusLine line;
        if (parse_status_line(text, line) && line.kind == LineKind::thinking && line.depth == closing.depth)
            same_depth = line;
    }
    EXPECT_EQ(stopped.report.last.eval, same_depth.eval);
    EXPECT_EQ(stopped.report.last.nodes, same_depth.nodes);
}

// FORK's two captures end on e1: the engine's variation names its capture
// by those squares and goes on from the last in generation order, which
// takes three men. Read by that rule it is legal to its end (the man on d4
// that its replies may move is one the other capture takes), and the
// analysis keeps it whole.
TEST(EngineLine, TheEnginesVariationThroughATieIsReadToItsEnd) {
    constexpr int DEPTH = 6;
    const Position fork = position_of(FORK);
    // The keys of a new process, as the analysis draws them.
    std::memset(key_table, 0, sizeof key_table);
    init_keys_with_seed(ANALYSIS_SEED);
    const EngineSearch search = engine_search_of(FORK, nullptr, DEPTH);
    ASSERT_FALSE(search.lines.empty());
    StatusLine done;
    ASSERT_TRUE(parse_status_line(search.lines.back(), done)) << search.lines.back();
    ASSERT_EQ(done.kind, LineKind::done);
    ASSERT_GT(done.pv.size(), 1u) << search.lines.back();
    EXPECT_EQ(done.pv[0], "11x31");
    const std::vector<Move> line = engine_line(fork, done.pv);
    EXPECT_EQ(line.size(), done.pv.size()) << search.lines.back();
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(move_text(line.front(), true), "f6:d8:a5:e1");
    Move named;
    ASSERT_TRUE(engine_move(fork, done.move, named));
    EXPECT_TRUE(same_move(named, line.front()));

    SearchResult result;
    std::string error;
    ASSERT_TRUE(builtin_search(DEPTH, 0, nullptr)(fork, result, error)) << error;
    EXPECT_EQ(line_texts(fork, result.line, false), line_texts(fork, line, false));
}

}  // namespace
}  // namespace tavrin::host
