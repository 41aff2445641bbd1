#include "stack_checked_call.h"

#include <cstring>

#if !defined(__i386__)
#error "the stack check is written for 32-bit x86"
#endif

// int32_t tavrin_stdcall_thunk(const void* function, const uint32_t* words,
//                              int32_t count, int32_t* stack_change), cdecl.
// The stack pointer is aligned to 16 bytes at the call, as the Linux i386 ABI
// expects and Windows allows; ebx keeps the caller's stack pointer and edi the
// one the callee must leave behind (both survive the call in either
// convention).
extern "C" int32_t tavrin_stdcall_thunk(const void* function, const uint32_t* words, int32_t count,
                                        int32_t* stack_change) __asm__("tavrin_stdcall_thunk");

__asm__(
    ".text\n"
    ".globl tavrin_stdcall_thunk\n"
    "tavrin_stdcall_thunk:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl %esp, %ebx\n"
    "    movl 12(%ebp), %esi\n"    // words
    "    movl 16(%ebp), %ecx\n"    // count
    "    leal 0(,%ecx,4), %eax\n"  // argument bytes
    "    movl %esp, %edx\n"
    "    subl %eax, %edx\n"
    "    andl $-16, %edx\n"
    "    addl %eax, %edx\n"
    "    movl %edx, %esp\n"
    "    movl %esp, %edi\n"  // where the callee must leave the stack
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%esi,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  call *8(%ebp)\n"
    "    movl %esp, %edx\n"
    "    subl %edi, %edx\n"
    "    movl 20(%ebp), %ecx\n"
    "    movl %edx, (%ecx)\n"
    "    movl %ebx, %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

namespace tavrin::platform {

void push_int(StackWords& words, int32_t value) { words.word[words.count++] = static_cast<uint32_t>(value); }

void push_pointer(StackWords& words, const void* pointer) {
    words.word[words.count++] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

void push_double(StackWords& words, double value) {
    std::memcpy(&words.word[words.count], &value, sizeof value);
    words.count += 2;
}

CheckedCall stack_checked_call(const void* function, const StackWords& words) {
    CheckedCall call{};
    call.result = tavrin_stdcall_thunk(function, words.word, words.count, &call.stack_change);
    return call;
}

}  // namespace tavrin::platform
