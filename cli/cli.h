// The tavrin program's commands, each an entry of the command table: its
// options, its usage text and the function that runs it.
#pragma once

#include <span>

#include "cli/options.h"

namespace tavrin::cli {

extern const CommandEntry play_command;
extern const CommandEntry match_command;
extern const CommandEntry match_stats_command;
extern const CommandEntry analyse_command;
extern const CommandEntry annotate_command;
extern const CommandEntry puzzles_command;
extern const CommandEntry legal_command;
extern const CommandEntry moves_command;
extern const CommandEntry perft_command;
extern const CommandEntry eval_command;
extern const CommandEntry board_command;
extern const CommandEntry command_command;
extern const CommandEntry bench_command;
extern const CommandEntry soak_command;
extern const CommandEntry serve_command;
extern const CommandEntry egdb_command;

// Every command, in the order the command list shows them.
std::span<const CommandEntry* const> all_commands();
// The command of that name, or null.
const CommandEntry* find_command(const char* name);

// tavrin --version
int print_version();

// tavrin.exe started by a double-click: `serve --open` in its own window.
int serve_double_clicked();

}  // namespace tavrin::cli
