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

  // Work signal: the 20 remembered samples, then the input; in[t] is work[t + 20]. It is
  // then stored split by residue modulo the step S, work[t] at rows[t % S][t / S], so that the
  // inputs o_i + S m - k of one tap, m = 0..19, lie side by side in one row.
  std::array<float, kResamplerMemory + 220> work;
  std::copy(memory.begin(), memory.end(), work.begin());
  std::copy(in.begin(), in.end(), work.begin() + kResamplerMemory);
  const size_t step = static_cast<size_t>(r.step);
  const size_t workLength = kResamplerMemory + in.size();
  constexpr size_t kRowLength = 24;  // (20 + N) / S rounded up, N = 20 S, S = 8 or 11
  std::array<float, 11 * kRowLength> rows;
  for (size_t residue = 0; residue < step; ++residue) {
    for (size_t t = residue, j = 0; t < workLength; t += step, ++j)
      rows[residue * kRowLength + j] = work[t];
  }
  // Each phase i gives the outputs i + P m, m = 0..19 (N = 20 S in both directions), from the
  // inputs o_i + S m. The twenty sums are independent, so they are taken together, each over
  // k in increasing order.
  constexpr size_t kPerPhase = 20;
  for (size_t i = 0; i < static_cast<size_t>(r.phases); ++i) {
    const auto& taps = r.taps[i];
    // work index of in[o + S m] is newest + S m
    const size_t newest = static_cast<size_t>(r.offset[i]) + kResamplerMemory;
    std::array<float, kPerPhase> sums{};
    // work index of the term of m = 0 and tap k is newest - k, at rows[residue][column]
    size_t residue = newest % step, column = newest / step;
    for (size_t k = 0; k < static_cast<size_t>(kResamplerTaps); ++k) {
      const float tap = taps[k];
      const float* at = rows.data() + residue * kRowLength + column;
#pragma GCC unroll 20  // whole, so that the sums stay in registers
      for (size_t m = 0; m < kPerPhase; ++m) sums[m] += tap * at[m];
      if (residue == 0) {
        residue = step - 1;
        --column;
      } else {
        --residue;
      }
    }
    for (size_t m = 0; m < kPerPhase; ++m) out[i + static_cast<size_t>(r.phases) * m] = sums[m];
  }
  std::copy(in.end() - kResamplerMemory, in.end(), memory.begin());
  return true;
}

}  // namespace vx
