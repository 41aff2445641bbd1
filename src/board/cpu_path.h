// The hot code (generators, perft, evaluation, search) is compiled twice: for
// the x86 baseline, and with the population count, bit scans and bit
// manipulation instructions (POPCNT, LZCNT, BMI1, BMI2) that most processors
// since about 2013 have. The two copies live in namespaces of their own, each
// inline where it is compiled, so that neither calls into the other and no
// copy of an inline function compiled for the newer processors can stand in
// for the baseline's. The search and perft choose one at their top; both
// give the same results, the tests check it.
#pragma once

#if defined(TAVRIN_FAST_PATH)
#define TAVRIN_PATH_BEGIN inline namespace popcnt_bmi {
#else
#define TAVRIN_PATH_BEGIN inline namespace baseline {
#endif
#define TAVRIN_PATH_END }

namespace tavrin {

enum class CpuPath { BASELINE, POPCNT_BMI };

// True when this processor runs the POPCNT/LZCNT/BMI1/BMI2 copy.
bool cpu_has_popcnt_bmi();

// The copy that runs. At load it is the newer one where the processor has
// it, unless the environment variable TAVRIN_CPU says "baseline";
// TAVRIN_CPU=popcnt_bmi asks for the newer one (taken only where it runs).
CpuPath cpu_path();

// Chooses the copy for the searches and counts that start from now on; false,
// changing nothing, when the processor cannot run it.
bool set_cpu_path(CpuPath path);

// The copy's name as TAVRIN_CPU takes it.
const char* cpu_path_name(CpuPath path);

// The copy chosen at load for the value of TAVRIN_CPU (null when unset) on a
// processor that has the newer instructions or not.
CpuPath cpu_path_at_load(const char* asked, bool has_popcnt_bmi);

}  // namespace tavrin

// The newer processors' instructions for the functions defined between the
// two, in the files that compile the second copy. The headers shared by both
// copies are included before, so that only the copy's own code is compiled
// for them.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__clang__)
#define TAVRIN_POPCNT_BMI_BEGIN \
    _Pragma("clang attribute push(__attribute__((target(\"popcnt,bmi,bmi2,lzcnt\"))), apply_to = function)")
#define TAVRIN_POPCNT_BMI_END _Pragma("clang attribute pop")
#elif (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define TAVRIN_POPCNT_BMI_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"popcnt,bmi,bmi2,lzcnt\")")
#define TAVRIN_POPCNT_BMI_END _Pragma("GCC pop_options")
#else
#define TAVRIN_POPCNT_BMI_BEGIN
#define TAVRIN_POPCNT_BMI_END
#endif
