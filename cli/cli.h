// The tavrin program's commands, each described by its spec: its options,
// its usage text and the function that runs it.
#pragma once

#include <span>

#include "cli/options.h"

namespace tavrin::cli {

extern const CommandSpec play_command;
extern const CommandSpec match_command;
extern const CommandSpec match_stats_command;
extern const CommandSpec analyse_command;
extern const CommandSpec legal_command;
extern const CommandSpec moves_command;
extern const CommandSpec perft_command;
extern const CommandSpec eval_command;
extern const CommandSpec board_command;
extern const CommandSpec command_command;
extern const CommandSpec bench_command;
extern const CommandSpec soak_command;
extern const CommandSpec serve_command;

// Every command, in the order the command list shows them.
std::span<const CommandSpec* const> all_commands();
// The command of that name, or null.
const CommandSpec* find_command(const char* name);

// tavrin --version
int print_version();

}  // namespace tavrin::cli
