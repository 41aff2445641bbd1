// The oldest C library the Linux program runs on. It carries the C++ runtime
// inside it, built against this machine's glibc; its random_device (which
// Boost.Beast refers to) calls arc4random, new in glibc 2.36, and would keep
// the program off every older system for a function the server never calls.
// Defined here on getrandom (glibc 2.25), it holds the floor at glibc 2.35,
// where the runtime's exception unwinder sets it.
#if defined(__linux__)

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#if defined(__GLIBC__)

extern "C" uint32_t arc4random(void) noexcept {
    uint32_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    for (size_t got = 0; got < sizeof value;) {
        const ssize_t read = getrandom(bytes + got, sizeof value - got, 0);
        if (read > 0) got += static_cast<size_t>(read);
        else if (errno != EINTR) break;  // a kernel without getrandom: what was read
    }
    return value;
}

#endif

#endif
