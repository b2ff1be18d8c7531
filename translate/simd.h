#pragma once

// Internal to the translation core: which vector kernels this compiler can
// build. A kernel's target macro expands to nothing where the kernel does not
// apply; on a compiler or processor not named here only the portable loop is
// built.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LANYUE_AVX2_KERNELS 1
#define LANYUE_TARGET_AVX2 __attribute__((target("avx2")))
#define LANYUE_AVX512_KERNELS 1
#define LANYUE_TARGET_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define LANYUE_AVX2_KERNELS 0
#define LANYUE_AVX512_KERNELS 0
#define LANYUE_TARGET_AVX2
#define LANYUE_TARGET_AVX512
#endif

// NEON is part of every ARM64 processor: no detection needed.
#if defined(__aarch64__) && defined(__ARM_NEON) && (defined(__GNUC__) || defined(__clang__))
#define LANYUE_NEON_KERNELS 1
#else
#define LANYUE_NEON_KERNELS 0
#endif
