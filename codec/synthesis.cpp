#include "codec/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "codec/vector_sums.h"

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
  // The terms are subtracted from the oldest output to the newest: all but the last depend on
  // outputs known a sample earlier, so only one product and one subtraction wait for s[n-1]
  // and the recursion runs at that pace rather than at ten subtractions per sample.
  auto step = [&](size_t n) {
    float s = in[n];
#pragma GCC unroll 16  // whole, with the shift below, so that `recent` lives in registers
    for (size_t i = kLpcOrder; i >= 1; --i) s -= a[i - 1] * recent[i - 1];
#pragma GCC unroll 16
    for (size_t i = kLpcOrder - 1; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = s;
    out[n] = s;
  };
  // Ten samples to an iteration: after ten shifts each output is back in its register, so the
  // shifts cost no moves.
  size_t n = 0;
  for (; n + kLpcOrder <= length; n += kLpcOrder) {
#pragma GCC unroll 16
    for (size_t j = 0; j < kLpcOrder; ++j) step(n + j);
  }
  for (; n < length; ++n) step(n);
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

namespace {

// SynthesisFilterPair; with `energies`, each signal's squared outputs summed as they are made.
template <bool energies>
std::array<double, 2> FilterPair(const LpcCoefficients& a,
                                 const std::array<std::span<const float>, 2>& in,
                                 const std::array<std::span<float>, 2>& out,
                                 const std::array<SynthesisMemory, 2>& memory,
                                 std::array<double, 2> sums) {
  const size_t length = in[0].size();
  // As in SynthesisFilter, lane j holding signal j: recent[i - 1][j] is s_j[n - i].
  using Pair = std::array<float, 2>;
  std::array<Pair, kLpcOrder> coefficients;  // a_i in both lanes
  for (size_t i = 0; i < coefficients.size(); ++i) coefficients[i] = {a[i], a[i]};
  std::array<Pair, kLpcOrder> recent;
  for (size_t i = 1; i <= static_cast<size_t>(kLpcOrder); ++i)
    for (size_t j = 0; j < 2; ++j) recent[i - 1][j] = memory[j][static_cast<size_t>(kLpcOrder) - i];
  auto step = [&](size_t n) {
    Pair s = {in[0][n], in[1][n]};
#pragma GCC unroll 16
    for (size_t i = kLpcOrder; i >= 1; --i) {
      for (size_t j = 0; j < 2; ++j) s[j] -= coefficients[i - 1][j] * recent[i - 1][j];
    }
#pragma GCC unroll 16
    for (size_t i = kLpcOrder - 1; i > 0; --i) recent[i] = recent[i - 1];
    recent[0] = s;
    out[0][n] = s[0];
    out[1][n] = s[1];
    if constexpr (energies) {
      const std::array<double, 2> wide = {s[0], s[1]};
      for (size_t j = 0; j < 2; ++j) sums[j] += wide[j] * wide[j];
    }
  };
  size_t n = 0;
  for (; n + kLpcOrder <= length; n += kLpcOrder) {
#pragma GCC unroll 16
    for (size_t j = 0; j < kLpcOrder; ++j) step(n + j);
  }
  for (; n < length; ++n) step(n);
  for (size_t i = 1; i <= static_cast<size_t>(kLpcOrder); ++i)
    for (size_t j = 0; j < 2; ++j) memory[j][static_cast<size_t>(kLpcOrder) - i] = recent[i - 1][j];
  return sums;
}

}  // namespace

void SynthesisFilterPair(const LpcCoefficients& a, std::array<std::span<const float>, 2> in,
                         std::array<std::span<float>, 2> out,
                         std::array<SynthesisMemory, 2> memory) {
  FilterPair<false>(a, in, out, memory, {});
}

std::array<double, 2> SynthesisFilterPairWithEnergies(const LpcCoefficients& a,
                                                      std::array<std::span<const float>, 2> in,
                                                      std::array<std::span<float>, 2> out,
                                                      std::array<SynthesisMemory, 2> memory,
                                                      std::array<double, 2> start) {
  return FilterPair<true>(a, in, out, memory, start);
}

void SilenceExcitation(std::span<float> out, int32_t& seed) {
  for (float& x : out) {
    seed = (2109 * seed + 9273) % 32768;
    x = 0.0002f * static_cast<float>(seed - 16384);
  }
}

bool InSignalRange(std::span<const float> samples) {
  // Magnitudes compared as bit patterns, which order as the magnitudes do, with infinities and
  // NaN above every number: no branch per sample, and four samples to a vector operation.
  auto bits = [](float x) {
    int32_t pattern;
    std::memcpy(&pattern, &x, sizeof pattern);
    return pattern & 0x7fffffff;
  };
  // A magnitude above the limit makes limitBits - bits negative (both lie in 0 .. 2^31 - 1, so
  // the difference cannot overflow): the sign bits of the differences are gathered, each of
  // the four lanes its own, and combined once, at the end.
  const int32_t limitBits = bits(kSignalLimit);
  std::array<int32_t, 4> over{};
  size_t n = 0;
  for (; n + 4 <= samples.size(); n += 4) {
    for (size_t j = 0; j < 4; ++j) over[j] |= limitBits - bits(samples[n + j]);
  }
  for (; n < samples.size(); ++n) over[0] |= limitBits - bits(samples[n]);
  return (over[0] | over[1] | over[2] | over[3]) >= 0;
}

namespace {

// The nearest integer, halves away from zero, saturated at -32768 and 32767; not a number
// gives 0. From integer operations on the sample's bit pattern, without branches, so that the
// loop vectoriser takes four samples at a time, and every step on 32-bit lanes, narrowed to
// 16 bits once at the end. The magnitude is clamped first, as a bit pattern (which orders as
// the magnitudes do), to 32767 for positive samples and 32768 for negative ones, and a
// pattern above infinity's (not a number) becomes 0. The clamped value is doubled, exactly,
// and cut toward zero: t = trunc(2x) is 2 trunc(x), plus 1 (with x's sign) when the fraction
// is at least a half, so (t + 1) / 2 for t >= 0 and t / 2 for t < 0, both rounded down, give
// the rounded value, within -32768 .. 32767 by the clamp.
inline int16_t RoundToPcm(float x) {
  int32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const int32_t sign = bits >> 31;
  int32_t magnitude = bits & 0x7fffffff;
  magnitude &= -static_cast<int32_t>(magnitude <= 0x7f800000);
  const int32_t limit = 0x46fffe00 + (sign & 0x200);  // 32767.0f, or 32768.0f when negative
  magnitude = std::min(magnitude, limit);
  const int32_t clampedBits = magnitude | (bits & static_cast<int32_t>(0x80000000u));
  float clamped;
  std::memcpy(&clamped, &clampedBits, sizeof clamped);
  const int32_t t = static_cast<int32_t>(2.0f * clamped);
  return static_cast<int16_t>((t + 1 + (t >> 31)) >> 1);
}

}  // namespace

int16_t FloatToPcm(float x) {
  return RoundToPcm(x);
}

VX_VECTORISE_LOOPS void FloatToPcm(std::span<const float> in, std::span<int16_t> out) {
  const size_t length = std::min(in.size(), out.size());
  const float* from = in.data();
  int16_t* to = out.data();
  for (size_t n = 0; n < length; ++n) to[n] = RoundToPcm(from[n]);
}

}  // namespace vx
