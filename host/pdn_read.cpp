// Reading one game of a collection: its tokens into a tree of lines, then the
// main line replayed and the variations followed where they are legal.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/echo.h"
#include "host/notation.h"
#include "host/pdn.h"
#include "host/pdn_tokens.h"
#include "host/position_text.h"

namespace tavrin::host {
namespace {

constexpr std::string_view EVAL_COMMAND = "[%eval ";
constexpr std::string_view MARK_COMMAND = "[%mark ";
constexpr std::string_view DATABASE_COMMAND = "[%egdb ";
constexpr std::string_view ENGINE_LINE_LABEL = "[%engine]";
// A move that a record gives as unknown, as some databases write a game
// whose moves were lost: "1. - - 2. - -".
constexpr std::string_view UNKNOWN_MOVE = "-";

// What the engine's variant of checkers is called in GameType tags.
constexpr int RUSSIAN_GAME_TYPE = 25;

const char* game_type_name(int type) {
    switch (type) {
        case 20: return "international draughts";
        case 21: return "English draughts";
        case 22: return "Italian draughts";
        case 23: return "American pool checkers";
        case 24: return "Spanish draughts";
        case 26: return "Brazilian draughts";
        case 27: return "Canadian draughts";
        case 28: return "Portuguese draughts";
        case 29: return "Czech draughts";
        case 30: return "Turkish draughts";
        case 31: return "Thai draughts";
        default: return nullptr;
    }
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "0.35", "-1.2", "+3": hundredths of a man, rounded half away from zero.
std::optional<int> hundredths_of(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point < text.size() ? text.substr(point + 1) : std::string_view();
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || whole.size() > 6 || !digits(whole) || !digits(fraction)) return std::nullopt;
    int value = 0;
    for (const char c : whole) value = value * 10 + (c - '0');
    for (size_t i = 0; i < 2; ++i) value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 2 && fraction[2] >= '5') ++value;
    return negative ? -value : value;
}

// "??", "$4": the NAG of a mark command's value, or 0.
int nag_of_mark(std::string_view text) {
    if (text.size() >= 2 && text[0] == '$') {
        int value = 0;
        for (const char c : text.substr(1)) {
            if (c < '0' || c > '9' || value > 25) return 0;
            value = value * 10 + (c - '0');
        }
        return value <= 255 ? value : 0;
    }
    return nag_of_glyph(text);
}

// Takes the engine's commands out of a comment: its evaluation and its mark,
// into `engine`. False, with nothing taken, when the comment holds none, or
// holds a command that does not read (it is then the author's text, whole).
bool take_engine_commands(std::string_view comment, EngineNote& engine, std::string& rest) {
    std::string left;
    EngineNote found = engine;
    bool any = false;
    size_t at = 0;
    while (at < comment.size()) {
        const size_t eval = comment.find(EVAL_COMMAND, at);
        const size_t mark = comment.find(MARK_COMMAND, at);
        const size_t database = comment.find(DATABASE_COMMAND, at);
        const size_t command = std::min({eval, mark, database});
        if (command == std::string_view::npos) break;
        const bool is_eval = command == eval, is_database = command == database;
        const size_t value_start = command + (is_eval       ? EVAL_COMMAND
                                              : is_database ? DATABASE_COMMAND
                                                            : MARK_COMMAND)
                                                 .size();
        const size_t close = comment.find(']', value_start);
        if (close == std::string_view::npos) return false;
        const std::string_view value = trimmed(comment.substr(value_start, close - value_start));
        if (is_database) {
            // Written back as read: words without brackets.
            if (value.empty() || value.find('[') != std::string_view::npos) return false;
            found.database = std::string(value);
        } else if (is_eval) {
            const std::optional<int> hundredths = hundredths_of(value);
            if (!hundredths) return false;
            found.eval = hundredths;
        } else {
            const int nag = nag_of_mark(value);
            if (nag == 0) return false;
            found.nag = nag;
        }
        left.append(comment.substr(at, command - at));
        at = close + 1;
        any = true;
    }
    if (!any) return false;
    left.append(comment.substr(at));
    // What is left must not read as a command once the commands are gone.
    if (left.find("[%eval") != std::string::npos || left.find("[%mark") != std::string::npos ||
        left.find("[%egdb") != std::string::npos)
        return false;
    engine = found;
    rest = std::string(trimmed(left));
    return true;
}

void add_comment(MoveNote& note, std::string_view text) {
    std::string rest;
    if (!take_engine_commands(text, note.engine, rest)) {
        note.comments.emplace_back(text);
    } else if (!rest.empty()) {
        note.comments.push_back(std::move(rest));
    }
}

// The words of one game, read into lines.
class GameTextReader {
public:
    GameTextReader(const PdnGameText& text) : tokens_(text.text, text.line, text.starts_line) {}

