// The library's three exports: each checks what the host passed in, converts
// it and forwards to the engine. Nothing thrown crosses this boundary: the
// engine throws nothing and allocates only through non-throwing calls.
#include "engine/tavrin.h"

#include "engine/commands.h"
#include "engine/move_request.h"

extern "C" {

TAVRIN_API int TAVRIN_CALL getmove(int board[8][8], int side, double seconds, char* status, int* stop, int /*ignored1*/,
                                   int /*ignored2*/, struct HostMove* move) {
    return tavrin::request_move(board, side, seconds, status, stop, move);
}

TAVRIN_API int TAVRIN_CALL islegal(int board[8][8], int side, int from, int to, struct HostMove* move) {
    return tavrin::check_move(board, side, from, to, move);
}

TAVRIN_API int TAVRIN_CALL enginecommand(const char* command, char* reply) {
    if (command == nullptr || reply == nullptr) return 0;
    return tavrin::engine_command(command, reply);
}

#if defined(_WIN32)
// The entry routine: the engine needs no set-up beyond its static data.
int __attribute__((stdcall)) DllMain(void* /*module*/, unsigned long /*reason*/, void* /*reserved*/) { return 1; }
#endif
}
