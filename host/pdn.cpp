/*
 * Turns PDN text into replayed game records and writes records back as PDN text. Reading has two
 * stages: split_games walks the text once with a Cursor and gathers the raw tags, move words,
 * notes and first text fault of each game, then replay plays those moves on the board and fills a
 * GameRecord. Since a fault stays with its game, counting and listing get past a broken game,
 * while read_pdn stops at the first one. Writing puts out the tags, then sends moves and notes
 * through MoveTextLines for line breaking. A collection must be opened before it is saved, because
 * saving writes the text taken in on opening, followed by the new games.
 */
#include "host/pdn.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>

#include "host/move_entry.h"
#include "host/move_line.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

// A single word longer than this is not cut: it gets a line of its own.
constexpr size_t LINE_WIDTH = 79;
// What PDN writes for a date nobody gave.
constexpr const char* UNKNOWN_DATE = "????.??.??";
// The space at the end is part of the match, which works because add_comment searches text whose
// white space is already collapsed.
constexpr std::string_view EVAL_COMMAND = "[%eval ";

// The tags that write_pdn writes from the record's own fields.
constexpr std::string_view OWN_TAGS[] = {"Event", "Site",     "Date", "Round",      "White",
                                         "Black", "Result",   "FEN",  "GameType", "Termination"};

// One game as read, before its moves are replayed.
struct RawMove {
    // The move alone, as move_of_token leaves it: numbers and marks are gone, the marks having
    // become the note's NAG.
    std::string text;
    MoveNote note;
};

struct RawGame {
    // Follows the cursor until the first tag or move is stored, so a comment ahead of the tags
    // does not count as the start.
    int line = 0;  // where it starts
    PdnTags tags;
    std::string comment;
    std::vector<RawMove> moves;
    std::string result;
    // Not empty means that replay refuses the game before playing a move.
    std::string error;  // a fault of the text itself, found while splitting
};

// The text read character by character, counting lines.
struct Cursor {
    std::string_view text;
    // The next character to read; `line` is the line that character stands on, as a newline counts
    // once it has been taken.
    size_t at = 0;
    int line = 1;

    bool done() const { return at >= text.size(); }
    // Neither peek nor next checks for the end of the text, so done() must be tested before each
    // call.
    char peek() const { return text[at]; }
    char next() {
        const char c = text[at++];
        if (c == '\n') ++line;
        return c;
    }
};

// The cast matters for bytes above 127: where char is signed they are negative, which std::isspace
// does not accept.
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    // The two platforms take the arguments in opposite order: result first here, time first in
    // localtime_r.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y.%m.%d", &local);
    return text;
}

// A line break or other control character in a tag value would end the tag's
// line early and break the record for every reader.
std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        // Quotes and backslashes get a backslash in front, which read_tag takes off again: a"b is
        // written as "a\"b".
        if (c == '"' || c == '\\') text += '\\';
        text += std::iscntrl(static_cast<unsigned char>(c)) ? ' ' : c;
    }
    return text + "\"";
}

bool is_tag_name(std::string_view name) {
    // The test for empty is needed because all_of is true of an empty range.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool is_own_tag(std::string_view name) {
    // Tag names are compared with their case, so "event" is not an own tag and is kept among the
    // other tags.
    return std::find(std::begin(OWN_TAGS), std::end(OWN_TAGS), name) != std::end(OWN_TAGS);
}

// Draughts records also write results as game points out of 2.
Outcome outcome_of(std::string_view text) {
    if (text == "1-0" || text == "2-0") return Outcome::white_wins;
    if (text == "0-1" || text == "0-2") return Outcome::black_wins;
    if (text == "1/2-1/2" || text == "1-1") return Outcome::draw;
    // Stands for "*" as well as for text that is no result at all; is_result_token tells the two
    // apart.
    return Outcome::ongoing;
}

bool is_result_token(std::string_view token) {
    return token == "*" || outcome_of(token) != Outcome::ongoing;
}

void note_error(RawGame& game, int line, const std::string& what) {
    // The first fault wins, so the reason names the earliest place where the text went wrong.
    if (game.error.empty()) game.error = "line " + std::to_string(line) + ": " + what;
}

