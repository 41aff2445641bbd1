/* Tavrin, a Russian checkers engine: the library's C interface.
 *
 * The library is Tavrin.dll on 32-bit Windows and libtavrin.so on Linux. A
 * host loads it once and calls these three functions one at a time, from one
 * thread at a time; the only thing it may touch while a call runs is the stop
 * flag of getmove. The library keeps no game: every call gets the whole
 * position. Every buffer belongs to the host and is only borrowed for the call.
 *
 * Calling convention: on 32-bit x86 the three functions are stdcall
 * (arguments pushed right to left, removed by the callee) and are exported
 * under their plain names, without a leading underscore or an @N suffix.
 * Elsewhere they use the platform's C convention. TAVRIN_CALL spells it for
 * the host's function-pointer types (see TavrinGetMove and the others below).
 *
 * The board: int board[8][8], indexed board[x][y] (element at int index
 * 8*x + y), x the file and y the rank seen from White's side:
 *
 *     x = 7, 6, ..., 0   are files  a, b, ..., h
 *     y = 0, 1, ..., 7   are ranks  8, 7, ..., 1
 *
 * so board[7][7] is a1 and board[0][0] is h8. Only the 32 dark squares, those
 * with x + y even, are read or written; the other 32 elements are never
 * touched. A square holds
 *
 *     0 empty, 5 white man, 6 black man, 9 white king, 10 black king.
 *
 * White starts on ranks 1 to 3 (squares 21 to 32) and its men move towards
 * rank 8; Black starts on squares 1 to 12. Any other value on a dark square
 * makes the call refused.
 *
 * Square numbers 1..32 name the dark squares in islegal and in the moves of
 * the status lines ("22-17", a capture "22x15"):
 *
 *     number = 4*y + 4 - x/2      (x/2 in integer division, rounded down)
 *
 * Square 1 is b8 (x = 6, y = 0), square 4 is h8 (x = 0, y = 0), square 29 is
 * a1 (x = 7, y = 7) and square 32 is g1 (x = 1, y = 7).
 *
 * Sides: 1 is White, 2 is Black. Any other side makes the call refused.
 */
#ifndef TAVRIN_H
#define TAVRIN_H

#include <stdint.h>

/* TAVRIN_CALL: the calling convention of the three functions. */
#if defined(_MSC_VER) && defined(_M_IX86)
#define TAVRIN_CALL __stdcall
#elif defined(__i386__) || defined(_M_IX86)
#define TAVRIN_CALL __attribute__((stdcall))
#else
#define TAVRIN_CALL
#endif

/* TAVRIN_API exports the functions when the library itself is built
 * (TAVRIN_BUILDING_LIBRARY); for a host it is empty. */
#if defined(TAVRIN_BUILDING_LIBRARY) && defined(_WIN32)
#define TAVRIN_API __declspec(dllexport)
#elif defined(TAVRIN_BUILDING_LIBRARY) && defined(__GNUC__)
#define TAVRIN_API __attribute__((visibility("default")))
#else
#define TAVRIN_API
#endif

/* The longest status line and the longest reply, without the terminating NUL:
 * the host's status buffer must hold TAVRIN_STATUS_MAX + 1 = 256 chars and its
 * reply buffer TAVRIN_REPLY_MAX + 1 = 256 chars. */
#define TAVRIN_STATUS_MAX 255
#define TAVRIN_REPLY_MAX 255

/* The stack a call needs on the host's thread: 64 KiB. The deepest search,
 * one that reaches the engine's limit of 50 plies below the move, uses about
 * 20 KiB of it on 64-bit and on 32-bit builds alike; the rest is room for the
 * C library's output of the status lines. A thread created with a smaller
 * stack may overflow it. */
#define TAVRIN_STACK_SIZE 65536

