#include "settings/settings.h"

#include <cstdint>

namespace tavrin {

int tt_size = 199999;

bool is_odd_prime(int n) {
    if (n % 2 == 0) return false;
    // Trial division up to the square root gives the same answers as dividing
    // by every odd number below n, for every n the size setting asks about.
    for (int64_t i = 3; i * i <= n; i += 2)
        if (n % i == 0) return false;
    return true;
}

int largest_odd_prime(int n) {
    if (n % 2 == 0) --n;
    while (!is_odd_prime(n)) n -= 2;
    return n;
}

}  // namespace tavrin