// Reads [Name "Value"] from the '['. A tag must end on its own line: one that
// does not is refused, and reading goes on at the next line.
void read_tag(Cursor& in, RawGame& game) {
    const int line = in.line;
    // Each loop below stops in front of a newline, so a tag left open ends with the cursor still
    // on its own line, and what follows is read as usual.
    in.next();
    std::string name, value;
    while (!in.done() && (in.peek() == ' ' || in.peek() == '\t')) in.next();
    while (!in.done() && !is_space(in.peek()) && in.peek() != '"' && in.peek() != ']') name += in.next();
    bool closed = false;
    while (!in.done() && in.peek() != '\n' && in.peek() != '"' && in.peek() != ']') in.next();
    if (!in.done() && in.peek() == '"') {
        in.next();
        while (!in.done() && in.peek() != '\n' && in.peek() != '"') {
            // Drops the backslash and lets the next character through as it is, even a quote. In
            // front of a newline the backslash itself is kept, so that the loop still meets the
            // line's end.
            if (in.peek() == '\\' && in.at + 1 < in.text.size() && in.text[in.at + 1] != '\n') in.next();
            // As quoted() writes it, so that a value reads back as it was read.
            const char c = in.next();
            value += std::iscntrl(static_cast<unsigned char>(c)) ? ' ' : c;
        }
        if (!in.done() && in.peek() == '"') {
            in.next();
            while (!in.done() && in.peek() != '\n' && in.peek() != ']') in.next();
        }
    }
    if (!in.done() && in.peek() == ']') {
        in.next();
        closed = true;
    }
    if (!closed) note_error(game, line, "the tag [" + name + " is not closed");
    // An open tag is stored too, with what was read of it, so that a listing can show it beside
    // the error.
    game.tags.emplace_back(name, value);
}

// The text between braces, or of a ';' comment to the end of its line.
std::string read_comment(Cursor& in, RawGame& game) {
    // Noted now because a comment in braces may run over many lines, and the error should name the
    // line where it opened.
    const int line = in.line;
    const char open = in.next();
    std::string text;
    if (open == ';') {
        while (!in.done() && in.peek() != '\n') text += in.next();
        // The newline stays unread; the caller passes over it as white space.
        return text;
    }
    // Braces inside a comment nest, so that a quoted {comment} stays in it.
    for (int depth = 0; !in.done() && (in.peek() != '}' || depth > 0);) {
        // Depth counts only the inner braces, the outer one being taken already. "{a {b} c}" goes
        // to 1 at the second brace and back to 0 after b, so the last brace ends the loop and the
        // text is "a {b} c".
        if (in.peek() == '{') ++depth;
        if (in.peek() == '}') --depth;
        text += in.next();
    }
    // The loop ends either at the end of the text or on the closing brace, which must still be
    // taken.
    if (in.done()) note_error(game, line, "the comment { is not closed");
    else in.next();
    return text;
}

// A word of the move text: a move with its number and marks, a NAG, a result.
std::string read_token(Cursor& in) {
    // Empty when the cursor stands on a space or one of the delimiters. Both callers handle those
    // characters first, so each call moves the cursor on; otherwise their loops would not end.
    std::string token;
    while (!in.done() && !is_space(in.peek()) && std::string_view("[]{}();").find(in.peek()) == std::string_view::npos)
        token += in.next();
    return token;
}

