// A collection read a game at a time: the text split where one game ends and
// the next begins, read from a file in pieces so that memory holds no more
// than the game at hand; each game's text made UTF-8.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/echo.h"
#include "host/pdn.h"
#include "host/pdn_tokens.h"
#include "host/text_encoding.h"
#include "host/text_file.h"

namespace tavrin::host {
namespace {

constexpr size_t READ_SIZE = 1 << 16;

std::string no_game(int total) { return "the text holds " + std::to_string(total) + (total == 1 ? " game" : " games"); }

}  // namespace

PdnReader::PdnReader(std::string_view text) : text_(without_bom(text)) {}

PdnReader::~PdnReader() {
    if (file_ != nullptr) close_read_file(file_);
}

bool PdnReader::open(const std::string& path, std::string& error) {
    FILE* file = open_read_file(path, error);
    if (file == nullptr) return false;
    if (file_ != nullptr) close_read_file(file_);
    file_ = file;
    from_file_ = true;
    file_done_ = false;
    buffer_.clear();
    start_ = 0;
    text_ = {};
    return true;
}

// Reads more of the file behind what is not yet handed out: at least as much
// again as is held, so that a game longer than one piece is scanned a number
// of times that grows only with the log of its length.
bool PdnReader::fill() {
    buffer_.erase(0, start_);
    start_ = 0;
    const size_t want = std::max(READ_SIZE, buffer_.size());
    const size_t held = buffer_.size();
    buffer_.resize(held + want);
    const size_t got = std::fread(buffer_.data() + held, 1, want, file_);
    buffer_.resize(held + got);
    if (got < want) {
        if (std::ferror(file_)) {
            error_ = std::string("a read error: ") + std::strerror(errno);
            return false;
        }
        file_done_ = true;
    }
    std::string_view held_text(buffer_);
    if (first_ && (held_text.size() >= UTF8_BOM.size() || file_done_)) {
        first_ = false;
        if (held_text.starts_with(UTF8_BOM)) start_ = UTF8_BOM.size();
    }
    text_ = held_text.substr(start_);
    return true;
}

// Finds where the first game of text_ ends. A game ends after a result at
// the top level of its moves, before a tag that follows its moves or repeats
// one of its tags (a collection of tag sections alone), and at the end of the
// line where a comment that is never closed begins. False when the text ends
// first and more of it may follow (`at_end` false) or no game is left.
bool PdnReader::split_next(std::string_view& game, int& line, bool at_end) {
    PdnTokenizer tokens(text_, line_, starts_line_);
    std::vector<std::string_view> names;
    bool moves = false, any = false;
    int depth = 0;
    size_t first = std::string_view::npos, cut = text_.size();
    int first_line = 0, cut_line = 0;
    while (true) {
        const PdnToken token = tokens.next();
        if (token.kind == PdnTokenKind::end) {
            if (!at_end) return false;
            cut_line = tokens.line();
            break;
        }
        // A token that runs to the end of what is read may go on beyond it.
        if (!at_end && tokens.offset() >= text_.size()) return false;
        if (first == std::string_view::npos) {
            first = token.offset;
            first_line = token.line;
        }
        bool done = false;
        switch (token.kind) {
            case PdnTokenKind::tag:
                if (moves || std::find(names.begin(), names.end(), token.text) != names.end()) {
                    cut = token.offset;
                    cut_line = token.line;
                    done = true;
                } else {
                    names.push_back(token.text);
                }
                break;
            case PdnTokenKind::word:
                if (parse_pdn_word(token.text).kind == PdnWordKind::result && depth == 0) {
                    cut = tokens.offset();
                    cut_line = tokens.line();
                    done = true;
                }
                moves = true;
                break;
            case PdnTokenKind::open:
                ++depth;
                moves = true;
                break;
            case PdnTokenKind::close:
                if (depth > 0) --depth;
                break;
            case PdnTokenKind::comment:
                if (!token.closed) {
                    const size_t end = text_.find('\n', token.offset);
                    cut = end == std::string_view::npos ? text_.size() : end + 1;
                    cut_line = token.line + (end == std::string_view::npos ? 0 : 1);
                    done = true;
                }
                break;
            default: break;
        }
        if (token.kind != PdnTokenKind::comment && token.kind != PdnTokenKind::line_comment &&
            token.kind != PdnTokenKind::escape)
            any = true;
        else if (token.kind == PdnTokenKind::comment && !token.closed) any = true;
        if (done) break;
    }
    const bool starts_line = first == 0 ? starts_line_ : first != std::string_view::npos && text_[first - 1] == '\n';
    // Comments alone after the last game make no game.
    const bool found = any;
    if (found) {
        game = text_.substr(first, cut - first);
        line = first_line;
        game_starts_line_ = starts_line;
    }
    starts_line_ = cut == 0 ? starts_line_ : text_[cut - 1] == '\n';
    text_.remove_prefix(cut);
    if (from_file_) start_ += cut;
    line_ = cut_line;
    return found;
}

bool PdnReader::next(PdnGameText& game) {
    if (!error_.empty()) return false;
    while (true) {
        const bool at_end = !from_file_ || file_done_;
        std::string_view text;
        int line = 0;
        if (from_file_ && first_ && !file_done_) {
            if (!fill()) return false;
            continue;
        }
        if (split_next(text, line, at_end)) {
            game.number = ++number_;
            game.line = line;
            game.starts_line = game_starts_line_;
            game.converted = !is_utf8(text);
            game.text = game.converted ? utf8_from_windows1251(text) : std::string(text);
            converted_ = converted_ || game.converted;
            return true;
        }
        if (at_end) return false;
        if (!fill()) return false;
    }
}

bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records, std::string& error) {
    std::vector<GameRecord> read;
    PdnReader reader(text);
    for (PdnGameText game; reader.next(game);) {
        PdnGame got = read_pdn_game_text(game, move_cap);
        if (!got.readable) {
            error = got.error;
            return false;
        }
        read.push_back(std::move(got.record));
    }
    if (read.empty()) {
        error = "no game in the PDN text";
        return false;
    }
    records = std::move(read);
    return true;
}

