/*
 * Drives a checkers engine library through its exported functions, as a host program would, and
 * counts the answers that differ from the expected ones. A typical check fills its buffers with a
 * known byte, makes one call, and then compares the result, text, move record and board with a
 * table or a copy taken before, so stray writes show up as well as wrong answers. Failures are
 * printed and counted and the run goes on. Order matters, because the library keeps its hash size
 * and its last move record from one call to the next.
 */
#include "host_checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "stack_checked_call.h"

namespace tavrin::platform {
namespace {

// Spelled out here instead of taken from the library's headers, so a changed name in the library
// shows as a failed check and does not change both sides of the comparison at once.
constexpr const char* ENGINE_NAME = "Tavrin variklis v1.1";
// Side and piece codes as they cross the interface. A piece code is its side plus 4 for a man or 8
// for a king: 5 = 4 + 1 is a white man, 10 = 8 + 2 a black king.
constexpr int WHITE = 1;
constexpr int BLACK = 2;
constexpr int WHITE_MAN = 5;
constexpr int BLACK_MAN = 6;
constexpr int WHITE_KING = 9;
constexpr int BLACK_KING = 10;

// Every buffer starts filled with this byte, so that a write the library
// should not make, or one past the end of its text, shows.
constexpr unsigned char UNTOUCHED = 0xA5;
// Must stay larger than the longest reply plus its NUL; what is left over is the guard area in
// which a write past the text is seen.
constexpr int TEXT_BYTES = 1024;
// Held by the host's non-playable squares, which the library never reads or
// writes.
constexpr int JUNK = 77;

// Both totals run for the life of the process and are not reset, so a second run would add to the
// first.
int checks_run = 0;
int checks_failed = 0;

// Counts one check and prints the message only when it failed. The result is handed back so that a
// caller can stop when later steps depend on it. The attribute lets the compiler match the
// arguments from the third on against the format; those arguments are evaluated even when the
// check passes.
__attribute__((format(printf, 2, 3))) bool expect(bool ok, const char* format, ...) {
    ++checks_run;
    if (!ok) {
        ++checks_failed;
        std::printf("FAIL: ");
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
        std::printf("\n");
    }
    return ok;
}

// ---- buffers ---------------------------------------------------------------

struct Text {
    char bytes[TEXT_BYTES];
};

// The fill leaves no NUL in the buffer, so a NUL found later was written by the call under check.
Text untouched_text() {
    Text text;
    std::memset(text.bytes, UNTOUCHED, sizeof text.bytes);
    return text;
}

// Compares as unsigned char, because 0xA5 held in a signed char would be negative and never equal
// the constant. A size of zero counts as untouched.
bool is_untouched(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != UNTOUCHED) return false;
    return true;
}

// The text as written, or a marker when no NUL ends it inside the buffer.
const char* shown(const Text& text) {
    // Failure messages evaluate this even for a passing check, so it has to cope with a buffer
    // that was left unterminated; printing that directly would read past its end.
    return std::memchr(text.bytes, '\0', sizeof text.bytes) ? text.bytes : "<no NUL>";
}

// True when the buffer holds exactly `expected` and its NUL, and nothing past
// them was written.
bool holds(const Text& text, const char* expected) {
    // The NUL is part of the comparison. For "?" the length is 2, so two bytes must match and the
    // other 1022 must still hold the fill. The expected text with its NUL must fit in the buffer,
    // or the subtraction below wraps round.
    const size_t length = std::strlen(expected) + 1;
    return std::memcmp(text.bytes, expected, length) == 0 &&
           is_untouched(text.bytes + length, sizeof text.bytes - length);
}

// Filling the whole object, any padding included, is what makes the bytewise comparisons of
// records meaningful: bytes that a call leaves alone are equal in two records prepared here.
HostMove untouched_record() {
    HostMove record;
    std::memset(&record, UNTOUCHED, sizeof record);
    return record;
}

// ---- boards ----------------------------------------------------------------

struct Board {
    // Indexed [x][y], column first. The library receives this array directly, so the index order
    // and the int element are part of the interface.
    int square[8][8];
};

struct Square {
    int x;
    int y;
};

// Host coordinates of a square number: number = 4y + 4 - x/2.
Square square_xy(int number) {
    // Valid for 1 to 32 only. For 22, y = 21 / 4 = 5 and 21 % 4 = 1, so x = 2 * (3 - 1) + 1 = 5;
    // the formula above leads back to 20 + 4 - 2 = 22. Number 0 would give x = 8, outside the
    // board.
    const int y = (number - 1) / 4;
    return {2 * (3 - (number - 1) % 4) + y % 2, y};
}

struct Piece {
    int square;
    int code;
};

Board empty_board() {
    Board board;
    // Playable squares are those with x + y even, which is where square_xy lands for each number
    // from 1 to 32.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) board.square[x][y] = (x + y) % 2 == 0 ? 0 : JUNK;
    return board;
}

// The code is not checked, which lets the refusal checks place values that are no piece, such as 7
// or -6.
void put(Board& board, int number, int code) {
    const Square s = square_xy(number);
    board.square[s.x][s.y] = code;
}

int at(const Board& board, int number) {
    const Square s = square_xy(number);
    return board.square[s.x][s.y];
}

Board board_of(const Piece* pieces, int count) {
    Board board = empty_board();
    for (int i = 0; i < count; ++i) put(board, pieces[i].square, pieces[i].code);
    return board;
}

Board start_position() {
    Board board = empty_board();
    // Black's men fill rows y = 0 to 2 and White's rows y = 5 to 7, which leaves 13 to 20 empty.
    for (int number = 1; number <= 12; ++number) put(board, number, BLACK_MAN);
    for (int number = 21; number <= 32; ++number) put(board, number, WHITE_MAN);
    return board;
}

// Covers the non-playable squares too, so a changed JUNK value makes two boards differ.
bool same(const Board& a, const Board& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same(const HostMove& a, const HostMove& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An untouched pair cannot match: its bytes read as a negative number, and no square has negative
// coordinates.
bool at_square(const int32_t pair[2], int number) {
    const Square s = square_xy(number);
    return pair[0] == s.x && pair[1] == s.y;
}

// ---- the text commands -------------------------------------------------------

struct CommandCase {
    const char* text;
    const char* reply;  // null: the reply buffer is left as it was
    int result;
};

// In order: the first command sees the size the library starts with, and each
// size command is followed by a read-back.
constexpr CommandCase COMMAND_TABLE[] = {
    {"get hashsize", "2", 1},
    {"name", ENGINE_NAME, 1},
    {"name please", ENGINE_NAME, 1},
    {"Name", "?", 0},
    {"help", "missing.htm", 1},
    {"help me now", "missing.htm", 1},
    {"set hashsize 64", nullptr, 1},
    {"get hashsize", "61", 1},
    {"set hashsize 0", nullptr, 0},
    {"set hashsize -5", nullptr, 0},
    {"set hashsize abc", nullptr, 0},
    {"set hashsize", nullptr, 0},
    {"get hashsize", "61", 1},
    {"set hashsize 1000", nullptr, 1},
    {"get hashsize", "125", 1},
    {"set hashsize 128", nullptr, 1},
    {"get hashsize", "125", 1},
    {"set hashsize 3", nullptr, 1},
    {"get hashsize", "0", 1},
    {"set hashsize 4", nullptr, 1},
    {"get hashsize", "1", 1},
    {"set hashsize 64MB", nullptr, 1},
    {"get hashsize", "61", 1},
    {"  get \t hashsize\n", "61", 1},
    {"get HashSize", "?", 0},
    {"set gametype 25", "?", 0},
    {"set protocolversion 3", "?", 0},
    {"get", "?", 0},
    {"set", "?", 0},
    {"get book", nullptr, 0},
    {"set book x", nullptr, 0},
    {"get protocolversion", "2", 1},
    {"get gametype", "25", 1},
    {"get gametype please", "25", 1},
    {"", "?", 0},
    {"   ", "?", 0},
    {"hashsize", "?", 0},
    {"quit", "?", 0},
};

// The rows share the library's state, so they must run in table order. A refused size has to keep
// the one before it: after 64 reads back as 61, the rows with 0, -5, abc and no number are refused
// and the next read-back is still 61. Moving or removing a size row changes what later rows must
// expect.
void check_command_table(const EngineExports& engine) {
    for (const CommandCase& c : COMMAND_TABLE) {
        Text reply = untouched_text();
        const int result = engine.enginecommand(c.text, reply.bytes);
        expect(result == c.result, "enginecommand(\"%s\") returned %d, expected %d", c.text, result, c.result);
        // A null reply asks for more than an empty text: even a lone NUL in the first byte would
        // fail here.
        if (c.reply == nullptr)
            expect(is_untouched(reply.bytes, sizeof reply.bytes), "enginecommand(\"%s\") wrote a reply, expected none",
                   c.text);
        else
            expect(holds(reply, c.reply), "enginecommand(\"%s\") replied \"%s\", expected \"%s\"", c.text, shown(reply),
                   c.reply);
    }
}

// Six lines: empty, the name, a credit, the description, a year, a contact;
// a newline ends each but the last.
void check_about_text(const EngineExports& engine) {
    Text reply = untouched_text();
    expect(engine.enginecommand("about", reply.bytes) == 1, "about: result is not 1");
    const char* end = static_cast<const char*>(std::memchr(reply.bytes, '\0', sizeof reply.bytes));
    // Everything below measures from the NUL, so without one the check ends here.
    if (!expect(end != nullptr, "about: the text has no NUL")) return;
    const size_t length = static_cast<size_t>(end - reply.bytes);
    expect(is_untouched(end + 1, sizeof reply.bytes - length - 1), "about: bytes past the NUL were written");

    const char* lines[6] = {};
    size_t sizes[6] = {};
    int count = 0;
    // Cuts the text at its newlines without copying it, keeping a start and a length for each
    // line, and stops after six lines at the latest. The last line has no newline, so it is
    // measured up to the NUL and counted before the break, which skips the loop's own increment.
    for (const char* line = reply.bytes; count < 6; ++count) {
        const char* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        lines[count] = line;
        sizes[count] = static_cast<size_t>((newline ? newline : end) - line);
        if (newline == nullptr) {
            ++count;
            break;
        }
        line = newline + 1;
    }
    // The count alone would also accept a seventh line or a closing newline. In both cases the
    // sixth line ends at a newline and not at the NUL, which the second condition catches.
    const bool six_lines = count == 6 && lines[5] + sizes[5] == end;
    if (!expect(six_lines, "about: expected 6 lines without a closing newline, got \"%s\"", reply.bytes)) return;
    const auto line_is = [&](int i, const char* text) {
        return sizes[i] == std::strlen(text) && std::memcmp(lines[i], text, sizes[i]) == 0;
    };
    expect(sizes[0] == 0, "about: the first line is not empty");
    expect(line_is(1, ENGINE_NAME), "about: the second line is not the engine's name");
    expect(line_is(3, "Engine which plays Russian checkers"), "about: the fourth line is wrong");
    // These three lines may hold any text, so only their presence is checked.
    expect(sizes[2] > 0 && sizes[4] > 0 && sizes[5] > 0, "about: an empty credit, year or contact line");
}

// A word longer than any buffer the library might read it into.
void check_long_word(const EngineExports& engine) {
    char command[400];
    std::memset(command, 'n', 300);
    // The word fills indices 0 to 299 and the NUL follows at 300, inside the 400-byte array. The
    // expected answer is the ordinary one for an unknown command.
    command[300] = '\0';
    Text reply = untouched_text();
    const int result = engine.enginecommand(command, reply.bytes);
    expect(result == 0 && holds(reply, "?"), "a 300-character command word: %d \"%s\", expected 0 \"?\"", result,
           shown(reply));
}

// ---- refused calls -------------------------------------------------------------

void check_refused_call(const EngineExports& engine, Board board, int side, const char* what) {
    // The board came by value, so the calls work on this function's own copy and the caller's
    // position is not affected.
    const Board before = board;
    HostMove record = untouched_record();
    // 22-17 is a legal first move for White, so with a bad side it is the side that must cause the
    // refusal. A call refused for its input must leave the record alone, unlike a legal position
    // asked about a wrong pair, which still gets the last record copied out.
    expect(engine.islegal(board.square, side, 22, 17, &record) == 0, "islegal accepted %s", what);
    expect(same(board, before) && is_untouched(&record, sizeof record),
           "islegal changed the board or the record for %s", what);

    Text status = untouched_text();
    int stop = 0;
    // For getmove, 0 means that the call was refused; a played move answers 1 to 3.
    expect(engine.getmove(board.square, side, 0.05, status.bytes, &stop, 0, 0, &record) == 0, "getmove accepted %s",
           what);
    expect(
        same(board, before) && is_untouched(&record, sizeof record) && is_untouched(status.bytes, sizeof status.bytes),
        "getmove changed the board, the record or the status for %s", what);
}

void check_refused_calls(const EngineExports& engine) {
    check_refused_call(engine, start_position(), 0, "side 0");
    check_refused_call(engine, start_position(), 3, "side 3");
    check_refused_call(engine, start_position(), -1, "side -1");
    Board bad_code = start_position();
    put(bad_code, 22, 7);
    check_refused_call(engine, bad_code, WHITE, "a square holding 7");
    Board negative_code = start_position();
    put(negative_code, 5, -6);
    check_refused_call(engine, negative_code, BLACK, "a square holding -6");

    Board board = start_position();
    const Board before = board;
    Text status = untouched_text();
    HostMove record = untouched_record();
    int stop = 0;
    // Each call passes one null pointer and is otherwise well formed. The chain stops at the first
    // call that is not refused, so the calls after it are then not made.
    expect(engine.getmove(board.square, WHITE, 0.05, nullptr, &stop, 0, 0, &record) == 0 &&
               engine.getmove(board.square, WHITE, 0.05, status.bytes, &stop, 0, 0, nullptr) == 0 &&
               engine.getmove(nullptr, WHITE, 0.05, status.bytes, &stop, 0, 0, &record) == 0,
           "getmove accepted a null pointer");
    expect(engine.islegal(board.square, WHITE, 22, 17, nullptr) == 0 &&
               engine.islegal(nullptr, WHITE, 22, 17, &record) == 0,
           "islegal accepted a null pointer");
    expect(
        same(board, before) && is_untouched(&record, sizeof record) && is_untouched(status.bytes, sizeof status.bytes),
        "a call with a null pointer changed the board, the record or the status");
    Text reply = untouched_text();
    expect(engine.enginecommand(nullptr, reply.bytes) == 0 && engine.enginecommand("name", nullptr) == 0 &&
               is_untouched(reply.bytes, sizeof reply.bytes),
           "enginecommand accepted a null pointer");
}

// ---- the calling convention ----------------------------------------------------

void expect_balanced(const CheckedCall& call, const char* what) {
    // A change of zero means the callee removed as many bytes as were pushed for it. Any other
    // value would leave the caller's stack shifted after the call.
    expect(call.stack_change == 0, "%s moved the stack pointer by %d bytes across the call", what, call.stack_change);
}

// Each export called with its arguments pushed by hand: the callee must
// remove exactly its own argument bytes (8, 20 and 36).
void check_stack_balance(const EngineExports& engine) {
    // The words are pushed in parameter order. The results are checked as well as the balance,
    // since a misplaced argument can still leave the stack level.
    Text reply = untouched_text();
    StackWords command_words;
    push_pointer(command_words, "get protocolversion");
    push_pointer(command_words, reply.bytes);
    const CheckedCall command = stack_checked_call(reinterpret_cast<const void*>(engine.enginecommand), command_words);
    expect_balanced(command, "enginecommand");
    expect(command.result == 1 && holds(reply, "2"), "enginecommand by stdcall: %d \"%s\", expected 1 \"2\"",
           command.result, shown(reply));

    Board board = start_position();
    HostMove record = untouched_record();
    StackWords legal_words;
    push_pointer(legal_words, board.square);
    push_int(legal_words, WHITE);
    push_int(legal_words, 22);
    push_int(legal_words, 17);
    push_pointer(legal_words, &record);
    const CheckedCall legal = stack_checked_call(reinterpret_cast<const void*>(engine.islegal), legal_words);
    expect_balanced(legal, "islegal");
    expect(legal.result == 1 && at_square(record.from_square, 22) && at_square(record.to_square, 17),
           "islegal by stdcall did not accept White's 22-17 from the start");

    // A side without a piece has no legal move: the search ends at once and the
    // board comes back as it was. The two ignored words hold anything.
    const Piece black_only[] = {{1, BLACK_MAN}, {14, BLACK_KING}};
    Board lost = board_of(black_only, 2);
    const Board before = lost;
    Text status = untouched_text();
    int stop = 0;
    StackWords move_words;
    push_pointer(move_words, lost.square);
    push_int(move_words, WHITE);
    // A double takes two 32-bit words. With the seven single-word arguments that makes nine words,
    // the 36 bytes getmove has to remove.
    push_double(move_words, 0.25);
    push_pointer(move_words, status.bytes);
    push_pointer(move_words, &stop);
    push_int(move_words, 0x12345678);
    push_int(move_words, -1);
    push_pointer(move_words, &record);
    const CheckedCall move = stack_checked_call(reinterpret_cast<const void*>(engine.getmove), move_words);
    expect_balanced(move, "getmove");
    expect(move.result == 2, "getmove by stdcall for a side without a move returned %d, expected 2", move.result);
    expect(same(lost, before), "getmove by stdcall changed the board of a side without a move");
    // The record receives the last move filled in, islegal's 22-17 above.
    expect(at_square(record.from_square, 22) && at_square(record.to_square, 17),
           "getmove for a side without a move did not copy out the last record");
    // No search line is written in this case: the status must be exactly the engine's name, not a
    // line starting with "[done]".
    expect(holds(status, ENGINE_NAME), "getmove for a side without a move left the status \"%s\"", shown(status));
}

// ---- islegal and getmove on real positions ------------------------------------------

struct Pair {
    int from;
    int to;
};

// One position with its complete list of legal moves for the side to move. Unused array entries
// are zero, so loops have to stop at the two counts.
struct PositionCase {
    const char* name;
    Piece pieces[24];
    int piece_count;  // 0: the start position
    int side;
    Pair legal[8];
    int legal_count;
};

// RECORDS and check_moves refer to these rows by index, so new rows belong at the end; inserting
// one earlier would pair moves with the wrong position.
const PositionCase POSITIONS[] = {
    {"start, White", {}, 0, WHITE, {{21, 17}, {22, 17}, {22, 18}, {23, 18}, {23, 19}, {24, 19}, {24, 20}}, 7},
    {"start, Black", {}, 0, BLACK, {{9, 13}, {9, 14}, {10, 14}, {10, 15}, {11, 15}, {11, 16}, {12, 16}}, 7},
    // A capture is compulsory: 22-17 and 22-26 are refused.
    {"White 22 takes 18", {{22, WHITE_MAN}, {18, BLACK_MAN}}, 2, WHITE, {{22, 15}}, 1},
    // Named by its two ends only: 15, where it lands between, is refused.
    {"White 22 takes 18 and 11", {{22, WHITE_MAN}, {18, BLACK_MAN}, {11, BLACK_MAN}}, 3, WHITE, {{22, 8}}, 1},
    {"a man takes backwards", {{15, WHITE_MAN}, {19, BLACK_MAN}}, 2, WHITE, {{15, 24}}, 1},
    {"White man crowns", {{5, WHITE_MAN}, {32, BLACK_MAN}}, 2, WHITE, {{5, 1}}, 1},
    {"Black man crowns", {{28, BLACK_MAN}, {1, WHITE_MAN}}, 2, BLACK, {{28, 32}}, 1},
    // Black's 18-22 and 18-23 are refused for White.
    {"Black's moves refused for White", {{18, BLACK_MAN}, {29, WHITE_MAN}}, 2, WHITE, {{29, 25}}, 1},
};

Board position_board(const PositionCase& position) {
    return position.piece_count == 0 ? start_position() : board_of(position.pieces, position.piece_count);
}

// Every pair of numbers from 0 to 33 is tried: exactly the listed moves are
// accepted, and the board never changes.
void check_legal_pairs(const EngineExports& engine, const PositionCase& position) {
    Board board = position_board(position);
    const Board before = board;
    for (int from = 0; from <= 33; ++from)
        for (int to = 0; to <= 33; ++to) {
            bool listed = false;
            // Stopping at legal_count matters because the unused entries read as 0-0, which is one
            // of the pairs tried and must be refused.
            for (int i = 0; i < position.legal_count; ++i)
                listed |= position.legal[i].from == from && position.legal[i].to == to;
            HostMove record = untouched_record();
            const int result = engine.islegal(board.square, position.side, from, to, &record);
            expect(result == (listed ? 1 : 0), "%s: islegal %d-%d returned %d", position.name, from, to, result);
        }
    // One comparison at the end is enough, since all 34 * 34 = 1156 calls share the same board and
    // a change made by one of them would normally still show.
    expect(same(board, before), "%s: islegal changed the board", position.name);
}

// The expected record of one legal move. A quiet move has no captures but still one landing
// square, its destination.
struct RecordCase {
    int position;  // index into POSITIONS
    Pair move;
    int piece_before;
    int piece_after;
    int capture_count;
    Piece captured[2];  // square and code of each captured piece
    int landing[2];     // landing squares after steps 1 and 2
};

const RecordCase RECORDS[] = {
    {0, {22, 17}, WHITE_MAN, WHITE_MAN, 0, {}, {17}},
    {1, {9, 13}, BLACK_MAN, BLACK_MAN, 0, {}, {13}},
    {2, {22, 15}, WHITE_MAN, WHITE_MAN, 1, {{18, BLACK_MAN}}, {15}},
    {3, {22, 8}, WHITE_MAN, WHITE_MAN, 2, {{18, BLACK_MAN}, {11, BLACK_MAN}}, {15, 8}},
    {4, {15, 24}, WHITE_MAN, WHITE_MAN, 1, {{19, BLACK_MAN}}, {24}},
    {5, {5, 1}, WHITE_MAN, WHITE_KING, 0, {}, {1}},
    {6, {28, 32}, BLACK_MAN, BLACK_KING, 0, {}, {32}},
};

void check_record(const HostMove& record, const RecordCase& c, const char* what) {
    // A quiet move counts as one step. Captures are stored from index 0 and landing squares from
    // index 1: for 22x8, captured_squares[0] and [1] are 18 and 11, while landing_squares[1] and
    // [2] are 15 and 8. Hence the k - 1 when reading the table's own landing array.
    const int steps = c.capture_count > 1 ? c.capture_count : 1;
    bool ok = record.capture_count == c.capture_count && record.piece_before == c.piece_before &&
              record.piece_after == c.piece_after && at_square(record.from_square, c.move.from) &&
              at_square(record.to_square, c.move.to);
    for (int k = 0; k < c.capture_count; ++k)
        ok = ok && at_square(record.captured_squares[k], c.captured[k].square) &&
             record.captured_pieces[k] == c.captured[k].code;
    for (int k = 1; k <= steps; ++k) ok = ok && at_square(record.landing_squares[k], c.landing[k - 1]);
    expect(ok, "%s: the record of %d-%d is wrong (count %d, pieces %d->%d)", what, c.move.from, c.move.to,
           record.capture_count, record.piece_before, record.piece_after);
}

void check_records(const EngineExports& engine) {
    for (const RecordCase& c : RECORDS) {
        const PositionCase& position = POSITIONS[c.position];
        Board board = position_board(position);
        HostMove record = untouched_record();
        // The record is compared only after the move was accepted; otherwise it would hold the
        // fill or an earlier move and report the same failure twice.
        if (expect(engine.islegal(board.square, position.side, c.move.from, c.move.to, &record) == 1,
                   "%s: islegal refused %d-%d", position.name, c.move.from, c.move.to))
            check_record(record, c, position.name);
    }
    // A refused pair still copies out the record of the last accepted move;
    // a side without a legal move leaves the record alone.
    const RecordCase& last = RECORDS[3];
    Board board = position_board(POSITIONS[last.position]);
    HostMove accepted = untouched_record();
    // Makes 22x8 the library's last accepted move and keeps its record as the reference for the
    // refused pair that follows.
    engine.islegal(board.square, WHITE, last.move.from, last.move.to, &accepted);
    HostMove record = untouched_record();
    expect(engine.islegal(board.square, WHITE, 22, 15, &record) == 0, "islegal accepted 22-15 mid-capture");
    expect(same(record, accepted), "a refused pair after 22x8 did not copy out the record of 22x8");
    // Filled again, because the record now holds 22x8 and the next check has to see whether this
    // one call writes to it.
    record = untouched_record();
    const Piece white_only[] = {{22, WHITE_MAN}};
    Board no_black = board_of(white_only, 1);
    expect(engine.islegal(no_black.square, BLACK, 1, 5, &record) == 0 && is_untouched(&record, sizeof record),
           "islegal for a side without a legal move wrote the record");
}

// What a getmove left behind: the played move is one of the listed ones, the
// board shows it, the record names it and the status is the closing line,
// starting with `closing`.
void check_move_left(const PositionCase& position, const Board& board, const Text& status, const HostMove& record,
                     int result, const char* closing) {
    // Rebuilt from the table, because getmove has already played its move on the board passed in.
    const Board before = position_board(position);
    expect(result >= 1 && result <= 3, "%s: getmove returned %d", position.name, result);
    expect(std::strncmp(status.bytes, closing, std::strlen(closing)) == 0 &&
               std::memchr(status.bytes, '\0', sizeof status.bytes),
           "%s: the status is \"%s\", expected a %s line", position.name, shown(status), closing);

    // Square numbers start at 1, so 0 stands for no match found.
    int from = 0, to = 0;
    for (int i = 0; i < position.legal_count; ++i) {
        const Pair p = position.legal[i];
        if (at_square(record.from_square, p.from) && at_square(record.to_square, p.to)) {
            from = p.from;
            to = p.to;
        }
    }
    // Has to return here: looking up square 0 on the board would index outside the array.
    if (!expect(from != 0, "%s: getmove played a move that is not legal", position.name)) return;
    expect(at(board, from) == 0 && at(board, to) == record.piece_after && at(before, from) == record.piece_before,
           "%s: the board does not show the move %d-%d", position.name, from, to);
    // The limit of 12 bounds the loop if the record holds a senseless count, and the coordinates
    // are tested before they index the board for the same reason.
    for (int k = 0; k < record.capture_count && k < 12; ++k) {
        const int32_t* xy = record.captured_squares[k];
        expect(xy[0] >= 0 && xy[0] < 8 && xy[1] >= 0 && xy[1] < 8 && board.square[xy[0]][xy[1]] == 0,
               "%s: a captured piece is still on the board", position.name);
    }
    // The inner loop starts at the first y with x + y odd, 1 for x = 0 and 0 for x = 1, and so
    // visits just the 32 non-playable squares.
    for (int x = 0; x < 8; ++x)
        for (int y = (x + 1) % 2; y < 8; y += 2)
            expect(board.square[x][y] == JUNK, "%s: getmove wrote the non-playable square [%d][%d]", position.name, x,
                   y);
}

// Plays a move of the position within `seconds`; a null `stop` is the host's
// way of saying it never stops the engine.
int check_played_move(const EngineExports& engine, const PositionCase& position, int* stop = nullptr,
                      double seconds = 0.2) {
    Board board = position_board(position);
    Text status = untouched_text();
    HostMove record = untouched_record();
    const int result = engine.getmove(board.square, position.side, seconds, status.bytes, stop, 0, 0, &record);
    // "[done]" is the closing line of a search that ended by itself, within its time or its depth,
    // and not through the stop flag.
    check_move_left(position, board, status, record, result, "[done]");
    return result;
}

// The host's "move now" button: a move request with far more time than the
// check waits, stopped from this thread while `stopped_call` runs it on
// another.
void check_stopped_move(const EngineExports& engine, StoppedCall stopped_call) {
    const PositionCase& position = POSITIONS[0];
    Board board = position_board(position);
    Text status = untouched_text();
    HostMove record = untouched_record();
    int stop = 0;
    // The 600 seconds are there so that the time limit does not end the search first. The status
    // must then start with "[interrupted]", and the move played must still be a legal one with a
    // full record.
    const int result = stopped_call(engine, board.square, position.side, 600.0, status.bytes, &stop, &record);
    check_move_left(position, board, status, record, result, "[interrupted]");
}

void check_moves(const EngineExports& engine) {
    for (const PositionCase& position : POSITIONS) check_legal_pairs(engine, position);
    check_records(engine);
    // Neither side stands better at the start; taking Black's last pieces wins.
    int stop = 0;
    // A result of 3 is expected when neither side is winning. This call passes a stop flag that
    // stays 0, the next one passes none, so both ways of not stopping are covered.
    expect(check_played_move(engine, POSITIONS[0], &stop) == 3, "start, White: getmove's result is not 3");
    expect(check_played_move(engine, POSITIONS[1]) == 3, "start, Black, no stop flag: getmove's result is not 3");
    const int result = check_played_move(engine, POSITIONS[3]);
    expect(result == 1 || result == 2, "a won position: getmove's result %d is not decisive", result);
}

}  // namespace

// Returns the number of failed checks, 0 when all passed. The command table must come first, and
// on a freshly loaded library, because its first row expects the starting hash size. A null
// stopped_call leaves out the check that needs a second thread; the rest still runs.
int run_host_checks(const EngineExports& engine, StoppedCall stopped_call) {
    check_command_table(engine);
    check_about_text(engine);
    check_long_word(engine);
    check_refused_calls(engine);
    check_stack_balance(engine);
    check_moves(engine);
    if (stopped_call != nullptr) check_stopped_move(engine, stopped_call);
    std::printf("\nhost checks: %d run, %d failed\n", checks_run, checks_failed);
    return checks_failed;
}

}  // namespace tavrin::platform
