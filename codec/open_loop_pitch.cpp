#include "codec/open_loop_pitch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr int kLagBlock = 20;

struct RangeBest {
  int lag;
  double correlation;
  double energy;
  double normalised;
};

// sw[n] widened to double, n = -kOpenLoopMaxLag .. kOpenLoopLength - 1 (exact), and the
// correlation <sw[n], sw[n - lag]> of every lag of the three ranges.
struct LagCorrelations {
  std::array<double, kOpenLoopMaxLag + kOpenLoopLength> samples;
  // Each current sample twice, side by side: both lanes of a vector of products read it.
  alignas(16) std::array<double, 2 * kOpenLoopLength> twice;
  std::array<double, kOpenLoopMaxLag + 1> correlation;

  const double* Sw() const { return samples.data() + kOpenLoopMaxLag; }
};

// The correlations of the `width` lags top - width + 1 .. top side by side: their sums are
// independent, so the products of one sample with `width` past samples form vector operations
// (sums of two, in registers with the sample loop left to the straight-line vectoriser), while
// each lag's sum still runs over n in increasing order.
template <int width>
VX_SUMS_SIDE_BY_SIDE void CorrelateBlock(int top, LagCorrelations& lags) {
  const double* sw = lags.Sw();
  std::array<double, width> sums{};
  static_assert(kOpenLoopLength % 4 == 0);
#pragma GCC unroll 4  // four samples to an iteration: a quarter of the loop's own instructions
  for (int n = 0; n < kOpenLoopLength; ++n) {
    const double* now = lags.twice.data() + 2 * n;  // now[0] = now[1] = sw[n]
    const double* past = sw + n - top;              // past[j] = sw[n - (top - j)]
#pragma GCC unroll 20                               // whole, so that the sums stay in registers
    for (int j = 0; j < width; ++j) sums[static_cast<size_t>(j)] += now[j % 2] * past[j];
  }
  for (int j = 0; j < width; ++j)
    lags.correlation[static_cast<size_t>(top - j)] = sums[static_cast<size_t>(j)];
}

// Twenty lags at a time (their ten vectors of sums fit in the registers), and the lags left
// over in a last, narrower block that ends at the longest lag (a whole number of vectors, so it
// may recompute one lag, to the same value).
constexpr int kLagCount = kOpenLoopMaxLag - kOpenLoopMinLag + 1;
constexpr int kLeftOver = kLagCount % kLagBlock;
constexpr int kLastBlock = kLeftOver + kLeftOver % 2;

VX_SUMS_SIDE_BY_SIDE void CorrelateLags(std::span<const float> weighted, size_t start,
                                        LagCorrelations& lags) {
  WidenToDouble(weighted.data() + start - kOpenLoopMaxLag, lags.samples.size(),
                lags.samples.data());
  const double* sw = lags.Sw();
  for (size_t n = 0; n < kOpenLoopLength; ++n) {
    lags.twice[2 * n] = sw[n];
    lags.twice[2 * n + 1] = sw[n];
  }
  for (int top = kOpenLoopMinLag + kLagBlock - 1; top <= kOpenLoopMaxLag; top += kLagBlock)
    CorrelateBlock<kLagBlock>(top, lags);
  if constexpr (kLastBlock > 0) CorrelateBlock<kLastBlock>(kOpenLoopMaxLag, lags);
}

RangeBest BestInRange(const LagCorrelations& lags, int top, int bottom) {
  RangeBest best{top, 0.0, 0.0, 0.0};
  bool first = true;
  for (int lag = top; lag >= bottom; --lag) {
    const double c = lags.correlation[static_cast<size_t>(lag)];
    if (first || c > best.correlation) {
      best.lag = lag;
      best.correlation = c;
      first = false;
    }
  }
  const double* sw = lags.Sw();
  double energy = 0.01;
#pragma GCC unroll 4  // four samples to an iteration: a quarter of the loop's own instructions
  for (int n = 0; n < kOpenLoopLength; ++n) {
    const double past = sw[n - best.lag];
    energy += past * past;
  }
  best.energy = energy;
  best.normalised = best.correlation / std::sqrt(energy);
  return best;
}

}  // namespace

OpenLoopEstimate OpenLoopPitch(std::span<const float> weighted, size_t start) {
  LagCorrelations lags;
  CorrelateLags(weighted, start, lags);
  RangeBest chosen = BestInRange(lags, kOpenLoopMaxLag, 80);
  const RangeBest middle = BestInRange(lags, 79, 40);
  if (0.85 * chosen.normalised < middle.normalised) chosen = middle;
  const RangeBest shortest = BestInRange(lags, 39, kOpenLoopMinLag);
  if (0.85 * chosen.normalised < shortest.normalised) chosen = shortest;

  OpenLoopEstimate estimate;
  estimate.lag = chosen.lag;
  if (chosen.correlation > 2.0 * chosen.energy) {
    estimate.voicing = 2.0f;
  } else if (chosen.energy <= 1.0) {
    estimate.voicing = 0.0f;
  } else {
    estimate.voicing = static_cast<float>(std::max(chosen.correlation / chosen.energy, 0.0));
  }
  return estimate;
}

}  // namespace vx
