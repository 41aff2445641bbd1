// tavrin legal as a person reads it: the move checked, named whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"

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

}  // namespace
}  // namespace tavrin::cli
