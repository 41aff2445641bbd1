/*
 * Turns FEN text for a draughts position into a board and side to move, and writes a position back
 * as FEN. The parse_fen overloads all end in the one that fills a Reason: it splits the text at
 * its colons, hands the two piece lists to parse_pieces and what follows them to parse_extras. The
 * parse_game_fen overloads run that same parse and then put the result to unreachable, which
 * refuses positions no game could show. Results are built in locals and copied out only on
 * success, so a failed parse leaves the caller's position and extras as they were.
 */
#include "host/position_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/builtin.h"
#include "host/echo.h"

namespace tavrin::host {
namespace {

// Returns 0 for anything but a square number, which callers can test because squares count from 1.
// The two-character limit comes first, so the sum cannot overflow; a leading zero is accepted, so
// "07" reads as 7.
int parse_number(std::string_view text) {
    if (text.empty() || text.size() > 2) return 0;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= PLAYABLE_CELLS ? value : 0;
}

// Line ends are not blanks here: parse_fen strips them from the end of the text, and one in the
// middle makes the field it touches invalid.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's characters, not a copy, so it lives only as long as they
// do. Text of blanks alone becomes empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char above 127 can have.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// One piece list: "W21,22,K29" or "B1-12", in either case, with blanks
// around its items. Adds pieces of `colour` to the board.
bool parse_pieces(std::string_view text, int colour, Board& board, Reason& error) {
    const char colour_letter = colour == WHITE ? 'W' : 'B';
    text = trimmed(text);
    if (text.empty() || upper(text[0]) != colour_letter) {
        error = {"fen_list_start"_kind,
                 std::string("expected a piece list starting with '") + colour_letter + "'",
                 {{"letter", std::string(1, colour_letter)}}};
        return false;
    }
    // A letter with nothing after it is a valid list: that side has no pieces, as to_fen writes
    // it.
    text.remove_prefix(1);
    if (trimmed(text).empty()) return true;
    while (true) {
        // With no comma left, find gives npos and substr takes the whole remainder, so the last
        // item needs no special case.
        const size_t comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        if (item.empty()) {
            error = {"fen_empty_square"_kind, "empty square in the piece list"};
            return false;
        }
        // The kind holds for the whole item, so "K1-3" places three kings, while the next item
        // starts as a man again.
        int kind = MAN;
        if (upper(item[0]) == 'K') {
            kind = KING;
            item.remove_prefix(1);
            if (trimmed(item).empty()) {
                error = {"fen_bad_square"_kind,
                         std::string("'K' without its square in ") + (colour == WHITE ? "White's" : "Black's") +
                             " pieces: a king is K and its square, e.g. K21",
                         {{"square", "K"}}};
                return false;
            }
        }
        int first = 0, last = 0;
        const size_t dash = item.find('-');
        if (dash == std::string_view::npos) {
            first = last = parse_square(item);
        } else {
            // Ranges take numbers only, not names such as "a1". One test of first then covers each
            // bad case: an unreadable last is 0, hence below a readable first, and a reversed
            // "12-9" has 12 > 9, so both set first to 0.
            first = parse_number(trimmed(item.substr(0, dash)));
            last = parse_number(trimmed(item.substr(dash + 1)));
            if (first > last) first = 0;
        }
        if (first == 0) {
            error = {"fen_bad_square"_kind, "bad square " + quoted_input(item), {{"square", echoed(item)}}};
            return false;
        }
        for (int square = first; square <= last; ++square) {
            const int cell = square_to_cell(square);
            // Both colours' lists fill the same board, so this catches a square repeated within a
            // list, inside overlapping ranges, or claimed by both sides.
            if (board[cell] != EMPTY) {
                error = {"fen_square_twice"_kind,
                         "square " + std::to_string(square) + " is given twice",
                         {{"square", std::to_string(square)}}};
                return false;
            }
            // Colour and kind are separate bits of one cell value; unreachable and to_fen test
            // them with & on their own.
            board[cell] = colour | kind;
        }
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
        // A comma may end the list.
        if (trimmed(text).empty()) return true;
    }
}

// The fields after the piece lists, "H0:F1" in any order, each at most once.
bool parse_extras(std::string_view text, FenExtras& extras, Reason& error) {
    while (true) {
        // Each pass takes the field up to the next colon; the last one has no colon and ends the
        // loop below.
        const size_t colon = text.find(':');
        const std::string_view field = trimmed(text.substr(0, colon));
        const char letter = field.empty() ? 0 : upper(field[0]);
        if (letter == 'W' || letter == 'B') {  // a third piece list
            error = {"fen_two_lists"_kind, "expected two piece lists after the side to move"};
            return false;
        }
        if (letter != 'H' && letter != 'F') {
            // An empty field without a further colon means the text stopped right after one; an
            // empty field before a colon means two colons in a row. They get different advice.
            if (field.empty() && colon == std::string_view::npos)
                error = {"fen_empty_field"_kind,
                         "the FEN ends in ':' with nothing after it: drop the last ':' (or give H0, F1 after it)"};
            else if (field.empty())
                error = {"fen_empty_field"_kind, "empty field between two ':' after the piece lists"};
            else
                error = {"fen_unknown_field"_kind,
                         "unknown field " + quoted_input(field) +
                             " after the piece lists: expected H and the half-move clock or F and the move number",
                         {{"field", echoed(field)}}};
            return false;
        }
        const char* name = letter == 'H' ? "half-move clock" : "move number";
        int& value = letter == 'H' ? extras.halfmove_clock : extras.move_number;
        // A negative value means "not given yet", so the extras passed in must start with both
        // fields below 0. The clock's lowest value, 0, already counts as given.
        if (value >= 0) {
            error = {letter == 'H' ? "fen_clock_twice"_kind : "fen_move_number_twice"_kind,
                     std::string("the ") + name + " is given twice"};
            return false;
        }
        // Five digits at most: no game comes near 99999 moves, and a count of
        // moves made from it cannot overflow.
        const std::string_view digits = trimmed(field.substr(1));
        const int lowest = letter == 'H' ? 0 : 1;
        // -1 marks bad digits and stops the loop at the first one. For "H12" number goes 0, 1, 12;
        // "H" alone or six digits start at -1. Since -1 is below either lowest value, the one test
        // that follows also turns down "F0".
        int number = digits.empty() || digits.size() > 5 ? -1 : 0;
        for (size_t i = 0; i < digits.size() && number >= 0; ++i)
            number = digits[i] >= '0' && digits[i] <= '9' ? number * 10 + (digits[i] - '0') : -1;
        if (number < lowest) {
            error = {letter == 'H' ? "fen_bad_clock"_kind : "fen_bad_move_number"_kind,
                     std::string("bad ") + name + " " + quoted_input(field) + ": expected " + letter +
                         " and a number from " + std::to_string(lowest) + " to 99999, e.g. " + letter +
                         std::to_string(lowest),
                     {{"field", echoed(field)}}};
            return false;
        }
        value = number;
        if (colon == std::string_view::npos) return true;
        text.remove_prefix(colon + 1);
    }
}

}  // namespace

// Accepts a number or a file and rank in either case, and returns 0 when the text names no
// playable square. The two forms cannot be confused, since a number never starts with a letter.
int parse_square(std::string_view text) {
    // A file of 0 for any other length fails the range test before text[1] is read, so short text
    // goes on to parse_number.
    const char file = text.size() == 2 ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[0]))) : 0;
    if (file >= 'a' && file <= 'h' && text[1] >= '1' && text[1] <= '8') {
        // Both axes run against the algebraic ones: "a1" gives x 7, y 7 and "b8" gives x 6, y 0.
        // square_name undoes exactly this, so the two must change together.
        const int x = 7 - (file - 'a');
        const int y = 8 - (text[1] - '0');
        const int cell = xy_to_cell(x, y);
        return cell == 0 ? 0 : cell_to_square(cell);
    }
    return parse_number(text);
}

