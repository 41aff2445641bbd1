// The endgame database where a person sees a result: the tournament draw
// rules beside a win, a game's analysis and annotation judged by the
// database, and a match adjudicated by it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/legal_moves.h"
#include "host/draw_rules.h"
#include "host/egdb_build.h"
#include "host/egdb_probe.h"
#include "host/game_analysis.h"
#include "host/match.h"
#include "host/notation.h"
#include "host/text_file.h"
#include "tests/host_test_support.h"
#include "tests/cli_test_support.h"

namespace tavrin::host {
namespace {

namespace fs = std::filesystem;
using egdb::value_of_plies;

// A win for the side to move in `moves` of its moves, and a loss in as many
// of the winner's.
egdb::Value win_in(int moves) { return value_of_plies(2 * moves - 1); }
egdb::Value loss_in(int moves) { return value_of_plies(2 * moves); }

TEST(DrawRules, TheFirstRuleTheWinGoesPast) {
    const struct {
        const char* fen;
        egdb::Value value;
        Ending rule;
        int limit;
    } cases[] = {
        // Three kings against a lone king off the main road (g1): 15 moves.
        {"W:WK1,K2,K3:BK32", win_in(15), Ending::none, 0},
        {"W:WK1,K2,K3:BK32", win_in(16), Ending::lone_king, 15},
        {"W:WK1,K2,K3:BK32", win_in(18), Ending::lone_king, 15},
        {"B:WK1,K2,K3:BK32", loss_in(15), Ending::none, 0},
        {"B:WK1,K2,K3:BK32", loss_in(16), Ending::lone_king, 15},
        // The same with the lone king on the main road (c3): 5 moves.
        {"W:WK1,K2,K3:BK22", win_in(5), Ending::none, 0},
        {"W:WK1,K2,K3:BK22", win_in(6), Ending::main_road, 5},
        {"W:WK1,K2,21:BK29", win_in(6), Ending::main_road, 5},
        {"W:WK1,21,23:BK4", win_in(6), Ending::main_road, 5},
        // Two pieces or a king alone against a lone king: 5 moves.
        {"W:WK1,K2:BK32", win_in(6), Ending::few_hunters, 5},
        {"W:WK1,21:BK32", win_in(5), Ending::none, 0},
        {"W:WK1:BK32", loss_in(6), Ending::few_hunters, 5},
        // Both sides with kings, the balance unchanged: 30 moves in 4 or 5 pieces.
        {"W:WK1,K2:BK31,5", win_in(30), Ending::none, 0},
        {"W:WK1,K2:BK31,5", win_in(31), Ending::small_ending, 30},
        {"B:WK1,K2,21:BK31,5", loss_in(31), Ending::small_ending, 30},
        // Kings alone: 15 moves each, before the 30 of four pieces.
        {"W:WK1,K2:BK31,K32", win_in(16), Ending::kings_only, 15},
        // 6 or 7 pieces: 60 moves.
        {"W:WK1,K2,21:BK31,K30,5", win_in(60), Ending::none, 0},
        {"W:WK1,K2,21:BK31,K30,5", win_in(61), Ending::larger_ending, 60},
        // No king on the loser's side, or none on the winner's: no rule.
        {"W:WK1,K2:B5,6", win_in(40), Ending::none, 0},
        {"W:W21,22:BK32", loss_in(40), Ending::none, 0},
        // A draw, a win without its distance, a game already over.
        {"W:WK1,K2,K3:BK32", egdb::DRAW, Ending::none, 0},
        {"W:WK1,K2,K3:BK32", egdb::WIN_NO_DISTANCE, Ending::none, 0},
        {"B:WK1,K2,K3:BK32", egdb::LOSS_NO_DISTANCE, Ending::none, 0},
    };
    for (const auto& c : cases) {
        const Position position = position_of(c.fen);
        const DrawRuleCheck check = draw_rule_check(position, c.value);
        EXPECT_EQ(check.rule, c.rule) << c.fen << " " << egdb::value_words(c.value, position.side);
        EXPECT_EQ(check.limit, c.limit) << c.fen;
        const int moves = (egdb::plies_of(c.value) + 1) / 2;
        EXPECT_EQ(check.winner_moves, c.rule == Ending::none ? check.winner_moves : moves) << c.fen;
        EXPECT_EQ(draw_rule_words(position, check).empty(), c.rule == Ending::none) << c.fen;
    }
}

TEST(DrawRules, InWordsBesideTheResult) {
    const struct {
        const char* fen;
        egdb::Value value;
        const char* words;
    } cases[] = {
        {"W:WK1,K2,K3:BK32", win_in(18),
         "White wins in 18 moves (35 plies); under the 15-move rule for three kings against one, a draw"},
        {"B:WK1,K2,K3:BK22", loss_in(7),
         "White wins in 7 moves (14 plies); under the 5-move rule for a lone king on the main road, a draw"},
        {"W:WK1,21:BK32", win_in(6),
         "White wins in 6 moves (11 plies); under the 5-move rule against a lone king, a draw unless a crowning "
         "comes sooner"},
        {"W:WK1,K2:BK31,K32", win_in(16),
         "White wins in 16 moves (31 plies); under the 15-move rule for kings alone, a draw unless a capture comes "
         "sooner"},
        {"W:WK1,K2:BK31,5", win_in(31),
         "White wins in 31 moves (61 plies); under the 30-move rule for endings of 4 and 5 pieces, a draw unless a "
         "capture or a crowning comes sooner"},
        {"W:WK1,K2,K3:BK32", win_in(3), "White wins in 3 moves (5 plies)"},
        {"W:WK1,K2,K3:BK32", egdb::DRAW, "drawn"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_words_with_rules(position_of(c.fen), c.value), c.words) << c.fen;
}

// The database of up to 3 pieces, built once for the tests below.
class EgdbUse : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::temp_directory_path() / ("tavrin-egdb-use-" + std::to_string(getpid())));
        fs::remove_all(*folder_);
        egdb::BuildOptions options;
        options.pieces = 3;
        options.folder = utf8_of(*folder_);
        std::string error;
        ASSERT_TRUE(egdb::build_database(options, error)) << error;
    }
    static void TearDownTestSuite() {
        fs::remove_all(*folder_);
        delete folder_;
    }
    static std::string folder() { return utf8_of(*folder_); }
    static std::unique_ptr<egdb::Database> database() {
        std::string error;
        std::unique_ptr<egdb::Database> opened = egdb::open_database(folder(), error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }
    static fs::path* folder_;
};
fs::path* EgdbUse::folder_ = nullptr;

egdb::Value value_of(egdb::Database& database, const Position& position) {
    egdb::Value value = egdb::DRAW;
    std::string error;
    EXPECT_TRUE(database.probe(sets_of_board(position.board), position.side, value, error)) << error;
    return value;
}

// Two kings against one: White's win, kept the long way round (32-9), thrown
// into a draw (1-6 lets the king be taken), and the draw of a king against a
// king thrown into a loss (6-9).
constexpr const char* ENDING_FEN = "W:WK1,K32:BK28";
const std::vector<std::string> ENDING_MOVES = {"32-9", "28-32", "1-6", "32x5", "6-9"};
constexpr size_t WIN_TO_DRAW = 2, DRAW_TO_LOSS = 4;

Game ending_game() {
    Game game = new_game(position_of(ENDING_FEN), 0);
    for (const std::string& text : ENDING_MOVES) add_move(game, entered(current_position(game), text));
    return game;
}

// A search that sees nothing: every position even, the first legal move its
// choice. The engine marks no move by it.
bool blind_search(const Position& position, SearchResult& result, std::string&) {
    MoveList list;
    legal_moves(position, list);
    result.score = 0;
    result.line = {list[0]};
    return true;
}

GameAnalysis analysed(const Game& game, egdb::Database* database) {
    GameAnalysisRun run(game, database);
    std::string error;
    while (!run.finished()) EXPECT_TRUE(run.step(blind_search, error)) << error;
    return run.analysis();
}

TEST_F(EgdbUse, TheGameIsWhatItsCommentsSay) {
    const std::unique_ptr<egdb::Database> db = database();
    const Game game = ending_game();
    egdb::ProbeResult start;
    std::string error;
    ASSERT_TRUE(egdb::probe_position(*db, game.positions[0], start, error)) << error;
    ASSERT_TRUE(egdb::is_win(start.value));
    // 32-9 keeps the win, but not by the shortest way.
    EXPECT_TRUE(egdb::is_loss(value_of(*db, game.positions[1])));
    EXPECT_TRUE(std::none_of(start.best.begin(), start.best.end(),
                             [&](const Move& move) { return same_move(move, game.moves[0]); }));
    EXPECT_TRUE(egdb::is_win(value_of(*db, game.positions[WIN_TO_DRAW])));
    EXPECT_EQ(value_of(*db, game.positions[WIN_TO_DRAW + 1]), egdb::DRAW);
    EXPECT_EQ(value_of(*db, game.positions[DRAW_TO_LOSS]), egdb::DRAW);
    EXPECT_TRUE(egdb::is_win(value_of(*db, game.positions[DRAW_TO_LOSS + 1])));
}

TEST_F(EgdbUse, TheDatabaseJudgesTheMovesOfItsPositions) {
    const std::unique_ptr<egdb::Database> db = database();
    const Game game = ending_game();
    const GameAnalysis blind = analysed(game, nullptr);
    const GameAnalysis judged = analysed(game, db.get());
    ASSERT_EQ(blind.moves.size(), game.moves.size());
    ASSERT_EQ(judged.moves.size(), game.moves.size());
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const MoveAssessment& engine = blind.moves[i];
        const MoveAssessment& move = judged.moves[i];
        EXPECT_EQ(engine.nag, 0) << i;
        EXPECT_FALSE(engine.database) << i;
        EXPECT_TRUE(engine.database_words.empty()) << i;
        const Position& after = game.positions[i + 1];
        const egdb::Value value = value_of(*db, after);
        ASSERT_TRUE(move.database) << i;
        EXPECT_EQ(*move.database, value) << i;
        EXPECT_EQ(move.database_words, value_words_with_rules(after, value)) << i;
        // The graph's point: a win for the side that wins, even for a draw.
        const int white_result = value == egdb::DRAW ? 0 : (egdb::is_win(value) == (after.side == WHITE) ? 1 : -1);
        EXPECT_EQ(move.eval_after > 0 ? 1 : move.eval_after < 0 ? -1 : 0, white_result) << i;
        const bool thrown = i == WIN_TO_DRAW || i == DRAW_TO_LOSS;
        EXPECT_EQ(move.nag, thrown ? NAG_BLUNDER : 0) << i;
        EXPECT_EQ(move.database_judged, !move.forced) << i;
        EXPECT_EQ(move.loss > 0, thrown) << i;
        if (!thrown) continue;
        // The better move the database's: it keeps what the move played threw away.
        ASSERT_FALSE(move.better.empty()) << i;
        const Position kept = play_move(game.positions[i], move.better.front());
        const egdb::Value before = value_of(*db, game.positions[i]);
        EXPECT_EQ(egdb::is_win(before), egdb::is_loss(value_of(*db, kept))) << i;
        EXPECT_EQ(before == egdb::DRAW, value_of(*db, kept) == egdb::DRAW) << i;
    }
    const std::vector<CriticalMoment>& white = judged.sides[0].critical;
    ASSERT_EQ(white.size(), 2u);
    EXPECT_EQ(white[0].ply, static_cast<int>(WIN_TO_DRAW));
    EXPECT_EQ(white[0].turn, Turn::drawn);
    EXPECT_EQ(white[1].ply, static_cast<int>(DRAW_TO_LOSS));
    EXPECT_EQ(white[1].nag, NAG_BLUNDER);
    EXPECT_EQ(judged.sides[0].blunders, 2);
    EXPECT_EQ(judged.sides[1].blunders, 0);
}

