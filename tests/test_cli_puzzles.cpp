// tavrin puzzles and tavrin analyse --all-moves as a user runs them: the
// puzzles of a small collection written to a file and read back, added to
// the puzzles already there, and the command lines refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/text_file.h"

namespace tavrin::cli {
namespace {

// Three games: in the first Black's e7-d6 allows White's shot h4-g5 h6:f4
// g3:e5:c7, which White plays; the second has an illegal move; the third is
// a quiet opening.
constexpr const char* GAMES =
    "[Event \"Club evening\"]\n"
    "[Date \"2026.05.01\"]\n"
    "[White \"Ann\"]\n"
    "[Black \"Bob\"]\n"
    "[Result \"1-0\"]\n"
    "[SetUp \"1\"]\n"
    "[FEN \"W:Wa1,c1,g3,h2,h4:Ba5,a7,e7,f8,h6\"]\n"
    "\n"
    "1. c1-d2 e7-d6 2. h4-g5 h6:f4 3. g3:e5:c7 1-0\n"
    "\n"
    "[Event \"Club evening\"]\n"
    "[White \"Bob\"]\n"
    "[Black \"Ann\"]\n"
    "[Result \"*\"]\n"
    "\n"
    "1. c3-d4 d4-e5 *\n"
    "\n"
    "[Event \"Club evening\"]\n"
    "[White \"Cid\"]\n"
    "[Black \"Ann\"]\n"
    "[Result \"*\"]\n"
    "\n"
    "1. c3-d4 f6-g5 2. b2-c3 g7-f6 *\n";

// Deep enough to see the shot, quick enough for a unit test.
constexpr const char* TEST_DEPTH = "6";

// Each test gets a directory of its own, named by process id and test name, so tests run in
// parallel processes do not meet in the same files. SetUp puts the three games there as games.pdn,
// and TearDown deletes the whole directory with whatever the command wrote into it.
class PuzzlesCommand : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        base_ = std::filesystem::temp_directory_path() /
                ("tavrin-puzzles-" + std::to_string(getpid()) + "-" + test->name());
        std::filesystem::create_directories(base_);
        // path() joins onto base_, so base_ has to be set before this, and the write below needs
        // the directory to exist already.
        games_ = path("games.pdn");
        write(games_, GAMES);
    }
    void TearDown() override { std::filesystem::remove_all(base_); }
    std::string path(const char* name) const { return (base_ / name).string(); }
    // ASSERT_TRUE can stand here because the function returns void, but it returns from this
    // helper only: after a failed write the calling test runs on. read() returns a string, so it
    // has to make do with EXPECT_TRUE.
    static void write(const std::string& file, const std::string& text) {
        std::string error;
        ASSERT_TRUE(host::replace_text_file(file, text, error)) << error;
    }
    static std::string read(const std::string& file) {
        std::string text, error;
        EXPECT_TRUE(host::read_text_file(file, text, error)) << error;
        return text;
    }
    static const std::string& tag(const host::GameRecord& record, const char* name) {
        return host::tag_text(record, name);
    }

    std::filesystem::path base_;
    std::string games_;
};

