// islegal with arbitrary host boards, sides and square numbers. The host's
// board is never changed; a call on an invalid position or a side without a
// move leaves the record untouched; a refused pair copies out the record
// buffer unchanged; an accepted pair names the first legal move with those
// squares.
#include <cstdint>
#include <cstring>

#include "engine/host_exchange.h"
#include "engine/tavrin.h"
#include "fuzz_checks.h"
#include "host/game.h"

using namespace tavrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ByteReader in(data, size);
    const fuzz::HostPosition position = fuzz::read_host_position(in);
    const bool raw_squares = position.flags & fuzz::RAW_SQUARES;
    const int from = raw_squares ? in.int32() : in.byte() % 34;
    const int to = raw_squares ? in.int32() : in.byte() % 34;

    fuzz::HostMemory host(position.board);
    const int result = islegal(host.board, position.side, from, to, host.record);

    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(std::memcmp(host.board, position.board, sizeof position.board) == 0);
    const bool valid = fuzz::is_valid_position(position.board, position.side);
    MoveList list;
    const int count = valid ? host::legal_moves({board_from_host(position.board), position.side}, list) : 0;
    int first_match = -1;
    for (int i = 0; i < count && first_match < 0; ++i)
        if (cell_to_square(move_from_cell(list[i])) == from && cell_to_square(move_to_cell(list[i])) == to)
            first_match = i;

    if (count == 0) {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(fuzz::same_record(*host.record, host.untouched));
        FUZZ_CHECK(fuzz::same_record(host_move_buffer, host.buffer_before));
    } else if (first_match < 0) {
        FUZZ_CHECK(result == 0);
        FUZZ_CHECK(fuzz::same_record(host_move_buffer, host.buffer_before));
        FUZZ_CHECK(fuzz::same_record(*host.record, host.buffer_before));
    } else {
        FUZZ_CHECK(result == 1);
        FUZZ_CHECK(fuzz::same_record(*host.record, host_move_buffer));
        const HostMove* record = host.record;
        const Move& move = list[first_match];
        const HostSquare from_xy = cell_to_xy(move_from_cell(move));
        const HostSquare to_xy = cell_to_xy(move_to_cell(move));
        FUZZ_CHECK(record->from_square[0] == from_xy.x && record->from_square[1] == from_xy.y);
        FUZZ_CHECK(record->to_square[0] == to_xy.x && record->to_square[1] == to_xy.y);
        FUZZ_CHECK(record->capture_count == capture_count(move));
        FUZZ_CHECK(record->piece_before == packed_code(move.from));
        FUZZ_CHECK(record->piece_after == packed_code(move.to));
        for (int k = 0; k < capture_count(move) && k < 12; ++k)
            FUZZ_CHECK(record->captured_pieces[k] == packed_code(move.captured[k]));
    }
    return 0;
}
