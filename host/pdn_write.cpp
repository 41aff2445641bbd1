// Writing a game record as PDN, from the tree that reading gives.
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/notation.h"
#include "host/pdn.h"
#include "host/pdn_tokens.h"
#include "host/position_text.h"

namespace tavrin::host {
namespace {

constexpr size_t LINE_WIDTH = 79;

// A tag's name reads back as written unless a blank, a quote or a bracket
// ends it early; the reader keeps any other, an empty one included.
bool is_tag_name(std::string_view name) {
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '"' || c == ']';
    });
}

// A line break or other control character in a tag value would end the tag's
// line early and break the record for every reader.
std::string quoted(std::string_view value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
    }
    return text + "\"";
}

// Whether a text reads back whole between braces: every '}' closes a '{'
// before it, and none is left open.
bool fits_in_braces(std::string_view text) {
    int depth = 0;
    for (const char c : text) {
        if (c == '{') ++depth;
        if (c == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// The texts one after another (and not through operator+, whose temporaries
// g++ 12 misreads at -O3 as overlapping copies).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

std::string nag_text(int nag) { return joined({"$", std::to_string(nag)}); }

std::string number_text(int number, int side) { return std::to_string(number) + (side == WHITE ? "." : "..."); }

// The move text laid out in lines of at most LINE_WIDTH characters, broken
// between words.
class MoveTextLines {
public:
    explicit MoveTextLines(std::string& out) : out_(out) {}

    void put(std::string word) {
        word.insert(0, prefix_);
        prefix_.clear();
        // A word that begins with '%' must not begin a line, where it would
        // read as an escape.
        const bool escape_like = word.starts_with('%');
        if (!line_.empty() && !escape_like && column_ + 1 + word.size() > LINE_WIDTH) flush();
        if (!line_.empty()) {
            line_ += ' ';
            ++column_;
        } else if (escape_like) {
            line_ += ' ';
            ++column_;
        }
        line_ += word;
        const size_t newline = word.rfind('\n');
        column_ = newline == std::string::npos ? column_ + word.size() : word.size() - newline - 1;
    }

    // Glued to the front of the next word: "(".
    void put_before_next(std::string_view text) { prefix_ += text; }
    // Glued to the end of the last word: ")".
    void put_after_last(std::string_view text) {
        if (!prefix_.empty() || line_.empty()) {
            put(std::string(text));
            return;
        }
        line_ += text;
        column_ += text.size();
    }

    // A comment of ours in braces, its words free to break across lines.
    void put_words(std::string_view text) {
        std::vector<std::string> words;
        for (size_t at = 0; at < text.size();) {
            const size_t start = text.find_first_not_of(" \t\r\n", at);
            if (start == std::string_view::npos) break;
            const size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
            words.emplace_back(text.substr(start, end - start));
            at = end;
        }
        if (words.empty() || !fits_in_braces(text)) {
            put_comment(text);
            return;
        }
        words.front() = joined({"{", words.front()});
        words.back().push_back('}');
        for (std::string& word : words) put(std::move(word));
    }

    void put_comment(std::string_view text) {
        if (fits_in_braces(text)) {
            put(joined({"{", text, "}"}));
        } else {
            // Only a ';' comment can hold a stray brace: it goes back as one.
            put(joined({";", text}));
            flush();
        }
    }

    void end() {
        if (!prefix_.empty()) put("");
        flush();
        out_ += '\n';
    }

private:
    void flush() {
        if (line_.empty()) return;
        out_ += line_;
        out_ += '\n';
        line_.clear();
        column_ = 0;
    }

    std::string& out_;
    std::string line_;
    std::string prefix_;
    size_t column_ = 0;
};

class RecordWriter {
public:
    RecordWriter(std::string& out, bool algebraic) : lines_(out), algebraic_(algebraic) {}

    void main_line(const GameRecord& record) {
        const Game& game = record.game;
        int number = record.first_number;
        int side = game.positions.front().side;
        if (!record.summary.empty()) lines_.put_words(record.summary);
        for (const std::string& comment : record.comments) lines_.put_comment(comment);
        bool interrupted = true;
        const MoveNote none;
        for (size_t i = 0; i < game.moves.size(); ++i) {
            const Position& before = game.positions[i];
            move(number, side, interrupted, record_move_text(before, game.moves[i], algebraic_));
            interrupted = note(i < record.notes.size() ? record.notes[i] : none, number, side, &before);
            advance(number, side);
        }
        for (const PdnMove& rest : record.rest) {
            move(number, side, interrupted, rest.text);
            interrupted = note(rest.note, number, side, nullptr);
            advance(number, side);
        }
        // A number written with no move after it is the record's all the same,
        // when it is not the one reading would take without it: the FEN's, or 1.
        int implied = 0;
        if (const std::string* fen = find_tag(record, "FEN")) {
            Position position;
            FenExtras extras;
            std::string error;
            if (parse_fen(*fen, position, extras, error)) implied = extras.move_number;
        }
        if (game.moves.empty() && record.rest.empty() && record.first_number != std::max(implied, 1))
            lines_.put(number_text(record.first_number, side));
        lines_.put(record.result.empty() ? "*" : record.result);
        lines_.end();
    }

private:
    static void advance(int& number, int& side) {
        if (side == BLACK && number < PDN_NUMBER_LIMIT) ++number;
        side = opponent(side);
    }

    void move(int number, int side, bool interrupted, const std::string& text) {
        // After a comment or a variation, Black's move shows its number again.
        if (side == WHITE || interrupted) lines_.put(number_text(number, side) + " " + text);
        else lines_.put(text);
    }

    // What is said after a move; true when it was a comment or a variation,
    // after which a move of Black's shows its number.
    bool note(const MoveNote& note, int number, int side, const Position* before) {
        for (const int nag : note.nags) lines_.put(nag_text(nag));
        const EngineNote& engine = note.engine;
        if (engine.nag != 0) lines_.put(nag_text(engine.nag));
        for (const std::string& comment : note.comments) lines_.put_comment(comment);
        std::string ours;
        if (engine.eval) ours = joined({"[%eval ", eval_text(*engine.eval), "]"});
        if (!engine.database.empty())
            ours.append(ours.empty() ? "" : " ").append("[%egdb ").append(engine.database).append("]");
        if (engine.nag != 0) {
            const char* glyph = glyph_of_nag(engine.nag);
            ours.append(ours.empty() ? "" : " ").append("[%mark ");
            ours.append(glyph != nullptr ? std::string(glyph) : nag_text(engine.nag)).append("]");
        }
        if (!ours.empty()) lines_.put_comment(ours);
        const bool engine_line = !engine.line.empty() && before != nullptr;
        if (engine_line) {
            lines_.put_before_next("(");
            lines_.put_comment("[%engine]");
            Position at = *before;
            int n = number, s = side;
            for (size_t i = 0; i < engine.line.size(); ++i) {
                move(n, s, i == 0, record_move_text(at, engine.line[i], algebraic_));
                at = play_move(at, engine.line[i]);
                advance(n, s);
            }
            lines_.put_after_last(")");
        }
        for (const PdnLine& variation : note.variations) line(variation, before);
        return !note.comments.empty() || !ours.empty() || engine_line || !note.variations.empty();
    }

    void line(const PdnLine& line, const Position* start) {
        lines_.put_before_next("(");
        for (const std::string& comment : line.comments) lines_.put_comment(comment);
        std::optional<Position> at;
        if (start != nullptr) at = *start;
        int number = line.number, side = line.side;
        bool interrupted = true;
        for (const PdnMove& written : line.moves) {
            std::optional<Position> before = at;
            const bool known = at && written.legal;
            move(number, side, interrupted, known ? record_move_text(*at, written.move, algebraic_) : written.text);
            if (known) at = play_move(*at, written.move);
            else at.reset();
            // Its variations stand instead of it: from the position before
            // it, known even when the move itself is not legal there.
            interrupted = note(written.note, number, side, before ? &*before : nullptr);
            advance(number, side);
        }
        // A variation of no move keeps its number all the same.
        if (line.moves.empty()) lines_.put(number_text(line.number, line.side));
        if (!line.result.empty()) lines_.put(line.result);
        lines_.put_after_last(")");
    }

    MoveTextLines lines_;
    bool algebraic_;
};

void write_preamble(std::string& out, const std::vector<std::string>& preamble) {
    for (const std::string& entry : preamble) {
        // An escape line reads back as it stands; anything else goes in a comment.
        if (entry.starts_with('%') && entry.find('\n') == std::string::npos && !entry.ends_with('\r')) out += entry;
        else if (fits_in_braces(entry)) out.append("{").append(entry).append("}");
        else out.append(";").append(entry);
        out += '\n';
    }
}

}  // namespace

std::string write_pdn(const GameRecord& record, bool algebraic) {
    std::string out;
    write_preamble(out, record.preamble);
    bool tagged = false;
    for (const auto& [name, value] : record.tags) {
        if (!is_tag_name(name)) continue;
        out.append("[").append(name).append(" ").append(quoted(value)).append("]\n");
        tagged = true;
    }
    if (tagged) out += '\n';
    RecordWriter(out, algebraic).main_line(record);
    return out;
}

}  // namespace tavrin::host
