#include "board/make_move.h"
namespace tavrin {
int ply = 0;
void make_move(Board&, const Move&) { ++ply; }  // placeholder
void unmake_move(Board&, const Move&) { --ply; }  // placeholder
int capture_on_line(const Board&, int, int, int) { return 0; }  // placeholder
int has_capture(const Board&, int) { return 0; }  // placeholder
}  // namespace tavrin
