// Engine status lines, any bytes, read as the hosts read them: after a FEN
// line for the position searched, each line is parsed and taken into the
// search's report. The report keeps figures only from lines that carry them,
// a stopped search has ended, and the moves it names are legal ones: of
// several with the two squares named, the last in generation order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "host/game.h"
#include "host/notation.h"
#include "host/status_line.h"

using namespace tavrin;

namespace {

// `move` is among the legal moves of `position`, and no later one there has
// its two squares.
bool is_last_with_its_squares(const host::Position& position, const Move& move) {
    MoveList list;
    const int count = host::legal_moves(position, list);
    int index = -1;
    for (int i = 0; i < count; ++i) {
        if (fuzz::same_move(list[i], move)) index = i;
        else if (index >= 0 && move_from_cell(list[i]) == move_from_cell(move) &&
                 move_to_cell(list[i]) == move_to_cell(move))
            return false;
    }
    return index >= 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [position, text] = fuzz::split_position(fuzz::text_of(data, size));
    MoveList list;
    const int count = host::legal_moves(position, list);
    host::SearchReport report = host::start_search_report(position);
    FUZZ_CHECK(report.forced == (count == 1));
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t newline = rest.find('\n');
        const std::string_view text_line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        host::StatusLine line;
        if (!host::parse_status_line(text_line, line)) continue;
        const bool was_ended = report.ended;
        host::read_search_line(report, line);
        FUZZ_CHECK(report.move == line.move);
        FUZZ_CHECK(!report.stopped || report.ended);
        FUZZ_CHECK(was_ended <= report.ended);
        if (report.figures) FUZZ_CHECK(report.last.kind != host::LineKind::interrupted);
        for (const std::string& move : line.pv) FUZZ_CHECK(move.find(' ') == std::string::npos);
        // The variation's moves, as far as they are legal in turn.
        host::Position walked = position;
        for (const Move& move : host::engine_line(position, line.pv)) {
            FUZZ_CHECK(is_last_with_its_squares(walked, move));
            walked = host::play_move(walked, move);
        }
        Move named;
        if (host::engine_move(position, line.move, named)) FUZZ_CHECK(is_last_with_its_squares(position, named));
    }
    return 0;
}
