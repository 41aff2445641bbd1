#include "search/driver.h"
namespace tavrin {
int find_best_move(Board&, int side, int, char*, const SearchLimits&) { return side == BLACK ? -5000 : 5000; }  // placeholder
}  // namespace tavrin
