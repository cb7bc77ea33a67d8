#pragma once

#include <cstddef>

// Marks a function whose independent sums lie side by side in blocks, one product of each per
// input sample, for vector operations across the block. GCC's loop vectoriser would also run
// the sample loop two samples at a time, shuffling products between vectors: more
// instructions, and twice the additions in each vector's dependency chain per step. With it
// off, the straight-line vectoriser still forms the block's vector operations. Each sum's
// order of operations is the same either way.
#if defined(__GNUC__) && !defined(__clang__)
#define VX_SUMS_SIDE_BY_SIDE __attribute__((optimize("no-tree-loop-vectorize")))
#else
#define VX_SUMS_SIDE_BY_SIDE
#endif

// Marks a function whose sample loop GCC's loop vectoriser should take whole vectors of, even
// where that needs a scalar loop for the samples left over, a check that input and output do
// not overlap, or values of two widths (as float samples to 16-bit PCM): its default cost model
// at -O2 refuses all three.
#if defined(__GNUC__) && !defined(__clang__)
#define VX_VECTORISE_LOOPS __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define VX_VECTORISE_LOOPS
#endif

namespace vx {

// to[i] = from[i] widened to double (exact), or with `squared` its square, for i < count; four
// at a time for the straight-line vectoriser. Blocked sums widen their inputs once with it
// rather than once per product that reads them.
template <bool squared = false>
VX_SUMS_SIDE_BY_SIDE inline void WidenToDouble(const float* from, size_t count, double* to) {
  auto one = [](float sample) {
    const double wide = sample;
    return squared ? wide * wide : wide;
  };
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
#pragma GCC unroll 4
    for (size_t j = 0; j < 4; ++j) to[i + j] = one(from[i + j]);
  }
  for (; i < count; ++i) to[i] = one(from[i]);
}

}  // namespace vx
