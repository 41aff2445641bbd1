// Text read back into legal moves: a person's typed move, a record's move,
// an engine's, and lines of them.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "host/echo.h"
#include "host/engine_calls.h"
#include "host/game.h"
#include "host/notation.h"

namespace tavrin::host {
namespace {

bool is_separator(char c) { return c == '-' || c == 'x' || c == ':'; }

std::string entry_text(const MoveEntry& entry) {
    return route_text(std::span<const int>(entry.squares, static_cast<size_t>(entry.count)), entry.capture,
                      entry.algebraic);
}

std::string list_moves(const MoveList& list, int count, bool algebraic) {
    std::string text;
    for (int i = 0; i < count; ++i) text.append(i > 0 ? ", " : "").append(move_text(list[i], algebraic));
    return text;
}

// Two routes that take the same pieces and end on the same square (a king
// round a ring, either way) leave the same position: they are one move.
bool one_move(const Position& position, const MoveList& moves, int count) {
    const Board after = play_move(position, moves[0]).board;
    for (int i = 1; i < count; ++i)
        if (play_move(position, moves[i]).board != after) return false;
    return true;
}

// The entry's inner squares appear, in order, among the move's landing
// squares; `from_first` asks for them to be its first landing squares.
bool passes_through(const MoveEntry& entry, const Move& move, bool from_first) {
    int path[MAX_CAPTURES + 1];
    const int length = move_squares(move, path);
    int next = 1;
    for (int k = 1; k + 1 < entry.count; ++k) {
        while (!from_first && next + 1 < length && path[next] != entry.squares[k]) ++next;
        if (next + 1 >= length || path[next] != entry.squares[k]) return false;
        ++next;
    }
    return true;
}

// The length of the UTF-8 sequence that starts with `lead`, 0 when no
// sequence starts with it.
size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 0;
    if (lead >= 0xC2) return 2;
    return 0;
}

// The code point of the well-formed UTF-8 sequence at text[i], or -1.
long code_point_at(std::string_view text, size_t i, size_t& length) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    length = utf8_length(byte(i));
    if (length == 0 || i + length > text.size()) return -1;
    long code = byte(i) & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return -1;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    return code;
}

// The files a Cyrillic letter may stand for, typed by someone who meant a
// Latin one, in the order tried: the Latin letter it looks or sounds like
// ("с3-д4" for c3-d4), then the Latin key it sits on in the Russian ЙЦУКЕН
// layout ("с3-в4", the keys c3-d4). Empty when it stands for no file.
std::string_view latin_files_of(long code) {
    if (code >= 0x0410 && code <= 0x042F) code += 0x20;  // upper case to lower
    switch (code) {
        case 0x0430: return "af";  // а: looks like a; the key of f
        case 0x0444: return "fa";  // ф: sounds like f; the key of a
        case 0x0431: return "b";   // б
        case 0x0438: return "b";   // и: the key of b
        case 0x0446: return "c";   // ц
        case 0x0441: return "c";   // с: looks like c, and is its key
        case 0x0434: return "d";   // д
        case 0x0432: return "d";   // в: the key of d
        case 0x0435: return "e";   // е
        case 0x044D: return "e";   // э
        case 0x0443: return "e";   // у: the key of e
        case 0x0433: return "g";   // г
        case 0x043F: return "g";   // п: the key of g
        case 0x0445: return "h";   // х
        case 0x0440: return "h";   // р: the key of h
        default: return {};
    }
}

// The file a Cyrillic letter stands for before the rank `digits`. The two
// readings part only for а and ф (a or f), and the squares of the files a
// and f lie on ranks of opposite parity, so the one that names a playable
// square is meant: "а3" is a3, "а4" f4. Without a rank, the first reading.
char latin_file_before(std::string_view files, std::string_view digits) {
    for (const char file : files)
        if (!digits.empty() && parse_square(std::string(1, file).append(digits)) != 0) return file;
    return files.empty() ? 0 : files[0];
}

