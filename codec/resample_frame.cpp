#include "codec/resample_frame.h"

#include <algorithm>
#include <array>

#include "codec/derived_tables.h"

namespace vx {

bool ResampleFrame(ResampleDirection direction, std::span<const float> in, std::span<float> out,
                   std::span<float, kResamplerMemory> memory, bool reset) {
  const ResamplerPhases& r =
      direction == ResampleDirection::kTo11000 ? ResamplerPhasesTo11000() : ResamplerPhasesTo8000();
  const size_t outputCount = static_cast<size_t>(r.inputCount * r.phases / r.step);
  if (in.size() != static_cast<size_t>(r.inputCount) || out.size() != outputCount) return false;
  if (reset) std::fill(memory.begin(), memory.end(), 0.0f);

  // Work signal: the 20 remembered samples, then the input; in[t] is work[t + 20].
  std::array<float, kResamplerMemory + 220> work{};
  std::copy(memory.begin(), memory.end(), work.begin());
  std::copy(in.begin(), in.end(), work.begin() + kResamplerMemory);
  // Each phase i gives the outputs i + P m, m = 0..19 (N = 20 S in both directions), from the
  // inputs o_i + S m. The twenty sums are independent, so they are taken together, each over
  // k in increasing order.
  constexpr size_t kPerPhase = 20;
  const size_t step = static_cast<size_t>(r.step);
  for (size_t i = 0; i < static_cast<size_t>(r.phases); ++i) {
    const auto& taps = r.taps[i];
    // work index of in[o + S m] is newest + S m
    const size_t newest = static_cast<size_t>(r.offset[i]) + kResamplerMemory;
    std::array<float, kPerPhase> sums{};
    for (size_t k = 0; k < static_cast<size_t>(kResamplerTaps); ++k) {
      const float tap = taps[k];
      const float* at = work.data() + newest - k;
      for (size_t m = 0; m < kPerPhase; ++m) sums[m] += tap * at[step * m];
    }
    for (size_t m = 0; m < kPerPhase; ++m) out[i + static_cast<size_t>(r.phases) * m] = sums[m];
  }
  std::copy(in.end() - kResamplerMemory, in.end(), memory.begin());
  return true;
}

}  // namespace vx
