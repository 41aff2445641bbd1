// A move typed by a person, any bytes (broken UTF-8 included), against a
// position given as a FEN line before it: a refusal says why in one line; a
// move found is legal, has the squares typed at its ends, and its own text
// names it again; the check through the engine's islegal agrees with the
// host's own.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_text.h"
#include "host/engine_library.h"
#include "host/game.h"
#include "host/move_entry.h"
#include "host/notation.h"

using namespace tavrin;

namespace {

const host::EngineLibrary& builtin_engine() {
    static const host::EngineLibrary engine = [] {
        host::EngineLibrary loaded;
        std::string error;
        FUZZ_CHECK(host::load_engine("builtin", loaded, error));
        return loaded;
    }();
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [position, text] = fuzz::split_position(fuzz::text_of(data, size));
    host::MoveEntry entry;
    std::string error;
    Move entered{};
    const bool entered_ok = host::enter_move(text, position, builtin_engine(), entered, error);
    if (!host::parse_move_entry(text, entry, error)) {
        fuzz::check_message(error);
        FUZZ_CHECK(!entered_ok);
        return 0;
    }
    FUZZ_CHECK(entry.count >= 2 && entry.count <= MAX_CAPTURES + 1);
    for (int k = 0; k < entry.count; ++k) FUZZ_CHECK(entry.squares[k] >= 1 && entry.squares[k] <= 32);

    Move move{};
    const bool found = host::find_entered_move(entry, position, move, error);
    FUZZ_CHECK(found == entered_ok);
    if (!found) {
        fuzz::check_message(error);
        return 0;
    }
    FUZZ_CHECK(fuzz::same_move(move, entered));
    MoveList list;
    const int count = host::legal_moves(position, list);
    bool legal = false;
    for (int i = 0; i < count; ++i) legal = legal || fuzz::same_move(list[i], move);
    FUZZ_CHECK(legal);
    FUZZ_CHECK(cell_to_square(move_from_cell(move)) == entry.squares[0]);
    FUZZ_CHECK(cell_to_square(move_to_cell(move)) == entry.squares[entry.count - 1]);
    // The move's own text names it, in either notation.
    for (const bool algebraic : {false, true}) {
        host::MoveEntry again;
        Move named{};
        FUZZ_CHECK(host::parse_move_entry(host::move_text(move, algebraic), again, error));
        FUZZ_CHECK(host::find_entered_move(again, position, named, error));
        FUZZ_CHECK(fuzz::same_move(named, move));
    }
    return 0;
}