    // Reads the whole text into `record` (its preamble, tags, comments and
    // result) and `main` (the main line, every move as written); false with
    // the first fault of the text.
    bool read(GameRecord& record, PdnLine& main, std::string& error) {
        std::vector<std::string> pending;  // comments before any tag or move
        bool tagged = false;
        while (true) {
            take();
            if (token_.kind == PdnTokenKind::end) break;
            if (token_.kind == PdnTokenKind::tag) {
                if (!token_.closed) fault(token_.line, "the tag [" + echoed(token_.text) + " is not closed");
                if (!tagged) record.preamble = std::move(pending), pending.clear();
                tagged = true;
                // Every tag is kept, whatever its name ("[Событие ...]"), as
                // the list of a collection's games shows it.
                record.tags.emplace_back(std::string(token_.text), token_.value);
                continue;
            }
            if (is_comment()) {
                if (!check_comment()) continue;
                if (!tagged) pending.emplace_back(token_.text);
                else add_game_comment(record, token_.text);
                continue;
            }
            break;
        }
        for (const std::string& comment : pending) add_game_comment(record, comment);
        if (token_.kind != PdnTokenKind::end) {
            held_ = true;
            read_line(main, 0);
            record.result = main.result;
            main.result.clear();
        }
        if (error_.empty()) return true;
        error = error_;
        return false;
    }

private:
    void take() {
        if (held_) {
            held_ = false;
            return;
        }
        token_ = tokens_.next();
    }

    bool is_comment() const {
        return token_.kind == PdnTokenKind::comment || token_.kind == PdnTokenKind::line_comment ||
               token_.kind == PdnTokenKind::escape;
    }

    // False for a comment left open, which is a fault of the text.
    bool check_comment() {
        if (token_.kind == PdnTokenKind::comment && !token_.closed) {
            fault(token_.line, "the comment { is not closed");
            return false;
        }
        return true;
    }

    // The engine's summary is its words alone: written again, they may break
    // across other lines, even inside its opening words.
    static void add_game_comment(GameRecord& record, std::string_view text) {
        std::string words;
        for (size_t at = 0; at < text.size();) {
            const size_t start = text.find_first_not_of(" \t\r\n", at);
            if (start == std::string_view::npos) break;
            const size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
            if (!words.empty()) words += ' ';
            words.append(text.substr(start, end - start));
            at = end;
        }
        if (words.starts_with(ENGINE_SUMMARY_OPENING) && record.summary.empty()) record.summary = std::move(words);
        else record.comments.emplace_back(text);
    }

    void fault(int line, const std::string& what) {
        if (error_.empty()) error_ = "line " + std::to_string(line) + ": " + what;
    }

