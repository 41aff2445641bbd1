#include "host/pdn.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "host/move_entry.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

constexpr size_t LINE_WIDTH = 79;

// One game as read, before its moves are replayed.
struct RawGame {
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<std::string> moves;
    std::string result;
};

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
}

std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    return text + "\"";
}

// Draughts records also write results as game points out of 2.
Outcome outcome_of(std::string_view text) {
    if (text == "1-0" || text == "2-0") return Outcome::white_wins;
    if (text == "0-1" || text == "0-2") return Outcome::black_wins;
    if (text == "1/2-1/2" || text == "1-1") return Outcome::draw;
    return Outcome::ongoing;
}

bool is_result_token(std::string_view token) {
    return token == "*" || outcome_of(token) != Outcome::ongoing;
}

// Skips to the character after `close`, counting nested `open`s.
size_t skip_group(std::string_view text, size_t i, char open, char close) {
    int depth = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        if (text[i] == close && --depth == 0) return i + 1;
    }
    return text.size();
}

// Reads [Name "Value"] from text[i] == '['; returns the index after it.
size_t read_tag(std::string_view text, size_t i, RawGame& game) {
    size_t j = i + 1;
    std::string name, value;
    while (j < text.size() && std::isspace(static_cast<unsigned char>(text[j]))) ++j;
    while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) &&
           text[j] != '"' && text[j] != ']')
        name += text[j++];
    while (j < text.size() && text[j] != '"' && text[j] != ']') ++j;
    if (j < text.size() && text[j] == '"') {
        for (++j; j < text.size() && text[j] != '"'; ++j) {
            if (text[j] == '\\' && j + 1 < text.size()) ++j;
            value += text[j];
        }
        while (j < text.size() && text[j] != ']') ++j;
    }
    game.tags.emplace_back(name, value);
    return j < text.size() ? j + 1 : j;
}

// A move token without its move number ("12.", "12...") and annotations.
std::string move_of_token(std::string token) {
    size_t digits = 0;
    while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
    if (digits > 0 && digits < token.size() && token[digits] == '.') {
        size_t dots = digits;
        while (dots < token.size() && token[dots] == '.') ++dots;
        token.erase(0, dots);
    }
    while (!token.empty() && (token.back() == '!' || token.back() == '?')) token.pop_back();
    if (!token.empty() && token[0] == '$') token.clear();
    return token;
}

std::vector<RawGame> split_games(std::string_view text) {
    std::vector<RawGame> games;
    RawGame current;
    const auto finish = [&]() {
        if (!current.tags.empty() || !current.moves.empty()) games.push_back(std::move(current));
        current = RawGame{};
    };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool line_start = i == 0 || text[i - 1] == '\n';
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '[') {
            if (!current.moves.empty() || !current.result.empty()) finish();
            i = read_tag(text, i, current);
        } else if (c == '{') {
            i = skip_group(text, i, '{', '}');
        } else if (c == '(') {
            i = skip_group(text, i, '(', ')');
        } else if (c == ';' || (c == '%' && line_start)) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            std::string token;
            while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
                   text[i] != '[' && text[i] != '{' && text[i] != '(' && text[i] != ';')
                token += text[i++];
            if (is_result_token(token)) {
                current.result = token;
                finish();
                continue;
            }
            token = move_of_token(token);
            if (!token.empty()) current.moves.push_back(token);
        }
    }
    finish();
    return games;
}

const std::string* find_tag(const RawGame& raw, std::string_view name) {
    for (const auto& [tag, value] : raw.tags)
        if (tag == name) return &value;
    return nullptr;
}

bool replay(const RawGame& raw, int number, int move_cap, GameRecord& record, std::string& error) {
    const std::string where = "game " + std::to_string(number);
    Position start;
    const std::string* fen = find_tag(raw, "FEN");
    if (!parse_game_fen(fen != nullptr ? *fen : START_FEN, start, error)) {
        error = where + ": bad FEN tag: " + error;
        return false;
    }
    record.game = new_game(start, move_cap);
    for (const std::string& text : raw.moves) {
        MoveEntry entry;
        Move move;
        if (!parse_move_entry(text, entry, error) ||
            !find_entered_move(entry, current_position(record.game), move, error)) {
            const size_t plies = record.game.moves.size() + (start.side == BLACK ? 1 : 0);
            error = where + ", move " + std::to_string(plies / 2 + 1) + " '" + text + "': " + error;
            return false;
        }
        add_move(record.game, move);
    }
    for (const auto& [tag, value] : raw.tags) {
        if (tag == "Event") record.event = value;
        else if (tag == "Site") record.site = value;
        else if (tag == "White") record.white = value;
        else if (tag == "Black") record.black = value;
        else if (tag == "Date") record.date = value;
        else if (tag == "Round") record.round = value;
        else if (tag == "Termination") record.termination = value;
    }
    const std::string* result = find_tag(raw, "Result");
    record.result = outcome_of(result != nullptr ? *result : raw.result);
    return true;
}

}  // namespace

