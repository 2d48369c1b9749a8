#pragma once
// Loops built for several processors in one program: the x86-64 baseline (SSE2), AVX2 and AVX-512
// (x86-64-v4), the processor's own build chosen when the program starts. Only for loops whose bytes do
// not depend on the build: integer arithmetic, or divisions proven exact. The loops must be inlined
// into the function that carries GR_VECTOR_BUILDS ([[gnu::always_inline]]): a loop left as an ordinary
// call runs the baseline's build from inside the wider ones. Sanitizer builds keep one version, since
// the choice runs before the sanitizers are set up; other compilers and processors get the one build
// their flags ask for.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define GR_VECTOR_BUILDS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define GR_VECTOR_BUILDS
#endif