TEST_F(PuzzlesCommand, FindsTheShotAndWritesAPuzzleThatReadsBack) {
    const std::string out = path("puzzles.pdn");
    const CommandRun run = run_command(puzzles_command, {games_, "--depth", TEST_DEPTH, "--out", out});
    // The broken game is skipped and said to be: the status says so.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("skipped game 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("puzzle 1: game 1, 2. White to move: h4-g5 h6:f4 g3:e5:c7"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 puzzle from 3 games"), std::string::npos) << run.err;
    // The reports checked above all come on stderr; stdout stays empty even without --quiet.
    EXPECT_EQ(run.out, "");

    std::vector<host::GameRecord> puzzles;
    std::string error;
    const std::string text = read(out);
    ASSERT_TRUE(host::read_pdn(text, 0, puzzles, error)) << error << "\n" << text;
    ASSERT_EQ(puzzles.size(), 1u) << text;
    const host::GameRecord& puzzle = puzzles[0];
    EXPECT_EQ(tag(puzzle, "SetUp"), "1");
    // The position after 1. c1-d2 e7-d6, in square numbers: White's h4, g3, d2, h2, a1 are 20, 24,
    // 26, 28, 29 and Black's f8, a7, d6, h6, a5 are 3, 5, 10, 12, 13. The game's own FEN tag, with
    // men still on c1 and e7, must not be copied.
    EXPECT_EQ(tag(puzzle, "FEN"), "W:W20,24,26,28,29:B3,5,10,12,13");
    EXPECT_EQ(tag(puzzle, "Source"), "games.pdn, game 1, White's move 2");
    EXPECT_EQ(tag(puzzle, "White"), "Ann");
    EXPECT_EQ(tag(puzzle, "Black"), "Bob");
    EXPECT_EQ(tag(puzzle, "Event"), "Club evening");
    EXPECT_EQ(tag(puzzle, "Date"), "2026.05.01");
    // The source game ended 1-0, but the puzzle carries an open result instead of taking that one
    // over.
    EXPECT_EQ(tag(puzzle, "Result"), "*");
    // Read back from its FEN, every move of the solution legal, none left
    // unread; the winning side moves first and last.
    EXPECT_TRUE(puzzle.rest.empty());
    // Ends the test if fewer than three moves were read, because the loop below indexes moves 0 to
    // 2.
    ASSERT_GE(puzzle.game.moves.size(), 3u);
    // The sides alternate, so an odd count means the side that starts also ends: three moves run
    // White, Black, White.
    EXPECT_EQ(puzzle.game.moves.size() % 2, 1u);
    const std::vector<std::string> first = {"h4-g5", "h6:f4", "g3:e5:c7"};
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(host::move_text(puzzle.game.moves[i], true), first[i]);
    // The solution keeps the move numbers of the source game, so it starts at 2 and not at 1.
    EXPECT_NE(text.find("2. h4-g5 h6:f4 3. g3:e5:c7"), std::string::npos) << text;
}

TEST_F(PuzzlesCommand, PuzzlesAreAddedAfterThoseAlreadyInTheFile) {
    const std::string out = path("puzzles.pdn");
    // A puzzle already in the file, with no Source tag, so the test can tell it from the one the
    // command adds.
    write(out, "[Event \"Mine\"]\n[FEN \"W:W21:B5\"]\n[SetUp \"1\"]\n\n1. a3-b4 *\n");
    const CommandRun run = run_command(puzzles_command, {games_, "--depth", TEST_DEPTH, "--out", out, "--quiet"});
    // --quiet silences the progress lines but not the status: the illegal second game still makes
    // it 1.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err.find("game 1 of"), std::string::npos) << run.err;  // no progress
    std::vector<host::GameRecord> puzzles;
    std::string error;
    ASSERT_TRUE(host::read_pdn(read(out), 0, puzzles, error)) << error;
    ASSERT_EQ(puzzles.size(), 2u);
    // The order matters as well as the count: the old puzzle stays first and the new one follows
    // it.
    EXPECT_EQ(tag(puzzles[0], "Event"), "Mine");
    EXPECT_EQ(tag(puzzles[1], "Source"), "games.pdn, game 1, White's move 2");
}

