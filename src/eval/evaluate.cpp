#include "eval/evaluate.h"
namespace tavrin {
int evaluate(const Board&, int) { return 0; }  // placeholder
}  // namespace tavrin
