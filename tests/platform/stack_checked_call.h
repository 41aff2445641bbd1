// A call made the way a 32-bit stdcall caller makes it, with a measure of
// what the callee did to the stack pointer.
#pragma once

#include <cstdint>

namespace tavrin::platform {

// Argument words in call order: word[0] is the first argument, the one
// nearest the return address. A double takes two words, low half first.
struct StackWords {
    uint32_t word[16];
    int32_t count = 0;
};

void push_int(StackWords& words, int32_t value);
void push_pointer(StackWords& words, const void* pointer);
void push_double(StackWords& words, double value);

struct CheckedCall {
    int32_t result;        // the callee's eax
    int32_t stack_change;  // bytes the stack pointer moved across the call
};

// Pushes the words right to left, calls `function` and leaves the argument
// removal to it, as stdcall requires. stack_change is 0 for a callee that
// removed exactly its arguments and -4 * count for one that left them there
// (cdecl); the caller's stack is restored either way.
CheckedCall stack_checked_call(const void* function, const StackWords& words);

}  // namespace tavrin::platform