// The reason for a character outside ASCII at text[i]: named whole, never
// half of its bytes, with the move in Latin letters when that can be guessed.
Reason foreign_letter_error(std::string_view text, size_t i) {
    size_t length = 0;
    const long code = code_point_at(text, i, length);
    if (code < 0)
        return {"move_not_utf8"_kind,
                "the move holds a byte that is no character of UTF-8 text; type it as c3-d4 or 22-18"};
    char number[24];
    std::snprintf(number, sizeof number, "U+%04lX", static_cast<unsigned long>(code));
    const bool cyrillic = code >= 0x0400 && code <= 0x04FF;
    const std::string letter(text.substr(i, length));
    std::string reason = "'";
    reason.append(letter).append("' (").append(number);
    reason.append(cyrillic ? ", a Cyrillic letter" : "").append(") is not a square letter: ");
    if (!cyrillic)
        return {"move_foreign_letter"_kind,
                reason + "use the files a-h and ranks 1-8, e.g. c3-d4",
                {{"letter", letter}, {"code", number}}};
    reason += "switch the keyboard to the Latin layout and type the files a-h";
    Reason unguessed{"move_cyrillic"_kind, reason, {{"letter", letter}, {"code", number}}};
    // The whole move with each Cyrillic letter replaced, when every one has a guess.
    std::string guess;
    for (size_t k = 0; k < text.size();) {
        if (static_cast<unsigned char>(text[k]) < 0x80) {
            guess += text[k++];
            continue;
        }
        size_t n = 0;
        const std::string_view files = latin_files_of(code_point_at(text, k, n));
        if (files.empty()) return unguessed;
        k += n;
        size_t digits = k;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        guess += latin_file_before(files, text.substr(k, digits - k));
    }
    const std::string shown = echoed(guess);
    return {"move_cyrillic_guess"_kind,
            reason + " (" + shown + "?)",
            {{"letter", letter}, {"code", number}, {"guess", shown}}};
}