// The move of a token without its number ("12.", "12...") and marks ("?!"),
// whose NAG goes into `nag`; empty for a bare number or a NAG ("$2").
std::string move_of_token(std::string token, int& nag) {
    nag = 0;
    // Every move number in front ("12.", "3...", and "2024.05." twice over),
    // lest what is left read as a number once written.
    while (true) {
        size_t digits = 0;
        while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) ++digits;
        // Digits count as a move number only with a dot behind them. "12.22-18" loses "12." and
        // then stops at the dash, so the 22 of the move stays.
        if (digits == 0 || digits == token.size() || token[digits] != '.') break;
        size_t dots = digits;
        while (dots < token.size() && token[dots] == '.') ++dots;
        token.erase(0, dots);
    }
    if (!token.empty() && token[0] == '$') {
        int value = 0;
        const auto [end, fault] = std::from_chars(token.data() + 1, token.data() + token.size(), value);
        // The whole rest must be a number that fits an int: "$2" gives 2, while "$2x" leaves nag
        // at 0. Either way the token is no move.
        if (fault == std::errc() && end == token.data() + token.size()) nag = value;
        return {};
    }
    size_t marks = token.size();
    while (marks > 0 && (token[marks - 1] == '!' || token[marks - 1] == '?')) --marks;
    // The index of a glyph is its NAG number. "22-18?!" is split at 5, and "?!" stands at index 6.
    // A run that is not in the table, such as "!!!", is still cut off but leaves nag at 0.
    constexpr std::string_view GLYPHS[] = {"", "!", "?", "!!", "??", "!?", "?!"};
    const std::string_view glyph = std::string_view(token).substr(marks);
    for (int i = 1; i < static_cast<int>(std::size(GLYPHS)); ++i)
        if (glyph == GLYPHS[i]) nag = i;
    // Must come after the comparison, since `glyph` is a view into the token.
    token.erase(marks);
    return token;
}

// The moves of a variation, from its '(' to the matching ')'; its own
// comments, NAGs and inner variations are passed over.
std::vector<std::string> read_variation(Cursor& in, RawGame& game) {
    const int line = in.line;
    in.next();
    std::vector<std::string> moves;
    // 0 is the variation itself. In "(22-17 (21-17) 9-13)" the inner move is met at depth 1 and
    // left out, which gives 22-17 and 9-13.
    int depth = 0;
    while (!in.done()) {
        const char c = in.peek();
        if (is_space(c) || c == '[' || c == ']' || c == '}') {
            in.next();
        } else if (c == '{' || c == ';') {
            read_comment(in, game);
        } else if (c == '(') {
            in.next();
            ++depth;
        } else if (c == ')') {
            in.next();
            // Tests the depth before lowering it: the bracket of an inner variation brings 1 down
            // to 0 and reading goes on, the next one returns.
            if (depth-- == 0) return moves;
        } else {
            int nag = 0;
            const std::string token = read_token(in);
            const std::string move = move_of_token(token, nag);
            // A result is no move, with a number in front of it or not.
            if (depth == 0 && !move.empty() && !is_result_token(move)) moves.push_back(move);
        }
    }
    // An open variation swallows the rest of the text, later games included; the error makes
    // replay refuse the game.
    note_error(game, line, "the variation ( is not closed");
    return moves;
}

// "0.35", "-1.2", "+3": hundredths of a man, rounded half away from zero.
std::optional<int> hundredths_of(std::string_view text) {
    // Kept apart from the digits, because the whole part of "-0.35" is 0 and cannot carry a sign.
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const size_t point = std::min(text.find('.'), text.size());
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point < text.size() ? text.substr(point + 1) : std::string_view();
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    };
    // Six digits at most keep the result within an int, as 999999.99 becomes 99999999. An empty
    // fraction passes, so "5." reads as 500, but ".5" is refused for want of a whole part.
    if (whole.empty() || whole.size() > 6 || !digits(whole) || !digits(fraction)) return std::nullopt;
    int value = 0;
    for (const char c : whole) value = value * 10 + (c - '0');
    // Takes exactly two digits of the fraction, a missing one as 0: "-1.2" goes 1, 12, 120 and
    // comes out as -120.
    for (size_t i = 0; i < 2; ++i) value = value * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // The third digit alone decides the rounding: "0.345" is 34 and becomes 35. As the sign is put
    // on afterwards, negative values round away from zero too.
    if (fraction.size() > 2 && fraction[2] >= '5') ++value;
    return negative ? -value : value;
}

