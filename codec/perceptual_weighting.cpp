#include "codec/perceptual_weighting.h"

#include "codec/correlation.h"

namespace vx {

namespace {

constexpr std::array<float, kLpcOrder + 1> Powers(double factor) {
  std::array<float, kLpcOrder + 1> p{};
  double value = 1.0;
  for (size_t i = 0; i <= kLpcOrder; ++i) {
    p[i] = static_cast<float>(value);
    value *= factor;
  }
  return p;
}

constexpr std::array<float, kLpcOrder + 1> kNumeratorPowers = Powers(0.94);
constexpr std::array<float, kLpcOrder + 1> kDenominatorPowers = Powers(0.6);

}  // namespace

WeightingTaps WeightingFilterTaps(const LpcCoefficients& a) {
  WeightingTaps t{};
  t[0] = 1.0f;
  for (size_t i = 1; i <= kLpcOrder; ++i) t[i] = a[i - 1] * kNumeratorPowers[i];
  // All-pole filtering in place: each output depends only on earlier outputs. The
  // denominator's coefficients a_i 0.6^i are formed once, not once per output.
  std::array<float, kLpcOrder + 1> denominator;
  for (size_t i = 1; i <= kLpcOrder; ++i) denominator[i] = a[i - 1] * kDenominatorPowers[i];
  for (size_t n = 1; n < t.size(); ++n) {
    float y = t[n];
    for (size_t i = 1; i <= kLpcOrder && i <= n; ++i) y -= denominator[i] * t[n - i];
    t[n] = y;
  }
  return t;
}

void WeightSpeech(const WeightingTaps& taps, std::span<const float> speech, size_t start,
                  std::span<float> out) {
  MonicFirFilterInDouble(taps, speech.data() + start, out);
}

}  // namespace vx
