// Checks of the engine library through its three exports, called as a board
// program calls them. Shared by the 32-bit Linux host and the Windows host.
#pragma once

#include "engine/tavrin.h"

namespace tavrin::platform {

using GetMoveFunction = int(TAVRIN_CALL*)(int board[8][8], int side, double seconds, char* status,
                                          int* stop, int ignored1, int ignored2, HostMove* move);
using IsLegalFunction = int(TAVRIN_CALL*)(int board[8][8], int side, int from, int to,
                                          HostMove* move);
using EngineCommandFunction = int(TAVRIN_CALL*)(const char* command, char* reply);

struct EngineExports {
    GetMoveFunction getmove = nullptr;
    IsLegalFunction islegal = nullptr;
    EngineCommandFunction enginecommand = nullptr;
};

// Runs every check on a library loaded just before: the first command reads
// the hash size the library starts with. Prints each failed check and a
// closing count; returns the number of failed checks.
int run_host_checks(const EngineExports& engine);

}  // namespace tavrin::platform
