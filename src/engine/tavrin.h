/* Tavrin, a Russian checkers engine: the library's C interface.
 *
 * A host loads the library and calls these three functions one at a time on
 * its own thread. On 32-bit x86 they use the standard Windows calling
 * convention (stdcall: arguments pushed right to left, removed by the callee)
 * and are exported under their plain names. Every buffer belongs to the host.
 *
 * Host board: 64 ints, element [x][y] at index 8*x + y; only squares with x + y
 * even are read or written. 0 is an empty square, 5 a white man, 6 a black
 * man, 9 a white king, 10 a black king. Square numbers 1..32 name the playable
 * squares: number = 4*y + 4 - x/2. Sides: 1 is White, 2 is Black.
 */
#ifndef TAVRIN_H
#define TAVRIN_H

#include <stdint.h>

#if defined(__i386__) || defined(_M_IX86)
#define TAVRIN_CALL __attribute__((stdcall))
#else
#define TAVRIN_CALL
#endif

#if defined(_WIN32)
#define TAVRIN_API __declspec(dllexport)
#else
#define TAVRIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's 268-byte move record. Coordinates are (x, y) pairs. */
struct HostMove {
    int32_t capture_count;          /* pieces captured, 0 for a quiet move */
    int32_t piece_after;            /* code of the mover after the move (a king if crowned) */
    int32_t piece_before;           /* code of the mover before the move */
    int32_t from_square[2];
    int32_t to_square[2];
    int32_t landing_squares[12][2]; /* entry k >= 1: where the mover stands after step k */
    int32_t captured_squares[12][2];/* entry k: square of the (k+1)-th captured piece */
    int32_t captured_pieces[12];    /* entry k: code of the (k+1)-th captured piece */
};

/* Plays a move for `side` within `seconds`. On return `board` shows the
 * position after the move, `move` describes it and `status` holds the last
 * search line (at most TAVRIN_STATUS_MAX characters and a NUL). A non-zero
 * `*stop` asks the engine to move at once; the host may set it from another
 * thread. `ignored1` and `ignored2` are not read.
 * Result: 1 the side to move is winning, 2 it is losing or has no legal move,
 * 3 otherwise; 0 for a refused call (invalid board, side or pointer), which
 * leaves every host buffer untouched. */
TAVRIN_API int TAVRIN_CALL getmove(int board[8][8], int side, double seconds, char* status,
                                   int* stop, int ignored1, int ignored2, struct HostMove* move);

/* Checks the move of `side` from square `from` to square `to` (1..32).
 * Result 1 when it names a legal move, whose whole description is then copied
 * into `move`; 0 otherwise. `board` is not changed. */
TAVRIN_API int TAVRIN_CALL islegal(int board[8][8], int side, int from, int to, struct HostMove* move);

/* Answers a text command ("name", "about", "help", "set hashsize N",
 * "get hashsize", "get protocolversion", "get gametype", ...). `reply` must
 * hold TAVRIN_REPLY_MAX characters and a NUL. Result 1 when the command was
 * carried out or answered, 0 when refused or not recognised. */
TAVRIN_API int TAVRIN_CALL enginecommand(const char* command, char* reply);

#ifdef __cplusplus
}
#endif

#define TAVRIN_STATUS_MAX 255
#define TAVRIN_REPLY_MAX 255

#endif
