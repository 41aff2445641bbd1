// Puzzles: the rule on a position's move scores, the confirming search, the
// solution's length, the positions of a game passed over along a solution,
// and the puzzle as a record.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/game_analysis.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/puzzles.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

TEST(PuzzleRule, JudgesTheScoresOfTheBestTwoMoves) {
    const struct {
        std::vector<int> scores;  // the mover's view, any order
        PuzzleVerdict verdict;
    } cases[] = {
        {{350, 20, -100}, PuzzleVerdict::puzzle},                           // a unique winner
        {{-100, 20, 350}, PuzzleVerdict::puzzle},                           // in any order
        {{PUZZLE_WIN, PUZZLE_WIN - PUZZLE_MARGIN}, PuzzleVerdict::puzzle},  // both thresholds met exactly
        {{PUZZLE_WIN - 1, -400}, PuzzleVerdict::no_win},                    // the gain too small to win
        {{250, -1000}, PuzzleVerdict::no_win},
        {{400, 300, 0}, PuzzleVerdict::close_second},  // two close moves
        {{PUZZLE_WIN, PUZZLE_WIN - PUZZLE_MARGIN + 1}, PuzzleVerdict::close_second},
        // Won without the move, by more than the puzzle's gain.
        {{1000, PUZZLE_WIN}, PuzzleVerdict::puzzle},
        {{1000, PUZZLE_WIN + 1}, PuzzleVerdict::already_won},
        {{4990, 800}, PuzzleVerdict::already_won},
        // A win seen through counts as 5 men, no more than 6 men up.
        {{4990, 1200}, PuzzleVerdict::close_second},
        {{4990, 280}, PuzzleVerdict::puzzle},
        {{4990, 0}, PuzzleVerdict::puzzle},
        {{4990, -4990}, PuzzleVerdict::puzzle},
        {{500}, PuzzleVerdict::forced},
        {{}, PuzzleVerdict::forced},
    };
    for (const auto& c : cases) {
        std::string scores;
        for (const int score : c.scores) scores += std::to_string(score) + " ";
        EXPECT_EQ(judge_puzzle(c.scores), c.verdict) << scores;
    }
}

// White to move after Black's e7-d6: h4-g5 gives a man, h6:f4 must take it,
// and g3:e5:c7 takes two; c7-d8 is crowned.
constexpr const char* SHOT = "W:Wa1,d2,g3,h2,h4:Ba5,a7,d6,f8,h6";

std::vector<Move> line_of(const Position& from, const std::vector<std::string>& texts) {
    std::vector<Move> line;
    Position at = from;
    for (const std::string& text : texts) {
        line.push_back(entered(at, text));
        at = play_move(at, line.back());
    }
    return line;
}

std::vector<std::string> texts_of(const std::vector<Move>& line) {
    std::vector<std::string> texts;
    for (const Move& move : line) texts.push_back(move_text(move, true));
    return texts;
}

TEST(PuzzleSolution, EndsOnTheSolversLastGainWithinItsLength) {
    const Position shot = position_of(SHOT);
    const struct {
        std::vector<std::string> line;
        std::vector<std::string> solution;
    } cases[] = {
        // The crowning on d8 is the last gain within nine plies.
        {{"h4-g5", "h6:f4", "g3:e5:c7", "a7-b6", "c7-d8", "b6-c5", "d2-c3", "f8-g7", "h2-g3", "g7-f6", "d8:g5"},
         {"h4-g5", "h6:f4", "g3:e5:c7", "a7-b6", "c7-d8"}},
        {{"h4-g5", "h6:f4", "g3:e5:c7"}, {"h4-g5", "h6:f4", "g3:e5:c7"}},
        // Without a capture or crowning: the solver's last move within the length.
        {{"d2-c3", "a7-b6", "c3-b4", "a5:c3", "a1-b2"}, {"d2-c3", "a7-b6", "c3-b4", "a5:c3", "a1-b2"}},
        {{"d2-c3", "a7-b6", "c3-d4", "b6-c5"}, {"d2-c3", "a7-b6", "c3-d4"}},
        {{"d2-c3"}, {"d2-c3"}},
    };
    for (const auto& c : cases) {
        const std::vector<Move> line = line_of(shot, c.line);
        EXPECT_EQ(texts_of(solution_of(line)), c.solution) << c.line.size();
    }
    // A quiet line longer than the cap: cut at the solver's move before it.
    const Position kings = position_of("W:WKc1:BKf8");
    const std::vector<Move> shuffle =
        line_of(kings, {"c1-d2", "f8-e7", "d2-c1", "e7-f8", "c1-d2", "f8-e7", "d2-c1", "e7-f8", "c1-d2", "f8-e7"});
    EXPECT_EQ(solution_of(shuffle).size(), static_cast<size_t>(PUZZLE_SOLUTION_PLIES));
}

