// Checks of the engine library through its three exports, called as a board
// program calls them. Shared by the 32-bit Linux host and the Windows host.
#pragma once

#include "engine/tavrin.h"

namespace tavrin::platform {

struct EngineExports {
    TavrinGetMove getmove = nullptr;
    TavrinIsLegal islegal = nullptr;
    TavrinEngineCommand enginecommand = nullptr;
};

// Runs getmove(board, side, seconds, status, stop, 0, 0, record) on a thread
// of its own, raises *stop from the calling thread a moment later and returns
// getmove's result. Ends the process with a failure when getmove does not
// return soon after the stop.
using StoppedCall = int (*)(const EngineExports& engine, int board[8][8], int side, double seconds, char* status,
                            int* stop, HostMove* record);

// Runs every check on a library loaded just before: the first command reads
// the hash size the library starts with; with `stopped_call`, also a move
// request stopped from another thread. Prints each failed check and a closing
// count; returns the number of failed checks.
int run_host_checks(const EngineExports& engine, StoppedCall stopped_call = nullptr);

}  // namespace tavrin::platform
