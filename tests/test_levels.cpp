// The strength levels: level 8 is the engine's own move, the levels below
// choose among the moves near the best with seeded draws, and every level
// plays a legal move however short its time.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "host/engine_search.h"
#include "host/game.h"
#include "host/levels.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

constexpr const char* POSITIONS[] = {
    START_FEN,
    "B:W17,21,22,23,24,25,26,27,28,29,31,32:B1,2,3,4,5,6,7,8,10,11,12,14",
    "W:WK18,25,26,30:B7,8,11,K3",
    "B:W22,23,K4:B13,K29",
    "W:W19,21,22,25,27,28,30,31:B2,3,6,8,9,11,13,14",
};

bool is_legal(const Position& position, const Move& move) {
    MoveList list;
    const int count = legal_moves(position, list);
    for (int i = 0; i < count; ++i)
        if (same_move(list[i], move)) return true;
    return false;
}

LevelMove level_move(const Position& position, int level, uint64_t seed, double seconds = 1000) {
    LevelRequest request;
    request.level = level;
    request.seconds = seconds;
    request.seed = seed;
    LevelMove chosen;
    EXPECT_TRUE(choose_level_move(position, request, chosen)) << to_fen(position);
    return chosen;
}

TEST(Levels, FullLevelPlaysTheEnginesOwnMove) {
    for (const char* fen : POSITIONS) {
        const Position position = position_of(fen);
        for (const int depth : {4, 7}) {
            SearchResult want;
            std::string error;
            ASSERT_TRUE(builtin_search(depth, 0, nullptr)(position, want, error)) << error;
            LevelRequest request;
            request.level = FULL_LEVEL;
            request.depth = depth;
            LevelMove chosen;
            ASSERT_TRUE(choose_level_move(position, request, chosen));
            EXPECT_TRUE(same_move(chosen.move, want.line.front())) << fen << " depth " << depth;
            EXPECT_EQ(chosen.value, want.score) << fen;
        }
    }
}

TEST(Levels, ForcedMoveIsPlayedAtOnceAndNoMoveIsNone) {
    // White's man on 22 must take 18; Black has no piece left to move after
    // the game ends.
    const Position forced = position_of("W:W22:B18");
    for (int level = MIN_LEVEL; level <= FULL_LEVEL; ++level) {
        const LevelMove chosen = level_move(forced, level, 7, 0);
        EXPECT_TRUE(chosen.forced) << level;
        EXPECT_EQ(move_text(chosen.move, false), "22x15") << level;
    }
    LevelRequest request;
    LevelMove chosen;
    for (const int level : {1, 8}) {
        request.level = level;
        EXPECT_FALSE(choose_level_move(position_of("B:W22:B"), request, chosen));
    }
}

TEST(Levels, ChooseLegalMovesWithinTheirMarginAndReproduce) {
    for (const char* fen : POSITIONS) {
        const Position position = position_of(fen);
        for (int level = MIN_LEVEL; level < FULL_LEVEL; ++level) {
            const LevelRule& rule = level_rule(level);
            for (const uint64_t seed : {1, 2, 3, 99}) {
                const LevelMove chosen = level_move(position, level, seed);
                EXPECT_TRUE(is_legal(position, chosen.move)) << fen << " level " << level;
                EXPECT_EQ(chosen.plies, rule.plies) << fen << " level " << level;
                EXPECT_GE(chosen.candidates, 1);
                if (!chosen.blunder) {
                    EXPECT_GE(chosen.value, chosen.best - rule.margin) << fen << " level " << level;
                }
                const LevelMove again = level_move(position, level, seed);
                EXPECT_TRUE(same_move(again.move, chosen.move)) << fen << " level " << level << " seed " << seed;
                EXPECT_EQ(again.value, chosen.value);
            }
        }
    }
}

TEST(Levels, ValuesAreTheMoversView) {
    // White is a man up: good for White to move, bad for Black to move.
    const struct {
        const char* fen;
        bool ahead;
    } cases[] = {
        {"W:W21,22,23:B1,2", true},
        {"B:W21,22,23:B1,2", false},
        {"W:W21,22:B1,2,3", false},
        {"B:W21,22:B1,2,3", true},
    };
    for (const auto& c : cases)
        for (int level = MIN_LEVEL; level < FULL_LEVEL; ++level) {
            const LevelMove chosen = level_move(position_of(c.fen), level, 5);
            if (c.ahead) EXPECT_GT(chosen.best, 100) << c.fen << " level " << level;
            else EXPECT_LT(chosen.best, -100) << c.fen << " level " << level;
        }
}

