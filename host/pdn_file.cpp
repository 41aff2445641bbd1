// PDN files that games are added to: the games already there kept as they
// stand, the new ones written behind them.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/pdn.h"
#include "host/pdn_tokens.h"
#include "host/text_encoding.h"
#include "host/text_file.h"

namespace tavrin::host {
namespace {

// Every PDN game has tags or at least its result.
bool looks_recorded(const PdnGameText& game) {
    PdnTokenizer tokens(game.text, game.line, game.starts_line);
    for (PdnToken token = tokens.next(); token.kind != PdnTokenKind::end; token = tokens.next()) {
        if (token.kind == PdnTokenKind::tag) return true;
        if (token.kind == PdnTokenKind::word && parse_pdn_word(token.text).kind == PdnWordKind::result) return true;
    }
    return false;
}

}  // namespace

PdnTags read_pdn_tags(const PdnGameText& game) {
    PdnTags tags;
    PdnTokenizer tokens(game.text, game.line, game.starts_line);
    for (PdnToken token = tokens.next(); token.kind != PdnTokenKind::end; token = tokens.next()) {
        if (token.kind == PdnTokenKind::tag) tags.emplace_back(std::string(token.text), token.value);
        else if (token.kind != PdnTokenKind::comment && token.kind != PdnTokenKind::line_comment &&
                 token.kind != PdnTokenKind::escape)
            break;
    }
    return tags;
}

bool open_pdn_collection(const std::string& path, PdnCollection& collection, std::string& error) {
    if (!check_writable_file(path, error)) return false;
    PdnCollection opened;
    opened.path = path;
    // A stream (standard output, a FIFO) takes games and holds none to keep;
    // reading it would wait for what nobody writes.
    if (is_stream_output(path)) {
        collection = std::move(opened);
        return true;
    }
    std::error_code code;
    if (std::filesystem::exists(path_of(path), code)) {
        if (!read_text_file(path, opened.earlier, error)) return false;
        // The file is written again whole, in UTF-8 like the games added.
        if (!is_utf8(opened.earlier)) opened.earlier = utf8_from_windows1251(opened.earlier);
        PdnReader reader(opened.earlier);
        bool recorded = false;
        for (PdnGameText game; reader.next(game);) {
            ++opened.earlier_games;
            recorded = recorded || looks_recorded(game);
        }
        // A text with neither is some other file, which must not be rewritten.
        const bool blank = opened.earlier.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!blank && !recorded) {
            error = "'" + path + "' holds text but no PDN game; it is left as it is";
            return false;
        }
        if (blank) opened.earlier.clear();
        // One blank line between the earlier games and the new ones.
        while (!opened.earlier.empty() && (opened.earlier.back() == '\n' || opened.earlier.back() == '\r'))
            opened.earlier.pop_back();
        if (!opened.earlier.empty()) opened.earlier += "\n\n";
    }
    collection = std::move(opened);
    return true;
}

bool save_pdn_collection(const PdnCollection& collection, const std::vector<GameRecord>& games, bool algebraic,
                         std::string& error) {
    std::string text = collection.earlier;
    for (const GameRecord& record : games) text += write_pdn(record, algebraic);
    return replace_text_file(collection.path, text, error);
}

}  // namespace tavrin::host