TEST_F(EgdbUse, AMoveIntoTheDatabaseIsJudgedByItsMovesThere) {
    const std::unique_ptr<egdb::Database> db = database();
    // Four pieces, out of the database, and White must take: 2x11 into a
    // draw of three pieces where another capture wins.
    Game game = new_game(position_of("W:WK1,K2:BK6,7"), 0);
    const Move drawing = entered(game.positions[0], "2x11");
    egdb::Value after = value_of(*db, play_move(game.positions[0], drawing));
    ASSERT_EQ(after, egdb::DRAW);
    add_move(game, drawing);
    const GameAnalysis judged = analysed(game, db.get());
    ASSERT_EQ(judged.moves.size(), 1u);
    const MoveAssessment& move = judged.moves[0];
    EXPECT_EQ(move.nag, NAG_BLUNDER);
    EXPECT_TRUE(move.database_judged);
    ASSERT_FALSE(move.better.empty());
    EXPECT_TRUE(egdb::is_loss(value_of(*db, play_move(game.positions[0], move.better.front()))));
    EXPECT_EQ(move.database_words, "drawn");
}

std::string temp_file(const std::string& name, const std::string& text) {
    const fs::path path = fs::temp_directory_path() / ("tavrin-egdb-use-" + std::to_string(getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

TEST_F(EgdbUse, AnnotateGivesTheDatabasesResultsAndMarks) {
    const std::unique_ptr<egdb::Database> db = database();
    const Game game = ending_game();
    // And a game that enters the database by a capture after a move outside it.
    Game entering = new_game(position_of("B:WK1,K32:BK28,5"), 0);
    for (const char* text : {"28-24", "1x28", "5-9", "32x5"})
        add_move(entering, entered(current_position(entering), text));
    const std::string input =
        temp_file("ending.pdn", write_pdn(record_of(game), false) + write_pdn(record_of(entering), false));
    const cli::CommandEntry& annotate = *cli::find_command("annotate");
    const std::vector<std::string> common = {input, "--depth", "4", "--quiet"};
    const auto run = [&](std::vector<std::string> more) {
        std::vector<std::string> words = common;
        words.insert(words.end(), more.begin(), more.end());
        const cli::CommandRun done = cli::run_command(annotate, words);
        EXPECT_EQ(done.status, 0) << done.err;
        return done.out;
    };
    const std::string with = run({"--egdb", folder(), "--jobs", "1"});
    // The same with the work in two processes.
    EXPECT_EQ(run({"--egdb", folder(), "--jobs", "2"}), with);
    // Without a database (the tests' own data folder holds none) as before.
    const std::string without = run({"--jobs", "1"});
    EXPECT_EQ(run({"--no-egdb", "--jobs", "1"}), without);
    EXPECT_EQ(without.find("[%egdb"), std::string::npos) << without;
    EXPECT_EQ(without.find("endgame database"), std::string::npos) << without;
    EXPECT_NE(with.find("endgame database of 3 pieces"), std::string::npos) << with;

    std::vector<GameRecord> records, plain_records;
    std::string error;
    ASSERT_TRUE(read_pdn(with, 0, records, error)) << error;
    ASSERT_TRUE(read_pdn(without, 0, plain_records, error)) << error;
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(plain_records.size(), 2u);
    // The move that stays out of the database is annotated as without it.
    const EngineNote& outside = note_of(records[1], 0).engine;
    const EngineNote& before = note_of(plain_records[1], 0).engine;
    EXPECT_EQ(outside.eval, before.eval);
    EXPECT_EQ(outside.nag, before.nag);
    ASSERT_EQ(outside.line.size(), before.line.size());
    for (size_t i = 0; i < outside.line.size(); ++i) EXPECT_TRUE(same_move(outside.line[i], before.line[i])) << i;
    EXPECT_TRUE(outside.database.empty());
    for (size_t i = 1; i < entering.moves.size(); ++i) {
        const Position& after = entering.positions[i + 1];
        EXPECT_EQ(note_of(records[1], i).engine.database, value_words_with_rules(after, value_of(*db, after))) << i;
    }
    GameRecord& record = records[0];
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const EngineNote& note = note_of(record, i).engine;
        const Position& after = game.positions[i + 1];
        EXPECT_EQ(note.database, value_words_with_rules(after, value_of(*db, after))) << i;
        EXPECT_FALSE(note.eval) << i;
        const bool thrown = i == WIN_TO_DRAW || i == DRAW_TO_LOSS;
        EXPECT_EQ(note.nag, thrown ? NAG_BLUNDER : 0) << i;
        EXPECT_EQ(note.line.empty(), !thrown) << i;
    }
    EXPECT_NE(with.find("{[%egdb drawn] [%mark ??]}"), std::string::npos) << with;
    // Read and written again, the same text.
    EXPECT_EQ(write_pdn(record, false) + write_pdn(records[1], false), with);
    // Annotated again without the database, the database's notes go.
    const std::string again = temp_file("again.pdn", with);
    const cli::CommandRun plain = cli::run_command(annotate, {again, "--depth", "4", "--quiet", "--no-egdb"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("[%egdb"), std::string::npos) << plain.out;
    fs::remove(input);
    fs::remove(again);
}

TEST(EgdbNotes, ReadBackOrLeftToTheAuthor) {
    const struct {
        const char* comment;
        const char* database;  // the engine's note read, or null for an author's comment
    } cases[] = {
        {"[%egdb White wins in 3 moves (5 plies)]", "White wins in 3 moves (5 plies)"},
        {"[%egdb  drawn ] [%mark ??]", "drawn"},
        {"[%egdb ]", nullptr},
        {"[%egdb a [b]", nullptr},
        {"[%egdb drawn", nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[FEN \"W:WK1,K32:BK28\"]\n1. 32-27 {") + c.comment + "} *\n";
        std::vector<GameRecord> records;
        std::string error;
        ASSERT_TRUE(read_pdn(text, 0, records, error)) << error;
        GameRecord& record = records[0];
        const MoveNote& note = note_of(record, 0);
        EXPECT_EQ(note.engine.database, c.database != nullptr ? c.database : "") << c.comment;
        EXPECT_EQ(note.comments.empty(), c.database != nullptr) << c.comment;
        // Whatever was read is written so that it reads back the same.
        std::vector<GameRecord> again;
        ASSERT_TRUE(read_pdn(write_pdn(record, false), 0, again, error)) << error;
        EXPECT_TRUE(same_record(record, again[0], &error)) << c.comment << ": " << error;
    }
}

TEST_F(EgdbUse, AMatchIsAdjudicatedByTheDatabase) {
    const std::unique_ptr<egdb::Database> db = database();
    // In the database from the start, and one a capture takes into it.
    const std::string openings = temp_file("openings.txt", std::string(ENDING_FEN) + "\nB:WK1,K32:BK28,5\n");
    const std::string pdn =
        (fs::temp_directory_path() / ("tavrin-egdb-use-" + std::to_string(getpid()) + "-m.pdn")).string();
    fs::remove(pdn);
    const cli::CommandEntry& match = *cli::find_command("match");
    const std::vector<std::string> common = {"--engine",   "random", "--engine", "random",
                                             "--openings", openings, "--time",   "0.01"};
    std::vector<std::string> words = common;
    words.insert(words.end(), {"--adjudicate", "--egdb", folder(), "--pdn", pdn});
    const cli::CommandRun run = cli::run_command(match, words);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("adjudicated by the endgame database of 3 pieces"), std::string::npos) << run.out;
    std::string text, error;
    ASSERT_TRUE(read_text_file(pdn, text, error)) << error;
    std::vector<GameRecord> records;
    ASSERT_TRUE(read_pdn(text, 0, records, error)) << error;
    ASSERT_EQ(records.size(), 4u);
    int adjudicated = 0;
    for (GameRecord& record : records) {
        const std::string& termination = tag_text(record, "Termination");
        if (!termination.starts_with(ADJUDICATED_TERMINATION)) continue;
        ++adjudicated;
        // The result is the database's for the last position.
        const Position& last = record.game.positions.back();
        const egdb::Value value = value_of(*db, last);
        const Outcome expected = value == egdb::DRAW   ? Outcome::draw
                                 : egdb::is_win(value) ? loss_for(opponent(last.side))
                                                       : loss_for(last.side);
        EXPECT_EQ(record_outcome(record), expected) << termination;
        EXPECT_EQ(termination, std::string(ADJUDICATED_TERMINATION) + ": " + egdb::value_words(value, last.side));
        const std::vector<std::string>& comments =
            record.game.moves.empty() ? record.comments : note_of(record, record.game.moves.size() - 1).comments;
        ASSERT_FALSE(comments.empty());
        EXPECT_EQ(comments.back(), "endgame database: " + egdb::value_words(value, last.side));
    }
    // The first opening is won for White in 3 moves: both its games end at once.
    EXPECT_EQ(tag_text(records[0], "Result"), "1-0");
    EXPECT_TRUE(records[0].game.moves.empty());
    EXPECT_GE(adjudicated, 2);
    EXPECT_EQ(count_adjudicated(records), adjudicated);
    EXPECT_NE(run.out.find("Adjudicated by the endgame database: " + std::to_string(adjudicated) + "\n"),
              std::string::npos)
        << run.out;
    const cli::CommandRun stats = cli::run_command(*cli::find_command("match-stats"), {pdn});
    EXPECT_NE(stats.out.find("Adjudicated by the endgame database: " + std::to_string(adjudicated) + "\n"),
              std::string::npos)
        << stats.out;

    // Without --adjudicate the games are played out.
    fs::remove(pdn);
    words = common;
    words.insert(words.end(), {"--pdn", pdn});
    const cli::CommandRun played = cli::run_command(match, words);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out.find("Adjudicated"), std::string::npos) << played.out;
    ASSERT_TRUE(read_text_file(pdn, text, error)) << error;
    EXPECT_EQ(text.find(ADJUDICATED_TERMINATION), std::string::npos);
    fs::remove(pdn);
    fs::remove(openings);
}

TEST_F(EgdbUse, TheOptionsOfTheDatabase) {
    const fs::path empty = fs::temp_directory_path() / ("tavrin-egdb-use-empty-" + std::to_string(getpid()));
    fs::create_directories(empty);
    const std::string input = temp_file("options.pdn", write_pdn(record_of(ending_game()), false));
    const struct {
        const char* command;
        std::vector<std::string> words;
        int status;
        const char* err;
    } cases[] = {
        {"match", {"--egdb", folder()}, 2, "--egdb is the database of --adjudicate"},
        {"match", {"--adjudicate", "--egdb", empty.string()}, 2, "--egdb: no endgame database in"},
        {"match", {"--adjudicate", "--egdb", folder(), "--no-egdb"}, 2, "give --egdb or --no-egdb, not both"},
        {"analyse", {"--egdb", empty.string()}, 2, "--egdb: no endgame database in"},
        {"annotate", {input, "--egdb", ""}, 2, "--egdb needs a folder"},
        {"annotate", {input, "--egdb", empty.string()}, 2, "--egdb: no endgame database in"},
    };
    for (const auto& c : cases) {
        const cli::CommandRun run = cli::run_command(*cli::find_command(c.command), c.words);
        EXPECT_EQ(run.status, c.status) << c.command << " " << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.command << " " << run.err;
    }
    fs::remove_all(empty);
    fs::remove(input);
    // analyse names the database's result before the engine's search.
    const cli::CommandRun analyse =
        cli::run_command(*cli::find_command("analyse"), {"--fen", ENDING_FEN, "--depth", "3", "--egdb", folder()});
    EXPECT_EQ(analyse.status, 0) << analyse.err;
    const std::unique_ptr<egdb::Database> db = database();
    EXPECT_NE(analyse.out.find("database: " + egdb::value_words(value_of(*db, position_of(ENDING_FEN)), WHITE)),
              std::string::npos)
        << analyse.out;
    const cli::CommandRun plain =
        cli::run_command(*cli::find_command("analyse"), {"--fen", ENDING_FEN, "--depth", "3"});
    EXPECT_EQ(plain.out.find("database:"), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace tavrin::host