// The inverse of parse_square's algebraic form, with "?" for a number that has no cell.
std::string square_name(int square) {
    const int cell = square_to_cell(square);
    if (cell == 0) return "?";
    const HostSquare s = cell_to_xy(cell);
    // The braces build a string of two characters: x 6, y 0 gives 'b' and '8'.
    return {static_cast<char>('a' + 7 - s.x), static_cast<char>('0' + 8 - s.y)};
}

// The extras are still parsed and checked, then discarded: a bad clock field fails this overload
// too.
bool parse_fen(std::string_view text, Position& position, std::string& error) {
    FenExtras extras;
    return parse_fen(text, position, extras, error);
}

bool parse_fen(std::string_view text, Position& position, FenExtras& extras, std::string& error) {
    Reason reason;
    if (parse_fen(text, position, extras, reason)) return true;
    // Only the English text is handed on; the kind and details of the Reason are lost to callers
    // of this form.
    error = std::move(reason.text);
    return false;
}

bool parse_fen(std::string_view text, Position& position, FenExtras& extras, Reason& error) {
    // Trailing line ends and full stops go first, so a line copied from a file or a sentence still
    // parses.
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.remove_suffix(1);
    text = trimmed(text);
    if (!text.empty() && text.front() == '[') {  // a PDN tag: [FEN "..."]
        const size_t open = text.find('"'), close = text.rfind('"');
        // With a single quote mark both searches find the same place, so close <= open also covers
        // a tag that is never closed.
        if (open == std::string_view::npos || close <= open) {
            error = {"fen_unterminated_tag"_kind, "unterminated FEN tag"};
            return false;
        }
        text = text.substr(open + 1, close - open - 1);
    }
    Position result{empty_board(), WHITE};
    const size_t first = text.find(':');
    if (first == std::string_view::npos) {
        error = {"fen_form"_kind, "expected SIDE:WHITE-PIECES:BLACK-PIECES"};
        return false;
    }
    const std::string_view side = trimmed(text.substr(0, first));
    if (side.size() == 1 && upper(side[0]) == 'W') result.side = WHITE;
    else if (side.size() == 1 && upper(side[0]) == 'B') result.side = BLACK;
    else {
        error = {"fen_side"_kind, "side to move must be W or B, not " + quoted_input(side), {{"side", echoed(side)}}};
        return false;
    }
    std::string_view rest = text.substr(first + 1);
    std::string_view lists[2];
    const size_t second = rest.find(':');
    if (second == std::string_view::npos) {
        error = {"fen_two_lists"_kind, "expected two piece lists after the side to move"};
        return false;
    }
    lists[0] = trimmed(rest.substr(0, second));
    const size_t third = rest.find(':', second + 1);
    lists[1] =
        trimmed(rest.substr(second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1));
    // Either order is accepted: each list names its colour.
    if (!lists[0].empty() && upper(lists[0][0]) == 'B') std::swap(lists[0], lists[1]);
    // After the swap White's list must be first. Two lists of the same colour fail here or on the
    // next line, because parse_pieces insists on its own letter.
    if (!parse_pieces(lists[0], WHITE, result.board, error)) return false;
    if (!parse_pieces(lists[1], BLACK, result.board, error)) return false;
    // Without a third colon this stays at its defaults and still overwrites the caller's extras,
    // so values from an earlier parse do not linger.
    FenExtras read;
    if (third != std::string_view::npos && !parse_extras(rest.substr(third + 1), read, error)) return false;
    position = result;
    extras = read;
    return true;
}

