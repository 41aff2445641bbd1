#include "search/principal_variation.h"
namespace tavrin {
void build_pv(const Board&, char text[PV_TEXT_SIZE], int) { text[0] = '\0'; }  // placeholder
}  // namespace tavrin