// Words separated by single spaces.
std::string collapsed(std::string_view text) {
    std::string words;
    for (const char c : text) {
        if (is_space(c)) {
            // No space is added to an empty result, which drops the leading ones; at most one is
            // left at the end and removed below.
            if (!words.empty() && words.back() != ' ') words += ' ';
        } else {
            words += c;
        }
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

// A comment after a move: its eval command, when it reads, becomes the
// note's evaluation; the rest its text. The command is looked for in the
// collapsed text, as the comment is written back: a line break written
// inside the command must not hide it from the next reading.
void add_comment(MoveNote& note, std::string_view comment) {
    std::string text = collapsed(comment);
    const size_t command = text.find(EVAL_COMMAND);
    const size_t close = command == std::string::npos ? command : text.find(']', command);
    // A command without its closing bracket stays in the text as ordinary words.
    if (close != std::string::npos) {
        const std::optional<int> value =
            hundredths_of(collapsed(std::string_view(text).substr(command + EVAL_COMMAND.size(),
                                                                  close - command - EVAL_COMMAND.size())));
        // Likewise a command whose value does not read is kept as text. "[%eval -0.80] too early"
        // sets the evaluation to -80 and leaves "too early".
        if (value) {
            note.eval = value;
            text.erase(command, close + 1 - command);
        }
    }
    // Collapsed a second time, since taking a command out of the middle leaves two spaces side by
    // side.
    const std::string words = collapsed(text);
    // Further comments on the same move are joined with a space, while a later evaluation replaces
    // an earlier one.
    if (!words.empty()) note.comment += (note.comment.empty() ? "" : " ") + words;
}

// The game's comments, each a paragraph of its own.
void add_paragraph(std::string& comment, const std::string& paragraph) {
    if (paragraph.empty()) return;
    // The newline is the separator by which write_pdn finds the paragraphs again; the paragraphs
    // themselves hold none, being collapsed.
    if (!comment.empty()) comment += '\n';
    comment += paragraph;
}

// Cuts the text into games without checking a move. `current` collects one game until a result
// token, a tag after its moves or the end of the text closes it.
std::vector<RawGame> split_games(std::string_view text) {
    std::vector<RawGame> games;
    RawGame current;
    Cursor in{text};
    const auto finish = [&]() {
        // With no tags, moves or error there is no game: a lone "*" or comment adds nothing, so it
        // does not shift the numbers of the games.
        if (!current.tags.empty() || !current.moves.empty() || !current.error.empty())
            games.push_back(std::move(current));
        current = RawGame{};
    };
    while (!in.done()) {
        const char c = in.peek();
        // A percent sign hides the rest of its line only as the line's first character; elsewhere
        // it is part of a word.
        const bool line_start = in.at == 0 || text[in.at - 1] == '\n';
        if (current.tags.empty() && current.moves.empty() && !is_space(c)) current.line = in.line;
        // A stray closing bracket is no token: passed over.
        if (is_space(c) || c == ']' || c == ')' || c == '}') {
            in.next();
        } else if (c == '%' && line_start) {
            while (!in.done() && in.peek() != '\n') in.next();
        } else if (c == '[') {
            // Tags come before moves, so a tag after a move opens the next game even where the
            // result token was left out.
            if (!current.moves.empty() || !current.result.empty()) {
                finish();
                // Set by hand, because the check at the top of the loop saw the old game, whose
                // moves kept it from updating the line.
                current.line = in.line;
            }
            read_tag(in, current);
        } else if (c == '{' || c == ';') {
            const std::string comment = read_comment(in, current);
            // Before the first move a comment belongs to the game, later to the move just read.
            // One that follows a result goes to the next game, as finish() has already cleared
            // `current`.
            if (current.moves.empty()) add_paragraph(current.comment, collapsed(comment));
            else add_comment(current.moves.back().note, comment);
        } else if (c == '(') {
            // Read even when there is no move to hang it on, so that the cursor gets past it; it
            // is then dropped.
            std::vector<std::string> line = read_variation(in, current);
            if (!current.moves.empty() && !line.empty()) current.moves.back().note.variations.push_back(std::move(line));
        } else {
            const std::string token = read_token(in);
            // Must be tested before the move is taken out: move_of_token would hand "1-0" back as
            // a move.
            if (is_result_token(token)) {
                current.result = token;
                finish();
                continue;
            }
            int nag = 0;
            std::string move = move_of_token(token, nag);
            if (!move.empty()) current.moves.push_back({std::move(move), {}});
            // Applies to marks on the token just stored and to a "$2" standing after its move. The
            // first NAG of a move stays, later ones are ignored.
            if (nag != 0 && !current.moves.empty() && current.moves.back().note.nag == 0)
                current.moves.back().note.nag = nag;
        }
    }
    // Closes the last game when the text ends without a result token.
    finish();
    return games;
}

// The first of several tags with the same name. The pointer leads into `raw` and is good only as
// long as that is unchanged.
const std::string* find_tag(const RawGame& raw, std::string_view name) {
    for (const auto& [tag, value] : raw.tags)
        if (tag == name) return &value;
    return nullptr;
}

// Plays the raw moves and fills `record` as it goes. On failure the record is left half filled, so
// callers pass a scratch record or reset it.
bool replay(const RawGame& raw, int number, int move_cap, GameRecord& record, std::string& error) {
    const std::string where = "game " + std::to_string(number);
    if (!raw.error.empty()) {
        error = where + ", " + raw.error;
        return false;
    }
    Position start;
    const std::string* fen = find_tag(raw, "FEN");
    if (!parse_game_fen(fen != nullptr ? *fen : START_FEN, start, error)) {
        error = where + ": bad FEN tag: " + error;
        return false;
    }
    record.game = new_game(start, move_cap);
    for (const RawMove& raw_move : raw.moves) {
        MoveEntry entry;
        Move move;
        // Each move is looked up in the position reached by the moves before it, which is why
        // add_move must run before the next turn of the loop.
        if (!parse_move_entry(raw_move.text, entry, error) ||
            !find_entered_move(entry, current_position(record.game), move, error)) {
            // Counts as if White had begun, with one more ply when Black did. With Black to start
            // and 3 moves played, plies is 4 and the reason names move 3.
            const size_t plies = record.game.moves.size() + (start.side == BLACK ? 1 : 0);
            error = where + ", move " + std::to_string(plies / 2 + 1) + " '" + raw_move.text + "': " + error;
            return false;
        }
        add_move(record.game, move);
        // One note for each move played, even an empty one, so that notes and moves share their
        // index.
        record.notes.push_back(raw_move.note);
    }
    const bool noted = std::any_of(record.notes.begin(), record.notes.end(), [](const MoveNote& note) {
        return note.nag != 0 || note.eval || !note.comment.empty() || !note.variations.empty();
    });
    // The rule for notes is as many as the moves or none, so a game without any remark keeps an
    // empty list.
    if (!noted) record.notes.clear();
    // An empty date would make write_pdn put today's date on an old game.
    record.date = UNKNOWN_DATE;
    // A repeated tag overwrites the one before it, so here the last counts, unlike in find_tag.
    // FEN and GameType are own tags that fall through without being stored, since write_pdn makes
    // them itself.
    for (const auto& [tag, value] : raw.tags) {
        if (tag == "Event") record.event = value;
        else if (tag == "Site") record.site = value;
        else if (tag == "White") record.white = value;
        else if (tag == "Black") record.black = value;
        else if (tag == "Date") record.date = value;
        else if (tag == "Round") record.round = value;
        else if (tag == "Termination") record.termination = value;
        else if (!is_own_tag(tag) && is_tag_name(tag)) set_other_tag(record, tag, value);
    }
    const std::string* result = find_tag(raw, "Result");
    // The Result tag goes before the token that closed the moves; with neither, the empty text
    // gives ongoing.
    record.result = outcome_of(result != nullptr ? *result : raw.result);
    record.comment = raw.comment;
    return true;
}

// The move text laid out in lines of at most LINE_WIDTH characters, broken
// between words.
class MoveTextLines {
public:
    explicit MoveTextLines(std::ostringstream& out) : out_(out) {}
    void put(const std::string& word) {
        // The 1 is the space between the words, so a line may be exactly LINE_WIDTH long.
        if (!line_.empty() && line_.size() + 1 + word.size() > LINE_WIDTH) {
            out_ << line_ << "\n";
            line_.clear();
        }
        line_ += (line_.empty() ? "" : " ") + word;
    }
    // A comment in braces, its words free to break across lines.
    void put_comment(const std::string& lead, const std::string& text) {
        std::vector<std::string> words;
        // The lead goes in as one word although it holds a space, so "[%eval 0.35]" is not broken
        // across lines.
        if (!lead.empty()) words.push_back(lead);
        std::string clean = collapsed(text);
        // A closing brace would end the comment early; an opening one goes with it.
        std::replace(clean.begin(), clean.end(), '{', '(');
        std::replace(clean.begin(), clean.end(), '}', ')');
        std::istringstream split(clean);
        for (std::string word; split >> word;) words.push_back(word);
        if (words.empty()) return;
        // The braces are joined to the first and last word, which may be the same one, and so
        // cannot end up alone on a line.
        words.front().insert(0, "{");
        words.back() += "}";
        for (const std::string& word : words) put(word);
    }
    // Writes the last line, which put() still holds, and the blank line that parts this game from
    // the next. Without this call the last words would be lost.
    void end() { out_ << line_ << "\n\n"; }

private:
    std::ostringstream& out_;
    std::string line_;
};

// The number that the move of ply `ply` of the game bears.
int move_number(const Game& game, size_t ply) {
    // Plies count from 0. With White to start, plies 0 and 1 are both move 1; with Black to start,
    // ply 0 is move 1 and ply 1 is move 2.
    return static_cast<int>((ply + (game.positions.front().side == BLACK ? 1 : 0)) / 2 + 1);
}

std::string numbered(int number, int side, bool always) {
    if (side == WHITE) return std::to_string(number) + ". ";
    return always ? std::to_string(number) + "... " : "";
}

// A variation in the notation of the record, when it is legal; as it was
// written otherwise.
std::vector<std::string> in_notation(const Position& position, const std::vector<std::string>& texts,
                                     bool algebraic) {
    const std::vector<Move> moves = moves_of_line(position, texts);
    // When the counts differ the whole line stays as written, so a variation does not end up half
    // in one notation and half in the other.
    return moves.size() == texts.size() ? line_texts(position, moves, algebraic) : texts;
}

void put_note(MoveTextLines& lines, const Game& game, size_t ply, const MoveNote& note, bool algebraic) {
    if (note.nag > 0) {
        std::string glyph = "$";
        glyph += std::to_string(note.nag);
        lines.put(glyph);
    }
    if (note.eval || !note.comment.empty())
        lines.put_comment(note.eval ? std::string(EVAL_COMMAND) + eval_text(*note.eval) + "]" : "", note.comment);
    for (const std::vector<std::string>& texts : note.variations) {
        // A variation replaces the move of this ply, so it starts from the position before that
        // move, with the same side and number.
        int side = game.positions[ply].side;
        int number = move_number(game, ply);
        const std::vector<std::string> variation = in_notation(game.positions[ply], texts, algebraic);
        for (size_t i = 0; i < variation.size(); ++i) {
            std::string word = i == 0 ? "(" : "";
            // Only the first move shows a number for Black. For ply 5 of a game begun by White
            // this gives "(3... 9-13 4. 22-17)". Number and move form one word, so no line break
            // falls between them.
            word += numbered(number, side, i == 0);
            word += variation[i];
            if (i + 1 == variation.size()) word += ")";
            lines.put(word);
            if (side == BLACK) ++number;
            side = opponent(side);
        }
    }
}

}  // namespace

std::string eval_text(int hundredths) {
    // The sign is written separately because -35 / 100 is 0 and would lose it; two padded digits
    // turn -5 into "-0.05".
    const int size = hundredths < 0 ? -hundredths : hundredths;
    char text[24];
    std::snprintf(text, sizeof text, "%s%d.%02d", hundredths < 0 ? "-" : "", size / 100, size % 100);
    return text;
}

const std::string* find_other_tag(const GameRecord& record, std::string_view name) {
    for (const auto& [tag, value] : record.other_tags)
        if (tag == name) return &value;
    return nullptr;
}

void set_other_tag(GameRecord& record, const std::string& name, const std::string& value) {
    for (auto& [tag, old] : record.other_tags) {
        if (tag == name) {
            // Changed in place, so the tag keeps its position among the others.
            old = value;
            return;
        }
    }
    record.other_tags.emplace_back(name, value);
}

GameRecord record_of(const Game& game) {
    GameRecord record;
    record.game = game;
    // The date stays empty here, so write_pdn gives such a record the day it is written.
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
    // The game must hold at least its starting position, and below, the position before each of
    // its moves.
    const std::string fen = to_fen(game.positions.front());
    if (fen != START_FEN) out << "[FEN " << quoted(fen) << "]\n";
    if (!record.termination.empty()) out << "[Termination " << quoted(record.termination) << "]\n";
    for (const auto& [tag, value] : record.other_tags)
        if (is_tag_name(tag) && !is_own_tag(tag)) out << "[" << tag << " " << quoted(value) << "]\n";
    out << "\n";

    MoveTextLines lines(out);
    std::istringstream paragraphs(record.comment);
    // Each paragraph becomes a comment in braces of its own, and so comes back as a separate
    // paragraph when read.
    for (std::string paragraph; std::getline(paragraphs, paragraph);) lines.put_comment("", paragraph);
    // After a comment or a variation, Black's move shows its number again.
    bool interrupted = true;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const Position& before = game.positions[i];
        lines.put(numbered(move_number(game, i), before.side, interrupted) +
                  record_move_text(before, game.moves[i], algebraic));
        interrupted = false;
        // The notes may be empty, so the index is checked rather than assumed.
        if (i < record.notes.size()) {
            const MoveNote& note = record.notes[i];
            put_note(lines, game, i, note, algebraic);
            // A NAG alone does not count as an interruption: Black's reply after "$2" still goes
            // without a number.
            interrupted = note.eval || !note.comment.empty() || !note.variations.empty();
        }
    }
    lines.put(outcome_text(record.result));
    lines.end();
    return out.str();
}

