// Match statistics by pairs: the pentanomial counts, the Elo estimate with
// its interval, and the games read back from the records of a match.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game_walk.h"
#include "host/match.h"
#include "host/match_stats.h"
#include "host/move_stop.h"
#include "host/pdn.h"

namespace tavrin::host {
namespace {

// Games of `pairs` pairs with the first engine's points (0, 1 or 2) in each
// game given as text: "2 1" is a win with White and a draw with Black.
std::vector<PlayedGame> games_of(const std::vector<std::pair<int, int>>& pairs) {
    std::vector<PlayedGame> games;
    // Turns the first engine's points into a result by colour. Two points with White and zero
    // points with Black both make the comparison true, so White wins; the other two decisive cases
    // give Black the win.
    const auto outcome = [](int points, bool first_white) {
        if (points == 1) return Outcome::draw;
        return (points == 2) == first_white ? Outcome::white_wins : Outcome::black_wins;
    };
    // Rounds count from 1 and a pair takes an odd round and the even one after it: the first
    // engine has White in the odd round and Black in the even one.
    int round = 1;
    for (const auto& [white_points, black_points] : pairs) {
        games.push_back({round, true, outcome(white_points, true)});
        games.push_back({round + 1, false, outcome(black_points, false)});
        round += 2;
    }
    return games;
}

TEST(MatchTally, CountsGamesAndPairsFromTheFirstEnginesView) {
    // In order the pairs are WL, WD, DD, LL, WW and LD. The first and third share the DD_WL count
    // because both score one point out of two.
    std::vector<PlayedGame> games = games_of({{2, 0}, {2, 1}, {1, 1}, {0, 0}, {2, 2}, {0, 1}});
    // Six pairs fill rounds 1 to 12, so this game opens a seventh pair. It still counts as a win,
    // the fifth, but enters no pair count, only unpaired.
    games.push_back({13, true, Outcome::white_wins});  // its partner, round 14, is missing
    const MatchTally tally = tally_games(games);
    EXPECT_EQ(tally.wins, 5);
    EXPECT_EQ(tally.draws, 4);
    EXPECT_EQ(tally.losses, 4);
    EXPECT_EQ(tally.pairs[LL], 1);
    EXPECT_EQ(tally.pairs[LD], 1);
    EXPECT_EQ(tally.pairs[DD_WL], 2);
    EXPECT_EQ(tally.pairs[WD], 1);
    EXPECT_EQ(tally.pairs[WW], 1);
    EXPECT_EQ(tally.unpaired, 1);
}

TEST(PentanomialElo, EstimateIntervalAndLikelihood) {
    const struct {
        // Counts in the order LL, LD, DD_WL, WD, WW, worth 0, 0.25, 0.5, 0.75 and 1 per pair. For
        // 30 even pairs and two WD the mean is 16.5/32 = 0.515625, and
        // 400*log10(0.515625/0.484375) gives 10.86 Elo.
        std::array<int, PAIR_SCORES> pairs;
        // Two separate answers: a mean score of 0 or 1 has no finite Elo, while a finite estimate
        // may still lack an interval when the pairs show too little spread.
        bool finite, interval;
        double elo, low, high, los;
    } cases[] = {
        // Mean pair score 0.5625, variance 0.0305 over 40 pairs: the interval
        // is 0.5625 -+ 1.96 * 0.0276 in score, Elo -7.3 to +96.6.
        {{2, 4, 20, 10, 4}, true, true, 43.66, -7.29, 96.56, 0.9534},
        {{4, 10, 20, 4, 2}, true, true, -43.66, -96.56, 7.29, 0.0466},
        {{5, 5, 10, 5, 5}, true, true, 0.0, -81.73, 81.73, 0.5},
        // Only even pairs: no spread to measure.
        {{0, 0, 10, 0, 0}, true, false, 0.0, 0, 0, 0.5},
        // Two unbalanced pairs are too few for an interval.
        {{0, 0, 30, 2, 0}, true, false, 10.86, 0, 0, 0.5},
        {{0, 0, 0, 0, 3}, false, false, 0, 0, 0, 0.5},
        {{0, 0, 0, 0, 0}, false, false, 0, 0, 0, 0.5},
    };
    for (const auto& c : cases) {
        const EloInterval elo = pentanomial_elo(c.pairs);
        const std::string name = ::testing::PrintToString(c.pairs);
        EXPECT_EQ(elo.finite, c.finite) << name;
        EXPECT_EQ(elo.interval, c.interval) << name;
        // Without a finite estimate the elo field is not checked, so a caller has to test finite
        // before reading it.
        if (c.finite) {
            EXPECT_NEAR(elo.elo, c.elo, 0.01) << name;
        }
        // The bounds and los are compared only when an interval exists. Swapping the two sides'
        // results mirrors them: -7.29 to 96.56 becomes -96.56 to 7.29, and 0.9534 becomes 0.0466.
        if (c.interval) {
            EXPECT_NEAR(elo.low, c.low, 0.01) << name;
            EXPECT_NEAR(elo.high, c.high, 0.01) << name;
            EXPECT_NEAR(elo.los, c.los, 0.0001) << name;
        }
    }
}

TEST(DescribeMatch, NoFalseCertaintyFromDraws) {
    // All three pairs are even although one holds a win and a loss, so the spread by pairs is
    // zero. Printing "+/- 0.0" would present that as certainty. Four draws in six games give the
    // 66.7%.
    const std::string all_draws = describe_match(tally_games(games_of({{1, 1}, {1, 1}, {2, 0}})), "A", "B");
    EXPECT_NE(all_draws.find("cannot be estimated"), std::string::npos) << all_draws;
    EXPECT_EQ(all_draws.find("+/- 0.0"), std::string::npos) << all_draws;
    EXPECT_NE(all_draws.find("Pairs (LL LD DD+WL WD WW): 0 0 3 0 0"), std::string::npos) << all_draws;
    EXPECT_NE(all_draws.find("Draw ratio: 66.7%"), std::string::npos) << all_draws;

    // Winning all four games is a score of 1, for which the Elo formula has no finite value.
    const std::string one_way = describe_match(tally_games(games_of({{2, 2}, {2, 2}})), "A", "B");
    EXPECT_NE(one_way.find("no finite estimate"), std::string::npos) << one_way;

    // The pairs are WL, WD, LD, WW, LL and DD, that is 1 1 2 1 1. Four unbalanced pairs give
    // enough spread for an interval and a LOS.
    const std::string measured =
        describe_match(tally_games(games_of({{2, 0}, {2, 1}, {1, 0}, {2, 2}, {0, 0}, {1, 1}})), "A", "B");
    EXPECT_NE(measured.find("95% interval"), std::string::npos) << measured;
    EXPECT_NE(measured.find("LOS: "), std::string::npos) << measured;
}

GameRecord match_record(int round, const std::string& white, const std::string& black, Outcome result) {
    // Only tags are set and no moves are added, so the tests below depend on names, round and
    // result being taken from the tags.
    GameRecord record;
    set_tag(record, "Round", std::to_string(round));
    set_tag(record, "White", white);
    set_tag(record, "Black", black);
    set_tag(record, "Result", outcome_text(result));
    return record;
}

TEST(GamesOfRecords, ShardsReadBackAsTheWholeMatch) {
    // Two shards' files, read in any order: pairs 1 and 3 from one, 2 from the other.
    const std::vector<GameRecord> records = {
        match_record(3, "A", "B", Outcome::draw),       match_record(4, "B", "A", Outcome::black_wins),
        match_record(1, "A", "B", Outcome::white_wins), match_record(2, "B", "A", Outcome::draw),
        match_record(5, "A", "B", Outcome::black_wins), match_record(6, "B", "A", Outcome::black_wins),
    };
    std::vector<PlayedGame> games;
    std::string first, second, error;
    ASSERT_TRUE(games_of_records(records, games, first, second, error)) << error;
    EXPECT_EQ(first, "A");
    EXPECT_EQ(second, "B");
    // By round, A scores win, draw, draw, win, loss, win. Rounds 1-2 and 3-4 are therefore WD and
    // rounds 5-6 DD_WL, whatever the order of the records.
    const MatchTally tally = tally_games(games);
    EXPECT_EQ(tally.wins, 3);
    EXPECT_EQ(tally.draws, 2);
    EXPECT_EQ(tally.losses, 1);
    EXPECT_EQ(tally.pairs[WD], 2);
    EXPECT_EQ(tally.pairs[DD_WL], 1);
}

TEST(GamesOfRecords, AnEngineAgainstItselfCountsByRound) {
    // Equal names cannot tell the engines apart, so the round does: White's win in round 1 is the
    // first engine's, while in round 2 the first engine has Black and loses.
    const std::vector<GameRecord> records = {match_record(1, "X", "X", Outcome::white_wins),
                                             match_record(2, "X", "X", Outcome::white_wins)};
    std::vector<PlayedGame> games;
    std::string first, second, error;
    ASSERT_TRUE(games_of_records(records, games, first, second, error)) << error;
    const MatchTally tally = tally_games(games);
    EXPECT_EQ(tally.wins, 1);
    EXPECT_EQ(tally.losses, 1);
    EXPECT_EQ(tally.pairs[DD_WL], 1);
}

TEST(GamesOfRecords, RefusesGamesOfAnotherMatch) {
    const struct {
        std::vector<GameRecord> records;
        // Only a part of the message, searched for in error, so the wording around it may change.
        const char* reason;
    } cases[] = {
        {{match_record(1, "A", "B", Outcome::draw), match_record(1, "A", "B", Outcome::draw)}, "appears twice"},
        {{match_record(1, "A", "B", Outcome::draw), match_record(2, "C", "A", Outcome::draw)},
         "round 2 is C against A, not a game of the match of A and B"},
        // An even round has the first engine with Black.
        {{match_record(1, "A", "B", Outcome::draw), match_record(2, "A", "B", Outcome::draw)},
         "round 2 is A against B"},
        {{GameRecord{}}, "no round number"},
        {{}, "no game"},
    };
    for (const auto& c : cases) {
        std::vector<PlayedGame> games;
        std::string first, second, error;
        EXPECT_FALSE(games_of_records(c.records, games, first, second, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(GameEndings, CountedByTheRuleThatEndedThem) {
    // After 22x15 Black has no piece left. After 13-17 the white man on 21 is stuck: 17 is
    // occupied, and the jump over it would land on 14, which is occupied too.
    const char* pdn =
        "[FEN \"W:W22:B18\"]\n1. 22x15 1-0\n\n"       // no pieces left
        "[FEN \"B:W21:B13,14\"]\n1... 13-17 0-1\n\n"  // no legal move
        "[FEN \"W:W22:B18\"]\n1. 22x15 1-0\n\n"
        "[Termination \"Black's engine: it refused\"]\n1. 22-18 1-0\n\n"  // a result the moves do not show
        "1. 22-18 *\n";                                                   // unfinished: not counted
    std::vector<GameRecord> records;
    std::string error;
    ASSERT_TRUE(read_pdn(pdn, 0, records, error)) << error;
    // The unfinished game is still read as a record, though the expected counts below add up to
    // four.
    ASSERT_EQ(records.size(), 5u);
    const auto counts = count_endings(records);
    // The braces set the whole array to zero, so the comparison also fails if a game is counted
    // under an unexpected kind.
    std::array<int, ENDING_KINDS> expected{};
    expected[static_cast<size_t>(Ending::no_pieces)] = 2;
    expected[static_cast<size_t>(Ending::no_move)] = 1;
    expected[static_cast<size_t>(Ending::other)] = 1;
    EXPECT_EQ(counts, expected);
    // Kinds with a zero count get no line, and the lines follow neither the size of the counts nor
    // the order of the games.
    EXPECT_EQ(describe_endings(counts),
              "Games ended by:\n"
              "      1  no legal move\n"
              "      2  no pieces left\n"
              "      1  other reasons\n");
}

TEST(GameEndings, LoneKingDrawsCountedFromTheirRecords) {
    // Games drawn by the hunts of a lone king, written as a match writes them
    // and read back: the replayed moves name the rule that ended each.
    const struct {
        const char* fen;
        // Eight plies with White to move are four moves each, and White's next is the fifth. With
        // Black to move a ninth ply is needed to reach the same point. Likewise 28 plies put White
        // before move 15.
        int plies;  // quiet plies before the stronger side's last move by the rule
        Ending ending;
    } hunts[] = {
        {"W:WK29,K31,K32:BK2", 28, Ending::lone_king},
        {"W:WK26,K31,K32:BK15", 8, Ending::main_road},
        {"B:WK26,K31,K32:BK15", 9, Ending::main_road},
        {"W:WK31,K32:BK15", 8, Ending::few_hunters},
    };
    std::string pdn;
    for (const auto& hunt : hunts) {
        const Game game = play_to_the_edge(hunt.fen, hunt.plies, false);
        // Checked before writing, so that a failure after reading back points to the record and
        // not to the play.
        ASSERT_EQ(game.ending, hunt.ending) << hunt.fen << ": " << game.reason;
        pdn += write_pdn(record_of(game), false) + "\n";
    }
    std::vector<GameRecord> records;
    std::string error;
    ASSERT_TRUE(read_pdn(pdn, 0, records, error)) << error;
    ASSERT_EQ(records.size(), std::size(hunts));
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].game.ending, hunts[i].ending) << hunts[i].fen;
        // The tag holds the text written with the game, while reason comes from replaying the
        // moves; the two have to match word for word.
        EXPECT_EQ(tag_text(records[i], "Termination"), records[i].game.reason);
    }
    std::array<int, ENDING_KINDS> expected{};
    expected[static_cast<size_t>(Ending::lone_king)] = 1;
    // Two, because the main road hunt is played once with White to move and once with Black.
    expected[static_cast<size_t>(Ending::main_road)] = 2;
    expected[static_cast<size_t>(Ending::few_hunters)] = 1;
    const auto counts = count_endings(records);
    EXPECT_EQ(counts, expected);
    EXPECT_EQ(describe_endings(counts),
              "Games ended by:\n"
              "      1  three kings against a lone king, 15 moves\n"
              "      2  three pieces against a lone king on the main road, 5 moves\n"
              "      1  two pieces or a king against a lone king, 5 moves\n");
}

TEST(MoveTimes, LongestAndMedian) {
    // No times at all is valid input and gives a count of zero.
    EXPECT_EQ(summarize_move_times({}).moves, 0u);
    // The input is unsorted on purpose: the median is the middle value by size, 0.3, not 5.0,
    // which stands in the middle of the list.
    const MoveTimes odd = summarize_move_times({0.3, 5.0, 0.1});
    EXPECT_DOUBLE_EQ(odd.longest, 5.0);
    EXPECT_DOUBLE_EQ(odd.median, 0.3);
    const MoveTimes even = summarize_move_times({0.4, 0.1, 0.2, 0.3});
    // With an even count the median is the mean of the two middle values, (0.2+0.3)/2 = 0.25.
    EXPECT_DOUBLE_EQ(even.median, 0.25);
    EXPECT_EQ(even.moves, 4u);
}

TEST(HardMoveLimit, DefaultIsThreeBudgetsAndASecondMore) {
    // The values fit the larger of three budgets and one budget plus a second: for 0.1 that is 1.1
    // rather than 0.3, for 1 it is 3 rather than 2.
    EXPECT_DOUBLE_EQ(default_max_seconds(0.1), 1.1);
    EXPECT_DOUBLE_EQ(default_max_seconds(1), 3);
    EXPECT_DOUBLE_EQ(default_max_seconds(5), 15);
}

}  // namespace
}  // namespace tavrin::host