GameRecord record_of(const Game& game) {
    GameRecord record;
    record.game = game;
    record.result = game.outcome;
    record.termination = game.reason;
    return record;
}

std::string write_pdn(const GameRecord& record, bool algebraic) {
    const Game& game = record.game;
    std::ostringstream out;
    out << "[Event " << quoted(record.event) << "]\n";
    out << "[Site " << quoted(record.site) << "]\n";
    out << "[Date " << quoted(record.date.empty() ? today() : record.date) << "]\n";
    out << "[Round " << quoted(record.round) << "]\n";
    out << "[White " << quoted(record.white) << "]\n";
    out << "[Black " << quoted(record.black) << "]\n";
    out << "[Result " << quoted(outcome_text(record.result)) << "]\n";
    out << "[GameType \"25\"]\n";
    const std::string fen = to_fen(game.positions.front());
    if (fen != START_FEN) out << "[FEN " << quoted(fen) << "]\n";
    if (!record.termination.empty()) out << "[Termination " << quoted(record.termination) << "]\n";
    out << "\n";

    std::string line;
    const auto put = [&](const std::string& token) {
        if (!line.empty() && line.size() + 1 + token.size() > LINE_WIDTH) {
            out << line << "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + token;
    };
    int number = 1;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const Position& before = game.positions[i];
        std::string token;
        if (before.side == WHITE) token = std::to_string(number) + ". ";
        else if (i == 0) token = std::to_string(number) + "... ";
        token += record_move_text(before, game.moves[i], algebraic);
        put(token);
        if (before.side == BLACK) ++number;
    }
    put(outcome_text(record.result));
    out << line << "\n\n";
    return out.str();
}

bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records,
              std::string& error) {
    std::vector<GameRecord> read;
    const std::vector<RawGame> games = split_games(text);
    for (size_t i = 0; i < games.size(); ++i) {
        GameRecord record;
        if (!replay(games[i], static_cast<int>(i) + 1, move_cap, record, error)) return false;
        read.push_back(std::move(record));
    }
    if (read.empty()) {
        error = "no game in the PDN text";
        return false;
    }
    records = std::move(read);
    return true;
}

int count_pdn_games(std::string_view text) { return static_cast<int>(split_games(text).size()); }

bool read_pdn_game(std::string_view text, int number, int move_cap, GameRecord& record, int& total,
                   std::string& error) {
    const std::vector<RawGame> games = split_games(text);
    total = static_cast<int>(games.size());
    if (games.empty()) {
        error = "no game in the PDN text";
        return false;
    }
    if (number < 0 || number > total) {
        error = "there is no game " + std::to_string(number) + ": the text holds " +
                std::to_string(total) + (total == 1 ? " game" : " games");
        return false;
    }
    const int chosen = number == 0 ? total : number;
    GameRecord read;
    if (!replay(games[chosen - 1], chosen, move_cap, read, error)) return false;
    record = std::move(read);
    return true;
}

bool open_pdn_collection(const std::string& path, PdnCollection& collection, std::string& error) {
    if (!check_writable_file(path, error)) return false;
    PdnCollection opened;
    opened.path = path;
    std::error_code code;
    if (std::filesystem::exists(path, code)) {
        if (!read_text_file(path, opened.earlier, error)) return false;
        const std::vector<RawGame> games = split_games(opened.earlier);
        opened.earlier_games = static_cast<int>(games.size());
        // Every PDN game has tags or at least its result: a text with neither
        // is some other file, which must not be rewritten.
        const bool recorded = std::any_of(games.begin(), games.end(), [](const RawGame& game) {
            return !game.tags.empty() || !game.result.empty();
        });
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

bool save_pdn_collection(const PdnCollection& collection, const std::vector<GameRecord>& games,
                         bool algebraic, std::string& error) {
    std::string text = collection.earlier;
    for (const GameRecord& record : games) text += write_pdn(record, algebraic);
    return replace_text_file(collection.path, text, error);
}

bool append_pdn_game(const std::string& path, const GameRecord& record, bool algebraic,
                     std::string& error) {
    PdnCollection collection;
    return open_pdn_collection(path, collection, error) &&
           save_pdn_collection(collection, {record}, algebraic, error);
}

}  // namespace tavrin::host
