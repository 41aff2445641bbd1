// A move typed by a person, any bytes (broken UTF-8 included), against a
// position given as a FEN line before it: a refusal says why in one line; a
// move found is legal, has the squares typed at its ends, and its own text
// names it again; the check through the engine's islegal agrees with the
// host's own. Read as a record's move, the text names the move typed, or in
// the short notation a legal move from its file to its square; any move read
// is named again by its texts in a record.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_text.h"
#include "host/engine_library.h"
#include "host/game.h"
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

bool is_legal(const host::Position& position, const Move& move) {
    MoveList list;
    const int count = host::legal_moves(position, list);
    for (int i = 0; i < count; ++i)
        if (fuzz::same_move(list[i], move)) return true;
    return false;
}

bool same_result(const host::Position& position, const Move& a, const Move& b) {
    return host::play_move(position, a).board == host::play_move(position, b).board;
}

// The move as a record writes it names it again: whole in either notation, and
// by its file and last square, unless that fits another move too, which the
// refusal then names with it.
void check_record_texts(const host::Position& position, const Move& move) {
    std::string error;
    for (const bool algebraic : {false, true}) {
        Move named{};
        FUZZ_CHECK(host::find_record_move(host::move_text(move, algebraic), position, named, error) ==
                   host::RecordMoveFit::one);
        FUZZ_CHECK(same_result(position, named, move));
    }
    const std::string full = host::move_text(move, true);
    const std::string short_text = full.substr(0, 1) + full.substr(full.size() - 2);
    Move named{};
    const host::RecordMoveFit fit = host::find_record_move(short_text, position, named, error);
    FUZZ_CHECK(fit != host::RecordMoveFit::none);
    if (fit == host::RecordMoveFit::one) {
        FUZZ_CHECK(same_result(position, named, move));
    } else {
        fuzz::check_message(error);
        FUZZ_CHECK(error.find(full.substr(0, 2)) != std::string::npos);
    }
}

// A move read from a record by the short notation, typed as the file it starts
// from and the square it ends on.
bool fits_short_text(std::string_view text, const Move& move) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (text.size() != 3) return false;
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string full = host::move_text(move, true);
    return lower[0] == full[0] && lower.substr(1) == full.substr(full.size() - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [position, text] = fuzz::split_position(fuzz::text_of(data, size));
    host::MoveEntry entry;
    std::string error;
    Move entered{};
    const bool entered_ok = host::enter_move(text, position, builtin_engine(), entered, error);
    Move recorded{};
    std::string record_error;
    const host::RecordMoveFit fit = host::find_record_move(text, position, recorded, record_error);
    if (fit == host::RecordMoveFit::one) {
        FUZZ_CHECK(is_legal(position, recorded));
        check_record_texts(position, recorded);
    } else {
        fuzz::check_message(record_error);
    }
    if (!host::parse_move_entry(text, entry, error)) {
        fuzz::check_message(error);
        FUZZ_CHECK(!entered_ok);
        // No typed form: a record's move it names is in the short notation.
        FUZZ_CHECK(fit != host::RecordMoveFit::one || fits_short_text(text, recorded));
        return 0;
    }
    FUZZ_CHECK(entry.count >= 2 && entry.count <= MAX_CAPTURES + 1);
    for (int k = 0; k < entry.count; ++k) FUZZ_CHECK(entry.squares[k] >= 1 && entry.squares[k] <= 32);

    Move move{};
    const bool found = host::find_entered_move(entry, position, move, error);
    FUZZ_CHECK(found == entered_ok);
    // A record's move typed in a form a person types is the move typed.
    FUZZ_CHECK(found == (fit == host::RecordMoveFit::one));
    if (!found) {
        fuzz::check_message(error);
        return 0;
    }
    FUZZ_CHECK(fuzz::same_move(move, entered));
    FUZZ_CHECK(fuzz::same_move(move, recorded));
    FUZZ_CHECK(is_legal(position, move));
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
