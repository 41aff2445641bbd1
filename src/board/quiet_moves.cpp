#include "board/quiet_moves.h"
namespace tavrin {
int generate_moves(const Board&, MoveList&, int) { return 0; }  // placeholder until the generator lands
}  // namespace tavrin
