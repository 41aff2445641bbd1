// Every legal move scored: the order, the moves scored without a search (the
// only legal move, a move that ends the game), forced replies played
// through, the report of each move, the stop flag, and a real search.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/engine_search.h"
#include "host/game.h"
#include "host/move_scores.h"
#include "host/notation.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

// A search that answers from a script: the score of each position by its
// FEN (the side to move's view; absent ones score `otherwise`), the first
// legal move as its line; it counts its calls and can raise a stop flag on
// a given call, failing that search as a stopped engine does.
struct ScriptedSearch {
    std::map<std::string, int> scores;
    int otherwise = 0;
    int calls = 0;
    int stop_on_call = 0;  // 0: never
    int* stop = nullptr;
    bool fail = false;
    std::vector<std::string> searched;

    PositionSearch search() {
        return [this](const Position& position, SearchResult& result, std::string& error) {
            ++calls;
            searched.push_back(to_fen(position));
            if (fail) {
                error = "the engine failed";
                return false;
            }
            if (calls == stop_on_call) {
                *stop = 1;
                error = "stopped";
                return false;
            }
            MoveList list;
            EXPECT_GE(legal_moves(position, list), 2) << "searched " << to_fen(position);
            const auto found = scores.find(to_fen(position));
            result.score = found == scores.end() ? otherwise : found->second;
            result.line = {list[0]};
            return true;
        };
    }
};

std::string text_of(const Move& move) { return move_text(move, true); }

std::vector<std::string> moves_of(const MoveScores& scores) {
    std::vector<std::string> texts;
    for (const MoveScore& move : scores.moves) texts.push_back(text_of(move.move));
    return texts;
}

// White's a3-b4 leaves Black's man on h2 no move (g1 is White's); g1-f2
// lets it through to be crowned, Black's only move.
constexpr const char* BLOCKING = "W:W21,32:B28";

TEST(MoveScores, ComeBestFirstWithEqualScoresInGenerationOrder) {
    const Position start = position_of(START_FEN);
    MoveList list;
    const int count = legal_moves(start, list);
    ASSERT_EQ(count, 7);
    // Black's view of the position after each move, in generation order:
    // White's scores are the negations, -30 -10 -50 -10 20 0 -40.
    const int black_view[] = {30, 10, 50, 10, -20, 0, 40};
    ScriptedSearch script;
    for (int i = 0; i < count; ++i) script.scores[to_fen(play_move(start, list[i]))] = black_view[i];
    MoveScores scores;
    std::string error;
    ASSERT_TRUE(score_moves(start, script.search(), nullptr, nullptr, scores, error)) << error;
    EXPECT_EQ(scores.legal, 7);
    EXPECT_FALSE(scores.stopped);
    EXPECT_EQ(script.calls, 7);
    const std::vector<int> order = {4, 5, 1, 3, 0, 6, 2};
    ASSERT_EQ(scores.moves.size(), order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        const MoveScore& scored = scores.moves[k];
        EXPECT_TRUE(same_move(scored.move, list[order[k]])) << k << ": " << text_of(scored.move);
        ASSERT_TRUE(scored.score.has_value());
        EXPECT_EQ(*scored.score, -black_view[order[k]]);
        EXPECT_FALSE(scored.ends_game);
        // The move, then the search's line from the position after it.
        ASSERT_EQ(scored.line.size(), 2u);
        EXPECT_TRUE(same_move(scored.line[0], scored.move));
    }
}

TEST(MoveScores, TheOnlyLegalMoveIsGivenWithoutASearch) {
    ScriptedSearch script;
    int reports = 0;
    MoveScores scores;
    std::string error;
    ASSERT_TRUE(score_moves(
        position_of("W:W22:B18,10"), script.search(), nullptr,
        [&reports](const MoveScore& scored, const MoveScores& so_far) {
            ++reports;
            EXPECT_FALSE(scored.score.has_value());
            EXPECT_EQ(so_far.moves.size(), 1u);
        },
        scores, error));
    EXPECT_EQ(script.calls, 0);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(scores.legal, 1);
    ASSERT_EQ(moves_of(scores), std::vector<std::string>{"c3:e5:c7"});
    EXPECT_FALSE(scores.moves[0].score.has_value());
    EXPECT_FALSE(scores.moves[0].ends_game);
}

TEST(MoveScores, AMoveThatEndsTheGameWinsWithoutASearchAndForcedRepliesArePlayedThrough) {
    const Position position = position_of(BLOCKING);
    ScriptedSearch script;
    script.otherwise = 70;  // White's view after g1-f2 h2-g1
    MoveScores scores;
    std::string error;
    ASSERT_TRUE(score_moves(position, script.search(), nullptr, nullptr, scores, error)) << error;
    ASSERT_EQ(moves_of(scores), (std::vector<std::string>{"a3-b4", "g1-f2"}));
    const MoveScore& blocking = scores.moves[0];
    EXPECT_TRUE(blocking.ends_game);
    EXPECT_EQ(*blocking.score, WIN_SCORE - 1);  // as the engine scores a win one ply away
    EXPECT_EQ(blocking.line.size(), 1u);
    const MoveScore& letting = scores.moves[1];
    EXPECT_FALSE(letting.ends_game);
    // Black's one reply is played before the search, which sees White to move.
    ASSERT_EQ(script.searched.size(), 1u);
    EXPECT_EQ(script.searched[0], "W:W21,27:BK32");
    EXPECT_EQ(*letting.score, 70);
    ASSERT_GE(letting.line.size(), 3u);
    EXPECT_EQ(text_of(letting.line[1]), "h2-g1");
}

