#include "board/cpu_path.h"

#include <cstdlib>
#include <cstring>

namespace tavrin {
namespace {

bool detect_popcnt_bmi() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("lzcnt");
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
