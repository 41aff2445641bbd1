/*
 * Keeps a map of open connections, each stamped with the tick at which it went idle, so that at
 * the cap the one with the smallest non-zero stamp gives way to a newcomer. The free functions
 * turn the process's descriptor limit into a number that can serve as that cap. The class takes no
 * lock of its own, so calls on one object must not overlap.
 */
#include "web/connection_budget.h"

#include <algorithm>
#include <limits>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace tavrin::web {

ConnectionBudget::Admission ConnectionBudget::admit(const void* key, bool idle) {
    Admission admission;
    if (open_.size() >= cap_) {
        auto oldest = open_.end();
        for (auto at = open_.begin(); at != open_.end(); ++at)
            if (at->second != 0 && (oldest == open_.end() || at->second < oldest->second)) oldest = at;
        // Each open connection is busy: the newcomer is refused and the map stays as it was.
        if (oldest == open_.end()) return admission;
        admission.close = oldest->first;
        open_.erase(oldest);
    }
    open_[key] = idle ? ++ticks_ : 0;
    admission.admitted = true;
    return admission;
}

void ConnectionBudget::set_idle(const void* key, bool idle) {
    const auto at = open_.find(key);
    if (at == open_.end()) return;
    // A connection already idle keeps its older stamp, so reporting it idle again does not put off
    // its turn to be closed.
    if (!idle) at->second = 0;
    else if (at->second == 0) at->second = ++ticks_;
}

void ConnectionBudget::remove(const void* key) { open_.erase(key); }

size_t raise_descriptor_limit() {
#if defined(_WIN32)
    return 0;
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // macOS refuses RLIM_INFINITY for the soft limit: a large number then.
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0) {
            raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1 << 20);
            if (setrlimit(RLIMIT_NOFILE, &raised) != 0) raised = limit;
        }
        limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<size_t>::max() / 2;
    return static_cast<size_t>(limit.rlim_cur);
#endif
}

size_t connection_cap(size_t descriptor_limit, size_t reserve) {
    // With a reserve of 64, a limit of 256 gives 192, and a limit of 40 gives 20.
    if (descriptor_limit == 0) return std::numeric_limits<size_t>::max();
    // A limit so low that the reserve takes it all still leaves a few.
    return descriptor_limit > reserve + 8 ? descriptor_limit - reserve : std::max<size_t>(descriptor_limit / 2, 1);
}

}  // namespace tavrin::web
