// A move typed by a person: algebraic squares ("c3-d4", "c3:e5", "c3:e5:g7")
// or host numbers ("22-18", "22x15"), checked and resolved to one legal move;
// and a move as a game record writes it, the Russian short notation too.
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

// The whole check of a typed move: parsed, accepted by the engine's islegal
// for its two ends, then resolved with find_entered_move.
bool enter_move(std::string_view text, const Position& position, const EngineLibrary& engine,
                Move& move, std::string& error);

// How many legal moves a record's move text fits.
enum class RecordMoveFit { one, none, several };

// The legal move of `position` that a game record's move text names, the text
// already without its move number and its '!'/'?' glyphs: any form that
// parse_move_entry reads, or the Russian short notation, the file the move
// starts from and the square it ends on ("gf4"; a capture alike, "ec5" for
// e3:c5, a multiple one by its last square, "ae5" for a1:c3:e5), in either
// case. Routes that take the same pieces to the same square are one move.
// `several`: the text fits more than one move, and the error names each with
// every square it lands on ("'cd4' fits c3-d4 and c5-d4"); `none`: the
// error says why. `move` is set only for `one`.
RecordMoveFit find_record_move(std::string_view text, const Position& position, Move& move,
                               std::string& error);

}  // namespace tavrin::host
