#include "codec/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vx {

void SynthesisFilter(const LpcCoefficients& a, std::span<const float> in, std::span<float> out,
                     SynthesisMemory memory, bool updateMemory) {
  const size_t length = std::min(in.size(), out.size());
  // The last ten outputs, newest first (recent[i - 1] is s[n - i]), held apart from `out` so
  // that they stay in registers: the recursion need not wait for its own stores. Before the
  // block they come from the memory (memory[kLpcOrder - i] is s[-i]).
  std::array<float, kLpcOrder> recent;
  for (size_t i = 1; i <= static_cast<size_t>(kLpcOrder); ++i)
    recent[i - 1] = memory[static_cast<size_t>(kLpcOrder) - i];
  for (size_t n = 0; n < length; ++n) {
    float s = in[n];
#pragma GCC unroll 16  // whole, with the shift below, so that `recent` lives in registers
    for (size_t i = 1; i <= static_cast<size_t>(kLpcOrder); ++i) s -= a[i - 1] * recent[i - 1];
#pragma GCC unroll 16
    for (size_t i = kLpcOrder - 1; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = s;
    out[n] = s;
  }
  if (!updateMemory) return;
  if (length >= static_cast<size_t>(kLpcOrder)) {
    std::copy(out.begin() + static_cast<std::ptrdiff_t>(length - kLpcOrder),
              out.begin() + static_cast<std::ptrdiff_t>(length), memory.begin());
  } else {
    std::copy(memory.begin() + static_cast<std::ptrdiff_t>(length), memory.end(), memory.begin());
    std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length),
              memory.end() - static_cast<std::ptrdiff_t>(length));
  }
}

void SilenceExcitation(std::span<float> out, int32_t& seed) {
  for (float& x : out) {
    seed = (2109 * seed + 9273) % 32768;
    x = 0.0002f * static_cast<float>(seed - 16384);
  }
}

bool InSignalRange(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(),
                     [](float x) { return std::fabs(x) <= kSignalLimit; });
}

int16_t FloatToPcm(float x) {
  if (x >= 32767.0f) return 32767;
  if (x <= -32768.0f) return -32768;
  // The half is added in double precision, where x + 0.5 is exact.
  if (x >= 0.0f) return static_cast<int16_t>(static_cast<double>(x) + 0.5);
  if (x < 0.0f) return static_cast<int16_t>(static_cast<double>(x) - 0.5);
  return 0;  // not a number
}

void FloatToPcm(std::span<const float> in, std::span<int16_t> out) {
  const size_t length = std::min(in.size(), out.size());
  for (size_t n = 0; n < length; ++n) out[n] = FloatToPcm(in[n]);
}

}  // namespace vx
