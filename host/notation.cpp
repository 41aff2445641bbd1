/*
 * Builds the text of a move in layers: move_squares lists the squares the mover stands on,
 * route_text joins them with the separator of the notation, and move_text runs one into the other.
 * The record, description and line forms all go through move_text, so a change there shows in each
 * of them. No state is kept between calls.
 */
#include "host/notation.h"

#include "board/square_numbers.h"
#include "host/game.h"

namespace tavrin::host {
namespace {

std::string square_text(int square, bool algebraic) { return algebraic ? square_name(square) : std::to_string(square); }

}  // namespace

int move_squares(const Move& move, int squares[MAX_CAPTURES + 1]) {
    squares[0] = cell_to_square(move_from_cell(move));
    const int captures = capture_count(move);
    if (captures == 0) {
        squares[1] = cell_to_square(move_to_cell(move));
        return 2;
    }
    // The last landing square is read from the move's destination, not from its path: with two
    // captures, squares[1] is path[0], squares[2] is the destination, and 3 is returned.
    for (int k = 0; k < captures; ++k)
        squares[k + 1] = cell_to_square(k + 1 == captures ? move_to_cell(move) : packed_cell(move.path[k]));
    return captures + 1;
}

std::string route_text(std::span<const int> squares, bool capture, bool algebraic) {
    const char separator = !capture ? '-' : algebraic ? ':' : 'x';
    std::string text;
    for (size_t k = 0; k < squares.size(); ++k) {
        if (k > 0) text += separator;
        text += square_text(squares[k], algebraic);
    }
    return text;
}

std::string move_text(const Move& move, bool algebraic) {
    int squares[MAX_CAPTURES + 1];
    const int count = move_squares(move, squares);
    return route_text(std::span<const int>(squares, static_cast<size_t>(count)), capture_count(move) > 0, algebraic);
}

std::string record_move_text(const Position&, const Move& move, bool algebraic) { return move_text(move, algebraic); }

std::string describe_move(const Move& move) {
    std::string text = move_text(move, true);
    text.append(" (").append(move_text(move, false)).append(")");
    if (capture_count(move) > 0) {
        text += ", takes";
        for (int k = 0; k < capture_count(move); ++k)
            text.append(" ").append(square_name(cell_to_square(packed_cell(move.captured[k]))));
    }
    // Both ends are tested, so a piece that was a king before the move is not reported as crowned.
    if (!(packed_code(move.from) & KING) && (packed_code(move.to) & KING)) text += ", crowned";
    return text;
}

bool same_move(const Move& a, const Move& b) {
    if (a.length != b.length || a.from != b.from || a.to != b.to) return false;
    // Order counts: a ring of captures taken the other way round differs here, though it ends on
    // the same square.
    for (int k = 0; k < capture_count(a); ++k)
        if (a.captured[k] != b.captured[k] || a.path[k] != b.path[k]) return false;
    return true;
}

std::vector<std::string> line_texts(const Position& position, const std::vector<Move>& line, bool algebraic) {
    std::vector<std::string> texts;
    Position at = position;
    for (const Move& move : line) {
        texts.push_back(record_move_text(at, move, algebraic));
        at = play_move(at, move);
    }
    return texts;
}

}  // namespace tavrin::host