TEST_F(PuzzlesCommand, RefusesWhatItCannotDoAndLeavesTheFilesAsTheyWere) {
    const std::string notes = path("notes.txt");
    write(notes, "not a game\n");
    // The same file as games_ under another spelling, with "/./" in the path. Comparing the two
    // names as text would miss it, and the puzzles would then go into the input.
    const std::string same_file = (base_ / "." / "games.pdn").string();
    const struct {
        std::vector<std::string> words;
        std::string error;
    } cases[] = {
        {{}, "missing FILE.pdn"},
        {{games_, "--out", games_}, "is the input; the puzzles go to another file"},
        {{games_, "--out", same_file}, "is the input; the puzzles go to another file"},
        {{games_, "--depth", "0"}, "bad value '0' for --depth: a whole number from 1 to 45"},
        {{games_, "--depth", "46"}, "bad value '46' for --depth: a whole number from 1 to 45"},
        {{games_, "--depth", "deep"}, "bad value 'deep' for --depth"},
        {{games_, "--shard", "3/2"}, "bad value '3/2' for --shard"},
        {{games_, "--time", "1"}, "unknown option '--time'"},
        {{games_, games_}, "unexpected argument"},
        {{path("missing.pdn"), "--out", path("out.pdn")}, "No such file"},
        {{games_, "--out", notes}, "holds text but no PDN game"},
        {{games_, "--out", base_.string()}, "directory"},
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, and the first case has no words at all.
        SCOPED_TRACE(c.words.empty() ? "" : c.words.back());
        const CommandRun run = run_command(puzzles_command, c.words);
        // A refused command line gives 2, apart from the 1 of a run that finished but skipped a
        // game.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // Checked once after all the cases, so a write by any one of them shows here. The case with
    // the missing input names out.pdn as its output, which must not be created either.
    EXPECT_EQ(read(games_), GAMES);
    EXPECT_EQ(read(notes), "not a game\n");
    EXPECT_FALSE(std::filesystem::exists(path("out.pdn")));
}

TEST_F(PuzzlesCommand, AFileWithoutGamesIsRefused) {
    const std::string empty = path("empty.pdn");
    // Braces hold a PDN comment, so this file has text and yet no game to search.
    write(empty, "{ a comment and no game }\n");
    const CommandRun run = run_command(puzzles_command, {empty, "--out", path("out.pdn")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("no game"), std::string::npos) << run.err;
}

TEST(AnalyseAllMoves, ListsEveryMoveBestFirst) {
    const CommandRun run =
        run_command(analyse_command, {"--fen", "W:Wa1,d2,g3,h2,h4:Ba5,a7,d6,f8,h6", "--all-moves", "--depth", "7"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The move itself uses up one ply of the depth asked for, so --depth 7 leaves 6 for the search
    // after it. The five moves are a1-b2, d2-c3, d2-e3, g3-f4 and h4-g5.
    EXPECT_NE(run.out.find("White to move: 5 legal moves, each searched to depth 6 after it"), std::string::npos)
        << run.out;
    // One line as each search ends, then the table.
    for (const char* progress : {"  1/5  ", "  5/5  "}) EXPECT_NE(run.out.find(progress), std::string::npos);
    const size_t table = run.out.find("the moves, best first");
    ASSERT_NE(table, std::string::npos) << run.out;
    // The searches below start at the table's heading so that progress lines cannot match. Equal
    // offsets mean that the first row ranked 1 is the row of h4-g5.
    EXPECT_EQ(run.out.find("  1. h4-g5 (20-16)", table), run.out.find("  1. ", table)) << run.out;
    EXPECT_NE(run.out.find("h4-g5 h6:f4 g3:e5:c7", table), std::string::npos) << run.out;
    for (const char* rank : {"  2. ", "  3. ", "  4. ", "  5. "})
        EXPECT_NE(run.out.find(rank, table), std::string::npos);
    EXPECT_EQ(run.out.find("  6. ", table), std::string::npos);
}

TEST(AnalyseAllMoves, ForcedAndWinningMovesAreNamedAndBadOptionsRefused) {
    const CommandRun forced = run_command(analyse_command, {"--fen", "W:W22:B18,10", "--all-moves", "--depth", "5"});
    EXPECT_EQ(forced.status, 0);
    // The man on c3 must capture: over d4 to e5, then over d6 to c7, hence 22x15x6. With a single
    // legal move the score column holds a dash.
    EXPECT_NE(forced.out.find("1. c3:e5:c7 (22x15x6), takes d4 d6      -  c3:e5:c7  (the only legal move"),
              std::string::npos)
        << forced.out;
    // a3-b4 leaves Black's man on h2 without a move.
    const CommandRun blocking = run_command(analyse_command, {"--fen", "W:W21,32:B28", "--all-moves", "--depth", "5"});
    EXPECT_EQ(blocking.status, 0);
    // White's man on 32 (g1) fills the only square the man on h2 could step to, and there is no
    // square beyond it to jump to. a3-b4 leaves g1 where it is, so Black cannot move and has lost.
    EXPECT_NE(blocking.out.find("1. a3-b4 (21-17) +25.00  a3-b4  (wins: the opponent is left without a move)"),
              std::string::npos)
        << blocking.out;
    const CommandRun both = run_command(analyse_command, {"--all-moves", "--depth", "5", "--time", "1"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("with --all-moves give --depth or --time, not both"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace tavrin::cli
