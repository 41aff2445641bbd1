// PDN collections, any bytes: a refusal says why in one line; the games read
// are written out (the first byte picks numbers or algebraic squares) and
// read back as the same games, move for move, with the same tags and result,
// and writing them again gives the same text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_text.h"
#include "host/notation.h"
#include "host/pdn.h"

using namespace tavrin;

namespace {

std::string written(const std::vector<host::GameRecord>& records, bool algebraic) {
    std::string text;
    for (const host::GameRecord& record : records) text += host::write_pdn(record, algebraic);
    return text;
}

void check_same_game(const host::GameRecord& a, const host::GameRecord& b) {
    FUZZ_CHECK(host::to_fen(a.game.positions.front()) == host::to_fen(b.game.positions.front()));
    FUZZ_CHECK(a.game.moves.size() == b.game.moves.size());
    for (size_t i = 0; i < a.game.moves.size(); ++i)
        FUZZ_CHECK(host::move_text(a.game.moves[i], true) == host::move_text(b.game.moves[i], true));
    FUZZ_CHECK(a.game.outcome == b.game.outcome);
    FUZZ_CHECK(a.game.reason == b.game.reason);
    FUZZ_CHECK(a.result == b.result);
    FUZZ_CHECK(a.termination == b.termination);
    FUZZ_CHECK(a.event == b.event && a.site == b.site && a.round == b.round);
    FUZZ_CHECK(a.white == b.white && a.black == b.black);
    // An empty date is written as the day of writing.
    FUZZ_CHECK(a.date.empty() || a.date == b.date);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool algebraic = data[0] & 1;
    const std::string_view text = fuzz::text_of(data + 1, size - 1);
    std::vector<host::GameRecord> records;
    std::string error;
    if (!host::read_pdn(text, host::DEFAULT_MOVE_CAP, records, error)) {
        fuzz::check_message(error);
        return 0;
    }
    FUZZ_CHECK(static_cast<size_t>(host::count_pdn_games(text)) == records.size());

    const std::string once = written(records, algebraic);
    std::vector<host::GameRecord> again;
    if (!host::read_pdn(once, host::DEFAULT_MOVE_CAP, again, error)) {
        std::fprintf(stderr, "the written games do not read back: %s\n%s\n", error.c_str(), once.c_str());
        FUZZ_CHECK(false);
    }
    FUZZ_CHECK(again.size() == records.size());
    for (size_t i = 0; i < records.size(); ++i) check_same_game(records[i], again[i]);
    const std::string twice = written(again, algebraic);
    if (twice != once) {
        const std::string both = "written once:\n" + once + "\nwritten again:\n" + twice + "\n";
        std::fwrite(both.data(), 1, both.size(), stderr);
    }
    FUZZ_CHECK(twice == once);
    return 0;
}