// Scores of the moves of a position by the position after each, for a
// scripted search; the line a move's search gives is the first legal move.
struct ScriptedScores {
    std::map<std::string, int> after;  // the side to move's view there
    int calls = 0;
    PositionSearch search() {
        return [this](const Position& position, SearchResult& result, std::string& error) {
            ++calls;
            const auto found = after.find(to_fen(position));
            if (found == after.end()) {
                error = "no score scripted for " + to_fen(position);
                return false;
            }
            MoveList list;
            legal_moves(position, list);
            result.score = found->second;
            result.line = {list[0]};
            return true;
        };
    }
    // The mover's score of `move` from `position`: the search is of the
    // position after it and the forced replies that follow.
    void set(const Position& position, const std::string& move, int score) {
        Position at = play_move(position, entered(position, move));
        int plies = 1;
        for (MoveList list; legal_moves(at, list) == 1; ++plies) at = play_move(at, list[0]);
        after[to_fen(at)] = plies % 2 == 1 ? -score : score;
    }
};

TEST(PuzzleSearch, ThePuzzleMustHoldAtTheDeeperSearchToo) {
    const Position shot = position_of(SHOT);
    const std::vector<std::string> moves = {"h4-g5", "g3-f4", "d2-c3", "d2-e3", "a1-b2"};
    const struct {
        std::vector<int> scan, confirm;  // the moves' scores, in the order above; confirm: the first two
        bool found;
        int confirm_calls;
    } cases[] = {
        {{700, 0, 0, -20, 10}, {650, 20}, true, 2},
        {{700, 0, 0, -20, 10}, {650, 600}, false, 2},  // deeper, the next best comes close
        {{700, 0, 0, -20, 10}, {100, 20}, false, 2},   // deeper, the shot wins too little
        {{700, 650, 0, -20, 10}, {}, false, 0},        // two close moves: no deeper search
        {{250, 0, 0, -20, 10}, {}, false, 0},          // the gain too small
        {{700, 20, 680, 10, 0}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scan[0]);
        ScriptedScores scan, confirm;
        for (size_t i = 0; i < moves.size(); ++i) scan.set(shot, moves[i], c.scan[i]);
        // The deeper search is of the best move and of the next best by the scan.
        std::vector<size_t> order = {0, 1, 2, 3, 4};
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return c.scan[a] > c.scan[b]; });
        for (size_t k = 0; k < c.confirm.size(); ++k) confirm.set(shot, moves[order[k]], c.confirm[k]);
        PuzzleSearches searches{scan.search(), confirm.search(), 8, 12};
        Puzzle puzzle;
        std::string error;
        const PuzzleSearchOutcome outcome = find_puzzle(shot, searches, nullptr, puzzle, error);
        ASSERT_EQ(outcome, c.found ? PuzzleSearchOutcome::found : PuzzleSearchOutcome::none) << error;
        EXPECT_EQ(scan.calls, 5);
        EXPECT_EQ(confirm.calls, c.confirm_calls);
        if (!c.found) continue;
        EXPECT_EQ(move_text(puzzle.solution.at(0), true), "h4-g5");
        EXPECT_EQ(puzzle.score, c.confirm[0]);
        EXPECT_EQ(puzzle.second, c.confirm[1]);
        EXPECT_EQ(move_text(puzzle.second_move, true), moves[order[1]]);
        EXPECT_EQ(puzzle.depth, 8);
        EXPECT_EQ(puzzle.deeper, 12);
    }
}

