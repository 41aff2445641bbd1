// PDN collections, any bytes: the collection is split a game at a time and
// each game read; a refusal says why in one printable line. Each game read is
// written in numbers and in algebraic squares, and each text reads back as
// one game that holds the same as the first (tags, comments, NAGs,
// variations, numbers, results), which writes again to the same text. The
// games written one after another split into as many games as the input did.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_text.h"
#include "host/pdn.h"

using namespace tavrin;

namespace {

// A reason or warning that a person reads: one line of printable text.
void check_reason(const std::string& message) {
    fuzz::check_message(message);
    for (const char c : message) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

void report(const std::string& what, const std::string& text) {
    const std::string both = what + "\n" + text + "\n";
    std::fwrite(both.data(), 1, both.size(), stderr);
}

std::vector<host::PdnGameText> split(std::string_view text) {
    std::vector<host::PdnGameText> games;
    host::PdnReader reader(text);
    for (host::PdnGameText game; reader.next(game);) {
        FUZZ_CHECK(game.number == static_cast<int>(games.size()) + 1);
        games.push_back(std::move(game));
    }
    // Text in memory has no read errors.
    FUZZ_CHECK(reader.error().empty());
    return games;
}

// The record written in one notation reads back as one game holding the same,
// which writes again to the same text.
void check_round_trip(const host::GameRecord& record, bool algebraic) {
    const std::string once = host::write_pdn(record, algebraic);
    const std::vector<host::PdnGameText> texts = split(once);
    if (texts.size() != 1) {
        report("the written game splits into " + std::to_string(texts.size()) + " games:", once);
        FUZZ_CHECK(texts.size() == 1);
    }
    const host::PdnGame again = host::read_pdn_game_text(texts[0], host::DEFAULT_MOVE_CAP);
    if (!again.readable) {
        report("the written game does not read back: " + again.error, once);
        FUZZ_CHECK(again.readable);
    }
    std::string difference;
    if (!host::same_record(record, again.record, &difference)) {
        report("the written game reads back with another " + difference + ":", once);
        FUZZ_CHECK(false);
    }
    const std::string twice = host::write_pdn(again.record, algebraic);
    if (twice != once) {
        report("written once:\n" + once + "\nwritten again:", twice);
        FUZZ_CHECK(twice == once);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    const std::vector<host::PdnGameText> texts = split(text);
    std::vector<host::GameRecord> records;
    bool all_readable = true;
    for (const host::PdnGameText& game_text : texts) {
        host::PdnGame game = host::read_pdn_game_text(game_text, host::DEFAULT_MOVE_CAP);
        FUZZ_CHECK(game.number == game_text.number);
        if (!game.readable) {
            check_reason(game.error);
            all_readable = false;
            continue;
        }
        if (!game.warning.empty()) check_reason(game.warning);
        // The board's list of games shows the tags read without the moves.
        FUZZ_CHECK(host::read_pdn_tags(game_text) == game.record.tags);
        check_round_trip(game.record, false);
        check_round_trip(game.record, true);
        records.push_back(std::move(game.record));
    }
    if (!all_readable) return 0;
    for (const bool algebraic : {false, true}) {
        std::string collection;
        for (const host::GameRecord& record : records) collection += host::write_pdn(record, algebraic);
        const size_t found = split(collection).size();
        if (found != texts.size()) {
            report("the " + std::to_string(texts.size()) + " games written split into " + std::to_string(found) + ":",
                   collection);
            FUZZ_CHECK(found == texts.size());
        }
    }
    return 0;
}
