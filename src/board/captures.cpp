#include "board/captures.h"
namespace tavrin {
int generate_captures(Board&, MoveList&, int) { return 0; }  // placeholder until the generator lands
}  // namespace tavrin
