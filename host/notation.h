// Moves as text, both ways, for every command, move list, record, page and
// engine line: the host's numbers ("22-18", "22x15x8") or algebraic squares
// ("c3-d4", "c3:e5:c7"), written through every landing square of a capture
// and without the engine's padding; and text read back into legal moves by
// the rule of whoever wrote it: a person's typed move strictly, a record's
// move with the Russian short notation too, an engine's by its two squares.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "host/engine_library.h"
#include "host/position_text.h"
#include "host/reason.h"

namespace tavrin::host {

// ---- A move as text

// The squares the mover stands on: its origin, then each landing square of a
// capture (only the destination for a quiet move). Returns the count.
int move_squares(const Move& move, int squares[MAX_CAPTURES + 1]);

// Squares one after another as a move is written: '-' between the squares of
// a quiet move, 'x' between the numbers of a capture, ':' between its
// algebraic squares.
std::string route_text(std::span<const int> squares, bool capture, bool algebraic);

// The move through every square it stands on (move_squares), as route_text
// writes them.
std::string move_text(const Move& move, bool algebraic);

// The move as a record writes it; the same text as move_text, whatever other
// moves the position holds.
std::string record_move_text(const Position& position, const Move& move, bool algebraic);

// "c3:e5:g7 (22x15x8), takes d4 f6, crowned": both notations, the captured
// pieces and a promotion.
std::string describe_move(const Move& move);

// Two records of one move: the same piece on the same path, the same pieces
// taken in the same order.
bool same_move(const Move& a, const Move& b);

// ---- A move typed by a person

struct MoveEntry {
    int squares[MAX_CAPTURES + 1];  // origin, any landing squares named, destination
    int count;
    bool algebraic;  // typed with letters: answers use the same notation
    bool capture;    // typed with 'x' or ':'
};

// Reads the squares of a typed move ("c3-d4", "c3:e5:g7", "22x15", "e3f4",
// "C3 D4"); '-', 'x' and ':' all separate squares. On failure returns false
// and a one-line reason, with the move in Latin letters when it was typed in
// Cyrillic letters: the look-alike ones ("с3-д4") or the keys of the Russian
// layout ("с3-в4", typed with the keys c3-d4).
bool parse_move_entry(std::string_view text, MoveEntry& entry, Reason& error);
bool parse_move_entry(std::string_view text, MoveEntry& entry, std::string& error);

// The one legal move of `position` that starts and ends on the entry's squares
// and passes through the landing squares it names, in order; of several, the
// one whose first landing squares they are. Routes that take the same pieces
// to the same square are one move. When none or several match, returns false
// and says why (several: which landing squares to name).
bool find_entered_move(const MoveEntry& entry, const Position& position, Move& move, Reason& error);
bool find_entered_move(const MoveEntry& entry, const Position& position, Move& move, std::string& error);

// The whole check of a typed move: parsed, accepted by the engine's islegal
// for its two ends, then resolved with find_entered_move.
bool enter_move(std::string_view text, const Position& position, const EngineLibrary& engine, Move& move,
                std::string& error);

// ---- A move as a game record writes it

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
RecordMoveFit find_record_move(std::string_view text, const Position& position, Move& move, std::string& error);

// ---- A move as an engine writes it

// The legal move of `position` that an engine names by its two squares
// ("22-18", "18x 9" with the padding of its numbers). Two squares may fit
// several legal moves: a king round a ring either way, two captures that end
// on one square by different pieces. The engine means the last of them in
// generation order (legal_moves' order is the engine's): its status lines
// report, and its principal variation plays on from, the last move of its
// list with the two squares that its table holds. (islegal, which answers a
// host's two squares with the first, writes no line.) False when no legal
// move has those squares.
bool engine_move(const Position& position, std::string_view text, Move& move);

// ---- Lines of moves

// The moves of an engine's line ("[PV 22-18  9-14 ...]", split into its
// moves), each read by engine_move in turn from `position`, up to the first
// that names no legal move.
std::vector<Move> engine_line(Position position, const std::vector<std::string>& texts);

// The moves of a record's line ("22-18", "9x18", "c3:e5:c7", "gf4"), each
// read by find_record_move in turn from `position`, up to the first that
// names no move or several.
std::vector<Move> record_line(Position position, const std::vector<std::string>& texts);

// The moves of a line from `position` as a record writes them.
std::vector<std::string> line_texts(const Position& position, const std::vector<Move>& line, bool algebraic);

}  // namespace tavrin::host
