// The analysis of a game: the marks by their thresholds, a shot that the
// engine finds, forced moves, the summary, the annotated record, and the
// annotation of a collection in shards.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/annotate.h"
#include "host/game_analysis.h"
#include "host/notation.h"
#include "host_test_support.h"

namespace tavrin::host {
namespace {

// Deep enough to see the shot below through, quick enough for a unit test.
constexpr int TEST_DEPTH = 8;

Game game_of(const char* fen, const std::vector<std::string>& moves) {
    Game game = new_game(position_of(fen), 0);
    for (const std::string& text : moves) add_move(game, entered(current_position(game), text));
    return game;
}

// White to move and three men a side. After d2-e3?? Black gives a man with
// a5-b4, White must take it (a3:c5), and Black takes two with b6:d4:f2.
constexpr const char* SHOT_FEN = "W:Wa3,c1,d2,h2:Ba5,a7,b6,h8";
const std::vector<std::string> SHOT_MOVES = {"d2-e3", "a5-b4", "a3:c5", "b6:d4:f2"};

// A search that counts its calls.
struct CountedSearch {
    PositionSearch inner = builtin_search(TEST_DEPTH, 0, nullptr);
    int calls = 0;
    PositionSearch search() {
        return [this](const Position& position, SearchResult& result, std::string& error) {
            ++calls;
            return inner(position, result, error);
        };
    }
};

GameAnalysis analysed(const Game& game, const PositionSearch& search) {
    GameAnalysisRun run(game);
    std::string error;
    while (!run.finished())
        if (!run.step(search, error)) {
            ADD_FAILURE() << error;
            break;
        }
    return run.analysis();
}

TEST(MoveMarks, FollowTheNamedThresholds) {
    const struct {
        int best, played;
        bool forced;
        int nag;
    } cases[] = {
        {0, -DUBIOUS_LOSS + 1, false, 0},
        {0, -DUBIOUS_LOSS, false, NAG_DUBIOUS},
        {100, 100 - MISTAKE_LOSS + 1, false, NAG_DUBIOUS},
        {100, 100 - MISTAKE_LOSS, false, NAG_MISTAKE},
        {-50, -50 - BLUNDER_LOSS + 1, false, NAG_MISTAKE},
        {-50, -50 - BLUNDER_LOSS, false, NAG_BLUNDER},
        {0, -4000, true, 0},  // a forced move is never marked
        // Far ahead either way, the difference counts only up to LOSS_CLAMP.
        {4000, 1200, false, 0},
        {-1200, -4000, false, 0},
        // A forced win let go is ?? whatever the loss.
        {FORCED_WIN_EVAL, LOSS_CLAMP - 1, false, NAG_BLUNDER},
        {4990, FORCED_WIN_EVAL, false, 0},
        // A won position turned into even.
        {WON_EVAL + 1, 0, false, NAG_BLUNDER},
        {WON_EVAL + 1, 2, false, NAG_MISTAKE},
        // The played move found better than the engine's at the same depth.
        {-100, 50, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mark_of_move(c.best, c.played, c.forced), c.nag) << c.best << " " << c.played << " " << c.forced;
}

TEST(GameAnalysis, AMoveThatAllowsAShotIsABlunderAndTheForcedCapturesAreNotMarked) {
    const Game game = game_of(SHOT_FEN, SHOT_MOVES);
    const GameAnalysis analysis = analysed(game, builtin_search(TEST_DEPTH, 0, nullptr));
    ASSERT_EQ(analysis.moves.size(), 4u);
    const MoveAssessment& blunder = analysis.moves[0];
    EXPECT_EQ(blunder.nag, NAG_BLUNDER);
    EXPECT_GE(blunder.loss, BLUNDER_LOSS);
    EXPECT_LT(blunder.eval_after, -POINTS_PER_MAN);  // a man down at least, from White's view
    ASSERT_FALSE(blunder.better.empty());
    EXPECT_NE(move_text(blunder.better.front(), true), "d2-e3");
    // The better line is legal from the position before the blunder.
    EXPECT_EQ(record_line(game.positions[0],
                          [&] {
                              std::vector<std::string> texts;
                              Position at = game.positions[0];
                              for (const Move& move : blunder.better) {
                                  texts.push_back(move_text(move, true));
                                  at = play_move(at, move);
                              }
                              return texts;
                          }())
                  .size(),
              blunder.better.size());
    EXPECT_EQ(analysis.moves[1].nag, 0);  // the sacrifice is Black's best
    for (const size_t forced : {2u, 3u}) {
        EXPECT_TRUE(analysis.moves[forced].forced) << forced;
        EXPECT_EQ(analysis.moves[forced].nag, 0) << forced;
        EXPECT_EQ(analysis.moves[forced].loss, 0) << forced;
    }
    // A forced move keeps the evaluation of the position it leads to.
    EXPECT_EQ(analysis.moves[2].eval_after, analysis.moves[3].eval_after);
    EXPECT_EQ(analysis.sides[0].blunders, 1);
    EXPECT_EQ(analysis.sides[0].moves, 1);  // the forced capture aside
    EXPECT_EQ(analysis.sides[0].lost_balance_ply, 0);
    EXPECT_EQ(analysis.sides[1].lost_balance_ply, -1);
}

TEST(GameAnalysis, AGameOfForcedMovesHasNoMarksAndSearchesOnlyItsEnd) {
    // The position after d2-e3 a5-b4: each capture is the only legal move.
    const Game game = game_of("W:Wa3,c1,e3,h2:Bb4,a7,b6,h8", {"a3:c5", "b6:d4:f2"});
    CountedSearch counted;
    const GameAnalysis analysis = analysed(game, counted.search());
    ASSERT_EQ(analysis.moves.size(), 2u);
    for (const MoveAssessment& move : analysis.moves) {
        EXPECT_TRUE(move.forced);
        EXPECT_EQ(move.nag, 0);
    }
    EXPECT_EQ(counted.calls, 1);  // the last position, where White has a choice
    EXPECT_EQ(analysis.sides[0].moves + analysis.sides[1].moves, 0);
}

TEST(GameAnalysis, ASearchGivesTheSameAfterOtherSearches) {
    const Game game = game_of(SHOT_FEN, SHOT_MOVES);
    const PositionSearch search = builtin_search(TEST_DEPTH, 0, nullptr);
    std::string error;
    PositionAnalysis first, other, again;
    ASSERT_TRUE(analyse_position(game, 0, search, first, error)) << error;
    for (const char* fen : {START_FEN, "B:W18,22:B5,9,14"}) {
        SearchResult ignored;
        ASSERT_TRUE(search(position_of(fen), ignored, error)) << error;
    }
    ASSERT_TRUE(analyse_position(game, 1, search, other, error)) << error;
    ASSERT_TRUE(analyse_position(game, 0, search, again, error)) << error;
    EXPECT_EQ(position_analysis_text(game.positions[0], again), position_analysis_text(game.positions[0], first));
}

TEST(GameAnalysis, AStoppedAnalysisKeepsWhatItAssessed) {
    const Game game = game_of(SHOT_FEN, SHOT_MOVES);
    CountedSearch counted;
    const PositionSearch search = counted.search();
    // Stops at the third search: the first two are the blunder and its better move.
    const PositionSearch stopping = [&](const Position& position, SearchResult& result, std::string& error) {
        if (counted.calls == 2) {
            error = "stopped";
            return false;
        }
        return search(position, result, error);
    };
    GameAnalysisRun run(game);
    std::string error;
    while (run.step(stopping, error)) {}
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(run.done(), 1u);
    const GameAnalysis& analysis = run.analysis();
    EXPECT_TRUE(analysis.positions[0].done);
    EXPECT_FALSE(analysis.positions[1].done);
    EXPECT_TRUE(analysis.moves.empty());  // the first move's worth needs the next position
}

// A game analysed a position at a time, as the board does: progress after
// each position, a stop that leaves the position to do, and in the end the
// same annotation as tavrin annotate writes at the same depth.
TEST(GameAnalysisRun, ReportsProgressStopsWhenCancelledAndEndsAsTheCommandLine) {
    const char* const pdn = "[FEN \"W:Wa3,c1,d2,h2:Ba5,a7,b6,h8\"]\n1. d2-e3 a5-b4 2. a3:c5 b6:d4:f2 *\n";
    const char* const annotator = "Tavrin, depth 8";
    AnnotateRun command_line;
    std::string error;
    AnnotateOptions numeric;
    numeric.numeric = true;
    ASSERT_TRUE(choose_games(pdn, numeric, command_line, error)) << error;
    analyse_games(command_line, numeric, builtin_search(TEST_DEPTH, 0, nullptr), {}, nullptr, {});
    const std::string expected = annotated_text(command_line, numeric, annotator);
    const Game& game = command_line.games.at(0).record.game;

    int stop = 0;
    const PositionSearch search = builtin_search(TEST_DEPTH, 0, &stop);
    GameAnalysis analysis;
    std::vector<size_t> reported;
    {
        GameAnalysisRun stopped(game);
        while (stopped.step(search, error)) {
            reported.push_back(stopped.done());
            if (stopped.done() == 2) stop = 1;
        }
        analysis = stopped.analysis();
    }
    // The two captures are forced and need no search: the last position's
    // search is the one stopped.
    EXPECT_EQ(error, "stopped");
    EXPECT_EQ(reported, (std::vector<size_t>{1, 2, 3, 4}));
    EXPECT_TRUE(analysis.positions[3].done);
    EXPECT_FALSE(analysis.positions[4].done);
    EXPECT_EQ(analysis.moves.size(), 1u);  // the captures' worth is the last position's

    GameAnalysisRun run(game);
    EXPECT_FALSE(run.step(search, error));  // the flag is still up
    EXPECT_EQ(run.done(), 0u);
    stop = 0;
    while (!run.finished()) {
        const size_t before = run.done();
        ASSERT_TRUE(run.step(search, error)) << error;
        EXPECT_EQ(run.done(), before + 1);
        EXPECT_LT(run.analysis().moves.size(), run.done());  // a move's worth needs the position after it
    }
    GameRecord record = command_line.games[0].record;
    annotate_record(record, run.analysis(), annotator, false);
    EXPECT_EQ(write_pdn(record, false), expected);
    EXPECT_EQ(run.analysis().moves.at(0).nag, NAG_BLUNDER);
}

TEST(GameAnalysis, PositionAnalysesTravelAsTextAndBack) {
    const Game game = game_of(SHOT_FEN, SHOT_MOVES);
    const GameAnalysis analysis = analysed(game, builtin_search(TEST_DEPTH, 0, nullptr));
    for (size_t i = 0; i < game.positions.size(); ++i) {
        const std::string text = position_analysis_text(game.positions[i], analysis.positions[i]);
        PositionAnalysis read;
        ASSERT_TRUE(read_position_analysis(text, game.positions[i], read)) << text;
        EXPECT_EQ(read.legal_moves, analysis.positions[i].legal_moves);
        EXPECT_EQ(read.score, analysis.positions[i].score);
        EXPECT_EQ(read.alternative, analysis.positions[i].alternative);
        EXPECT_EQ(position_analysis_text(game.positions[i], read), text);
    }
    PositionAnalysis read;
    for (const char* bad : {"", "5 12", "5 12 - 9", "3 12 - 0", "5 x - 0", "5 12 - 0 0 0 0 0 0 0 0 0 0 99"})
        EXPECT_FALSE(read_position_analysis(bad, game.positions[0], read)) << bad;
}

// A game whose analysis is made up, so that every figure is known.
struct MadeUpAnalysis {
    Game game = game_of(START_FEN, {"c3-d4", "f6-g5", "b2-c3", "g7-f6"});
    GameAnalysis analysis;

    MadeUpAnalysis() {
        // Each position's value for its side to move, and the engine's move
        // where it differs from the one played.
        const int scores[] = {0, 0, 150, -60, 900};
        const std::optional<int> alternatives[] = {std::nullopt, 0, 4990, -850, std::nullopt};
        const char* better[] = {"c3-d4", "f6-e5", "a3-b4", "e7-f6", "d4-e5"};
        analysis.positions.resize(game.positions.size());
        for (size_t i = 0; i < game.positions.size(); ++i) {
            PositionAnalysis& position = analysis.positions[i];
            MoveList list;
            position.legal_moves = legal_moves(game.positions[i], list);
            position.score = scores[i];
            position.alternative = alternatives[i];
            position.line = {entered(game.positions[i], better[i])};
            position.done = true;
        }
        assess_game(game, analysis);
    }
};

TEST(GameAssessment, LossesMarksAndTheSummaryOfEachSide) {
    const MadeUpAnalysis made_up;
    const GameAnalysis& analysis = made_up.analysis;
    ASSERT_EQ(analysis.moves.size(), 4u);
    const struct {
        int eval_after, loss, nag;
    } expected[] = {
        {0, 0, 0},                           // as the engine would
        {150, 150, NAG_MISTAKE},             // 0 given for -150
        {60, LOSS_CLAMP - 60, NAG_BLUNDER},  // a forced win let go
        {900, 50, 0},                        // -850 for -900: little, in a lost position
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(analysis.moves[i].eval_after, expected[i].eval_after) << i;
        EXPECT_EQ(analysis.moves[i].loss, expected[i].loss) << i;
        EXPECT_EQ(analysis.moves[i].nag, expected[i].nag) << i;
        EXPECT_EQ(analysis.moves[i].better.size(), expected[i].nag != 0 ? 1u : 0u) << i;
    }
    EXPECT_EQ(analysis.sides[0].total_loss, LOSS_CLAMP - 60);
    EXPECT_EQ(analysis.sides[1].total_loss, 200);
    // After 2. b2-c3 White stood only 0.3 men better, so Black lost the
    // balance for good with its last move.
    EXPECT_EQ(analysis.sides[0].lost_balance_ply, -1);
    EXPECT_EQ(analysis.sides[1].lost_balance_ply, 3);
    EXPECT_EQ(summary_text(made_up.game, analysis, true),
              "Average loss a move: White 2.35 men (0 ?!, 0 ?, 1 ?\?), Black 0.50 men (0 ?!, 1 ?, 0 ?\?). "
              "Black out of balance for good after 2... g7-f6. "
              "Critical moments: White 2. b2-c3 ?\?; Black 1... f6-g5 ?.");
    ASSERT_EQ(analysis.sides[0].critical.size(), 1u);
    EXPECT_EQ(analysis.sides[0].critical[0].ply, 2);
    EXPECT_EQ(analysis.sides[0].critical[0].turn, Turn::none);  // still 0.3 men up
    EXPECT_EQ(analysis.sides[0].critical[0].before, 4990);
    EXPECT_EQ(analysis.sides[0].critical[0].after, 60);
    ASSERT_EQ(analysis.sides[1].critical.size(), 1u);
    EXPECT_EQ(analysis.sides[1].critical[0].ply, 1);
    EXPECT_EQ(analysis.sides[1].critical[0].nag, NAG_MISTAKE);
    EXPECT_EQ(analysis.sides[1].critical[0].turn, Turn::none);
}

TEST(GameAssessment, AnAnnotatedRecordCarriesTheAnalysisBesideWhatPeopleWrote) {
    const MadeUpAnalysis made_up;
    GameRecord record = record_of(made_up.game);
    record.comments = {"Club game"};
    set_tag(record, "Annotator", "A. Player");
    note_of(record, 0).nags = {NAG_GOOD};
    note_of(record, 0).comments = {"the usual start"};
    note_of(record, 2).nags = {NAG_BLUNDER};      // the author's mark, the same as the engine's
    note_of(record, 3).engine.nag = NAG_DUBIOUS;  // an earlier analysis's mark
    for (int round = 0; round < 2; ++round) {
        annotate_record(record, made_up.analysis, "Tavrin, depth 8", true);
        SCOPED_TRACE(round);
        EXPECT_EQ(record.summary, summary_text(made_up.game, made_up.analysis, true));
        EXPECT_EQ(record.comments, std::vector<std::string>{"Club game"});
        EXPECT_EQ(tag_text(record, "Annotator"), "A. Player");
        EXPECT_EQ(tag_text(record, ENGINE_ANNOTATOR_TAG), "Tavrin, depth 8");
        const struct {
            int eval, nag;
            std::vector<std::string> line;
            std::vector<int> authors_nags;
        } expected[] = {
            {0, 0, {}, {NAG_GOOD}},
            {75, NAG_MISTAKE, {"f6-e5"}, {}},
            {30, NAG_BLUNDER, {"a3-b4"}, {NAG_BLUNDER}},
            {450, 0, {}, {}},
        };
        ASSERT_EQ(record.notes.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            const MoveNote& note = record.notes[i];
            EXPECT_EQ(note.engine.eval, expected[i].eval) << i;
            EXPECT_EQ(note.engine.nag, expected[i].nag) << i;
            EXPECT_EQ(line_texts(made_up.game.positions[i], note.engine.line, true), expected[i].line) << i;
            EXPECT_EQ(note.nags, expected[i].authors_nags) << i;
        }
        EXPECT_EQ(record.notes[0].comments, std::vector<std::string>{"the usual start"});
    }
    // Written and read back, the record is the same: the engine's notes apart
    // from the author's, the author's mark beside the engine's.
    const std::string text = write_pdn(record, false);
    EXPECT_NE(text.find("$4 $4 {[%eval 0.30] [%mark ??]} ({[%engine]}"), std::string::npos) << text;
    std::vector<GameRecord> read;
    std::string error;
    ASSERT_TRUE(read_pdn(text, 0, read, error)) << error;
    std::string difference;
    EXPECT_TRUE(same_record(read[0], record, &difference)) << difference << "\n" << text;
    EXPECT_EQ(line_texts(made_up.game.positions[1], read[0].notes[1].engine.line, false),
              std::vector<std::string>{"11-15"});
}

// A search scripted position by position: the score from the side to move's
// view and the move that begins its line, and how often it was asked.
struct ScriptedSearch {
    struct Answer {
        Position position;
        int score;
        std::string move;
    };
    std::vector<Answer> answers;
    int calls = 0;
    PositionSearch search() {
        return [this](const Position& position, SearchResult& result, std::string& error) {
            ++calls;
            for (const Answer& answer : answers)
                if (answer.position.side == position.side && answer.position.board == position.board) {
                    result.score = answer.score;
                    result.line = {entered(position, answer.move)};
                    return true;
                }
            error = "no answer scripted for " + to_fen(position);
            return false;
        };
    }
};

// 1. c3-d4 f6-g5, the engine preferring 1. a3-b4. The shallow search and the
// deeper one each give the values (for White) of White's two moves; the
// deeper one also has Black answer a3-b4 otherwise.
struct CheckedMove {
    Game game = game_of(START_FEN, {"c3-d4", "f6-g5"});
    Position engines = play_move(game.positions[0], entered(game.positions[0], "a3-b4"));
    ScriptedSearch shallow, deeper;

    CheckedMove(int best, int played, int deep_best, int deep_played) {
        const Position& start = game.positions[0];
        const Position& after = game.positions[1];
        // The moves after them are the engine's own, so searched no further.
        shallow.answers = {{start, best, "a3-b4"},
                           {engines, -best, "b6-a5"},
                           {after, -played, "f6-g5"},
                           {game.positions[2], played, "g3-h4"}};
        deeper.answers = {{engines, -deep_best, "b6-c5"}, {after, -deep_played, "f6-g5"}};
    }

    GameAnalysis analysed() {
        GameAnalysisRun run(game);
        std::string error;
        const PositionSearch remembering = remembering_search(shallow.search());
        while (!run.finished())
            if (!run.step(remembering, deeper.search(), error)) {
                ADD_FAILURE() << error;
                break;
            }
        return run.analysis();
    }
};

TEST(MarkCheck, AMoveIsMarkedByTheDeeperSearchOfBothMoves) {
    const struct {
        const char* what;
        int best, played, deep_best, deep_played;
        int nag, loss;
    } cases[] = {
        {"a blunder that holds", 0, -400, 20, -380, NAG_BLUNDER, 400},
        {"a blunder that shrinks", 0, -400, 0, -200, NAG_MISTAKE, 200},
        {"a blunder taken back", 0, -400, 0, -20, 0, 20},
        {"a mistake that shrinks", 100, -50, 100, 30, NAG_DUBIOUS, 70},
        {"a dubious move found a blunder", 0, -70, 0, -600, NAG_BLUNDER, 600},
        {"a won position thrown away, seen deeper to be no win", 400, 0, 100, 0, NAG_DUBIOUS, 100},
        {"the move played found the better one", 0, -200, -50, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CheckedMove check(c.best, c.played, c.deep_best, c.deep_played);
        const GameAnalysis analysis = check.analysed();
        ASSERT_EQ(analysis.moves.size(), 2u);
        const MoveAssessment& move = analysis.moves[0];
        EXPECT_TRUE(move.checked);
        EXPECT_EQ(move.nag, c.nag);
        EXPECT_EQ(move.loss, c.loss);
        // The evaluation stays the shallow search's, as every other move's.
        EXPECT_EQ(move.eval_after, c.played);
        EXPECT_EQ(check.deeper.calls, 2);
        const PositionAnalysis& position = analysis.positions[0];
        EXPECT_EQ(position.checked_alternative, c.deep_best);
        EXPECT_EQ(position.checked_played, c.deep_played);
        // The engine's line follows the deeper search, and travels to the
        // annotating process with the deeper figures.
        EXPECT_EQ(line_texts(check.game.positions[0], position.line, true),
                  (std::vector<std::string>{"a3-b4", "b6-c5"}));
        PositionAnalysis read;
        ASSERT_TRUE(read_position_analysis(position_analysis_text(check.game.positions[0], position),
                                           check.game.positions[0], read));
        EXPECT_EQ(read.checked_alternative, c.deep_best);
        EXPECT_EQ(read.checked_played, c.deep_played);
        EXPECT_EQ(line_texts(check.game.positions[0], read.line, true),
                  line_texts(check.game.positions[0], position.line, true));
        EXPECT_EQ(analysis.sides[0].critical.size(), c.nag != 0 ? 1u : 0u);
        EXPECT_EQ(analysis.moves[1].nag, 0);
        EXPECT_FALSE(analysis.moves[1].checked);  // the engine's own move
    }
}

TEST(MarkCheck, OnlyAMoveTheFirstSearchWouldMarkIsSearchedDeeper) {
    for (const int played : {-DUBIOUS_LOSS + 1, 0, 30}) {
        SCOPED_TRACE(played);
        CheckedMove check(0, played, 0, -1000);
        const GameAnalysis analysis = check.analysed();
        ASSERT_EQ(analysis.moves.size(), 2u);
        EXPECT_EQ(check.deeper.calls, 0);
        EXPECT_FALSE(analysis.moves[0].checked);
        EXPECT_EQ(analysis.moves[0].nag, 0);
        EXPECT_EQ(analysis.moves[0].loss, std::max(0, -played));
        EXPECT_FALSE(analysis.positions[0].checked_played.has_value());
    }
    // The position after the move played is searched once, for the check
    // and for its own analysis: its search is remembered.
    CheckedMove check(0, -400, 0, -400);
    check.analysed();
    EXPECT_EQ(check.shallow.calls, 4);
    // Without a deeper search the move is marked by the first.
    GameAnalysisRun run(check.game);
    std::string error;
    while (!run.finished()) ASSERT_TRUE(run.step(check.shallow.search(), error)) << error;
    EXPECT_EQ(run.analysis().moves[0].nag, NAG_BLUNDER);
    EXPECT_FALSE(run.analysis().moves[0].checked);
    EXPECT_EQ(check.deeper.calls, 2);
}

TEST(MarkCheck, AFailedDeeperSearchFailsThePosition) {
    CheckedMove check(0, -400, 0, -400);
    check.deeper.answers.pop_back();  // the position after the move played
    GameAnalysisRun run(check.game);
    std::string error;
    EXPECT_FALSE(run.step(check.shallow.search(), check.deeper.search(), error));
    EXPECT_NE(error.find("no answer scripted"), std::string::npos) << error;
    EXPECT_EQ(run.done(), 0u);
}

// The critical moments of a side: its marked moves, and those from winning
// to drawn or lost, by the values of the engine's move and the move played.
TEST(CriticalMoments, AMoveFromWinningToDrawnOrLost) {
    const struct {
        int best, played;
        std::optional<int> deep_best, deep_played;
        bool critical;
        Turn turn;
        int nag;
    } cases[] = {
        {WINNING_EVAL + 50, DRAWN_EVAL - 10, {}, {}, true, Turn::drawn, NAG_MISTAKE},
        {WINNING_EVAL, DRAWN_EVAL, {}, {}, true, Turn::drawn, NAG_MISTAKE},
        {WINNING_EVAL + 100, -WINNING_EVAL + 1, {}, {}, true, Turn::drawn, NAG_BLUNDER},
        {WINNING_EVAL + 100, -WINNING_EVAL, {}, {}, true, Turn::lost, NAG_BLUNDER},
        {WINNING_EVAL + 100, DRAWN_EVAL + 1, {}, {}, true, Turn::none, NAG_MISTAKE},  // still better: a mark only
        {WINNING_EVAL - 1, -400, {}, {}, true, Turn::none, NAG_BLUNDER},              // never winning
        {WINNING_EVAL + 20, WINNING_EVAL - 20, {}, {}, false, Turn::none, 0},         // nothing to say
        {WINNING_EVAL + 10, 0, 0, 0, false, Turn::none, 0},                           // deeper, no win was there
        {100, 50, {}, {}, false, Turn::none, 0},
    };
    for (const auto& c : cases) {
        for (const int mover : {WHITE, BLACK}) {
            SCOPED_TRACE(std::to_string(c.best) + " to " + std::to_string(c.played) +
                         (mover == WHITE ? ", White" : ", Black"));
            // The move judged is the game's first or its second.
            const Game game = game_of(START_FEN, {"c3-d4", "f6-g5"});
            const size_t ply = mover == WHITE ? 0 : 1;
            const char* const engines[] = {"a3-b4", "b6-a5"};
            GameAnalysis analysis;
            analysis.positions.resize(3);
            for (size_t i = 0; i < 3; ++i) {
                PositionAnalysis& position = analysis.positions[i];
                MoveList list;
                position.legal_moves = legal_moves(game.positions[i], list);
                position.done = true;
                position.score = i == ply + 1 ? -c.played : 0;
                position.line = {list[0]};
            }
            PositionAnalysis& judged = analysis.positions[ply];
            judged.alternative = c.best;
            judged.line = {entered(game.positions[ply], engines[ply])};
            judged.checked_alternative = c.deep_best;
            judged.checked_played = c.deep_played;
            if (ply == 0) analysis.positions[2].score = c.played;  // White's figures after Black's own move
            else analysis.positions[0].alternative.reset();
            assess_game(game, analysis);
            const SideSummary& side = analysis.sides[mover == WHITE ? 0 : 1];
            const SideSummary& other = analysis.sides[mover == WHITE ? 1 : 0];
            EXPECT_TRUE(other.critical.empty());
            ASSERT_EQ(side.critical.size(), c.critical ? 1u : 0u);
            if (!c.critical) continue;
            const CriticalMoment& moment = side.critical[0];
            EXPECT_EQ(moment.ply, static_cast<int>(ply));
            EXPECT_EQ(moment.turn, c.turn);
            EXPECT_EQ(moment.nag, c.nag);
            EXPECT_EQ(moment.before, c.best);
            EXPECT_EQ(moment.after, c.played);
        }
    }
}

TEST(CriticalMoments, ForcedMovesAreNone) {
    // A swing of the evaluation across forced captures is the move's before
    // them, never theirs.
    const Game game = game_of("W:Wa3,c1,e3,h2:Bb4,a7,b6,h8", {"a3:c5", "b6:d4:f2"});
    GameAnalysis analysis;
    analysis.positions.resize(3);
    for (size_t i = 0; i < 3; ++i) {
        MoveList list;
        analysis.positions[i].legal_moves = legal_moves(game.positions[i], list);
        analysis.positions[i].done = true;
        analysis.positions[i].line = {list[0]};
    }
    analysis.positions[2].score = -2 * WINNING_EVAL;
    assess_game(game, analysis);
    ASSERT_EQ(analysis.moves.size(), 2u);
    EXPECT_TRUE(analysis.sides[0].critical.empty());
    EXPECT_TRUE(analysis.sides[1].critical.empty());
}

TEST(CriticalMoments, TheSummaryListsThemByMoveAndReadsBackFromThePdn) {
    // Many moments, so that the written comment breaks across lines.
    const std::vector<std::string> moves = {"c3-d4", "f6-g5", "b2-c3", "g7-f6", "a3-b4", "h8-g7", "b4-a5", "b6-c5"};
    const Game game = game_of(START_FEN, moves);
    GameAnalysis analysis;
    analysis.positions.resize(game.positions.size());
    const int played[] = {-300, -60, 30, -150, 0, -10, -500, 0};  // for the mover
    const int best[] = {0, 0, 300, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < game.positions.size(); ++i) {
        PositionAnalysis& position = analysis.positions[i];
        MoveList list;
        position.legal_moves = legal_moves(game.positions[i], list);
        position.done = true;
        position.score = i == 0 ? 0 : -played[i - 1];
        position.line = {list[0]};
        if (i < moves.size() && !same_move(list[0], game.moves[i])) position.alternative = best[i];
        else if (i < moves.size()) position.line = {list[1]}, position.alternative = best[i];
    }
    assess_game(game, analysis);
    const std::string summary = summary_text(game, analysis, false);
    // 2. b2-c3 lets a win of 1.5 men go for 0.15: a mistake, from winning to drawn.
    EXPECT_NE(summary.find(" Critical moments: White 1. 22-18 ?\?, 2. 25-22 ? (winning to drawn), 4. 17-13 ?\?; "
                           "Black 1... 11-16 ?!, 2... 8-11 ?."),
              std::string::npos)
        << summary;
    GameRecord record = record_of(game);
    annotate_record(record, analysis, "Tavrin, depth 8", false);
    EXPECT_EQ(record.summary, summary);
    const std::string text = write_pdn(record, false);
    std::vector<GameRecord> read;
    std::string error;
    ASSERT_TRUE(read_pdn(text, 0, read, error)) << error;
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].summary, summary) << text;
    EXPECT_TRUE(read[0].comments.empty());
}

// Four short games, the third broken.
const char* const COLLECTION =
    "[Event \"1\"]\n[FEN \"W:Wa3,c1,d2,h2:Ba5,a7,b6,h8\"]\n1. d2-e3 a5-b4 2. a3:c5 *\n\n"
    "[Event \"2\"]\n1. 22-18 11-15 2. 18x11 8x15 *\n\n"
    "[Event \"3\"]\n1. 22-18 11-15 2. 18-14 *\n\n"
    "[Event \"4\"]\n[FEN \"W:Wa3,c1,e3,h2:Bb4,a7,b6,h8\"]\n1. a3:c5 b6:d4:f2 *\n";

std::string annotated(const AnnotateOptions& options, std::vector<std::string>& skipped) {
    AnnotateRun run;
    std::string error;
    EXPECT_TRUE(choose_games(COLLECTION, options, run, error)) << error;
    analyse_games(run, options, builtin_search(4, 0, nullptr), builtin_search(8, 0, nullptr), nullptr, {});
    EXPECT_FALSE(run.stopped);
    skipped.insert(skipped.end(), run.skipped.begin(), run.skipped.end());
    return annotated_text(run, options, "Tavrin, depth 4");
}

TEST(Annotate, ABrokenGameIsSkippedWithItsReasonAndShardsMergeIntoTheWhole) {
    std::vector<std::string> skipped;
    const std::string whole = annotated({}, skipped);
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_NE(skipped[0].find("game 3, line 9, move 2 '18-14'"), std::string::npos) << skipped[0];
    std::vector<GameRecord> records;
    std::string error;
    ASSERT_TRUE(read_pdn(whole, 0, records, error)) << error;
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(tag_text(records[2], "Event"), "4");
    for (const GameRecord& record : records) {
        EXPECT_EQ(record.notes.size(), record.game.moves.size());
        for (const MoveNote& note : record.notes) EXPECT_TRUE(note.engine.eval.has_value());
        EXPECT_TRUE(record.summary.starts_with("Average loss a move:")) << record.summary;
    }

    std::vector<std::string> shards;
    skipped.clear();
    for (int shard = 1; shard <= 3; ++shard) {
        AnnotateOptions options;
        options.shard = shard;
        options.shards = 3;
        shards.push_back(annotated(options, skipped));
    }
    EXPECT_EQ(skipped.size(), 1u);
    std::string merged;
    std::vector<int> missing;
    ASSERT_TRUE(merge_annotated({{"3", shards[2]}, {"1", shards[0]}, {"2", shards[1]}}, merged, missing, error))
        << error;
    EXPECT_EQ(merged, whole);
    EXPECT_EQ(missing, std::vector<int>{3});
    EXPECT_FALSE(merge_annotated({{"a", shards[0]}, {"b", shards[0]}}, merged, missing, error));
    EXPECT_EQ(error, "'b' holds game 1 again");
    EXPECT_FALSE(merge_annotated({{"whole.pdn", whole}}, merged, missing, error));
    EXPECT_NE(error.find("'whole.pdn' is no output of tavrin annotate --shard"), std::string::npos) << error;
}

TEST(Annotate, ManyGamesSplitByGameAndFewByPosition) {
    AnnotateRun run;
    std::string error;
    ASSERT_TRUE(choose_games(COLLECTION, {}, run, error)) << error;
    ASSERT_EQ(run.games.size(), 3u);
    EXPECT_EQ(annotate_tasks(run, 1).size(), 3u);
    EXPECT_EQ(annotate_tasks(run, 3).size(), 3u);
    const std::vector<AnnotateTask> tasks = annotate_tasks(run, 4);
    EXPECT_EQ(tasks.size(), 4u + 5u + 3u);  // every position of every game
    for (const AnnotateTask& task : tasks) EXPECT_FALSE(task.whole_game);

    AnnotateOptions one;
    one.game = 2;
    ASSERT_TRUE(choose_games(COLLECTION, one, run, error)) << error;
    ASSERT_EQ(run.games.size(), 1u);
    EXPECT_EQ(run.games[0].number, 2);
    one.game = 5;
    EXPECT_FALSE(choose_games(COLLECTION, one, run, error));
    EXPECT_EQ(error, "there is no game 5: the text holds 4 games");
}

}  // namespace
}  // namespace tavrin::host
