#include "codec/subframe_target.h"

#include <algorithm>
#include <array>

#include "codec/correlation.h"
#include "codec/synthesis.h"

namespace vx {

namespace {

// h = the taps t0..t12 followed by zeros: what 1/A^(z) turns into the impulse response.
void ImpulseResponseInput(const WeightingTaps& taps, std::span<float> h) {
  std::fill(h.begin(), h.end(), 0.0f);
  std::copy_n(taps.begin(), std::min(taps.size(), h.size()), h.begin());
}

}  // namespace

void PredictionError(const LpcCoefficients& aq, std::span<const float> speech, size_t start,
                     std::span<float> e) {
  // A(z) as a monic FIR: e[n] = s[n] + sum_{i=1..10} a_i s[n - i].
  std::array<float, kLpcOrder + 1> taps;
  taps[0] = 1.0f;
  std::copy(aq.begin(), aq.end(), taps.begin() + 1);
  MonicFirFilter(taps, speech.data() + start, e);
}

void WeightedResponseAndTarget(const WeightingTaps& taps, const LpcCoefficients& aq,
                               std::span<const float> e,
                               std::span<const float, kErrorMemory> errorMemory, std::span<float> h,
                               std::span<float> x) {
  const size_t length = e.size();
  ImpulseResponseInput(taps, h.first(length));
  std::array<float, kLpcOrder> zeroState{};  // h starts from rest
  // u = e through 1/A^(z) continuing the error signal; u[-j] = errorMemory[12 - j].
  std::array<float, kErrorMemory + 80> u{};
  std::copy(errorMemory.begin(), errorMemory.end(), u.begin());
  std::array<float, kLpcOrder> memory;
  std::copy(errorMemory.end() - kLpcOrder, errorMemory.end(), memory.begin());
  std::span<float> current(u.data() + kErrorMemory, length);
  // Both through the same 1/A^(z), side by side.
  SynthesisFilterPair(aq, {h.first(length), e}, {h.first(length), current}, {zeroState, memory});
  MonicFirFilter(taps, u.data() + kErrorMemory, x.first(length));
}

}  // namespace vx
