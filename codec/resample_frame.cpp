#include "codec/resample_frame.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codec/derived_tables.h"

namespace vx {

namespace {

constexpr size_t kRowLength = 24;  // (20 + N) / S rounded up, N = 20 S, S = 8 or 11
constexpr size_t kMaxPhases = 11;

// For each phase i and tap k, the place in the split work signal (below) of the term of m = 0,
// work[o_i + 20 - k]: worked out once rather than stepped through for every tap of every call.
using TapPlaces = std::array<std::array<uint16_t, kResamplerTaps>, kMaxPhases>;

TapPlaces PlaceTaps(const ResamplerPhases& r) {
  TapPlaces places{};
  const size_t step = static_cast<size_t>(r.step);
  for (size_t i = 0; i < static_cast<size_t>(r.phases); ++i) {
    const size_t newest = static_cast<size_t>(r.offset[i]) + kResamplerMemory;
    for (size_t k = 0; k < static_cast<size_t>(kResamplerTaps); ++k) {
      const size_t t = newest - k;
      places[i][k] = static_cast<uint16_t>(t % step * kRowLength + t / step);
    }
  }
  return places;
}

const TapPlaces& Places(ResampleDirection direction) {
  if (direction == ResampleDirection::kTo11000) {
    static const TapPlaces to11000 = PlaceTaps(ResamplerPhasesTo11000());
    return to11000;
  }
  static const TapPlaces to8000 = PlaceTaps(ResamplerPhasesTo8000());
  return to8000;
}

}  // namespace

bool ResampleFrame(ResampleDirection direction, std::span<const float> in, std::span<float> out,
                   std::span<float, kResamplerMemory> memory, bool reset) {
  const ResamplerPhases& r =
      direction == ResampleDirection::kTo11000 ? ResamplerPhasesTo11000() : ResamplerPhasesTo8000();
  const size_t outputCount = static_cast<size_t>(r.inputCount * r.phases / r.step);
  if (in.size() != static_cast<size_t>(r.inputCount) || out.size() != outputCount) return false;
  if (reset) std::fill(memory.begin(), memory.end(), 0.0f);

  // Work signal: the 20 remembered samples, then the input; in[t] is work[t + 20], zeros after
  // it. It is then stored split by residue modulo the step S, work[t] at rows[t % S][t / S],
  // so that the inputs o_i + S m - k of one tap, m = 0..19, lie side by side in one row. Each
  // row is filled whole, zeros past the signal included: a count known when compiling.
  std::array<float, kMaxPhases * kRowLength> work;
  std::copy(memory.begin(), memory.end(), work.begin());
  std::copy(in.begin(), in.end(), work.begin() + kResamplerMemory);
  std::fill(work.begin() + kResamplerMemory + static_cast<std::ptrdiff_t>(in.size()), work.end(),
            0.0f);
  const size_t step = static_cast<size_t>(r.step);
  std::array<float, kMaxPhases * kRowLength> rows;
  for (size_t residue = 0; residue < step; ++residue) {
#pragma GCC unroll 24
    for (size_t j = 0; j < kRowLength; ++j)
      rows[residue * kRowLength + j] = work[residue + step * j];
  }
  // Each phase i gives the outputs i + P m, m = 0..19 (N = 20 S in both directions), from the
  // inputs o_i + S m. The twenty sums are independent, so they are taken together, each over
  // k in increasing order.
  constexpr size_t kPerPhase = 20;
  const TapPlaces& places = Places(direction);
  for (size_t i = 0; i < static_cast<size_t>(r.phases); ++i) {
    const auto& taps = r.taps[i];
    std::array<float, kPerPhase> sums{};
    for (size_t k = 0; k < static_cast<size_t>(kResamplerTaps); ++k) {
      const float tap = taps[k];
      const float* at = rows.data() + places[i][k];  // at[m] = work[o_i + 20 - k + S m]
#pragma GCC unroll 20                                // whole, so that the sums stay in registers
      for (size_t m = 0; m < kPerPhase; ++m) sums[m] += tap * at[m];
    }
    for (size_t m = 0; m < kPerPhase; ++m) out[i + static_cast<size_t>(r.phases) * m] = sums[m];
  }
  std::copy(in.end() - kResamplerMemory, in.end(), memory.begin());
  return true;
}

}  // namespace vx
