#pragma once

// Internal to the translation core: which vector kernels this compiler and
// processor can run. A kernel's target macro expands to nothing where the
// kernel does not apply; on a compiler or processor not named here only the
// portable loop is built.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LANYUE_AVX2_KERNELS 1
#define LANYUE_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define LANYUE_AVX2_KERNELS 0
#define LANYUE_TARGET_AVX2
#endif

// NEON is part of every ARM64 processor: no detection needed.
#if defined(__aarch64__) && defined(__ARM_NEON) && (defined(__GNUC__) || defined(__clang__))
#define LANYUE_NEON_KERNELS 1
#else
#define LANYUE_NEON_KERNELS 0
#endif

namespace lanyue::detail {

enum class Kernel { Portable, Avx2, Neon };

const char *kernelName(Kernel kernel);

// The best kernel this processor runs; Portable where none is known.
Kernel bestKernel();

// The kernel in use: the best one, or Portable when the environment variable
// LANYUE_PORTABLE is set to anything but "" or "0". Read once.
Kernel activeKernel();

} // namespace lanyue::detail
