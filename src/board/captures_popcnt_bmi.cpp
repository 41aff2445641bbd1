// captures.cpp compiled again for processors with POPCNT, LZCNT, BMI1 and BMI2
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

TAVRIN_POPCNT_BMI_BEGIN
#include "board/captures.cpp"
TAVRIN_POPCNT_BMI_END