TEST(PuzzleSearch, AForcedPositionIsNotSearchedAndTheStopFlagStops) {
    ScriptedScores scan, confirm;
    PuzzleSearches searches{scan.search(), confirm.search(), 8, 12};
    Puzzle puzzle;
    std::string error;
    EXPECT_EQ(find_puzzle(position_of("W:W22:B18,10"), searches, nullptr, puzzle, error), PuzzleSearchOutcome::none);
    EXPECT_EQ(scan.calls, 0);
    int stop = 1;
    EXPECT_EQ(find_puzzle(position_of(SHOT), searches, &stop, puzzle, error), PuzzleSearchOutcome::stopped);
    EXPECT_EQ(scan.calls, 0);
    // A search that fails for another cause is a failure, with its reason.
    stop = 0;
    EXPECT_EQ(find_puzzle(position_of(SHOT), searches, &stop, puzzle, error), PuzzleSearchOutcome::failed);
    EXPECT_NE(error.find("no score scripted"), std::string::npos) << error;
}

// Deep enough to see the shot, quick enough for a unit test.
constexpr int TEST_DEPTH = 6;

PuzzleSearches real_searches() {
    return {builtin_search(TEST_DEPTH - 1, 0, nullptr), builtin_search(TEST_DEPTH - 1 + PUZZLE_DEEPER, 0, nullptr),
            TEST_DEPTH, TEST_DEPTH + PUZZLE_DEEPER};
}

Game game_of(const char* fen, const std::vector<std::string>& moves) {
    Game game = new_game(position_of(fen), 0);
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

TEST(GamePuzzles, AShotInAGameIsFoundOnceAndItsSolutionMovesArePassedOver) {
    // Black's e7-d6 allows the shot, which White plays.
    const Game game = game_of("W:Wa1,c1,g3,h2,h4:Ba5,a7,e7,f8,h6", {"c1-d2", "e7-d6", "h4-g5", "h6:f4", "g3:e5:c7"});
    std::vector<GamePuzzle> found;
    std::vector<size_t> progress;
    std::string error;
    const PuzzleSearchOutcome outcome = find_game_puzzles(
        game, real_searches(), nullptr,
        [&progress](size_t done, size_t positions, const std::vector<GamePuzzle>&) {
            progress.push_back(done);
            EXPECT_EQ(positions, 6u);
        },
        found, error);
    ASSERT_EQ(outcome, PuzzleSearchOutcome::found) << error;
    EXPECT_EQ(progress, (std::vector<size_t>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ply, 2u);
    const Puzzle& puzzle = found[0].puzzle;
    EXPECT_EQ(to_fen(puzzle.position), to_fen(game.positions[2]));
    ASSERT_GE(puzzle.solution.size(), 3u);
    EXPECT_EQ(texts_of({puzzle.solution.begin(), puzzle.solution.begin() + 3}),
              (std::vector<std::string>{"h4-g5", "h6:f4", "g3:e5:c7"}));
    EXPECT_EQ(puzzle.solution.size() % 2, 1u);  // ends on White's move
    EXPECT_GE(puzzle.score, PUZZLE_WIN);
    EXPECT_GE(puzzle.score - puzzle.second, PUZZLE_MARGIN);
}

// A search scripted along a game: the score of a position by its FEN (the
// side to move's view, 0 when absent), and as its line the game's moves from
// there when the game went through it.
struct GameScript {
    const Game* game = nullptr;
    std::map<std::string, int> scores;
    PositionSearch search() {
        return [this](const Position& position, SearchResult& result, std::string&) {
            const auto found = scores.find(to_fen(position));
            result.score = found == scores.end() ? 0 : found->second;
            result.line.clear();
            for (size_t i = 0; i < game->moves.size(); ++i)
                if (to_fen(game->positions[i]) == to_fen(position))
                    result.line.assign(game->moves.begin() + static_cast<std::ptrdiff_t>(i), game->moves.end());
            if (result.line.empty()) {
                MoveList list;
                legal_moves(position, list);
                result.line = {list[0]};
            }
            return true;
        };
    }
};

TEST(GamePuzzles, ThePositionsAlongASolutionThatTheGameFollowedAreNotPuzzlesOfTheirOwn) {
    // The shot, then a7-b6 and c7-d8: h4-g5 wins at ply 2, and at ply 6
    // White's c7-d8 would be scored as a winner of its own.
    const Game game = game_of("W:Wa1,c1,g3,h2,h4:Ba5,a7,e7,f8,h6",
                              {"c1-d2", "e7-d6", "h4-g5", "h6:f4", "g3:e5:c7", "a7-b6", "c7-d8"});
    const std::string after_shot = to_fen(game.positions[5]), after_crowning = to_fen(game.positions[7]);
    const struct {
        std::vector<std::string> won;  // positions scored -700 for their side to move
        std::vector<size_t> plies;
        size_t solution;
    } cases[] = {
        {{after_shot, after_crowning}, {2}, 5},
        {{after_crowning}, {6}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.won.size());
        GameScript script;
        script.game = &game;
        for (const std::string& fen : c.won) script.scores[fen] = -700;
        const PuzzleSearches searches{script.search(), script.search(), 8, 12};
        std::vector<GamePuzzle> found;
        std::string error;
        ASSERT_EQ(find_game_puzzles(game, searches, nullptr, nullptr, found, error), PuzzleSearchOutcome::found)
            << error;
        std::vector<size_t> plies;
        for (const GamePuzzle& puzzle : found) plies.push_back(puzzle.ply);
        EXPECT_EQ(plies, c.plies);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0].puzzle.solution.size(), c.solution);
        EXPECT_EQ(found[0].puzzle.score, 700);
    }
}

