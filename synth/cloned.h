// SPDX-License-Identifier: MIT
#pragma once

// A per-block loop built for AVX2 and for the baseline; the loader picks the
// one the machine runs. Each clone runs the same operations in the same order
// and nothing is fused (no FMA in either), so both give the same bits.
// ThreadSanitizer cannot start a program whose functions are resolved at load time.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__)
#define BOOMFORGE_CLONED __attribute__((target_clones("avx2", "default")))
#else
#define BOOMFORGE_CLONED
#endif
