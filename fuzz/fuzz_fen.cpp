// FEN as a person or a PDN tag writes it, any bytes: a refusal says why in
// one line; a position read holds only the four piece codes on its playable
// cells, and its FEN reads back as the same position; a position refused as
// one no game reaches is read by parse_fen alone, and a game position has a
// verdict.
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "host/game.h"

using namespace tavrin;

namespace {

bool holds_piece_codes_only(const host::Position& position) {
    if (position.side != WHITE && position.side != BLACK) return false;
    for (int cell = 0; cell < BOARD_CELLS; ++cell) {
        const int value = position.board[cell];
        if (!is_playable_cell(cell)) {
            if (value != OFF_BOARD) return false;
        } else if (value != EMPTY && value != WHITE_MAN && value != BLACK_MAN && value != WHITE_KING &&
                   value != BLACK_KING) {
            return false;
        }
    }
    return true;
}

bool same_position(const host::Position& a, const host::Position& b) {
    return a.side == b.side && a.board == b.board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    host::Position position{}, game_position{};
    std::string error, game_error;
    const bool read = host::parse_fen(text, position, error);
    const bool game = host::parse_game_fen(text, game_position, game_error);
    if (!read) {
        fuzz::check_message(error);
        FUZZ_CHECK(!game);
        return 0;
    }
    FUZZ_CHECK(holds_piece_codes_only(position));
    const std::string fen = host::to_fen(position);
    host::Position again{};
    FUZZ_CHECK(host::parse_fen(fen, again, error));
    FUZZ_CHECK(same_position(again, position));
    FUZZ_CHECK(host::to_fen(again) == fen);
    if (!game) {
        fuzz::check_message(game_error);
        FUZZ_CHECK(!host::unreachable_reason(position).empty());
        return 0;
    }
    FUZZ_CHECK(same_position(game_position, position));
    FUZZ_CHECK(host::unreachable_reason(position).empty());
    const host::Game started = host::new_game(position);
    FUZZ_CHECK(started.positions.size() == 1);
    FUZZ_CHECK((started.outcome == host::Outcome::ongoing) == started.reason.empty());
    return 0;
}