TEST(GamePuzzles, ThePuzzleAsARecordNamesItsSourceAndReadsBack) {
    const Game game = game_of("W:Wa1,c1,g3,h2,h4:Ba5,a7,e7,f8,h6", {"c1-d2", "e7-d6", "h4-g5"});
    GameRecord source = record_of(game);
    source.tags = {{"Event", "Club"},
                   {"Date", "2026.05.01"},
                   {"White", "Ann"},
                   {"Black", "Bob"},
                   {"Result", "1-0"},
                   {"Opening", "none"},
                   {"FEN", to_fen(game.positions[0])}};
    source.first_number = 30;
    source.in_letters = true;
    GamePuzzle found;
    found.ply = 2;
    found.puzzle.position = game.positions[2];
    found.puzzle.solution = line_of(game.positions[2], {"h4-g5", "h6:f4", "g3:e5:c7"});
    found.puzzle.score = 700;
    found.puzzle.second_move = entered(game.positions[2], "g3-f4");
    found.puzzle.second = 2;
    found.puzzle.depth = 10;
    found.puzzle.deeper = 14;
    const GameRecord record = puzzle_record(found, source, 7, "club.pdn", "Tavrin, depth 10 and 14");
    const PdnTags expected = {{"Event", "Club"},
                              {"Date", "2026.05.01"},
                              {"White", "Ann"},
                              {"Black", "Bob"},
                              {"Result", "*"},
                              {"GameType", "25"},
                              {"SetUp", "1"},
                              {"FEN", to_fen(position_of(SHOT))},
                              {"Source", "club.pdn, game 7, White's move 31"},
                              {"Annotator", "Tavrin, depth 10 and 14"}};
    EXPECT_EQ(record.tags, expected);
    const std::string text = write_pdn(record, record.in_letters);
    EXPECT_NE(text.find("31. h4-g5 h6:f4 32. g3:e5:c7 *"), std::string::npos) << text;
    EXPECT_NE(text.find("White to play and win: +3.50 men by the engine at depth 14; the next best move, g3-f4, "
                        "+0.01 men."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Played in the game: 31. h4-g5"), std::string::npos) << text;
    // A win or loss the search saw to its end is named so, not in men.
    GamePuzzle won = found;
    won.puzzle.score = FORCED_WIN_EVAL;
    won.puzzle.second = -FORCED_WIN_EVAL;
    EXPECT_NE(write_pdn(puzzle_record(won, source, 7, "club.pdn", "Tavrin"), true)
                  .find("White to play and win: a win seen through by the engine at depth 14; the next best move, "
                        "g3-f4, a loss seen through."),
              std::string::npos);
    std::vector<GameRecord> read;
    std::string error;
    ASSERT_TRUE(read_pdn(text, 0, read, error)) << error << "\n" << text;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(to_fen(read[0].game.positions.front()), to_fen(position_of(SHOT)));
    EXPECT_EQ(texts_of(read[0].game.moves), (std::vector<std::string>{"h4-g5", "h6:f4", "g3:e5:c7"}));
    EXPECT_EQ(move_number_text(source, 0), "30.");
    EXPECT_EQ(move_number_text(source, 1), "30...");
    EXPECT_EQ(move_number_text(source, 3), "31...");
}

}  // namespace
}  // namespace tavrin::host
