#include "board/cpu_path.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace tavrin {
namespace {

// The processor's own answer (CPUID), which every x86 compiler reads alike:
// POPCNT in leaf 1, BMI1 and BMI2 in leaf 7, LZCNT in leaf 0x80000001.
bool detect_popcnt_bmi() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 23))) return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 3)) || !(b & (1u << 8))) return false;
    return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5));
#else
    return false;
#endif
}

// Read by every search and count at its top, written only between them.
CpuPath& chosen_path() {
    static CpuPath path = cpu_path_at_load(std::getenv("TAVRIN_CPU"), cpu_has_popcnt_bmi());
    return path;
}

}  // namespace

bool cpu_has_popcnt_bmi() {
    static const bool has = detect_popcnt_bmi();
    return has;
}

CpuPath cpu_path() { return chosen_path(); }

bool set_cpu_path(CpuPath path) {
    if (path == CpuPath::POPCNT_BMI && !cpu_has_popcnt_bmi()) return false;
    chosen_path() = path;
    return true;
}

const char* cpu_path_name(CpuPath path) { return path == CpuPath::POPCNT_BMI ? "popcnt_bmi" : "baseline"; }

CpuPath cpu_path_at_load(const char* asked, bool has_popcnt_bmi) {
    if (!has_popcnt_bmi) return CpuPath::BASELINE;
    if (asked != nullptr && std::strcmp(asked, cpu_path_name(CpuPath::BASELINE)) == 0) return CpuPath::BASELINE;
    return CpuPath::POPCNT_BMI;
}

}  // namespace tavrin
