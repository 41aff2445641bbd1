// Matches: the built-in openings, the Elo estimate, and a short match between
// the built-in engine and the Linux library built beside the tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/engine_calls.h"
#include "host/game.h"
#include "host/match.h"
#include "host/move_stop.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

TEST(BuiltinOpenings, QuietDistinctAndLegalFromTheStart) {
    const std::vector<Opening> openings = builtin_openings();
    // 7 first moves, 7 replies; a reply that offers an exchange leaves no quiet
    // second move, so some pairs drop out.
    ASSERT_GT(openings.size(), 30u);
    ASSERT_LE(openings.size(), 49u);
    std::set<std::string> first_two;
    for (const Opening& opening : openings) {
        EXPECT_EQ(to_fen(opening.start), START_FEN);
        ASSERT_EQ(opening.moves.size(), 3u);
        Game game = new_game(opening.start);
        for (const Move& move : opening.moves) {
            MoveList list;
            const int count = legal_moves(current_position(game), list);
            bool legal = false;
            for (int i = 0; i < count; ++i) legal = legal || move_text(list[i], false) == move_text(move, false);
            EXPECT_TRUE(legal) << opening.name;
            EXPECT_EQ(capture_count(move), 0) << opening.name;
            add_move(game, move);
        }
        MoveList replies;
        ASSERT_GT(legal_moves(current_position(game), replies), 0);
        EXPECT_EQ(capture_count(replies[0]), 0) << opening.name << ": Black can capture";
        first_two.insert(move_text(opening.moves[0], true) + move_text(opening.moves[1], true));
    }
    EXPECT_EQ(first_two.size(), openings.size());
    // Neighbours differ in White's first move, so a short match is varied.
    EXPECT_NE(move_text(openings[0].moves[0], true), move_text(openings[1].moves[0], true));
}

TEST(MatchOpenings, ReadsOneFenPerLine) {
    std::vector<Opening> openings;
    std::string error;
    ASSERT_TRUE(read_openings("# two positions\n\nW:W21,22:B9,10\r\n  B:W30:B3  \n", openings, error)) << error;
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(to_fen(openings[1].start), "B:W30:B3");
    EXPECT_TRUE(openings[0].moves.empty());
    EXPECT_FALSE(read_openings("W:W21:B9\nW:W21:X9\n", openings, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(read_openings("# nothing\n", openings, error));
}

TEST(HardMoveLimit, RaisesTheStopFlagOfALongMove) {
    EngineLibrary engine;
    std::string error;
    ASSERT_TRUE(load_engine("builtin", engine, error)) << error;
    Position start;
    ASSERT_TRUE(parse_fen(START_FEN, start, error)) << error;
    const struct {
        double seconds, max_seconds;
        int stop_after;
        const char* status;
    } cases[] = {
        // A budget far beyond the test's patience: only the limit ends the move.
        {20, 0.05, 1, "[interrupted]"},
        {0.01, 0, 0, "[done]"},  // no limit: the flag stays down
    };
    for (const auto& c : cases) {
        int stop = 1;  // the guard clears a flag left raised by an earlier move
        EngineAnswer answer;
        {
            const MoveStop limit(&stop, c.max_seconds);
            ASSERT_TRUE(ask_engine(engine, start, c.seconds, &stop, answer, error)) << error;
        }
        EXPECT_EQ(stop, c.stop_after);
        EXPECT_EQ(answer.status.rfind(c.status, 0), 0u) << answer.status;
    }
}

// The Linux library is built beside the test program.
std::string library_beside_tests() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const auto library = self.parent_path() / "libtavrin.so";
    return std::filesystem::exists(library) ? library.string() : std::string{};
}

TEST(Match, BuiltinAgainstTheLibraryGivesAConsistentResult) {
    const std::string path = library_beside_tests();
    if (path.empty()) GTEST_SKIP() << "libtavrin.so is not beside the test program";
    MatchPlayer players[2];
    std::string error;
    ASSERT_TRUE(load_engine("builtin", players[0].engine, error)) << error;
    ASSERT_TRUE(load_engine(path.c_str(), players[1].engine, error)) << error;
    players[0].name = "builtin";
    players[1].name = "library";
    const std::vector<Opening> openings = builtin_openings();
    ASSERT_FALSE(openings.empty());
    MatchOptions options;
    options.games = 4;
    options.seconds = 0.01;
    options.max_seconds = 1;
    options.move_cap = 40;
    options.concurrency = 2;
    const MatchResult result = run_match(players, openings, options, nullptr);

    EXPECT_EQ(result.failed, 0);
    ASSERT_EQ(result.games.size(), 4u);
    ASSERT_EQ(result.played.size(), 4u);
    const MatchTally tally = tally_games(result.played);
    EXPECT_EQ(tally.wins + tally.draws + tally.losses, 4);
    int wins = 0, losses = 0;
    for (size_t i = 0; i < result.games.size(); ++i) {
        const GameRecord& record = result.games[i];
        const bool builtin_white = i % 2 == 0;
        EXPECT_EQ(tag_text(record, "White"), builtin_white ? "builtin" : "library");
        EXPECT_EQ(tag_text(record, "Black"), builtin_white ? "library" : "builtin");
        EXPECT_EQ(tag_text(record, "Round"), std::to_string(i + 1));
        EXPECT_EQ(result.played[i].round, static_cast<int>(i + 1));
        EXPECT_EQ(result.played[i].first_is_white, builtin_white);
        // Each opening twice, colours swapped; the record starts with it.
        ASSERT_GE(record.game.moves.size(), 3u);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_EQ(move_text(record.game.moves[k], true), move_text(openings[i / 2].moves[k], true));
        // Every game ends by the rules of the board, never by an engine fault,
        // and the record's result is the rules' verdict on its own moves.
        const Outcome outcome = record_outcome(record);
        const std::string& termination = tag_text(record, "Termination");
        EXPECT_NE(outcome, Outcome::ongoing) << termination;
        EXPECT_EQ(record.game.outcome, outcome) << termination;
        EXPECT_EQ(termination, record.game.reason);
        const bool white_won = outcome == Outcome::white_wins;
        if (outcome != Outcome::draw) (white_won == builtin_white ? wins : losses)++;
    }
    EXPECT_EQ(tally.wins, wins);
    EXPECT_EQ(tally.losses, losses);
    // Each game is counted once, under the rule that ended it.
    const auto endings = count_endings(result.games);
    int counted = 0;
    for (const int count : endings) counted += count;
    EXPECT_EQ(counted, 4);
    EXPECT_EQ(endings[static_cast<size_t>(Ending::other)], 0);
    EXPECT_EQ(tally.pairs[LL] + tally.pairs[LD] + tally.pairs[DD_WL] + tally.pairs[WD] + tally.pairs[WW], 2);
    // Every engine move was timed: all but the three opening moves.
    size_t engine_moves = 0;
    for (const GameRecord& record : result.games) engine_moves += record.game.moves.size() - 3;
    EXPECT_EQ(result.move_seconds[0].size() + result.move_seconds[1].size(), engine_moves);
}

}  // namespace
}  // namespace tavrin::host
