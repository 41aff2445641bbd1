// A move typed by a person: algebraic squares ("c3-d4", "c3:e5", "c3:e5:g7")
// or host numbers ("22-18", "22x15"), checked and resolved to one legal move.
#pragma once

#include <string>
#include <string_view>

#include "board/board.h"
#include "host/engine_library.h"
#include "host/position_text.h"

namespace tavrin::host {

struct MoveEntry {
    int squares[MAX_CAPTURES + 1];  // origin, any landing squares named, destination
    int count;
    bool algebraic;  // typed with letters: answers use the same notation
    bool capture;    // typed with 'x' or ':'
};

// Reads the squares of a typed move; '-', 'x' and ':' all separate squares.
// On failure returns false and a one-line reason.
bool parse_move_entry(std::string_view text, MoveEntry& entry, std::string& error);

// The one legal move of `position` that starts and ends on the entry's squares
// and passes through the landing squares it names, in order; of several, the
// one whose first landing squares they are. When none or several match,
// returns false and says why (several: which landing squares to name).
bool find_entered_move(const MoveEntry& entry, const Position& position, Move& move,
                       std::string& error);

enum class RecordMoveFit { one, none, several };
// The legal move of `position` that a record's move text names: squares as a
// person types them, or the Russian short notation ("gf4": the file it starts
// from, the square it ends on), which may fit several moves.
RecordMoveFit find_record_move(std::string_view text, const Position& position, Move& move, std::string& error);

// The whole check of a typed move: parsed, accepted by the engine's islegal
// for its two ends, then resolved with find_entered_move.
bool enter_move(std::string_view text, const Position& position, const EngineLibrary& engine,
                Move& move, std::string& error);

}  // namespace tavrin::host
