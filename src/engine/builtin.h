// The built-in engine as this program's own hosts (host/, cli/, web/) see it:
// the host's board in the engine's records, a search with its lines and
// figures, the evaluation with its terms, the table's size and figures. The
// exported getmove searches through the same call, so a host searching here
// gets what a board program gets through the library.
//
// The hosts include this header, engine/tavrin.h and the board's records
// (board/board.h, board/square_numbers.h, board/legal_moves.h), and nothing
// else of src/: the search, the table and the evaluation can change behind
// it. Its records are its own, copied from the engine's.
#pragma once

#include <cstdint>
#include <limits>

#include "board/board.h"
#include "board/square_numbers.h"  // the squares of islegal and of the status lines
#include "engine/tavrin.h"

// ---- The host's board and move record (tavrin.h) in the engine's records ---
// Shared with the exports, which convert what a board program hands them.
namespace tavrin {

using HostBoard = int[8][8];

inline constexpr int HOST_RECORD_BYTES = 268;
inline constexpr int HOST_CAPTURE_ENTRIES = 12;  // captured squares and pieces
inline constexpr int HOST_LANDING_ENTRIES = 12;  // entry 0 is never written

struct HostSquare {
    int x;
    int y;
};

// Host coordinates of a playable cell.
HostSquare cell_to_xy(int cell);
// Playable cell of host coordinates, or 0 for a square that is not playable.
int xy_to_cell(int x, int y);

// True when the host's board holds only valid values on its playable squares
// (0, 5, 6, 9, 10), at most 12 pieces of each colour, and `side` is 1 or 2.
// Every entry point refuses anything else before doing any work.
bool host_position_is_valid(const HostBoard board, int side);

Board board_from_host(const HostBoard board);
void board_to_host(const Board& board, HostBoard host);

// Writes the fields of `record` that the move uses; the other bytes keep
// what they held.
void move_to_host(const Move& move, HostMove& record);

}  // namespace tavrin

// ---- The engine -------------------------------------------------------------
namespace tavrin::builtin {

// The deepest iteration a search may be asked to end after.
inline constexpr int MAX_DEPTH = 49;
// A time budget that never runs out: the depth or the stop flag ends the search.
inline constexpr double NO_TIME_LIMIT = std::numeric_limits<double>::infinity();
// SearchRequest::seed for keys drawn from the clock, as getmove draws them.
inline constexpr int64_t CLOCK_KEYS = -1;

using LineCallback = void (*)(const char* line, void* context);

struct SearchRequest {
    int depth = 0;                   // > 0: end after the iteration of this depth
    double seconds = NO_TIME_LIMIT;  // the budget, read as getmove reads it: the
                                     // iteration under way when it runs out is finished
    // 0 to 2^32 - 1: the position keys a new process draws from this seed, so
    // that the search depends on its position and depth alone; CLOCK_KEYS:
    // from the clock, over the keys of the last search.
    int64_t seed = CLOCK_KEYS;
    const int* stop = nullptr;  // raised (non-zero) from anywhere: move now; null never stops
    bool echo = false;          // print each status line on standard output, as getmove does
    // The buffer the status lines are written into as they come, which another
    // thread may watch (TAVRIN_STATUS_MAX + 1 chars); null: the result's own.
    char* status = nullptr;
    // Handed each status line as it is written; null for none.
    LineCallback on_line = nullptr;
    void* line_context = nullptr;
};

struct SearchResult {
    bool moved = false;    // false: the side had no legal move and nothing was played
    Move move{};           // the move played on the board
    int score = 0;         // from the side to move's view; -5000 (Black) or 5000 (White) when not moved
    int64_t nodes = 0;     // nodes searched
    double seconds = 0;    // the search's time, the keys drawn before it left out
    bool stopped = false;  // the stop flag was raised when the search ended
    // The last status line: "[done] ..." with the principal variation, or
    // "[interrupted] ..." when stopped; the engine's name when not moved.
    char status[TAVRIN_STATUS_MAX + 1] = "";
};

// Searches the position and plays the chosen move on `board`.
SearchResult search(Board& board, int side, const SearchRequest& request);

// getmove's result for a search's score: 1 winning, 2 losing (or no legal
// move), 3 otherwise.
int move_result(int score, bool moved);

// Whether a stop flag (null for none) is raised; another thread or a signal
// handler may raise it at any time. The search reads its flag with the same.
bool stop_raised(const int* flag);

inline constexpr int LINE_TEXT_SIZE = 256;
// The line of play the table holds from a position after a search, as the
// [done] line writes its principal variation: up to ten moves, each a space
// and its notation ("22-17", "22x15"). A line callback may read it after an
// iteration: the search goes on as it would have.
void table_line(const Board& board, int side, char text[LINE_TEXT_SIZE]);

// ---- The evaluation ----------------------------------------------------------

// The static score of a position from the view of `side`: a man is worth
// 200, a king 500; a side without pieces scores -5000.
int evaluate(const Board& board, int side);

// One positional term as the two colours earn it, each as its change to the
// raw score (Black's view: positive favours Black).
struct TermColumns {
    int black;
    int white;
};

// Everything the score is made of. The raw score is material + exchange +
// the black and white columns of every positional term; the score is the raw
// score seen from the asked side. When a colour has no material, only the
// counts, `no_material` and `score` are set.
struct EvaluationTerms {
    // Pieces in each half of the board: [0] the first two cells of every row
    // (host columns 0..3, files e-h), [1] the last two.
    int white_men[2];
    int white_kings[2];
    int black_men[2];
    int black_kings[2];
    int pieces;       // on the whole board
    int no_material;  // 0, or the colour found without material (Black first)

    int material;  // Black's material minus White's
    int exchange;  // bonus for the side ahead, larger with less material left
    TermColumns side_to_move;
    TermColumns balance;     // men spread unevenly between the halves
    TermColumns only_kings;  // the only colour with kings
    TermColumns back_row;
    TermColumns centre;
    TermColumns side_edge;
    TermColumns cell_24_21;  // a man on its 5th row, full value with a guard beside it
    TermColumns cell_30_15;
    TermColumns cell_25_20;  // good in the ending, bad with many pieces left
    TermColumns cell_29_16;

    int raw;    // Black's view
    int score;  // the asked side's view, as evaluate returns it
};

EvaluationTerms evaluation_terms(const Board& board, int side);

// ---- The transposition table ------------------------------------------------

// "set hashsize N" takes N up to this, and sizes the table to the largest
// prime at or below (N - 2) times the entries of a megabyte.
inline constexpr int HASH_MB_MAX = 128;
inline constexpr int HASH_ENTRIES_PER_MB = 87381;

struct TableFigures {
    int entries;      // the size set, which the next search allocates
    int allocated;    // the size of the table in use: smaller when memory was short
    int entry_bytes;  // the memory of one entry
};

TableFigures table_figures();

// Sets the size of the table from the next search on, any number of entries
// (the hash-size command gives only those of whole megabytes).
void set_table_entries(int entries);

// ---- The engine's name ------------------------------------------------------

// "Tavrin variklis vX.Y", the name the name command replies.
const char* engine_name();

}  // namespace tavrin::builtin
