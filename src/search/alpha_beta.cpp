#include "search/alpha_beta.h"
namespace tavrin {
int node_count = 0;
Move root_best_move{};
const int* play_now = nullptr;
bool stop_requested() { return false; }
int alpha_beta(Board&, int, int, int, int, int) { return 0; }  // placeholder
}  // namespace tavrin