#ifdef __cplusplus
extern "C" {
#endif

/* The move record: 268 bytes, 67 little-endian 32-bit ints. A square is an
 * (x, y) pair, x first, in the board's coordinates above. */
struct HostMove {
    int32_t capture_count; /* pieces captured, 0 for a quiet move */
    int32_t piece_after;   /* code of the mover after the move (a king if crowned) */
    int32_t piece_before;  /* code of the mover before the move */
    int32_t from_square[2];
    int32_t to_square[2];
    int32_t landing_squares[12][2];  /* entry k, 1..max(capture_count, 1): where the mover
                                        stands after step k; the last is to_square */
    int32_t captured_squares[12][2]; /* entry k < capture_count: square of the (k+1)-th
                                        captured piece */
    int32_t captured_pieces[12];     /* entry k < capture_count: its code */
};
/* Entries past the move's own keep what an earlier, longer move wrote there:
 * read only as many as capture_count says. */

/* getmove: plays a move for `side` in the position `board`.
 *
 *   board    read on entry; on return it shows the position after the move,
 *            captured pieces removed and a crowned man made a king.
 *   side     1 White, 2 Black: the side to move, for which the engine plays.
 *   seconds  the time budget. It is a target, not a limit: the engine looks at
 *            the clock only between iterations of its search and always
 *            finishes the iteration it has started, which can take many times
 *            the budget. A host that needs a hard limit raises *stop when the
 *            time is up (from another thread or a timer).
 *   status   TAVRIN_STATUS_MAX + 1 chars. Receives the engine's name at the
 *            start and, at the end, the last search line: "[done] [depth D]
 *            [move M] [time T] [eval E] [nodes N] [PV ...]", or "[interrupted]
 *            ..." when stopped. Each line ("[thinking] ..." after every
 *            iteration, then the closing one) is also printed on the process's
 *            standard output, after a newline.
 *   stop     the host's stop flag. Non-zero asks the engine to move now: it
 *            plays the best move of its last finished iteration within
 *            milliseconds. The host may set it from any thread while the call
 *            runs; it must stay valid until the call returns. A null pointer
 *            means "never stop": only the budget ends the search.
 *   ignored1, ignored2  not read.
 *   move     receives the played move.
 *
 * Result, seen from `side`:
 *   1  the engine has found a win (a score above 4000),
 *   2  it has found a loss (below -4000), or the side had no legal move: then
 *      nothing was played and board and status hold the position and the
 *      engine's name,
 *   3  no decisive outcome in sight: the game goes on,
 *   0  the call was refused (a null board, status or move pointer, a bad
 *      square value or side) and no host buffer was touched.
 * Whether the game is over (no move left for the opponent, repetition, ...)
 * is the host's to judge. */
TAVRIN_API int TAVRIN_CALL getmove(int board[8][8], int side, double seconds, char* status, int* stop, int ignored1,
                                   int ignored2, struct HostMove* move);

/* islegal: checks the move of `side` from square number `from` to square
 * number `to` (1..32). A capture is named by its first and last squares.
 * Result 1 when they name a legal move (captures are compulsory): its whole
 * description is copied into `move`. Result 0 otherwise: `move` then receives
 * the record of the last move accepted or played (rely on the result, not on
 * the record), or is left alone when the side has no legal move at all.
 * `board` is never changed. */
TAVRIN_API int TAVRIN_CALL islegal(int board[8][8], int side, int from, int to, struct HostMove* move);

/* enginecommand: answers a text command of up to three words:
 *   "name"                   reply: the engine's name
 *   "about"                  reply: a six-line about text
 *   "help"                   reply: "missing.htm"
 *   "set hashsize N"         sizes the transposition table to just under
 *                            N - 2 MiB (N from 3 to 128; more counts as 128)
 *                            from the next getmove on; no reply
 *   "get hashsize"           reply: N - 3 after "set hashsize N", "2" at first
 *   "get protocolversion"    reply: "2"
 *   "get gametype"           reply: "25" (Russian checkers)
 * `reply` must hold TAVRIN_REPLY_MAX + 1 chars; it is left as it was by
 * commands without a reply. Result 1 when the command was carried out or
 * answered, 0 when refused or not recognised (reply "?"). */
TAVRIN_API int TAVRIN_CALL enginecommand(const char* command, char* reply);

/* The three functions' types, for hosts that load the library at run time
 * (GetProcAddress, dlsym) and call it through pointers. */
typedef int(TAVRIN_CALL* TavrinGetMove)(int board[8][8], int side, double seconds, char* status, int* stop,
                                        int ignored1, int ignored2, struct HostMove* move);
typedef int(TAVRIN_CALL* TavrinIsLegal)(int board[8][8], int side, int from, int to, struct HostMove* move);
typedef int(TAVRIN_CALL* TavrinEngineCommand)(const char* command, char* reply);

#ifdef __cplusplus
}
#endif

#endif
