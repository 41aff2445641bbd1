// Running a command of the command-line host as a user runs it, its output
// caught, for the tests of the commands.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace tavrin::cli {

struct CommandRun {
    int status = -1;
    std::string out, err;
};

// Runs a command with `words` after its name, nothing on standard input;
// a command line refused by the parser gives its error and status 2.
inline CommandRun run_command(const CommandEntry& command, std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    Arguments arguments;
    std::string error;
    CommandRun run;
    if (parse_arguments(command, static_cast<int>(argv.size()), argv.data(), arguments, error) != ParseOutcome::run) {
        run.status = 2;
        run.err = error;
        return run;
    }
    const int saved_input = dup(STDIN_FILENO);
    int pipe_ends[2];
    EXPECT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[1]);
    dup2(pipe_ends[0], STDIN_FILENO);
    close(pipe_ends[0]);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = command.run(arguments);
    std::fflush(stdout);
    std::fflush(stderr);
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    dup2(saved_input, STDIN_FILENO);
    close(saved_input);
    return run;
}

}  // namespace tavrin::cli
