// The one move record of the library: what getmove and islegal hand back.
// The conversions of the host's board and record are in engine/builtin.h.
#pragma once

#include "board/board.h"
#include "engine/builtin.h"
#include "engine/tavrin.h"

namespace tavrin {

// The one record buffer of the process: filled by move_to_host, copied out
// whole by getmove and by islegal.
extern HostMove host_move_buffer;

// Fills host_move_buffer with the fields the move uses; other bytes keep what
// an earlier move wrote there.
void move_to_host(const Move& move);

}  // namespace tavrin