    // Reads moves and what is said of them into `line` up to the ')' that
    // closes it (depth > 0) or the result or the end of the text.
    void read_line(PdnLine& line, int depth) {
        const int opened_on = token_.line;
        bool numbered = false;
        while (true) {
            take();
            switch (token_.kind) {
                case PdnTokenKind::end:
                    if (depth > 0) fault(opened_on, "the variation ( is not closed");
                    return;
                case PdnTokenKind::tag:
                    // The splitter starts a new game at a tag after moves: one
                    // here comes inside a variation left open.
                    fault(depth > 0 ? opened_on : token_.line,
                          depth > 0 ? "the variation ( is not closed" : "a tag inside the moves");
                    return;
                case PdnTokenKind::comment:
                case PdnTokenKind::line_comment:
                case PdnTokenKind::escape:
                    if (!check_comment()) break;
                    if (line.moves.empty()) line.comments.emplace_back(token_.text);
                    else add_comment(line.moves.back().note, token_.text);
                    break;
                case PdnTokenKind::open:
                    if (depth + 1 > MAX_VARIATION_DEPTH) {
                        fault(token_.line, "variations nested deeper than " + std::to_string(MAX_VARIATION_DEPTH));
                        return;
                    }
                    if (line.moves.empty()) {
                        // A variation of no move: read through, kept nowhere.
                        PdnLine ignored;
                        read_line(ignored, depth + 1);
                    } else {
                        PdnLine variation;
                        variation.number = 0;  // none written yet
                        read_line(variation, depth + 1);
                        line.moves.back().note.variations.push_back(std::move(variation));
                    }
                    if (!error_.empty()) return;
                    break;
                case PdnTokenKind::close:
                    if (depth > 0) return;
                    break;  // a stray ')' is passed over
                case PdnTokenKind::word: {
                    const PdnWord word = parse_pdn_word(token_.text);
                    if (word.dots > 0 && line.moves.empty() && !numbered) {
                        numbered = true;
                        line.number = word.number;
                        line.side = word.dots == 3 ? BLACK : WHITE;
                    }
                    if (word.kind == PdnWordKind::result) {
                        if (word.nag != 0 && !line.moves.empty()) line.moves.back().note.nags.push_back(word.nag);
                        line.result = std::string(word.body);
                        if (depth == 0) return;
                    } else if (word.kind == PdnWordKind::nag) {
                        for (const int nag : {word.nag, word.glyph})
                            if (nag != 0 && !line.moves.empty()) line.moves.back().note.nags.push_back(nag);
                    } else if (word.kind == PdnWordKind::move) {
                        PdnMove move;
                        move.text = std::string(word.body);
                        move.line = token_.line;
                        if (word.nag != 0) move.note.nags.push_back(word.nag);
                        line.moves.push_back(std::move(move));
                    }
                    break;
                }
            }
        }
    }

    PdnTokenizer tokens_;
    PdnToken token_;
    bool held_ = false;
    std::string error_;
};

// Gives each variation written without a number (0) the number and side of
// the move it stands instead of, and so on down.
void inherit_numbers(PdnLine& line) {
    int number = line.number;
    int side = line.side;
    for (PdnMove& move : line.moves) {
        for (PdnLine& variation : move.note.variations) {
            if (variation.number == 0) {
                variation.number = number;
                variation.side = side;
            }
            inherit_numbers(variation);
        }
        if (side == BLACK && number < PDN_NUMBER_LIMIT) ++number;
        side = opponent(side);
    }
}

// The engine's line among a move's variations: labelled, and nothing else
// said in it, so that taking it out loses nothing.
bool is_engine_line(const PdnLine& line) {
    if (line.comments.size() != 1 || trimmed(line.comments[0]) != ENGINE_LINE_LABEL || !line.result.empty() ||
        line.moves.empty())
        return false;
    return std::all_of(line.moves.begin(), line.moves.end(), [](const PdnMove& move) {
        const MoveNote& note = move.note;
        return move.legal && note.nags.empty() && note.comments.empty() && note.variations.empty() &&
               !note.engine.eval && note.engine.nag == 0 && note.engine.line.empty() && note.engine.database.empty();
    });
}

void follow_line(PdnLine& line, const Position* start);

// The engine's mark is written among the author's NAGs as well: it is taken
// out of them, and its labelled line out of the variations.
void separate_engine_note(MoveNote& note, const Position* before) {
    if (note.engine.nag != 0) {
        const auto last = std::find(note.nags.rbegin(), note.nags.rend(), note.engine.nag);
        if (last != note.nags.rend()) note.nags.erase(std::next(last).base());
    }
    for (PdnLine& variation : note.variations) follow_line(variation, before);
    if (before == nullptr || !note.engine.line.empty()) return;
    for (auto it = note.variations.begin(); it != note.variations.end(); ++it) {
        if (!is_engine_line(*it)) continue;
        for (const PdnMove& move : it->moves) note.engine.line.push_back(move.move);
        note.variations.erase(it);
        return;
    }
}

// Finds each move of a variation among the legal moves where it stands, from
// `start` (null: unknown, as after a move that is not legal), and its own
// variations likewise.
void follow_line(PdnLine& line, const Position* start) {
    std::optional<Position> at;
    if (start != nullptr) at = *start;
    for (PdnMove& move : line.moves) {
        std::optional<Position> before = at;
        if (at) {
            std::string error;
            move.legal = find_record_move(move.text, *at, move.move, error) == RecordMoveFit::one;
            if (move.legal) at = play_move(*at, move.move);
            else at.reset();
        }
        separate_engine_note(move.note, before ? &*before : nullptr);
    }
}

std::string move_place(int number, int side) { return std::to_string(number) + (side == WHITE ? "" : "..."); }

}  // namespace

