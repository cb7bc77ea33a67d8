#include "codec/correlation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "codec/vector_sums.h"

namespace vx {

namespace {

// Outputs are computed eight at a time: their sums are independent, so one product of each
// forms a vector operation, while every output's sum still runs over its terms in the order of
// a single sum. Terms a lone sum would skip at the ends read zeros from the padding instead;
// adding an exact zero product leaves a sum that started at +0 unchanged, bit for bit (the
// impulse responses are finite).
constexpr size_t kBlock = 8;
constexpr size_t kMaxLength = 80;
constexpr size_t kMaxMonicTaps = 16;

// out[n0 + j] = sums[j] rounded to float, for the outputs of a block that lie before `length`.
template <size_t width>
[[gnu::always_inline]] inline void StoreBlock(const std::array<double, width>& sums, size_t n0,
                                              std::span<float> out) {
  if (n0 + width <= out.size()) {
#pragma GCC unroll 16
    for (size_t j = 0; j < width; ++j) out[n0 + j] = static_cast<float>(sums[j]);
  } else {
    for (size_t j = 0; n0 + j < out.size(); ++j) out[n0 + j] = static_cast<float>(sums[j]);
  }
}

// FIR outputs n0 .. n0 + width - 1, summed in Sum precision; a monic filter starts each sum
// at in[n] in place of taps[0] in[n].
template <typename Sum, bool monic, size_t width>
void FirOutputs(std::span<const float> taps, const float* in, size_t n0, std::span<float> out) {
  std::array<Sum, width> sums;
  size_t k = 0;
  if constexpr (monic) {
    for (size_t j = 0; j < width; ++j) sums[j] = in[n0 + j];
    k = 1;
  } else {
    sums.fill(Sum{0});
  }
  auto add = [&](size_t k) {
    const Sum tap = taps[k];
    const float* at = in + static_cast<std::ptrdiff_t>(n0) - static_cast<std::ptrdiff_t>(k);
    for (size_t j = 0; j < width; ++j) sums[j] += tap * at[j];
  };
  // Two taps to an iteration: half the loop's own instructions.
  for (; k + 2 <= taps.size(); k += 2) {
    add(k);
    add(k + 1);
  }
  if (k < taps.size()) add(k);
  for (size_t j = 0; j < width; ++j) out[n0 + j] = static_cast<float>(sums[j]);
}

template <typename Sum, bool monic>
void Fir(std::span<const float> taps, const float* in, std::span<float> out) {
  // A block reads all its inputs before it stores any output, so its outputs must not read
  // one another. Blocks wider than eight, which read each tap once for more outputs, serve an
  // `out` apart from the samples read (in[1 - taps.size()] .. in[out.size() - 1]), or one that
  // lies at least a block's width after `in`: each output then reads only outputs at least
  // that far before it, all stored by earlier blocks.
  const std::less<const float*> below;
  const float* firstRead = in + 1 - static_cast<std::ptrdiff_t>(taps.size());
  size_t widest = kBlock;
  if (!below(out.data(), in + out.size()) || !below(firstRead, out.data() + out.size())) {
    widest = out.size();
  } else if (!below(out.data(), in)) {
    widest = static_cast<size_t>(out.data() - in);
  }
  size_t n = 0;
  if (widest >= 40) {
    for (; n + 40 <= out.size(); n += 40) FirOutputs<Sum, monic, 40>(taps, in, n, out);
  }
  if (widest >= 16) {
    for (; n + 16 <= out.size(); n += 16) FirOutputs<Sum, monic, 16>(taps, in, n, out);
  }
  for (; n + kBlock <= out.size(); n += kBlock) FirOutputs<Sum, monic, kBlock>(taps, in, n, out);
  // The outputs left over: four (one vector of floats), two, then one at a time.
  if (n + 4 <= out.size()) {
    FirOutputs<Sum, monic, 4>(taps, in, n, out);
    n += 4;
  }
  if (n + 2 <= out.size()) {
    FirOutputs<Sum, monic, 2>(taps, in, n, out);
    n += 2;
  }
  if (n < out.size()) FirOutputs<Sum, monic, 1>(taps, in, n, out);
}

}  // namespace

float Dot(std::span<const float> a, std::span<const float> b) {
  return Dots<1>({a}, {b})[0];
}

VX_SUMS_SIDE_BY_SIDE void Convolve(std::span<const float> c, std::span<const float> h,
                                   std::span<float> out) {
  const size_t length = out.size();
  const size_t taps = std::min(h.size(), length);
  // wide[kBlock + i] = c[i], with zeros around c for the terms outside it.
  std::array<double, kBlock + kMaxLength + kBlock> wide;
  std::fill(wide.begin(), wide.begin() + kBlock, 0.0);
  WidenToDouble(c.data(), length, wide.data() + kBlock);
  std::fill(wide.begin() + static_cast<std::ptrdiff_t>(kBlock + length),
            wide.begin() + static_cast<std::ptrdiff_t>(kBlock + length + kBlock), 0.0);
  std::array<double, kMaxLength> hWide;
  WidenToDouble(h.data(), taps, hWide.data());
  for (size_t n0 = 0; n0 < length; n0 += kBlock) {
    std::array<double, kBlock> sums{};
    const size_t blockTaps = std::min(n0 + kBlock, taps);
#pragma GCC unroll 2  // two taps to an iteration: half the loop's own instructions
    for (size_t k = 0; k < blockTaps; ++k) {
      const double tap = hWide[k];
      const double* in = wide.data() + kBlock + n0 - k;  // in[j] = c[n0 + j - k]
#pragma GCC unroll 16  // whole, so that the sums stay in registers
      for (size_t j = 0; j < kBlock; ++j) sums[j] += in[j] * tap;
    }
    StoreBlock(sums, n0, out);
  }
}

namespace {

// Whether all of c[begin .. end) (at most a block) are zeros of either sign: their bits, the
// sign's aside, or-ed together, which the compiler forms as vector operations.
bool AllZeros(const float* c, size_t begin, size_t end) {
  if (end - begin < kBlock) {
    for (size_t i = begin; i < end; ++i) {
      if (c[i] != 0.0f) return false;
    }
    return true;
  }
  std::array<uint32_t, kBlock> bits;
  std::memcpy(bits.data(), c + begin, sizeof bits);
  uint32_t any = 0;
#pragma GCC unroll 8
  for (size_t j = 0; j < kBlock; ++j) any |= bits[j];
  return (any & 0x7fffffffu) == 0;
}

}  // namespace

VX_SUMS_SIDE_BY_SIDE void ConvolvePulses(std::span<const float> c, std::span<const float> h,
                                         std::span<float> out) {
  const size_t length = out.size();
  const size_t taps = std::min(h.size(), length);
  std::array<double, kMaxLength> hWide;
  WidenToDouble(h.data(), taps, hWide.data());
  // The nonzero samples in increasing order, looked for a block at a time: a block of zeros
  // (most of them) is passed over whole.
  std::array<size_t, kMaxLength> nonzero;
  size_t count = 0;
  for (size_t begin = 0; begin < length; begin += kBlock) {
    const size_t end = std::min(begin + kBlock, length);
    if (AllZeros(c.data(), begin, end)) continue;
    for (size_t i = begin; i < end; ++i) {
      if (c[i] != 0.0f) nonzero[count++] = i;
    }
  }
  // Each nonzero c[i], latest first, adds its terms c[i] h[n - i] to the outputs it reaches:
  // every output takes its terms in the order of increasing k = n - i. A pulse of two
  // neighbouring samples (the codebook's shapes) adds both its terms to an output in one pass,
  // the later sample's first, as the two passes would.
  std::array<double, kMaxLength> sums{};
  while (count > 0) {
    const size_t i = nonzero[--count];
    const double pulse = c[i];
    const size_t end = std::min(length, i + taps);
    size_t n = i;
    if (count > 0 && nonzero[count - 1] + 1 == i) {
      --count;
      const double before = c[i - 1];
      const size_t bothEnd = std::min(length, i - 1 + taps);  // at most `end`
      sums[i - 1] += before * hWide[0];
#pragma GCC unroll 2
      for (; n + 2 <= bothEnd; n += 2) {
        sums[n] = sums[n] + pulse * hWide[n - i] + before * hWide[n + 1 - i];
        sums[n + 1] = sums[n + 1] + pulse * hWide[n + 1 - i] + before * hWide[n + 2 - i];
      }
      if (n < bothEnd) {
        sums[n] = sums[n] + pulse * hWide[n - i] + before * hWide[n + 1 - i];
        ++n;
      }
    }
    // Two outputs at a time, as one vector, and two such pairs to an iteration.
#pragma GCC unroll 2
    for (; n + 2 <= end; n += 2) {
      sums[n] += pulse * hWide[n - i];
      sums[n + 1] += pulse * hWide[n + 1 - i];
    }
    if (n < end) sums[n] += pulse * hWide[n - i];
  }
  size_t n = 0;
  for (; n + kBlock <= length; n += kBlock) {
#pragma GCC unroll 16
    for (size_t j = 0; j < kBlock; ++j) out[n + j] = static_cast<float>(sums[n + j]);
  }
  for (; n < length; ++n) out[n] = static_cast<float>(sums[n]);
}

VX_SUMS_SIDE_BY_SIDE void BackwardFilter(std::span<const float> x, std::span<const float> h,
                                         std::span<float> d) {
  const size_t length = x.size();
  const size_t taps = std::min(h.size(), length);
  // wide[i] = x[i], with zeros after x for the terms past its end.
  std::array<double, kMaxLength + kBlock> wide;
  WidenToDouble(x.data(), length, wide.data());
  std::fill(wide.begin() + static_cast<std::ptrdiff_t>(length),
            wide.begin() + static_cast<std::ptrdiff_t>(length + kBlock), 0.0);
  std::array<double, kMaxLength> hWide;
  WidenToDouble(h.data(), taps, hWide.data());
  for (size_t n0 = 0; n0 < length; n0 += kBlock) {
    std::array<double, kBlock> sums{};
    const size_t blockTaps = std::min(taps, length - n0);
#pragma GCC unroll 4  // four taps to an iteration: a quarter of the loop's own instructions
    for (size_t k = 0; k < blockTaps; ++k) {
      const double tap = hWide[k];
      const double* in = wide.data() + n0 + k;  // in[j] = x[n0 + j + k]
#pragma GCC unroll 16                           // whole, so that the sums stay in registers
      for (size_t j = 0; j < kBlock; ++j) sums[j] += in[j] * tap;
    }
    StoreBlock(sums, n0, d.first(length));
  }
}

void FirFilter(std::span<const float> taps, const float* in, std::span<float> out) {
  Fir<float, false>(taps, in, out);
}

void MonicFirFilter(std::span<const float> taps, const float* in, std::span<float> out) {
  Fir<float, true>(taps, in, out);
}

VX_SUMS_SIDE_BY_SIDE void MonicFirFilterInDouble(std::span<const float> taps, const float* in,
                                                 std::span<float> out) {
  const size_t length = out.size();
  const size_t reach = taps.size() - 1;  // samples read before `in`
  // wide[reach + i] = in[i], widened once rather than once per tap, with zeros after it for the
  // lanes of a last block past the end.
  std::array<double, kMaxMonicTaps - 1 + kMaxLength + kBlock> wide;
  WidenToDouble(in - static_cast<std::ptrdiff_t>(reach), reach + length, wide.data());
  std::fill(wide.begin() + static_cast<std::ptrdiff_t>(reach + length),
            wide.begin() + static_cast<std::ptrdiff_t>(reach + length + kBlock), 0.0);
  std::array<double, kMaxMonicTaps> tapsWide;
  for (size_t k = 1; k <= reach; ++k) tapsWide[k] = taps[k];
  for (size_t n0 = 0; n0 < length; n0 += kBlock) {
    const double* now = wide.data() + reach + n0;
    std::array<double, kBlock> sums;
    for (size_t j = 0; j < kBlock; ++j) sums[j] = now[j];
#pragma GCC unroll 4  // four taps to an iteration: a quarter of the loop's own instructions
    for (size_t k = 1; k <= reach; ++k) {
      const double tap = tapsWide[k];
      const double* at = now - k;  // at[j] = in[n0 + j - k]
#pragma GCC unroll 16              // whole, so that the sums stay in registers
      for (size_t j = 0; j < kBlock; ++j) sums[j] += tap * at[j];
    }
    StoreBlock(sums, n0, out);
  }
}

}  // namespace vx