// A token that is no square; a word with no digit at all ("extra",
// "quit-now") was no try at a square, so the word is named, not its letters.
Reason not_a_square(std::string_view token, std::string_view word) {
    if (std::none_of(word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return {"move_no_squares"_kind,
                quoted_input(word) + " is not a move: name its squares, e.g. c3-d4 or 22-18",
                {{"word", echoed(word)}}};
    return {"move_not_square"_kind,
            quoted_input(token) + " is not a playable square (a1..h8 or 1..32)",
            {{"square", echoed(token)}}};
}

// What ends a refusal of a move that is not legal: the moves that are.
std::string legal_list(const MoveList& list, int count, bool algebraic) {
    if (count == 0) return "; the side to move has no legal move";
    std::string text = capture_count(list[0]) > 0 ? "; a capture is compulsory" : "";
    return text + "; legal: " + list_moves(list, count, algebraic);
}

// The refusal of `name`, a move that is not legal, by what is legal instead.
Reason not_legal(const std::string& name, const MoveList& list, int count, bool algebraic) {
    const std::string text = name + " is not a legal move" + legal_list(list, count, algebraic);
    if (count == 0) return {"move_illegal_no_moves"_kind, text, {{"move", name}}};
    const std::string legal = list_moves(list, count, algebraic);
    const Kind kind = capture_count(list[0]) > 0 ? "move_illegal_capture"_kind : "move_illegal"_kind;
    return {kind, text, {{"move", name}, {"legal", legal}}};
}

// find_entered_move's choice, telling several moves from none; for several,
// the moves that fit are left in `matches`.
RecordMoveFit fit_entry(const MoveEntry& entry, const Position& position, Move& move, MoveList& matches, int& matched,
                        Reason& error) {
    MoveList list;
    const int count = legal_moves(position, list);
    const int from = square_to_cell(entry.squares[0]);
    const int to = square_to_cell(entry.squares[entry.count - 1]);
    matched = 0;
    int same_ends = 0, first_match = -1, matched_from_first = 0, exact_match = -1, matched_exactly = 0;
    for (int i = 0; i < count; ++i) {
        if (move_from_cell(list[i]) != from || move_to_cell(list[i]) != to) continue;
        ++same_ends;
        if (!passes_through(entry, list[i], false)) continue;
        matches[matched++] = list[i];
        // "c3:e5:c3" means the capture that lands on e5 first, even when
        // another one passes e5 later.
        if (passes_through(entry, list[i], true) && matched_from_first++ == 0) first_match = i;
        // Every landing square named, as records write a capture: "20x11x4"
        // is not the longer capture that lands on 11 first and on 4 at last.
        int squares[MAX_CAPTURES + 1];
        if (move_squares(list[i], squares) == entry.count &&
            std::equal(squares, squares + entry.count, entry.squares) && matched_exactly++ == 0)
            exact_match = i;
    }
    if (matched == 1 || matched_from_first == 1 || matched_exactly == 1) {
        move = matched == 1 ? matches[0] : matched_from_first == 1 ? list[first_match] : list[exact_match];
        return RecordMoveFit::one;
    }
    if (matched > 1 && one_move(position, matches, matched)) {
        move = first_match >= 0 ? list[first_match] : matches[0];
        return RecordMoveFit::one;
    }
    const std::string name = entry_text(entry);
    if (matched > 1) {
        const std::string moves = list_moves(matches, matched, entry.algebraic);
        error = {"move_several_routes"_kind,
                 name + " can be played " + std::to_string(matched) + " ways; name the landing squares: " + moves,
                 {{"move", name}, {"count", std::to_string(matched)}, {"moves", moves}}};
        return RecordMoveFit::several;
    }
    if (same_ends > 0)
        error = {"move_no_such_route"_kind, "no capture " + name + " lands on the squares named", {{"move", name}}};
    else error = not_legal(name, list, count, entry.algebraic);
    return RecordMoveFit::none;
}

// Keeps the first of each set of routes that leave the same position (one_move),
// in order; returns how many are left.
int distinct_moves(const Position& position, MoveList& moves, int count) {
    std::vector<Board> after;
    for (int i = 0; i < count; ++i) {
        const Board board = play_move(position, moves[i]).board;
        if (std::find(after.begin(), after.end(), board) != after.end()) continue;
        moves[static_cast<int>(after.size())] = moves[i];
        after.push_back(board);
    }
    return static_cast<int>(after.size());
}

// "'cd4' fits c3-d4 and c5-d4": a record's text that names more than one move.
std::string fits_several(std::string_view text, const MoveList& moves, int count, bool algebraic) {
    std::string error = quoted_input(text) + " fits ";
    for (int i = 0; i < count; ++i)
        error.append(i == 0 ? "" : i + 1 == count ? " and " : ", ").append(move_text(moves[i], algebraic));
    return error;
}

// The Russian short notation, "gf4": a file, then a square, three characters
// in all. No other notation writes a letter after a letter (a compact
// algebraic move is "g3f4"), so the text is no entry that parse_move_entry reads.
bool is_short_move(std::string_view text) {
    const auto is_file = [&](size_t i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        return c >= 'a' && c <= 'h';
    };
    return text.size() == 3 && is_file(0) && is_file(1) && text[2] >= '1' && text[2] <= '8';
}

// find_record_move for a text that is_short_move: the moves from the file to
// the square.
RecordMoveFit find_short_move(std::string_view text, const Position& position, Move& move, std::string& error) {
    const char file = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    const std::string_view to_name = text.substr(1);
    const int to = parse_square(to_name);
    if (to == 0) {
        error = quoted_input(text) + " is not a move: " + echoed(to_name) + " is not a playable square";
        return RecordMoveFit::none;
    }
    MoveList list, fits;
    const int count = legal_moves(position, list);
    int fitting = 0;
    for (int i = 0; i < count; ++i)
        if (move_to_cell(list[i]) == square_to_cell(to) &&
            square_name(cell_to_square(move_from_cell(list[i])))[0] == file)
            fits[fitting++] = list[i];
    fitting = distinct_moves(position, fits, fitting);
    if (fitting == 1) {
        move = fits[0];
        return RecordMoveFit::one;
    }
    if (fitting > 1) {
        error = fits_several(text, fits, fitting, true);
        return RecordMoveFit::several;
    }
    error = quoted_input(text) + " is not a legal move: none goes from the " + file + " file to " + square_name(to) +
            legal_list(list, count, true);
    return RecordMoveFit::none;
}

}  // namespace

bool parse_move_entry(std::string_view text, MoveEntry& entry, Reason& error) {
    MoveEntry parsed{};
    std::string token;
    bool separated = false;  // a '-', 'x' or ':' since the last square
    size_t word_start = 0;   // of the blank-separated word being read
    const auto is_blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto take_square = [&]() {
        const int square = parse_square(token);
        if (square == 0) {
            const std::string_view rest = text.substr(word_start);
            const auto word_end = std::find_if(rest.begin(), rest.end(), is_blank);
            error = not_a_square(token, rest.substr(0, static_cast<size_t>(word_end - rest.begin())));
            return false;
        }
        if (parsed.count == MAX_CAPTURES + 1) {
            error = {"move_too_many_squares"_kind, "too many squares for one move"};
            return false;
        }
        if (std::isalpha(static_cast<unsigned char>(token[0]))) parsed.algebraic = true;
        parsed.squares[parsed.count++] = square;
        token.clear();
        separated = false;
        return true;
    };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (text.empty()) {
        error = {"move_empty"_kind, "enter a move such as c3-d4, c3:e5 or 22-18"};
        return false;
    }
    const Reason missing{"move_square_missing"_kind, "a square is missing between two separators"};
    for (size_t i = 0; i < text.size(); ++i) {
        const char raw = text[i];
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        const bool letter = c >= 'a' && c <= 'z' && !is_separator(c);
        if (is_separator(c) || is_blank(c)) {
            if (!token.empty() && !take_square()) return false;
            if (is_blank(c)) {
                word_start = i + 1;
                continue;
            }
            if (separated || parsed.count == 0) {
                error = missing;
                return false;
            }
            separated = true;
            parsed.capture = parsed.capture || c != '-';
        } else if (letter || (c >= '0' && c <= '9')) {
            // "e3f4": a letter after a digit starts the next square.
            if (letter && !token.empty() && std::isdigit(static_cast<unsigned char>(token.back())) && !take_square())
                return false;
            token += c;
        } else if (static_cast<unsigned char>(raw) >= 0x80) {
            error = foreign_letter_error(text, i);
            return false;
        } else {
            error = {"move_character"_kind,
                     "unexpected character " + quoted_input(std::string_view(&raw, 1)) + " in the move",
                     {{"character", echoed(std::string_view(&raw, 1))}}};
            return false;
        }
    }
    if (token.empty()) {  // text ending with a separator
        error = missing;
        return false;
    }
    if (!take_square()) return false;
    if (parsed.count < 2) {
        error = {"move_one_square"_kind, "a move names at least two squares, e.g. c3-d4 or 22-18"};
        return false;
    }
    entry = parsed;
    return true;
}

bool parse_move_entry(std::string_view text, MoveEntry& entry, std::string& error) {
    Reason reason;
    if (parse_move_entry(text, entry, reason)) return true;
    error = std::move(reason.text);
    return false;
}

bool find_entered_move(const MoveEntry& entry, const Position& position, Move& move, Reason& error) {
    MoveList matches;
    int matched = 0;
    return fit_entry(entry, position, move, matches, matched, error) == RecordMoveFit::one;
}

bool find_entered_move(const MoveEntry& entry, const Position& position, Move& move, std::string& error) {
    Reason reason;
    if (find_entered_move(entry, position, move, reason)) return true;
    error = std::move(reason.text);
    return false;
}

bool enter_move(std::string_view text, const Position& position, const EngineLibrary& engine, Move& move,
                std::string& error) {
    MoveEntry entry;
    if (!parse_move_entry(text, entry, error)) return false;
    HostBoard host;
    position_to_host(position, host);
    HostMove record{};
    const int from = entry.squares[0], to = entry.squares[entry.count - 1];
    if (engine.islegal(host, position.side, from, to, &record) == 0) {
        // The host's own list explains the refusal; should it accept the pair,
        // the engine and the host disagree and the engine is believed.
        if (!find_entered_move(entry, position, move, error)) return false;
        error = entry_text(entry) + " is refused by the engine";
        return false;
    }
    return find_entered_move(entry, position, move, error);
}

// The plain forms records write ("22-18", "22x15x8", "c3:e5"): squares of
// one or two digits or a file and a rank, one separator between them. Read
// as parse_move_entry would, without its work for typed text (case, blanks,
// foreign letters), which is much of the time a collection takes to read;
// false for any other text, which parse_move_entry then reads or refuses.
bool read_plain_move(std::string_view text, MoveEntry& entry) {
    MoveEntry parsed{};
    const auto digit = [&](size_t at, char low) { return at < text.size() && text[at] >= low && text[at] <= '9'; };
    for (size_t at = 0;;) {
        size_t length = 0;
        const char lower = at < text.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(text[at]))) : 0;
        if (digit(at, '1')) {
            length = digit(at + 1, '0') ? 2 : 1;
        } else if (lower >= 'a' && lower <= 'h' && digit(at + 1, '1') && text[at + 1] != '9') {
            length = 2;
            parsed.algebraic = true;
        }
        const int square = length > 0 ? parse_square(text.substr(at, length)) : 0;
        if (square == 0 || parsed.count == MAX_CAPTURES + 1) return false;
        parsed.squares[parsed.count++] = square;
        at += length;
        if (at == text.size()) break;
        const char c = text[at++];
        if (c != '-' && c != 'x' && c != 'X' && c != ':') return false;
        parsed.capture = parsed.capture || c != '-';
    }
    if (parsed.count < 2) return false;
    entry = parsed;
    return true;
}