// An empty text in the Reason returned means no objection. A side with no pieces passes as long as
// the other has some.
Reason unreachable(const Position& position) {
    // The side that made the last capture keeps its pieces.
    if (std::all_of(PLAYABLE.begin(), PLAYABLE.end(), [&](int cell) { return position.board[cell] == EMPTY; }))
        return {"position_no_pieces"_kind, "there are no pieces on the board"};
    for (const int colour : {WHITE, BLACK}) {
        const char* name = side_name(colour);
        const std::string side = colour == WHITE ? "white" : "black";
        int pieces = 0;
        for (const int cell : PLAYABLE) {
            const int value = position.board[cell];
            // Skips the other side's pieces, so the count and the crowning-row test concern one
            // colour per pass, White first.
            if (value == EMPTY || !(value & colour)) continue;
            ++pieces;
            if ((value & MAN) && is_promotion_cell(colour, cell)) {
                const int number = cell_to_square(cell);
                const std::string square = std::to_string(number);
                const std::string row = colour == WHITE ? "1-4" : "29-32";
                return {"position_man_on_crowning_row"_kind,
                        std::string(name) + " man on " + square + ": a man on its crowning row (" + row +
                            ") would be a king",
                        {{"side", side},
                         {"square", square},
                         {"row", row},
                         {"square_algebraic", square_name(number)},
                         {"row_algebraic", colour == WHITE ? "b8-h8" : "a1-g1"}}};
            }
        }
        // Compared after the whole board is scanned, so a man on the crowning row is reported
        // ahead of the same side's excess of pieces.
        if (pieces > PIECES_PER_SIDE)
            return {"position_too_many_pieces"_kind,
                    std::string(name) + " has " + std::to_string(pieces) + " pieces; a side has at most " +
                        std::to_string(PIECES_PER_SIDE),
                    {{"side", side}, {"count", std::to_string(pieces)}, {"most", std::to_string(PIECES_PER_SIDE)}}};
    }
    return {};
}

