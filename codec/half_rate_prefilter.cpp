#include "codec/half_rate_prefilter.h"

#include <algorithm>
#include <array>

#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr size_t kMaxLength = 80;
constexpr int kBlock = 8;
constexpr size_t kTerms = 8;  // j = -4..3

// Lags from which on every sample's sum past the first t + 4 reads only samples inside a
// vector of at most kMaxLength, as do the unstored lanes of a last block.
constexpr int kShortestBlockedLag = kBlock + 2;

// The sum of sample n: sum_{j=-4..3} row[j + 4] original[n - t - 1 - j], in float from 0 over j
// in increasing order, the terms outside the vector's `length` samples left out.
float DelayedSum(const std::array<float, 9>& row, const float* original, int length, int n, int t) {
  float sum = 0.0f;
  for (int j = -4; j <= 3; ++j) {
    const int i = n - t - 1 - j;
    if (i >= 0 && i < length) sum += row[static_cast<size_t>(j + 4)] * original[i];
  }
  return sum;
}

}  // namespace

VX_SUMS_SIDE_BY_SIDE void HalfRatePitchPrefilter(std::span<float> x, PitchLag lag, float gain,
                                                 const PitchInterpolationTable& rows) {
  const PitchLag forward = ForwardFraction(lag);
  const int t = forward.t0;
  const int phase = forward.frac;
  const int length = static_cast<int>(x.size());
  if (t >= length) return;
  std::array<float, kMaxLength> original;
  std::copy(x.begin(), x.end(), original.begin());
  if (phase == 0) {
    for (int n = t; n < length; ++n)
      x[static_cast<size_t>(n)] -= gain * original[static_cast<size_t>(n - t)];
    return;
  }
  const auto& row = rows[static_cast<size_t>(3 - phase)];
  // Up to sample t + 3 some terms lie before the vector's start; from t + 4 on none do (nor,
  // for any coded lag, after its end), and eight samples' sums run side by side, each over j
  // in the same order. A last block's lanes past the end are not stored.
  const int whole = t < kShortestBlockedLag ? length : std::min(t + 4, length);
  for (int n = std::max(t - 4, 0); n < whole; ++n)
    x[static_cast<size_t>(n)] -= gain * DelayedSum(row, original.data(), length, n, t);
  for (int n0 = whole; n0 < length; n0 += kBlock) {
    std::array<float, kBlock> sums{};
    const float* past = original.data() + (n0 - t + 3);  // past[lane - k] = original[n - t + 3 - k]
#pragma GCC unroll 8
    for (size_t k = 0; k < kTerms; ++k) {
      const float tap = row[k];
#pragma GCC unroll 8
      for (int lane = 0; lane < kBlock; ++lane)
        sums[static_cast<size_t>(lane)] += tap * past[lane - static_cast<int>(k)];
    }
    for (int lane = 0; lane < kBlock && n0 + lane < length; ++lane)
      x[static_cast<size_t>(n0 + lane)] -= gain * sums[static_cast<size_t>(lane)];
  }
}

}  // namespace vx