bool read_pdn(std::string_view text, int move_cap, std::vector<GameRecord>& records,
              std::string& error) {
    // Games are gathered here first, so `records` is unchanged when one of them fails.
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

std::vector<PdnGame> read_pdn_games(std::string_view text, int move_cap) {
    std::vector<PdnGame> read;
    const std::vector<RawGame> games = split_games(text);
    for (size_t i = 0; i < games.size(); ++i) {
        PdnGame game;
        game.number = static_cast<int>(i) + 1;
        game.line = games[i].line;
        game.tags = games[i].tags;
        game.readable = replay(games[i], game.number, move_cap, game.record, game.error);
        // Throws away what replay had filled in before it failed; the tags, line and error remain
        // for the listing.
        if (!game.readable) game.record = GameRecord{};
        read.push_back(std::move(game));
    }
    return read;
}

int count_pdn_games(std::string_view text) { return static_cast<int>(split_games(text).size()); }

bool read_pdn_game(std::string_view text, int number, int move_cap, GameRecord& record, int& total,
                   std::string& error) {
    const std::vector<RawGame> games = split_games(text);
    // Set before anything can fail, so the caller learns the total even when the number is out of
    // range or the game is broken.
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
    // Only the chosen game is replayed, and `record` is assigned only after that succeeds.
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
        // An empty or blank file is accepted like a new one, although it holds no game.
        const bool blank = opened.earlier.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!blank && !recorded) {
            error = "'" + path + "' holds text but no PDN game; it is left as it is";
            return false;
        }
        if (blank) opened.earlier.clear();
        // One blank line between the earlier games and the new ones.
        while (!opened.earlier.empty() && (opened.earlier.back() == '\n' || opened.earlier.back() == '\r'))
            opened.earlier.pop_back();
        // Whatever line breaks ended the file, exactly two newlines now do, so new games can be
        // added directly behind.
        if (!opened.earlier.empty()) opened.earlier += "\n\n";
    }
    collection = std::move(opened);
    return true;
}

bool save_pdn_collection(const PdnCollection& collection, const std::vector<GameRecord>& games,
                         bool algebraic, std::string& error) {
    // Starts from the text taken in on opening, not from the file as it is now. That is why a
    // second save replaces the first one's games instead of adding them again.
    std::string text = collection.earlier;
    for (const GameRecord& record : games) text += write_pdn(record, algebraic);
    return replace_text_file(collection.path, text, error);
}

bool append_pdn_game(const std::string& path, const GameRecord& record, bool algebraic,
                     std::string& error) {
    PdnCollection collection;
    // Saving runs only if opening succeeded, so a file that was refused is not rewritten.
    return open_pdn_collection(path, collection, error) &&
           save_pdn_collection(collection, {record}, algebraic, error);
}

}  // namespace tavrin::host
