# The instruction-set baseline of every 32-bit x86 build (Tavrin.dll, the
# 32-bit libtavrin.so and their programs), included by both toolchain files
# so that they are compiled alike. Neither g++ -m32 nor MinGW enables SSE2 by
# default; every x86 processor since about 2003 has it and every Windows since
# 8 requires it. The engine has no code of its own for it: a build without
# these flags gives the same results for a few percent more instructions.
set(TAVRIN_X86_32_BASELINE "-msse2 -mfpmath=sse")
string(APPEND CMAKE_C_FLAGS_INIT " ${TAVRIN_X86_32_BASELINE}")
string(APPEND CMAKE_CXX_FLAGS_INIT " ${TAVRIN_X86_32_BASELINE}")
