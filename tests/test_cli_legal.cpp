// tavrin legal as a person reads it: the move checked, named whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli_test_support.h"

namespace tavrin::cli {
namespace {

struct LegalRun {
    int status;
    std::string out;
};

// Runs tavrin legal with `words` after the command name.
LegalRun run_legal(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    Arguments arguments;
    std::string error;
    EXPECT_EQ(parse_arguments(legal_command, static_cast<int>(argv.size()), argv.data(), arguments, error),
              ParseOutcome::run)
        << error;
    testing::internal::CaptureStdout();
    LegalRun run;
    run.status = legal_command.run(arguments);
    std::fflush(stdout);
    run.out = testing::internal::GetCapturedStdout();
    return run;
}

// The first line names the move with every square it lands on, in the
// notation `moves` uses, whichever form it was typed in.
TEST(LegalCommand, NamesTheMoveWithEveryLandingSquare) {
    const struct {
        std::vector<std::string> words;
        int status;
        const char* first_line;
    } cases[] = {
        {{"c3", "d4"}, 0, "White 22-18 (c3-d4): legal"},
        {{"--fen", "W:W22:B18,10", "c3:c7"}, 0, "White 22x15x6 (c3:e5:c7): legal"},
        {{"--fen", "W:W22:B18,10", "22x15x6"}, 0, "White 22x15x6 (c3:e5:c7): legal"},
        {{"--fen", "W:W22:B18,10", "c3-d4"}, 1, "White 22-18 (c3-d4): not legal"},
        {{"--fen", "W:W22:B18,10", "c3:e5:g3"}, 1, "White 22x15x24 (c3:e5:g3): not legal"},
    };
    for (const auto& c : cases) {
        const LegalRun run = run_legal(c.words);
        EXPECT_EQ(run.status, c.status) << run.out;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.first_line) << run.out;
    }
}

// Two moves are refused rather than joined into one route; two captures
// with the same ends that take different pieces ask for the landing squares,
// as the prompt does, and either route named is legal.
TEST(LegalCommand, OneMoveAtATimeAndTheLandingSquaresWhenTheyDecide) {
    const std::string two_ways = "W:WK22:B7,16,17,6,18,19";
    const struct {
        std::vector<std::string> words;
        int status;
        const char* out;  // the first line of standard output
        const char* err;  // a part of standard error
    } cases[] = {
        {{"22-18", "23-19"}, 2, "", "one move at a time: '22-18' and '23-19' are two moves"},
        {{"c3-d4", "f6-e5"}, 2, "", "one move at a time"},
        {{"c3", "d4"}, 0, "White 22-18 (c3-d4): legal", ""},
        {{"--fen", two_ways, "c3:h4"},
         1,
         "White 22x20 (c3:h4): c3:h4 can be played 2 ways; name the landing squares: c3:a5:d8:f6:h4, c3:f6:h4",
         ""},
        {{"--fen", two_ways, "c3:f6:h4"}, 0, "White 22x11x20 (c3:f6:h4): legal", ""},
        {{"--fen", two_ways, "c3:a5:d8:f6:h4"}, 0, "White 22x13x2x11x20 (c3:a5:d8:f6:h4): legal", ""},
    };
    for (const auto& c : cases) {
        const CommandRun run = run_command(legal_command, c.words);
        SCOPED_TRACE(c.words.back());
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.out) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace tavrin::cli
