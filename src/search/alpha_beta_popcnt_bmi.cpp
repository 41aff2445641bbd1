// alpha_beta.cpp compiled again for processors with POPCNT, LZCNT, BMI1 and BMI2
// (board/cpu_path.h). What both copies share is included first, compiled
// for every processor.
#define TAVRIN_FAST_PATH

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <utility>

#include "board/board.h"
#include "board/cpu_path.h"
#include "board/make_move.h"
#include "eval/eval_counts.h"
#include "hash/keys.h"
#include "hash/transposition_table.h"
#include "search/alpha_beta.h"

TAVRIN_POPCNT_BMI_BEGIN
#include "search/alpha_beta.cpp"
TAVRIN_POPCNT_BMI_END
