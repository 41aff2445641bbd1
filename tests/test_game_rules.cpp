// The end of the game as the host decides it: no move, repetition, kings
// only, the tournament rules of the endings, the move cap, and which rule
// wins when several apply at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/game.h"
#include "game_walk.h"
#include "host_test_support.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

struct EndCase {
    const char* name;
    const char* fen;
    int move_cap;
    std::vector<std::string> moves;  // the game ends with the last one, not before
    Outcome outcome;
    const char* reason;  // part of the reason given
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class GameEnd : public testing::TestWithParam<EndCase> {};

TEST_P(GameEnd, EndsExactlyAtTheLastMove) {
    const EndCase& c = GetParam();
    Game game = new_game(position_of(c.fen), c.move_cap);
    for (const std::string& text : c.moves) {
        ASSERT_EQ(game.outcome, Outcome::ongoing) << "ended before " << text << ": " << game.reason;
        add_move(game, entered(current_position(game), text));
    }
    EXPECT_EQ(game.outcome, c.outcome);
    EXPECT_NE(game.reason.find(c.reason), std::string::npos) << game.reason;
}

const EndCase END_CASES[] = {
    {"last_piece_taken", "W:W22:B18", 200, {"c3:e5"}, Outcome::white_wins, "Black has no pieces left"},
    {"blocked_after_a_move", "B:W21:B13,14", 200, {"a5-b4"}, Outcome::black_wins, "White has no legal move"},
    {"third_occurrence",
     "W:WK29:BK5",
     200,
     {"a1-b2", "a7-b8", "b2-a1", "b8-a7", "a1-b2", "a7-b8", "b2-a1", "b8-a7"},
     Outcome::draw,
     "third time"},
    {"third_occurrence_not_at_start",
     "W:WK30:BK5",
     200,
     {"c1-b2", "a7-b8", "b2-a1", "b8-a7", "a1-b2", "a7-b8", "b2-a1", "b8-a7", "a1-b2"},
     Outcome::draw,
     "third time"},
    {"move_cap", START_FEN, 2, {"c3-d4", "f6-g5", "b2-c3", "g7-f6"}, Outcome::draw, "cap of 2"},
    {"win_beats_the_move_cap", "B:W18:B11", 1, {"f6-e5", "d4:f6"}, Outcome::white_wins, "no pieces left"},
    // Three kings against a lone king on e5, on the main road: it runs to the
    // double corner and shuttles between h2 and g1. White's 5th move shuts it
    // in on g1 and wins; any other 5th move draws, though the lone king left
    // the road on its first move.
    {"lone_king_shut_in_on_the_5th_move",
     "W:WK5,K23,K27:BK15",
     200,
     {"a7-c5", "e5-h2", "c5-b6", "h2-g1", "b6-a7", "g1-h2", "a7-b8", "h2-g1", "b8-h2"},
     Outcome::white_wins,
     "Black has no legal move"},
    {"lone_king_not_shut_in_on_the_5th_move",
     "W:WK5,K23,K27:BK15",
     200,
     {"a7-c5", "e5-h2", "c5-b6", "h2-g1", "b6-a7", "g1-h2", "a7-b8", "h2-g1", "b8-a7"},
     Outcome::draw,
     "stood on the main road when the balance arose"},
};

INSTANTIATE_TEST_SUITE_P(Rules, GameEnd, testing::ValuesIn(END_CASES),
                         [](const testing::TestParamInfo<EndCase>& test) { return std::string(test.param.name); });

TEST(GameEnd, SideWithoutMoveAtTheStartHasLost) {
    EXPECT_EQ(new_game(position_of("W:W29:B25,22")).outcome, Outcome::black_wins);
    EXPECT_EQ(new_game(position_of("B:W29:B")).outcome, Outcome::white_wins);
    EXPECT_EQ(new_game(position_of(START_FEN)).outcome, Outcome::ongoing);
    // A side without pieces has lost even when the other is to move.
    const Game no_black = new_game(position_of("W:W29:B"));
    EXPECT_EQ(no_black.outcome, Outcome::white_wins);
    EXPECT_EQ(no_black.ending, Ending::no_pieces);
    EXPECT_EQ(no_black.reason, "Black has no pieces left");
}

// Plays a quiet king move that leaves the opponent no capture and makes no
// position occur a third time, so that only the kings-only rule can end the
// game; the first of those to the least seen positions. False when there is none.
bool play_unrepeated_king_move(Game& game) {
    MoveList list;
    const int count = legal_moves(current_position(game), list);
    int chosen = -1, chosen_seen = REPETITION_DRAW_COUNT - 1;
    for (int i = 0; i < count; ++i) {
        if (!(packed_code(list[i].from) & KING) || capture_count(list[i]) > 0) continue;
        const Position next = play_move(current_position(game), list[i]);
        int seen = 0;
        for (const Position& p : game.positions) seen += p.side == next.side && p.board == next.board;
        if (seen >= chosen_seen || side_can_capture(next)) continue;
        chosen = i;
        chosen_seen = seen;
    }
    if (chosen < 0) return false;
    add_move(game, list[chosen]);
    return true;
}

// After `first_moves`, plays unrepeated king moves until the game ends.
// Returns the plies played in all, -1 when the walk finds no such move.
int plies_until_end(const char* fen, const std::vector<std::string>& first_moves) {
    Game game = new_game(position_of(fen), 0);
    for (const std::string& text : first_moves) {
        if (game.outcome != Outcome::ongoing) return -1;
        add_move(game, entered(current_position(game), text));
    }
    while (game.outcome == Outcome::ongoing && game.moves.size() < 200)
        if (!play_unrepeated_king_move(game)) return -1;
    EXPECT_EQ(game.outcome, Outcome::draw);
    EXPECT_NE(game.reason.find("kings only"), std::string::npos) << game.reason;
    return static_cast<int>(game.moves.size());
}

TEST(GameEnd, FifteenMovesEachWithKingsOnlyDraw) {
    EXPECT_EQ(plies_until_end("W:WK29,K31:BK1,K2", {}), KINGS_ONLY_DRAW_PLIES);
}

TEST(GameEnd, ManMoveRestartsTheKingsOnlyCount) {
    // A king move, then a man's move by Black: the count starts again after it.
    const int plies = plies_until_end("W:WK29,K31:BK1,9", {"a1-b2", "b6-a5"});
    EXPECT_EQ(plies, 2 + KINGS_ONLY_DRAW_PLIES);
}

TEST(GameEnd, CaptureRestartsTheKingsOnlyCount) {
    // White's king takes on its first move; the count starts after it.
    const int plies = plies_until_end("W:WK29,K32:BK12,25,1", {"a1:c3"});
    EXPECT_EQ(plies, 1 + KINGS_ONLY_DRAW_PLIES);
}

struct EdgeCase {
    const char* name;
    const char* fen;
    int plies_before;  // quiet plies before the one at the edge
    bool capture;      // the ply at the edge captures
    Outcome outcome;
    Ending ending;
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EndingRules : public testing::TestWithParam<EdgeCase> {};

TEST_P(EndingRules, EndTheGameAtTheirLastMove) {
    const EdgeCase& c = GetParam();
    const Game game = play_to_the_edge(c.fen, c.plies_before, c.capture);
    EXPECT_EQ(game.moves.size(), static_cast<size_t>(c.plies_before + 1));
    EXPECT_EQ(game.outcome, c.outcome) << game.reason << " in " << to_fen(current_position(game));
    EXPECT_EQ(game.ending, c.ending) << game.reason;
}

// The stronger side's 15th move is the 29th ply when it moves first, the
// 30th when the lone king does; either way the kings-only count, due at the
// 30th ply, does not speak first.
const EdgeCase EDGE_CASES[] = {
    {"lone_king_hunters_move_first_and_miss", "W:WK29,K31,K32:BK2", 28, false, Outcome::draw, Ending::lone_king},
    {"lone_king_hunters_move_first_and_take", "W:WK29,K31,K32:BK2", 28, true, Outcome::white_wins, Ending::no_pieces},
    {"lone_king_moves_first_hunters_miss", "B:WK29,K31,K32:BK2", 29, false, Outcome::draw, Ending::lone_king},
    {"lone_king_moves_first_hunters_take", "B:WK29,K31,K32:BK2", 29, true, Outcome::white_wins, Ending::no_pieces},
    {"black_hunts_a_white_lone_king", "B:WK31:BK1,K2,K3", 28, false, Outcome::draw, Ending::lone_king},
    // Off the main road three kings have their 15 moves; on it four kings do.
    {"three_kings_off_the_main_road_hunt_on", "W:WK29,K31,K32:BK2", 8, false, Outcome::ongoing, Ending::none},
    {"four_kings_on_the_main_road_hunt_on", "W:WK28,K30,K31,K32:BK4", 8, false, Outcome::ongoing, Ending::none},
    {"four_kings_on_the_main_road_15_moves", "W:WK28,K30,K31,K32:BK4", 28, false, Outcome::draw, Ending::lone_king},
    // Three pieces, a king among them, against a lone king on the main road
    // (a1-h8): 5 moves of the stronger side, the 9th ply when it moves first,
    // the 10th when the lone king does.
    {"main_road_three_kings_miss", "W:WK26,K31,K32:BK15", 8, false, Outcome::draw, Ending::main_road},
    {"main_road_three_kings_take", "W:WK26,K31,K32:BK15", 8, true, Outcome::white_wins, Ending::no_pieces},
    {"main_road_lone_king_moves_first_miss", "B:WK26,K31,K32:BK15", 9, false, Outcome::draw, Ending::main_road},
    {"main_road_lone_king_moves_first_take", "B:WK26,K31,K32:BK15", 9, true, Outcome::white_wins, Ending::no_pieces},
    {"main_road_two_kings_and_a_man", "W:WK30,K31,21:BK4", 8, false, Outcome::draw, Ending::main_road},
    {"main_road_a_king_and_two_men", "W:WK31,21,23:BK29", 8, false, Outcome::draw, Ending::main_road},
    {"main_road_black_hunts", "B:WK22:BK1,K2,K3", 8, false, Outcome::draw, Ending::main_road},
    {"main_road_three_men_hunt_on", "W:W21,23,24:BK4", 8, false, Outcome::ongoing, Ending::none},
    // A king and two men against a lone king off the road: the ending of 4
    // pieces, 30 moves.
    {"a_king_and_two_men_off_the_main_road_go_on", "W:WK31,21,23:BK2", 8, false, Outcome::ongoing, Ending::none},
    {"a_king_and_two_men_off_the_main_road_30_moves", "W:WK31,21,23:BK2", 59, false, Outcome::draw,
     Ending::small_ending},
    // Two pieces, a king among them, against a lone king: 5 moves.
    {"two_kings_miss", "W:WK31,K32:BK15", 8, false, Outcome::draw, Ending::few_hunters},
    {"two_kings_take", "W:WK31,K32:BK15", 8, true, Outcome::white_wins, Ending::no_pieces},
    {"two_kings_lone_king_moves_first_miss", "B:WK31,K32:BK15", 9, false, Outcome::draw, Ending::few_hunters},
    {"two_kings_lone_king_moves_first_take", "B:WK31,K32:BK15", 9, true, Outcome::white_wins, Ending::no_pieces},
    {"a_king_and_a_man_miss", "W:WK31,21:BK2", 8, false, Outcome::draw, Ending::few_hunters},
    {"black_king_and_man_miss", "B:WK29:BK2,12", 8, false, Outcome::draw, Ending::few_hunters},
    // A king against a king: each side has its 5 moves, so the first mover's
    // 5th goes on and the other's draws, or wins.
    {"king_against_king_first_movers_5th", "W:WK31:BK2", 8, false, Outcome::ongoing, Ending::none},
    {"king_against_king_second_movers_5th", "W:WK31:BK2", 9, false, Outcome::draw, Ending::few_hunters},
    {"king_against_king_second_mover_takes", "W:WK31:BK2", 9, true, Outcome::black_wins, Ending::no_pieces},
    // Without a king the stronger side has no such count.
    {"a_man_against_a_king_goes_on", "W:W30:BK4", 8, false, Outcome::ongoing, Ending::none},
    {"two_men_against_a_king_go_on", "W:W30,32:BK4", 8, false, Outcome::ongoing, Ending::none},
    // 4 or 5 pieces: 30 moves each; men move now and then, so that the
    // kings-only count never ends the game first.
    {"four_pieces_30_moves", "W:WK29,22:BK4,11", 59, false, Outcome::draw, Ending::small_ending},
    {"four_pieces_capture_on_the_30th_move", "W:WK29,22:BK4,11", 59, true, Outcome::ongoing, Ending::none},
    {"five_pieces_30_moves", "W:WK29,22,21:BK4,11", 59, false, Outcome::draw, Ending::small_ending},
    // 6 or 7 pieces: 60 moves each.
    {"six_pieces_60_moves", "W:WK29,22,21:BK4,11,12", 119, false, Outcome::draw, Ending::larger_ending},
    {"seven_pieces_capture_on_the_60th_move", "W:WK29,22,21,K30:BK4,11,12", 119, true, Outcome::ongoing, Ending::none},
};

INSTANTIATE_TEST_SUITE_P(Tournament, EndingRules, testing::ValuesIn(EDGE_CASES),
                         [](const testing::TestParamInfo<EdgeCase>& test) { return std::string(test.param.name); });

struct AfterMovesCase {
    const char* name;
    const char* fen;
    std::vector<std::string> first_moves;  // the last one makes the balance the rules count from
    int plies_before;                      // quiet plies after them, before the one at the edge
    bool capture;
    Outcome outcome;
    Ending ending;
};

void PrintTo(const AfterMovesCase& c, std::ostream* out) { *out << c.name; }

class BalanceRules : public testing::TestWithParam<AfterMovesCase> {};

TEST_P(BalanceRules, CountFromTheMoveThatMadeTheBalance) {
    const AfterMovesCase& c = GetParam();
    Game game = new_game(position_of(c.fen), 0);
    for (const std::string& text : c.first_moves) {
        ASSERT_EQ(game.outcome, Outcome::ongoing) << "ended before " << text << ": " << game.reason;
        add_move(game, entered(current_position(game), text));
    }
    ASSERT_EQ(game.balance_plies, 0) << "the last of the first moves neither takes nor crowns";
    const Game edge = play_to_the_edge(game, c.plies_before, c.capture);
    EXPECT_EQ(edge.moves.size(), c.first_moves.size() + static_cast<size_t>(c.plies_before + 1));
    EXPECT_EQ(edge.outcome, c.outcome) << edge.reason << " in " << to_fen(current_position(edge));
    EXPECT_EQ(edge.ending, c.ending) << edge.reason;
}

const AfterMovesCase AFTER_MOVES_CASES[] = {
    // Three kings against a lone king on h8 for three moves; it takes one of
    // them on c3 and lands on b2: two kings against it, 5 moves from there.
    {"lone_king_takes_and_the_count_restarts",
     "W:WK17,K31,K32:BK4",
     {"g1-h2", "h8-g7", "h2-g1", "g7-h8", "b4-c3", "h8:b2"},
     8,
     false,
     Outcome::draw,
     Ending::few_hunters},
    // White takes Black's last man and leaves its king alone on h8; the lone
    // king moves first from there, so White's 5th move is the 10th ply.
    {"capture_leaves_a_lone_king_on_the_road",
     "W:WK23,K31,K32:BK4,18",
     {"e3:c5"},
     9,
     false,
     Outcome::draw,
     Ending::main_road},
    // A king and two men against a king on the main road; on White's 3rd move
    // a man is crowned. Where the lone king stands then decides: on h8, 5 more
    // moves; on h6, off the road, the ending of 4 pieces and its 30 moves.
    {"crowned_with_the_lone_king_on_the_road",
     "W:WK31,6,21:BK4",
     {"a3-b4", "h8-g7", "e1-f2", "g7-h8", "c7-d8"},
     9,
     false,
     Outcome::draw,
     Ending::main_road},
    {"crowned_with_the_lone_king_off_the_road",
     "W:WK31,6,21:BK4",
     {"a3-b4", "h8-g7", "e1-f2", "g7-h6", "c7-d8"},
     9,
     false,
     Outcome::ongoing,
     Ending::none},
    {"crowned_with_the_lone_king_off_the_road_30_moves",
     "W:WK31,6,21:BK4",
     {"a3-b4", "h8-g7", "e1-f2", "g7-h6", "c7-d8"},
     59,
     false,
     Outcome::draw,
     Ending::small_ending},
};

INSTANTIATE_TEST_SUITE_P(Tournament, BalanceRules, testing::ValuesIn(AFTER_MOVES_CASES),
                         [](const testing::TestParamInfo<AfterMovesCase>& test) {
                             return std::string(test.param.name);
                         });

TEST(EndingRules, LoneKingReachingTheRoadLaterKeepsThe15Moves) {
    // Three kings against a lone king on h6, off the main road; it steps onto
    // g7 at once, but the balance arose with it off the road.
    Game game = new_game(position_of("W:WK30,K31,K32:BK12"), 0);
    for (const char* text : {"g1-h2", "h6-g7"}) add_move(game, entered(current_position(game), text));
    const Game fifth = play_to_the_edge(game, 6, false);
    ASSERT_EQ(fifth.moves.size(), 9u);
    EXPECT_EQ(fifth.outcome, Outcome::ongoing) << fifth.reason;
    const Game fifteenth = play_to_the_edge(fifth, 19, false);
    EXPECT_EQ(fifteenth.moves.size(), 29u);
    EXPECT_EQ(fifteenth.ending, Ending::lone_king) << fifteenth.reason;
}

TEST(EndingRules, CountFromTheLastCrowning) {
    // Black crowns on its first move: the 30 moves of the 5-piece ending are
    // counted from there, not from the start.
    Game game = new_game(position_of("B:WK29,22:BK4,11,28"), 0);
    add_move(game, entered(current_position(game), "h2-g1"));
    EXPECT_EQ(game.balance_plies, 0);
    const Game edge = play_to_the_edge(game, SMALL_ENDING_DRAW_PLIES - 1, false);
    EXPECT_EQ(edge.moves.size(), static_cast<size_t>(1 + SMALL_ENDING_DRAW_PLIES));
    EXPECT_EQ(edge.ending, Ending::small_ending) << edge.reason;
}

TEST(EndingRules, AreCountedAgainAfterUndo) {
    Game game = play_to_the_edge("W:WK29,K31,K32:BK2", 28, false);
    ASSERT_EQ(game.ending, Ending::lone_king);
    ASSERT_TRUE(undo_move(game));
    EXPECT_EQ(game.outcome, Outcome::ongoing);
    EXPECT_EQ(game.ending, Ending::none);
    ASSERT_TRUE(redo_move(game));
    EXPECT_EQ(game.ending, Ending::lone_king);
    EXPECT_EQ(game.reason, "three kings did not catch the lone king in 15 moves");
}

struct PlayCase {
    const char* fen;
    const char* move;
    const char* fen_after;
    bool crowned;
};

TEST(PlayMove, RemovesCapturedPiecesAndCrowns) {
    const PlayCase cases[] = {
        {"W:W22:B18", "c3:e5", "B:W15:B", false},      {"W:W10:B7", "d6:f8", "B:WK3:B", true},
        {"W:W7:B20", "7-3", "B:WK3:B20", true},        {"B:W27,26:B6", "c7-d6", "W:W26,27:B10", false},
        {"W:WK29:B25,18", "a1:e5", "B:WK15:B", false},
    };
    for (const PlayCase& c : cases) {
        const Position before = position_of(c.fen);
        const Move move = entered(before, c.move);
        EXPECT_EQ(to_fen(play_move(before, move)), c.fen_after) << c.fen << " " << c.move;
        EXPECT_EQ(describe_move(move).find("crowned") != std::string::npos, c.crowned) << describe_move(move);
    }
}

Game played(const char* fen, const std::vector<std::string>& moves) {
    Game game = new_game(position_of(fen));
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

TEST(Undo, TakesBackAndRedoesMovesWithTheirVerdict) {
    // Black's reply takes White's last piece: the game is over, and goes on
    // again once the reply is taken back.
    Game game = played("W:W22:B15,K1", {"c3-d4", "e5:c3"});
    ASSERT_EQ(game.moves.size(), 2u);
    const std::string final_fen = to_fen(current_position(game));
    const Outcome final_outcome = game.outcome;
    ASSERT_EQ(final_outcome, Outcome::black_wins);

    ASSERT_TRUE(undo_move(game));
    EXPECT_EQ(game.moves.size(), 1u);
    EXPECT_EQ(game.positions.size(), 2u);
    EXPECT_EQ(game.outcome, Outcome::ongoing);
    EXPECT_TRUE(game.reason.empty());
    ASSERT_TRUE(undo_move(game));
    EXPECT_EQ(to_fen(current_position(game)), to_fen(position_of("W:W22:B15,K1")));
    EXPECT_FALSE(undo_move(game));

    ASSERT_TRUE(redo_move(game));
    ASSERT_TRUE(redo_move(game));
    EXPECT_FALSE(redo_move(game));
    EXPECT_EQ(to_fen(current_position(game)), final_fen);
    EXPECT_EQ(game.outcome, final_outcome);
}

TEST(Undo, NewMoveForgetsTheMovesTakenBack) {
    Game game = played(START_FEN, {"c3-d4", "f6-g5"});
    ASSERT_TRUE(undo_move(game));
    add_move(game, entered(current_position(game), "f6-e5"));
    EXPECT_FALSE(redo_move(game));
    EXPECT_EQ(move_text(game.moves.back(), true), "f6-e5");
}

TEST(Undo, KingsOnlyCountIsRestored) {
    // One king move short of the kings-only draw; taking back two moves and
    // playing them again must end the game on the same move, not earlier.
    Game game = new_game(position_of("W:WK29,K31:BK1,K2"), 0);
    for (int i = 0; i + 1 < KINGS_ONLY_DRAW_PLIES; ++i) ASSERT_TRUE(play_unrepeated_king_move(game));
    ASSERT_EQ(game.outcome, Outcome::ongoing);
    ASSERT_TRUE(undo_move(game));
    ASSERT_TRUE(undo_move(game));
    EXPECT_EQ(game.kings_only_plies, KINGS_ONLY_DRAW_PLIES - 3);
    ASSERT_TRUE(redo_move(game));
    ASSERT_TRUE(redo_move(game));
    EXPECT_EQ(game.kings_only_plies, KINGS_ONLY_DRAW_PLIES - 1);
    EXPECT_EQ(game.outcome, Outcome::ongoing);
    ASSERT_TRUE(play_unrepeated_king_move(game));
    EXPECT_EQ(game.outcome, Outcome::draw);
}

TEST(Undo, TakeBackReturnsToTheHumansTurn) {
    const BySide<bool> human_white = {true, false};
    const BySide<bool> human_black = {false, true};
    const BySide<bool> both = {true, true};
    const struct {
        BySide<bool> human;
        int moves_played;
        int taken;  // expected moves taken back
    } cases[] = {
        {human_white, 4, 2},                       // the engine's reply and the player's move
        {human_white, 3, 1},                       // the engine has not replied yet
        {human_black, 3, 2}, {human_black, 1, 0},  // only the engine's first move: no earlier turn of the player
        {both, 3, 1},        {human_white, 0, 0},
    };
    const std::vector<std::string> opening = {"c3-d4", "f6-g5", "b2-c3", "g7-f6"};
    for (const auto& c : cases) {
        Game game = played(START_FEN, {opening.begin(), opening.begin() + c.moves_played});
        const std::string before = to_fen(current_position(game));
        EXPECT_EQ(take_back_to_human(game, c.human), c.taken) << c.moves_played;
        EXPECT_EQ(game.moves.size(), static_cast<size_t>(c.moves_played - c.taken));
        if (c.taken > 0) {
            EXPECT_TRUE(c.human[current_position(game).side]);
            EXPECT_EQ(redo_to_human(game, c.human), c.taken);
            EXPECT_EQ(to_fen(current_position(game)), before);
        }
    }
}

}  // namespace
}  // namespace tavrin::host
