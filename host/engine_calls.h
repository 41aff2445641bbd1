// Asking an engine to move through its getmove export, and reading its answer
// back as one of the legal moves of the position.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "board/board.h"
#include "engine/builtin.h"
#include "host/engine_library.h"
#include "host/position_text.h"

namespace tavrin::host {

void position_to_host(const Position& position, HostBoard host);

// The legal move (of the `count` in `list`) that the engine's board `after`
// and its record describe, or null when none does. Two sequences can leave the
// same board (a king taking the same pieces in another order), so the record's
// order of captured squares decides between them.
const Move* find_played_move(const Position& position, const MoveList& list, int count, const Board& after,
                             const HostMove& record);

// The legal move a search of the built-in engine played on `after`, read
// back as an engine library's move is: from the board after it and its
// record. None when it played nothing.
std::optional<Move> builtin_move_played(const Position& position, const Board& after,
                                        const builtin::SearchResult& searched);

// Room for an engine that writes more than this engine's longest line.
inline constexpr int ENGINE_STATUS_SIZE = 4096;
using EngineStatus = std::array<char, ENGINE_STATUS_SIZE>;

struct EngineAnswer {
    Move move;
    int result_code;     // getmove's result: 1 winning, 2 losing, 3 otherwise
    std::string status;  // the last status line
};

// Has the engine play for the side to move within `seconds`; `stop` is the
// flag that a watcher may raise meanwhile. The engine's board and record must
// describe a legal move of the position; otherwise returns false with the
// reason (an illegal move, a refused call).
bool ask_engine(const EngineLibrary& engine, const Position& position, double seconds, int* stop, EngineAnswer& answer,
                std::string& error);
// The same with a status buffer of the caller's, which another thread may read
// while the engine writes its lines into it.
bool ask_engine(const EngineLibrary& engine, const Position& position, double seconds, int* stop, EngineStatus& status,
                EngineAnswer& answer, std::string& error);

// The built-in engine searching as getmove does (the time alone, keys from
// the clock), each status line handed to `on_line` on the engine's thread as
// it is written. A "[thinking]" line is handed with the line of play the
// table holds once its iteration is done ("[PV ...]", as "[done]" writes it):
// read there, between iterations, it is the line of that depth.
bool ask_builtin_engine(const Position& position, double seconds, const int* stop,
                        const std::function<void(const std::string& line)>& on_line, EngineAnswer& answer,
                        std::string& error);

// Sends "set hashsize MB"; false with a reason when the engine refuses it.
bool set_engine_hash(const EngineLibrary& engine, int megabytes, std::string& error);

// The engine's name from its "name" command, or `fallback`.
std::string engine_name(const EngineLibrary& engine, const std::string& fallback);

}  // namespace tavrin::host