std::string unreachable_reason(const Position& position) { return unreachable(position).text; }

bool parse_game_fen(std::string_view text, Position& position, std::string& error) {
    FenExtras extras;
    return parse_game_fen(text, position, extras, error);
}

bool parse_game_fen(std::string_view text, Position& position, FenExtras& extras, std::string& error) {
    Reason reason;
    if (parse_game_fen(text, position, extras, reason)) return true;
    error = std::move(reason.text);
    return false;
}

bool parse_game_fen(std::string_view text, Position& position, Reason& error) {
    FenExtras extras;
    return parse_game_fen(text, position, extras, error);
}

bool parse_game_fen(std::string_view text, Position& position, FenExtras& extras, Reason& error) {
    Position parsed;
    FenExtras read;
    if (!parse_fen(text, parsed, read, error)) return false;
    Reason why = unreachable(parsed);
    if (!why.text.empty()) {
        // Braced initialisers are evaluated left to right, so why.text is read for the message
        // before why is moved in as the nested cause. Swapping the order would lose the text.
        error = {"impossible_position"_kind, "impossible position: " + why.text, {}, {std::move(why)}};
        return false;
    }
    position = parsed;
    extras = read;
    return true;
}

// Writes both lists even when one is empty, squares in rising order, without ranges or clock and
// move fields, so equal positions give equal text. A white king on 21, a white man on 22 and a
// black man on 1, White to move, give "W:WK21,22:B1", which parse_fen reads back.
std::string to_fen(const Position& position) {
    std::string text = position.side == WHITE ? "W" : "B";
    for (const int colour : {WHITE, BLACK}) {
        text += colour == WHITE ? ":W" : ":B";
        bool first = true;
        for (int square = 1; square <= PLAYABLE_CELLS; ++square) {
            const int value = position.board[square_to_cell(square)];
            if (value == EMPTY || !(value & colour)) continue;
            if (!first) text += ',';
            first = false;
            if (value & KING) text += 'K';
            text += std::to_string(square);
        }
    }
    return text;
}

}  // namespace tavrin::host
