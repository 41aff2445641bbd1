/*
 * Holds the fixed table of commands and finds one by its exact, case-sensitive name. An unknown
 * name gives null, which the caller must test. The table's order is the order in which the help
 * text lists the commands.
 */
#include <cstring>

#include "cli/cli.h"

namespace tavrin::cli {
namespace {

const CommandEntry* const COMMANDS[] = {
    &play_command,  &match_command, &match_stats_command, &analyse_command, &annotate_command, &puzzles_command,
    &legal_command, &moves_command, &perft_command,       &eval_command,    &board_command,    &command_command,
    &bench_command, &soak_command,  &serve_command,       &egdb_command,
};

}  // namespace

std::span<const CommandEntry* const> all_commands() { return COMMANDS; }

const CommandEntry* find_command(const char* name) {
    for (const CommandEntry* command : COMMANDS)
        if (std::strcmp(command->name, name) == 0) return command;
    return nullptr;
}

}  // namespace tavrin::cli
