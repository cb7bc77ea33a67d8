#include "codec/subframe_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "codec/correlation.h"
#include "codec/synthesis.h"

namespace vx {
namespace {

// h = W(z)/A^(z) truncated: the taps t0..t12 followed by zeros through 1/A^(z) alone.
void WeightedImpulseResponse(const WeightingTaps& taps, const LpcCoefficients& aq,
                             std::span<float> h) {
  std::fill(h.begin(), h.end(), 0.0f);
  std::copy_n(taps.begin(), std::min(taps.size(), h.size()), h.begin());
  std::array<float, kLpcOrder> zeroState{};
  SynthesisFilter(aq, h, h, zeroState, false);
}

// The impulse response and the target come out of one paired filter; each must equal its
// signal through a filter of its own: the response from zero state, the target continuing the
// error memory's last ten samples and reading all twelve as the weighting filter's past.
TEST(WeightedResponseAndTargetTest, EachSignalAsThroughItsOwnFilter) {
  constexpr size_t kLength = 40;
  const LpcCoefficients aq = {-1.2f, 0.8f, -0.3f, 0.1f, 0.05f, -0.02f, 0.01f, 0.0f, 0.0f, 0.0f};
  WeightingTaps taps{};
  for (size_t k = 0; k < taps.size(); ++k) taps[k] = std::pow(-0.6f, static_cast<float>(k));
  std::array<float, kLength> e;
  for (size_t n = 0; n < kLength; ++n) e[n] = 1000.0f * std::sin(0.3f * static_cast<float>(n));
  std::array<float, kErrorMemory> errorMemory;
  for (size_t i = 0; i < kErrorMemory; ++i)
    errorMemory[i] = 50.0f * std::cos(static_cast<float>(i));

  std::array<float, kLength> expectedH;
  WeightedImpulseResponse(taps, aq, expectedH);
  std::array<float, kErrorMemory + kLength> u{};
  std::copy(errorMemory.begin(), errorMemory.end(), u.begin());
  std::array<float, kLpcOrder> memory;
  std::copy(errorMemory.end() - kLpcOrder, errorMemory.end(), memory.begin());
  SynthesisFilter(aq, e, std::span<float>(u.data() + kErrorMemory, kLength), memory, false);
  std::array<float, kLength> expectedX;
  MonicFirFilter(taps, u.data() + kErrorMemory, expectedX);

  std::array<float, kLength> h, x;
  WeightedResponseAndTarget(taps, aq, e, errorMemory, h, x);
  for (size_t n = 0; n < kLength; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(h[n], expectedH[n]);
    EXPECT_EQ(x[n], expectedX[n]);
  }
  EXPECT_NE(x, expectedH);  // the fixture tells the two signals apart
}

}  // namespace
}  // namespace vx