PdnGame read_pdn_game_text(const PdnGameText& text, int move_cap) {
    PdnGame game;
    game.number = text.number;
    game.line = text.line;
    const std::string where = "game " + std::to_string(text.number);
    GameRecord record;
    PdnLine main;
    main.number = 0;
    std::string error;
    GameTextReader reader(text);
    const bool read = reader.read(record, main, error);
    game.tags = record.tags;
    if (!read) {
        game.error = where + ", " + error;
        return game;
    }
    if (const std::string* type = find_tag(record, "GameType")) {
        const std::string_view first = trimmed(std::string_view(*type).substr(0, type->find(',')));
        int number = -1;
        if (!first.empty() && first.size() <= 3 &&
            std::all_of(first.begin(), first.end(), [](char c) { return c >= '0' && c <= '9'; }))
            number = std::stoi(std::string(first));
        if (number != RUSSIAN_GAME_TYPE) {
            const char* name = game_type_name(number);
            game.error = where + ": GameType " + (number >= 0 ? std::to_string(number) : quoted_input(*type)) +
                         (name != nullptr ? std::string(" is ") + name : std::string(" is not Russian draughts")) +
                         "; Tavrin plays Russian (25)";
            return game;
        }
    }
    Position start;
    const std::string* fen = find_tag(record, "FEN");
    FenExtras extras;
    if (!parse_game_fen(fen != nullptr ? *fen : START_FEN, start, extras, error)) {
        game.error = where + ": bad FEN tag: " + error;
        return game;
    }
    // The main line's number is the first written, else the FEN's.
    if (main.number <= 0) main.number = extras.move_number > 0 ? extras.move_number : 1;
    main.side = start.side;
    record.first_number = main.number;
    inherit_numbers(main);
    record.game = new_game(start, move_cap);
    record.in_letters =
        !main.moves.empty() && std::any_of(main.moves[0].text.begin(), main.moves[0].text.end(),
                                           [](char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); });
    size_t played = 0;
    for (; played < main.moves.size(); ++played) {
        PdnMove& written = main.moves[played];
        const Position before = current_position(record.game);
        // Named only in a message, which most moves never need.
        const auto move_where = [&] {
            const int ply_number = record.first_number + static_cast<int>((played + (start.side == BLACK)) / 2);
            return where + ", line " + std::to_string(written.line) + ", move " + move_place(ply_number, before.side) +
                   " " + quoted_input(written.text);
        };
        if (written.text == UNKNOWN_MOVE) {
            game.warning = move_where() + " is not given: the game is read up to there";
            break;
        }
        Move move;
        const RecordMoveFit fit = find_record_move(written.text, before, move, error);
        if (fit == RecordMoveFit::several) {
            game.warning = move_where() + ": " + error + "; the game is read up to there";
            break;
        }
        if (fit == RecordMoveFit::none) {
            game.error = move_where() + ": " + error;
            return game;
        }
        add_move(record.game, move);
        separate_engine_note(written.note, &before);
        record.notes.push_back(std::move(written.note));
    }
    for (size_t i = played; i < main.moves.size(); ++i) {
        PdnMove& move = main.moves[i];
        separate_engine_note(move.note, nullptr);
        record.rest.push_back(std::move(move));
    }
    const bool noted = std::any_of(record.notes.begin(), record.notes.end(), [](const MoveNote& note) {
        return !note.nags.empty() || !note.comments.empty() || !note.variations.empty() || note.engine.eval ||
               note.engine.nag != 0 || !note.engine.line.empty() || !note.engine.database.empty();
    });
    if (!noted) record.notes.clear();
    if (record.result.empty()) {
        const std::string& tag = tag_text(record, "Result");
        record.result = is_result_text(trimmed(tag)) ? std::string(trimmed(tag)) : "*";
    }
    game.readable = true;
    game.record = std::move(record);
    return game;
}

}  // namespace tavrin::host