RecordMoveFit find_record_move(std::string_view text, const Position& position, Move& move, std::string& error) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (is_short_move(text)) return find_short_move(text, position, move, error);
    MoveEntry entry;
    if (!read_plain_move(text, entry) && !parse_move_entry(text, entry, error)) return RecordMoveFit::none;
    MoveList matches;
    int matched = 0;
    Reason reason;
    const RecordMoveFit fit = fit_entry(entry, position, move, matches, matched, reason);
    error = std::move(reason.text);
    if (fit == RecordMoveFit::several)
        error = fits_several(text, matches, distinct_moves(position, matches, matched), entry.algebraic);
    return fit;
}

bool engine_move(const Position& position, std::string_view text, Move& move) {
    // A blank after the separator ("18x 9") is one that parse_move_entry skips.
    MoveEntry entry;
    std::string error;
    if (!parse_move_entry(text, entry, error) || entry.count != 2) return false;
    MoveList list;
    const int count = legal_moves(position, list);
    const int from = square_to_cell(entry.squares[0]), to = square_to_cell(entry.squares[1]);
    for (int i = count - 1; i >= 0; --i)
        if (move_from_cell(list[i]) == from && move_to_cell(list[i]) == to) {
            move = list[i];
            return true;
        }
    return false;
}

std::vector<Move> engine_line(Position position, const std::vector<std::string>& texts) {
    std::vector<Move> line;
    for (const std::string& text : texts) {
        Move move;
        if (!engine_move(position, text, move)) break;
        line.push_back(move);
        position = play_move(position, move);
    }
    return line;
}

std::vector<Move> record_line(Position position, const std::vector<std::string>& texts) {
    std::vector<Move> line;
    for (const std::string& text : texts) {
        Move move;
        std::string error;
        if (find_record_move(text, position, move, error) != RecordMoveFit::one) break;
        line.push_back(move);
        position = play_move(position, move);
    }
    return line;
}

}  // namespace tavrin::host
