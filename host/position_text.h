// Positions and squares as text: FEN in the PDN form with the host's square
// numbers (or algebraic squares).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "board/board.h"
#include "host/reason.h"

namespace tavrin::host {

struct Position {
    Board board;
    int side;  // WHITE or BLACK, to move
};

// "White" or "Black".
inline const char* side_name(int side) { return side == WHITE ? "White" : "Black"; }
// "white" or "black": a side as a reason's parts and the page name it.
inline const char* side_key(int side) { return side == WHITE ? "white" : "black"; }

// One of something for each side, indexed by WHITE and BLACK as the board's
// codes are.
template <typename T>
struct BySide {
    T white{}, black{};
    T& operator[](int side) { return side == WHITE ? white : black; }
    const T& operator[](int side) const { return side == WHITE ? white : black; }
};

// Men a side starts with, and so the most pieces a side can ever have.
inline constexpr int PIECES_PER_SIDE = 12;

inline constexpr const char* START_FEN = "W:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12";

// The fields lidraughts writes after the piece lists, "W:W21,22:B1,2:H0:F1";
// -1 for a field not given.
struct FenExtras {
    int halfmove_clock = -1;  // H: the half-move clock, 0 or more
    int move_number = -1;     // F: the number of the move to play, from 1
};

// Parses "W:W21,22,K29:B1,2,K5" (squares as numbers 1..32 or algebraic a1..h8,
// ranges like 1-12 allowed), in upper or lower case, with blanks around the
// colons and commas. After the piece lists may come ":H<number>" and
// ":F<number>", in either order, each once (numbers up to 99999); they do not
// change the position. On failure returns false and a one-line reason, and
// leaves `position` and `extras` as they were.
bool parse_fen(std::string_view text, Position& position, std::string& error);
bool parse_fen(std::string_view text, Position& position, FenExtras& extras, std::string& error);
bool parse_fen(std::string_view text, Position& position, FenExtras& extras, Reason& error);
std::string to_fen(const Position& position);

// Why no game can reach `position`, or an empty text when one can: no pieces
// at all, a man on the row where it would have been crowned, or more than 12
// pieces of a colour.
std::string unreachable_reason(const Position& position);
Reason unreachable(const Position& position);
// parse_fen, refusing a position that no game can reach with the reason
// ("impossible position", its cause the reason above).
bool parse_game_fen(std::string_view text, Position& position, std::string& error);
bool parse_game_fen(std::string_view text, Position& position, FenExtras& extras, std::string& error);
bool parse_game_fen(std::string_view text, Position& position, Reason& error);
bool parse_game_fen(std::string_view text, Position& position, FenExtras& extras, Reason& error);

// Square number 1..32 of "22", "c3" or "C3"; 0 when the text names no
// playable square.
int parse_square(std::string_view text);
// Algebraic name of a square number: 29 is "a1", 4 is "h8".
std::string square_name(int square);

}  // namespace tavrin::host