TEST(Levels, LowLevelsVaryWithTheSeedAndHighLevelsKeepToTheBest) {
    constexpr int JUDGE_DEPTH = 10;
    const Position start = position_of(START_FEN);
    std::set<std::string> low;
    for (uint64_t seed = 1; seed <= 40; ++seed) low.insert(move_text(level_move(start, 1, seed).move, false));
    EXPECT_GE(low.size(), 4u);
    // What the chosen moves give away against the best, as a deeper search
    // than any level's judges them (a loss counted up to two men), over the
    // positions of a game and several seeds: less at every second level up.
    int lost[FULL_LEVEL] = {};
    Position position = start;
    for (int ply = 0; ply < 40; ++ply) {
        MoveList list;
        const int count = legal_moves(position, list);
        if (count == 0) break;
        if (ply % 2 == 0 && count > 1) {
            std::vector<int> judged;
            for (int i = 0; i < count; ++i) {
                const Position after = play_move(position, list[i]);
                builtin::SearchRequest request;
                request.depth = JUDGE_DEPTH;
                request.seed = ANALYSIS_SEED;
                Board board = after.board;
                MoveList replies;
                judged.push_back(legal_moves(after, replies) == 0 ? 5000
                                                                  : -builtin::search(board, after.side, request).score);
            }
            const int best = *std::max_element(judged.begin(), judged.end());
            for (int level = MIN_LEVEL; level < FULL_LEVEL; ++level)
                for (uint64_t seed = 1; seed <= 8; ++seed) {
                    const Move chosen = level_move(position, level, seed).move;
                    for (int i = 0; i < count; ++i)
                        if (same_move(list[i], chosen)) lost[level] += std::min(400, best - judged[i]);
                }
        }
        // The game goes on by a level-3 move, varied by the ply.
        position = play_move(position, level_move(position, 3, static_cast<uint64_t>(ply)).move);
    }
    // The levels that choose among near moves; a judge barely deeper than the
    // engine's own pick of the levels above cannot tell its moves from better ones.
    for (int level = MIN_LEVEL + 2; level < FULL_LEVEL && level_rule(level).margin > 0; ++level)
        EXPECT_LT(lost[level], lost[level - 2]) << "level " << level;
    EXPECT_GT(lost[MIN_LEVEL], 0);
}

TEST(Levels, SeeTheManTheyWouldHang) {
    // White to move: 21-17 gives the man away (13x22 follows); the other moves
    // keep the material. No level whose margin is less than a man plays it,
    // but for its random move.
    const Position position = position_of("W:W21,32:B13,4");
    const Move hangs = entered(position, "21-17");
    for (int level = MIN_LEVEL; level < FULL_LEVEL; ++level)
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            const LevelMove chosen = level_move(position, level, seed);
            // Seen as losing at every level, even when played.
            if (same_move(chosen.move, hangs)) {
                EXPECT_LT(chosen.value, chosen.best - 100) << "level " << level;
            }
            if (!chosen.blunder && level_rule(level).margin < 200) {
                EXPECT_FALSE(same_move(chosen.move, hangs)) << "level " << level << " seed " << seed;
            }
        }
}

TEST(Levels, NoTimeOrARaisedStopStillGivesALegalMove) {
    for (const char* fen : POSITIONS) {
        const Position position = position_of(fen);
        for (int level = MIN_LEVEL; level < FULL_LEVEL; ++level) {
            const LevelMove quick = level_move(position, level, 3, 0);
            EXPECT_TRUE(is_legal(position, quick.move)) << fen;
            EXPECT_EQ(quick.plies, 1) << fen << " level " << level;
            const int stop = 1;
            LevelRequest request;
            request.level = level;
            request.seconds = 1000;
            request.stop = &stop;
            LevelMove stopped;
            ASSERT_TRUE(choose_level_move(position, request, stopped));
            EXPECT_TRUE(is_legal(position, stopped.move)) << fen;
            EXPECT_EQ(stopped.plies, 1) << fen << " level " << level;
        }
        // The engine itself, stopped at once, still plays its first move.
        const int stop = 1;
        LevelRequest request;
        request.seconds = 1000;
        request.stop = &stop;
        LevelMove stopped;
        ASSERT_TRUE(choose_level_move(position, request, stopped));
        EXPECT_TRUE(is_legal(position, stopped.move)) << fen;
    }
}

TEST(Levels, RulesWeakenStepByStep) {
    for (int level = MIN_LEVEL + 1; level < FULL_LEVEL; ++level) {
        const LevelRule& weaker = level_rule(level - 1);
        const LevelRule& stronger = level_rule(level);
        EXPECT_GE(stronger.plies, weaker.plies) << level;
        EXPECT_LE(stronger.margin, weaker.margin) << level;
        EXPECT_LE(stronger.temperature, weaker.temperature) << level;
        EXPECT_LE(stronger.blunder, weaker.blunder) << level;
        // Each level is more than its neighbour below in at least one way.
        EXPECT_TRUE(stronger.plies > weaker.plies || stronger.margin < weaker.margin) << level;
        EXPECT_GE(stronger.margin, 0);
        EXPECT_GT(stronger.temperature, 0);
    }
}

TEST(RandomMover, PlaysEveryLegalMoveByItsSeed) {
    const Position start = position_of(START_FEN);
    MoveList list;
    const int count = legal_moves(start, list);
    std::set<std::string> seen;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        Move move{}, again{};
        ASSERT_TRUE(random_move(start, seed, move));
        ASSERT_TRUE(random_move(start, seed, again));
        EXPECT_TRUE(same_move(move, again));
        EXPECT_TRUE(is_legal(start, move));
        seen.insert(move_text(move, false));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
    Move none{};
    EXPECT_FALSE(random_move(position_of("B:W22:B"), 1, none));
}

TEST(MoveSeed, DiffersByGameRoundAndPly) {
    std::set<uint64_t> seeds;
    for (const uint64_t game : {1, 2})
        for (const uint64_t round : {1, 2, 3})
            for (const uint64_t ply : {0, 1, 2, 3}) seeds.insert(move_seed(game, round, ply));
    EXPECT_EQ(seeds.size(), 24u);
    EXPECT_EQ(move_seed(5, 6, 7), move_seed(5, 6, 7));
}

}  // namespace
}  // namespace tavrin::host
