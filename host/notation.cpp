#include "host/notation.h"

#include "board/square_numbers.h"

namespace tavrin::host {
namespace {

std::string square_text(int square, bool algebraic) {
    return algebraic ? square_name(square) : std::to_string(square);
}

}  // namespace

int move_squares(const Move& move, int squares[MAX_CAPTURES + 1]) {
    squares[0] = cell_to_square(move_from_cell(move));
    const int captures = capture_count(move);
    if (captures == 0) {
        squares[1] = cell_to_square(move_to_cell(move));
        return 2;
    }
    for (int k = 0; k < captures; ++k)
        squares[k + 1] = cell_to_square(k + 1 == captures ? move_to_cell(move)
                                                          : packed_cell(move.path[k]));
    return captures + 1;
}

std::string move_text(const Move& move, bool algebraic) {
    int squares[MAX_CAPTURES + 1];
    const int count = move_squares(move, squares);
    const char separator = capture_count(move) == 0 ? '-' : algebraic ? ':' : 'x';
    std::string text = square_text(squares[0], algebraic);
    for (int k = 1; k < count; ++k) {
        text += separator;
        text += square_text(squares[k], algebraic);
    }
    return text;
}

std::string record_move_text(const Position&, const Move& move, bool algebraic) {
    return move_text(move, algebraic);
}

std::string describe_move(const Move& move) {
    std::string text = move_text(move, true);
    text.append(" (").append(move_text(move, false)).append(")");
    if (capture_count(move) > 0) {
        text += ", takes";
        for (int k = 0; k < capture_count(move); ++k)
            text.append(" ").append(square_name(cell_to_square(packed_cell(move.captured[k]))));
    }
    if (!(packed_code(move.from) & KING) && (packed_code(move.to) & KING)) text += ", crowned";
    return text;
}

}  // namespace tavrin::host
