#pragma once

#include <array>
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

// The value of `values` that pick(a, b) (which returns a or b) prefers: four lanes side by
// side, each lane taking every fourth value, then across the lanes, so that the compiler forms
// the lanes' comparisons as vector operations. N is a multiple of 4.
template <typename T, size_t N, typename Pick>
inline T PickAcrossFourLanes(const std::array<T, N>& values, Pick pick) {
  static_assert(N % 4 == 0);
  std::array<T, 4> lanes = {values[0], values[1], values[2], values[3]};
  for (size_t k = 4; k < N; k += 4) {
    for (size_t lane = 0; lane < 4; ++lane) lanes[lane] = pick(lanes[lane], values[k + lane]);
  }
  return pick(pick(lanes[0], lanes[1]), pick(lanes[2], lanes[3]));
}

}  // namespace vx
