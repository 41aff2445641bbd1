// FEN as a person or a PDN tag writes it, any bytes: a refusal says why in
// one line; a position read holds only the four piece codes on its playable
// cells, and its FEN reads back as the same position; a position refused as
// one no game reaches is read by parse_fen alone, and a game position has a
// verdict. The fields after the piece lists never change the position, are
// in range, and read back when written after its FEN.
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

bool same_position(const host::Position& a, const host::Position& b) { return a.side == b.side && a.board == b.board; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    host::Position position{}, game_position{};
    std::string error, game_error;
    const bool read = host::parse_fen(text, position, error);
    const bool game = host::parse_game_fen(text, game_position, game_error);
    host::Position with_extras{};
    host::FenExtras extras{-7, -7};
    std::string extras_error;
    FUZZ_CHECK(host::parse_fen(text, with_extras, extras, extras_error) == read);
    host::Position game_with_extras{};
    host::FenExtras game_extras{-7, -7};
    FUZZ_CHECK(host::parse_game_fen(text, game_with_extras, game_extras, extras_error) == game);
    if (!read) {
        fuzz::check_message(error);
        FUZZ_CHECK(!game);
        FUZZ_CHECK(extras.halfmove_clock == -7 && extras.move_number == -7);
        return 0;
    }
    FUZZ_CHECK(same_position(with_extras, position));
    FUZZ_CHECK(extras.halfmove_clock == -1 || (extras.halfmove_clock >= 0 && extras.halfmove_clock <= 99999));
    FUZZ_CHECK(extras.move_number == -1 || (extras.move_number >= 1 && extras.move_number <= 99999));
    if (game)
        FUZZ_CHECK(game_extras.halfmove_clock == extras.halfmove_clock &&
                   game_extras.move_number == extras.move_number);
    std::string written = host::to_fen(position);
    if (extras.move_number >= 0) written += ":F" + std::to_string(extras.move_number);
    if (extras.halfmove_clock >= 0) written += ":H" + std::to_string(extras.halfmove_clock);
    host::Position written_position{};
    host::FenExtras written_extras;
    FUZZ_CHECK(host::parse_fen(written, written_position, written_extras, extras_error));
    FUZZ_CHECK(same_position(written_position, position));
    FUZZ_CHECK(written_extras.halfmove_clock == extras.halfmove_clock &&
               written_extras.move_number == extras.move_number);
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