TEST(MoveScores, AWinFoundAfterForcedRepliesIsThatMuchFartherAway) {
    // g1-f2 and h2-g1 come first: a win the search sees two plies from where
    // it starts is four from here.
    ScriptedSearch script;
    script.otherwise = WIN_SCORE - 2;
    MoveScore scored;
    std::string error;
    const Position position = position_of(BLOCKING);
    ASSERT_TRUE(score_move(position, entered(position, "g1-f2"), script.search(), scored, error)) << error;
    EXPECT_EQ(*scored.score, WIN_SCORE - 4);
    script.otherwise = 2 - WIN_SCORE;
    ASSERT_TRUE(score_move(position, entered(position, "g1-f2"), script.search(), scored, error)) << error;
    EXPECT_EQ(*scored.score, 4 - WIN_SCORE);
}

TEST(MoveScores, EachMoveIsReportedAsItsSearchEnds) {
    const Position start = position_of(START_FEN);
    ScriptedSearch script;
    MoveList list;
    const int count = legal_moves(start, list);
    for (int i = 0; i < count; ++i) script.scores[to_fen(play_move(start, list[i]))] = -i;
    std::vector<std::string> reported;
    MoveScores scores;
    std::string error;
    ASSERT_TRUE(score_moves(
        start, script.search(), nullptr,
        [&](const MoveScore& scored, const MoveScores& so_far) {
            reported.push_back(text_of(scored.move));
            // Each report comes after that move's search, the moves so far best first.
            EXPECT_EQ(so_far.moves.size(), reported.size());
            EXPECT_EQ(script.calls, static_cast<int>(reported.size()));
            for (size_t k = 1; k < so_far.moves.size(); ++k)
                EXPECT_GE(*so_far.moves[k - 1].score, *so_far.moves[k].score);
        },
        scores, error))
        << error;
    std::vector<std::string> generated;
    for (int i = 0; i < count; ++i) generated.push_back(text_of(list[i]));
    EXPECT_EQ(reported, generated);
}

TEST(MoveScores, TheStopFlagKeepsTheMovesScoredAndFailuresAreErrors) {
    const Position start = position_of(START_FEN);
    const struct {
        int stop_before;   // the flag raised before the work
        int stop_on_call;  // raised by the search on this call, which then fails
        size_t scored;
    } cases[] = {
        {1, 0, 0},
        {0, 1, 0},
        {0, 3, 2},
        {0, 7, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop_on_call);
        int stop = c.stop_before;
        ScriptedSearch script;
        script.stop = &stop;
        script.stop_on_call = c.stop_on_call;
        int reports = 0;
        MoveScores scores;
        std::string error;
        ASSERT_TRUE(score_moves(
            start, script.search(), &stop, [&reports](const MoveScore&, const MoveScores&) { ++reports; }, scores,
            error))
            << error;
        EXPECT_TRUE(scores.stopped);
        EXPECT_EQ(scores.moves.size(), c.scored);
        EXPECT_EQ(reports, static_cast<int>(c.scored));
        EXPECT_EQ(script.calls, c.stop_before ? 0 : c.stop_on_call);
        EXPECT_EQ(scores.legal, 7);
    }
    ScriptedSearch failing;
    failing.fail = true;
    MoveScores scores;
    std::string error;
    int stop = 0;
    EXPECT_FALSE(score_moves(start, failing.search(), &stop, nullptr, scores, error));
    EXPECT_EQ(error, "the engine failed");
    EXPECT_FALSE(scores.stopped);
}

TEST(MoveScores, ARealSearchFindsTheShotAndItsLineIsLegal) {
    // White to move after Black's e7-d6: h4-g5 gives a man, h6:f4 must take
    // it, and g3:e5:c7 takes two on the way to the crowning row.
    const Position position = position_of("W:Wa1,d2,g3,h2,h4:Ba5,a7,d6,f8,h6");
    MoveScores scores;
    std::string error;
    ASSERT_TRUE(score_moves(position, builtin_search(6, 0, nullptr), nullptr, nullptr, scores, error)) << error;
    ASSERT_EQ(scores.moves.size(), 5u);
    EXPECT_EQ(text_of(scores.moves[0].move), "h4-g5");
    EXPECT_GE(*scores.moves[0].score, 2 * 200);
    EXPECT_LT(*scores.moves[1].score, 200);
    for (const MoveScore& scored : scores.moves) {
        Position at = position;
        for (const Move& move : scored.line) {
            MoveList list;
            const int count = legal_moves(at, list);
            bool legal = false;
            for (int i = 0; i < count; ++i) legal = legal || same_move(list[i], move);
            ASSERT_TRUE(legal) << text_of(scored.move) << ": " << text_of(move);
            at = play_move(at, move);
        }
    }
    EXPECT_EQ(text_of(scores.moves[0].line.at(1)), "h6:f4");
    EXPECT_EQ(text_of(scores.moves[0].line.at(2)), "g3:e5:c7");
}

}  // namespace
}  // namespace tavrin::host
