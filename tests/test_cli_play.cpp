// tavrin play as a person meets it: moves typed at the prompt, the game's end
// by the host's rules, the notes on an engine's search and the PDN it keeps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"
#include "game_walk.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/text_file.h"

namespace tavrin::cli {
namespace {

using host::Game;

// Runs the play command inside the test process with scripted input, then checks its exit status,
// its printed text and the PDN file it leaves. Option words go through the argument parser to
// play_command while standard input is swapped for a pipe and standard output is captured, and the
// results come back as a PlayRun. The fixture supplies a PDN path, which a test hands over with
// --pdn when it needs the record. Standard input and output belong to the whole process, so runs
// must follow one another.
struct PlayRun {
    int status;
    std::string out;
};

// Runs tavrin play with `words` and `input` typed at its prompt.
PlayRun run_play(std::vector<std::string> words, const std::string& input) {
    // The pointers reach into the strings of `words`, which is taken by value so that the parser
    // gets writable text that lives until this function returns.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    Arguments arguments;
    std::string error;
    EXPECT_EQ(parse_arguments(play_command, static_cast<int>(argv.size()), argv.data(), arguments, error),
              ParseOutcome::run)
        << error;
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    // All the input is written before anything reads the pipe, so it must fit the pipe's capacity,
    // or this call would block.
    EXPECT_EQ(write(pipe_ends[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    // With the last write end closed, the command meets end of input after the typed text instead
    // of waiting for more.
    close(pipe_ends[1]);
    const int saved_input = dup(STDIN_FILENO);
    dup2(pipe_ends[0], STDIN_FILENO);
    close(pipe_ends[0]);
    testing::internal::CaptureStdout();
    PlayRun run;
    run.status = play_command.run(arguments);
    // Text still held in the C output buffer must reach the capture before the capture ends.
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    return run;
}

// The moves of a game as typed at the prompt, one a line.
std::string typed(const Game& game) {
    std::string text;
    for (const Move& move : game.moves) text += host::move_text(move, true) + "\n";
    return text;
}

class PlayCommand : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name keep tests that run at the same time off each other's
        // file.
        pdn_ = std::filesystem::temp_directory_path() /
               ("tavrin-play-" + std::to_string(getpid()) + "-" + test->name() + ".pdn");
        std::filesystem::remove(pdn_);
    }
    void TearDown() override { std::filesystem::remove(pdn_); }

    std::string read_pdn_file() const {
        std::string text, error;
        EXPECT_TRUE(host::read_text_file(pdn_.string(), text, error)) << error;
        return text;
    }

    std::filesystem::path pdn_;
};

TEST_F(PlayCommand, TheRulesOfTheEndingsEndTheGame) {
    // A lone king hunted: the stronger side's last move by the rule that does
    // not take it draws, in the terminal and in the record; the same move that
    // takes it wins.
    const struct {
        const char* fen;
        int plies;  // quiet plies before the stronger side's last move
        host::Ending ending;
        const char* reason;
    } cases[] = {
        // Three kings, the lone king off the main road: their 15th move.
        {"W:WK29,K31,K32:BK2", 28, host::Ending::lone_king, "three kings did not catch the lone king in 15 moves"},
        // Three kings, the lone king on the main road: their 5th move.
        {"W:WK26,K31,K32:BK15", 8, host::Ending::main_road,
         "three pieces did not win in 5 moves against the lone king that stood on the main road when the balance "
         "arose"},
        // Two kings: their 5th move.
        {"W:WK31,K32:BK15", 8, host::Ending::few_hunters,
         "two pieces or a king alone did not win in 5 moves against the lone king"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        std::filesystem::remove(pdn_);
        const Game edge = host::play_to_the_edge(c.fen, c.plies, false);
        ASSERT_EQ(edge.ending, c.ending);
        const PlayRun run =
            run_play({"--white", "human", "--black", "human", "--fen", c.fen, "--pdn", pdn_.string()}, typed(edge));
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(std::string("Result 1/2-1/2: ") + c.reason + "."), std::string::npos)
            << run.out.substr(run.out.size() > 2000 ? run.out.size() - 2000 : 0);
        const std::string record = read_pdn_file();
        EXPECT_NE(record.find("[Result \"1/2-1/2\"]"), std::string::npos) << record;
        EXPECT_NE(record.find(std::string("[Termination \"") + c.reason + "\"]"), std::string::npos) << record;
        const Game taken = host::play_to_the_edge(c.fen, c.plies, true);
        ASSERT_EQ(taken.outcome, host::Outcome::white_wins);
        const PlayRun won = run_play({"--white", "human", "--black", "human", "--fen", c.fen}, typed(taken));
        EXPECT_NE(won.out.find("Result 1-0: Black has no pieces left."), std::string::npos);
    }
}

TEST_F(PlayCommand, AGameWithoutAMoveIsNotSaved) {
    const PlayRun run = run_play({"--pdn", pdn_.string()}, "moves\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("nothing saved"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(pdn_));
    // A move taken back leaves nothing behind either.
    run_play({"--white", "human", "--black", "human", "--pdn", pdn_.string()}, "c3-d4\nundo\nquit\n");
    // The message is built only when the check fails, so the file is read only if it exists.
    EXPECT_FALSE(std::filesystem::exists(pdn_)) << read_pdn_file();
}

TEST_F(PlayCommand, ASideBothAPersonAndTheEngineIsNamedForBoth) {
    // With no --white or --black, the typed e3f4 is White's move and Black is the engine's. Then
    // "go" hands White over too, so the White tag must join both names.
    const PlayRun run = run_play({"--time", "0.01", "--max-moves", "2", "--pdn", pdn_.string()}, "e3f4\ngo\n");
    EXPECT_NE(run.out.find("The engine plays White from here on."), std::string::npos) << run.out;
    const std::string record = read_pdn_file();
    EXPECT_NE(record.find("[White \"Human and Tavrin variklis v1.1\"]"), std::string::npos) << record;
    EXPECT_NE(record.find("[Black \"Tavrin variklis v1.1\"]"), std::string::npos) << record;
}

TEST_F(PlayCommand, AForcedEngineMoveIsSaidToBeForced) {
    // The man on 22 has to take the one on 18 and can land only on 15. The input is empty, so
    // Black's prompt meets end of input at once.
    const PlayRun run = run_play({"--white", "engine", "--black", "human", "--time", "1", "--fen", "W:W22:B18,1"}, "");
    EXPECT_NE(run.out.find("forced move: the only legal one"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1. c3:e5 (22x15), takes d4"), std::string::npos) << run.out;
}

// --quiet: no status line of the engine's, a line a move with its figures,
// the board at the start and the end only when engines play both sides.
TEST_F(PlayCommand, AQuietGameBetweenEnginesIsALineAMove) {
    const auto count = [](const std::string& text, const std::string& part) {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
        return found;
    };
    const std::vector<std::string> game = {"--white", "engine", "--black",     "engine",
                                           "--time",  "0.01",   "--max-moves", "3"};
    const PlayRun loud = run_play(game, "");
    EXPECT_GT(count(loud.out, "[thinking]"), 0u) << loud.out;
    EXPECT_EQ(count(loud.out, "  FEN: "), 7u) << loud.out;
    std::vector<std::string> quiet_words = game;
    quiet_words.push_back("--quiet");
    const PlayRun quiet = run_play(quiet_words, "");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(count(quiet.out, "[thinking]") + count(quiet.out, "[done]") + count(quiet.out, "thinks..."), 0u)
        << quiet.out;
    EXPECT_EQ(count(quiet.out, "  FEN: "), 2u) << quiet.out;
    for (const char* move : {"\n1. ", "\n1... ", "\n2. ", "\n2... ", "\n3. ", "\n3... "})
        EXPECT_EQ(count(quiet.out, move), 1u) << move << quiet.out;
    EXPECT_NE(quiet.out.find("Result 1/2-1/2: the cap of 3 moves."), std::string::npos) << quiet.out;
    // Against a person the board is drawn for every move of theirs.
    const PlayRun person = run_play({"--time", "0.01", "--quiet"}, "e3f4\nquit\n");
    EXPECT_EQ(count(person.out, "[thinking]"), 0u) << person.out;
    EXPECT_EQ(count(person.out, "  FEN: "), 3u) << person.out;
}

// A loaded game that is over is shown and waits: undo takes a move back and
// the game goes on from there.
TEST_F(PlayCommand, AFinishedGameLoadedCanBeTakenBackAndPlayedOn) {
    std::string error;
    ASSERT_TRUE(host::replace_text_file(pdn_.string(), "[FEN \"W:W22:B18\"]\n\n1. 22x15 1-0\n", error)) << error;
    const PlayRun run =
        run_play({"--white", "human", "--black", "human", "--load", pdn_.string()}, "undo\nmoves\nc3:e5\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("This game is over (1-0: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Took back 1 move."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("  1. 22x15  c3:e5  takes 18 (d4)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Result 1-0"), std::string::npos) << run.out;
    // Without a word the game just ends, as it was.
    const PlayRun left = run_play({"--white", "human", "--black", "human", "--load", pdn_.string()}, "");
    EXPECT_NE(left.out.find("This game is over"), std::string::npos) << left.out;
}

// The prompt's words are read in any case, as moves are, and its list of
// moves is tavrin moves' own, in the same order and form.
TEST_F(PlayCommand, PromptWordsInAnyCaseAndTheMovesListOfTavrinMoves) {
    const std::string fen = "W:WK22:B7,16,17,6,18,19";
    const CommandRun listed = run_command(moves_command, {"--fen", fen});
    ASSERT_EQ(listed.status, 0);
    const PlayRun run = run_play({"--white", "human", "--black", "human", "--fen", fen}, "MOVES\nBoard\nQuit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("White to move> " + listed.out), std::string::npos) << run.out << listed.out;
    EXPECT_EQ(run.out.find("unknown command"), std::string::npos) << run.out;
    const size_t first_board = run.out.find("  FEN: ");
    EXPECT_NE(run.out.find("  FEN: ", first_board + 1), std::string::npos) << "Board draws it again: " << run.out;
    EXPECT_NE(run.out.find("Game left unfinished."), std::string::npos) << run.out;
}

TEST_F(PlayCommand, TypedMovesInEveryFormAndHintsWithoutPadding) {
    const PlayRun run = run_play({"--white", "human", "--black", "human"}, "E3F4\nf6 g5\n22-17\nhint\nquit\n");
    EXPECT_NE(run.out.find("1. e3-f4 (23-19)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1... f6-g5 (11-16)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2. c3-b4 (22-17)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("hint: "), std::string::npos) << run.out;
}

TEST_F(PlayCommand, APlayerResignsAndTheRecordSaysSo) {
    const PlayRun run = run_play({"--time", "0.01", "--pdn", pdn_.string()}, "e3f4\nresign\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Result 0-1: White resigned."), std::string::npos) << run.out;
    const std::string record = read_pdn_file();
    EXPECT_NE(record.find("[Result \"0-1\"]"), std::string::npos) << record;
    // Nobody resigns for the engine.
    const PlayRun engines =
        run_play({"--white", "engine", "--black", "engine", "--time", "0.01", "--max-moves", "1"}, "");
    EXPECT_EQ(engines.out.find("resigned"), std::string::npos) << engines.out;
}

TEST_F(PlayCommand, TheEngineWeighsADrawOffer) {
    // A king each: the engine counts the game even and takes the draw.
    const PlayRun even = run_play({"--time", "0.05", "--fen", "W:WK29:BK1"}, "draw\n");
    EXPECT_NE(even.out.find("Result 1/2-1/2: a draw agreed."), std::string::npos) << even.out;
    // Three kings against a man: it declines, and the game goes on.
    const PlayRun ahead = run_play({"--time", "0.05", "--fen", "W:W31:BK1,K2,K3"}, "draw\nquit\n");
    EXPECT_NE(ahead.out.find("The engine declines the draw: it counts itself ahead."), std::string::npos) << ahead.out;
    EXPECT_NE(ahead.out.find("Game left unfinished."), std::string::npos) << ahead.out;
    // Between two people there is nobody to weigh it.
    const PlayRun people = run_play({"--white", "human", "--black", "human"}, "draw\nquit\n");
    EXPECT_NE(people.out.find("a draw is offered to the engine"), std::string::npos) << people.out;
}

TEST_F(PlayCommand, AGameOnClocksShowsEachSidesTime) {
    const PlayRun run = run_play({"--white", "human", "--black", "human", "--clock", "5+3"}, "c3-d4\nclock\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("clock: White 5:0"), std::string::npos) << run.out;
    const PlayRun without = run_play({"--white", "human", "--black", "human"}, "clock\nquit\n");
    EXPECT_NE(without.out.find("without clocks"), std::string::npos) << without.out;
}

TEST_F(PlayCommand, BadClocksAndLevelsAreRefusedWithTheirReason) {
    const struct {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"--clock", "5+"}, "--clock takes minutes and an increment"},
        {{"--clock", "+3"}, "--clock takes minutes and an increment"},
        {{"--clock", "five"}, "--clock takes minutes and an increment"},
        {{"--clock", "-5"}, "--clock takes minutes and an increment"},
        {{"--clock", "0+5"}, "--clock: the minutes a side must be above 0"},
        {{"--clock", "601"}, "--clock: minutes per side must be from"},
        {{"--clock", "5+3", "--load", "x.pdn"}, "a game of the --load file goes on without them"},
        {{"--level", "0"}, "--level"},
        {{"--level", "9"}, "--level"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const PlayRun run = run_play(c.words, "");
        const std::string error = testing::internal::GetCapturedStderr();
        EXPECT_EQ(run.status, 2) << c.words[1];
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.words[1] << ": " << error;
    }
}

}  // namespace
}  // namespace tavrin::cli