std::vector<PdnGame> read_pdn_games(std::string_view text, int move_cap) {
    std::vector<PdnGame> games;
    PdnReader reader(text);
    for (PdnGameText game; reader.next(game);) games.push_back(read_pdn_game_text(game, move_cap));
    return games;
}

int count_pdn_games(std::string_view text) {
    PdnReader reader(text);
    int count = 0;
    for (PdnGameText game; reader.next(game);) ++count;
    return count;
}

namespace {

// Game `number` (0 for the last) of what `reader` reads, the others passed
// over without being replayed.
bool read_numbered_game(PdnReader& reader, int number, int move_cap, GameRecord& record, int& total, std::string& error,
                        std::string* warning) {
    PdnGameText chosen, game;
    total = 0;
    while (reader.next(game)) {
        ++total;
        if (number == 0 || game.number == number) chosen = std::move(game);
    }
    if (!reader.error().empty()) {
        error = reader.error();
        return false;
    }
    if (total == 0) {
        error = "no game in the PDN text";
        return false;
    }
    if (number < 0 || number > total) {
        error = "there is no game " + std::to_string(number) + ": " + no_game(total);
        return false;
    }
    PdnGame read = read_pdn_game_text(chosen, move_cap);
    if (!read.readable) {
        error = read.error;
        return false;
    }
    record = std::move(read.record);
    if (warning != nullptr) *warning = read.warning;
    return true;
}

}  // namespace

bool read_pdn_game(std::string_view text, int number, int move_cap, GameRecord& record, int& total, std::string& error,
                   std::string* warning) {
    PdnReader reader(text);
    return read_numbered_game(reader, number, move_cap, record, total, error, warning);
}

bool read_pdn_file_game(const std::string& path, int number, int move_cap, GameRecord& record, int& total,
                        std::string& error, std::string* warning) {
    PdnReader reader;
    if (!reader.open(path, error)) return false;
    if (read_numbered_game(reader, number, move_cap, record, total, error, warning)) return true;
    if (!reader.error().empty()) error = "cannot read " + quoted_input(path) + ": " + reader.error();
    return false;
}

}  // namespace tavrin::host
