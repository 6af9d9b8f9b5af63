// The processor's vector instructions, for the library's AVX2 code paths.
// Where the compiler can build AVX2 forms for the processor family it
// targets, this includes its intrinsics and defines
// ORNAMAIL_HAVE_AVX2_KERNELS; code outside src/platform/ tests that macro
// (to build its AVX2 forms at all) and ProcessorHasAvx2() (to run them),
// never the compiler or the processor itself. Each such path keeps a plain
// form that gives the same result.
#ifndef ORNAMAIL_PLATFORM_VECTOR_H
#define ORNAMAIL_PLATFORM_VECTOR_H

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define ORNAMAIL_HAVE_AVX2_KERNELS 1
#endif

#endif  // ORNAMAIL_PLATFORM_VECTOR_H
