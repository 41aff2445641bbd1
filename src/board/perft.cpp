#include "board/perft.h"
namespace tavrin {
uint64_t perft(Board&, int, int) { return 0; }  // placeholder
}  // namespace tavrin
