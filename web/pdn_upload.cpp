/*
 * Reads a PDN text one game at a time and either loads a single game into the session or fills a
 * page of the list. In load_pdn a requested number is loaded as soon as it is met; otherwise the
 * pass runs to the end, because only then is it known whether the first game is the only one.
 * load_read turns an unreadable game into a 400 answer before the session is touched, and gathers
 * conversion and partial reading into one notice.
 */
#include "web/pdn_upload.h"

#include <cctype>
#include <string>
#include <utility>

#include "host/pdn.h"

namespace tavrin::web {
namespace {

constexpr const char* CONVERTED_NOTICE = "The file is not UTF-8: it was read as Windows-1251.";

const std::string& tag_value(const host::PdnTags& tags, std::string_view name) {
    // The function returns a reference, so the empty result needs an object that outlives the
    // call. A found value lives only as long as the tags passed in.
    static const std::string none;
    for (const auto& [key, value] : tags)
        if (key == name) return value;
    return none;
}

// A game of the list with its headers; a broken one with the reason it cannot
// be loaded, so that it hides none of the others.
Json list_entry(const host::PdnGame& game) {
    Json entry = {{"number", game.number},
                  {"readable", game.readable},
                  {"white", tag_value(game.tags, "White")},
                  {"black", tag_value(game.tags, "Black")},
                  {"event", tag_value(game.tags, "Event")},
                  {"date", tag_value(game.tags, "Date")}};
    if (game.readable) {
        // Taken from the replayed record, while a game that cannot be read has only its Result tag
        // to show.
        entry["result"] = host::outcome_text(host::record_outcome(game.record));
        entry["moves"] = game.record.game.moves.size();
        if (!game.warning.empty())
            put_reason(entry, "warning", {"pdn_part"_kind, game.warning, {{"detail", game.warning}}});
    } else {
        entry["result"] = tag_value(game.tags, "Result");
        put_reason(entry, "error", {"pdn_game_unreadable"_kind, game.error, {{"detail", game.error}}});
    }
    return entry;
}

// "game 3, move 5 ...": a sentence of its own.
std::string sentence(std::string text) {
    // The cast matters: a byte of a non-ASCII letter may be a negative char, which toupper does
    // not accept.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// Loads a game as read; `converted` says that its text was read as
// Windows-1251, for a page that no list has told.
Reply load_read(Session& session, host::PdnGame read, bool converted) {
    if (!read.readable) return {400, {"pdn_unreadable"_kind, "PDN: " + read.error, {{"detail", read.error}}}};
    host::Reason notice;
    if (converted) notice = {"pdn_converted"_kind, CONVERTED_NOTICE};
    if (!read.warning.empty()) {
        const std::string part = sentence(read.warning);
        // One notice has to carry both facts, so the conversion text set above is joined with the
        // sentence about the partial read; detail holds only the latter.
        notice = converted
                     ? host::Reason{"pdn_converted_read_in_part"_kind, notice.text + ' ' + part, {{"detail", part}}}
                     : host::Reason{"pdn_read_in_part"_kind, part, {{"detail", part}}};
    }
    return session.load(std::move(read.record), std::move(notice));
}

}  // namespace

Reply load_pdn(Session& session, std::string_view text, const PdnChoice& choice, Json& answer) {
    host::PdnReader reader(text);
    host::PdnGameText game;
    // The first game is kept aside: it is loaded when it proves the only one.
    std::optional<host::PdnGameText> first_text;
    std::optional<host::PdnGame> first_read;
    Json games = Json::array();
    int total = 0;
    while (reader.next(game)) {
        ++total;
        // With a number given, games before it are passed over without being replayed, and those
        // after it are not even read.
        if (choice.game) {
            if (game.number == *choice.game)
                return load_read(session, host::read_pdn_game_text(game, host::DEFAULT_MOVE_CAP), false);
            continue;
        }
        // With from at 51 and a page of 50, games 51 to 100 are listed: 100 - 51 is 49, while 101
        // - 51 is 50 and falls outside.
        const bool listed = game.number >= choice.from && game.number - choice.from < PDN_LIST_PAGE;
        if (total == 1) {
            // Replayed at once when it belongs to the page, otherwise kept as text, so that it is
            // replayed only if no second game follows.
            if (listed) first_read = host::read_pdn_game_text(game, host::DEFAULT_MOVE_CAP);
            else first_text = std::move(game);
        } else if (listed) {
            games.push_back(list_entry(host::read_pdn_game_text(game, host::DEFAULT_MOVE_CAP)));
        }
    }
    // Tested before the range errors, which would otherwise speak of numbers from 1 to 0.
    if (total == 0) return {400, {"pdn_no_game"_kind, "PDN: no game in the text"}};
    // Reached only when no game had the number, as a match returns from inside the loop. Asking
    // for game 7 of 3 names the range 1 to 3.
    if (choice.game)
        return {400,
                {"pdn_game_range"_kind,
                 "'game' must be a whole number from 1 to " + std::to_string(total),
                 {{"total", std::to_string(total)}}}};
    // A single game is loaded whatever choice.from says; the range check below applies only to
    // collections.
    if (total == 1) {
        if (!first_read) first_read = host::read_pdn_game_text(*first_text, host::DEFAULT_MOVE_CAP);
        return load_read(session, std::move(*first_read), reader.converted());
    }
    if (choice.from > total)
        return {400,
                {"pdn_from_range"_kind,
                 "'from' must be a whole number from 1 to " + std::to_string(total),
                 {{"total", std::to_string(total)}}}};
    // The first game was held back during the pass, so it goes in front of the later ones to keep
    // the list in file order.
    if (first_read) games.insert(games.begin(), list_entry(*first_read));
    answer = {{"games", std::move(games)},
              {"total", total},
              {"from", choice.from},
              {"page", PDN_LIST_PAGE},
              {"converted", reader.converted()}};
    return {};
}

}  // namespace tavrin::web
