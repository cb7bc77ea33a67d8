#pragma once

#include <array>
#include <cstddef>
#include <span>

// Inner products, convolution and backward filtering of the encoder's excitation search, and
// the FIR filtering of the adaptive vector, the postfilter and the encoder's weighting filters.
// Convolve and BackwardFilter take vectors of at most 80 samples (a half-rate subframe).
namespace vx {

// <a, b> over a.size() samples (b at least as long), summed in double precision.
float Dot(std::span<const float> a, std::span<const float> b);

// <a[i], b[i]> for several pairs over a[0].size() samples in one pass, each summed as Dot sums
// it: the sums are independent, so they proceed side by side rather than one after another.
template <size_t count>
std::array<float, count> Dots(const std::array<std::span<const float>, count>& a,
                              const std::array<std::span<const float>, count>& b) {
  // The vectors' starts in locals and the sums unrolled, so that the sums stay in registers.
  std::array<const float*, count> x, y;
  for (size_t i = 0; i < count; ++i) {
    x[i] = a[i].data();
    y[i] = b[i].data();
  }
  std::array<double, count> sums{};
  for (size_t n = 0; n < a[0].size(); ++n) {
#pragma GCC unroll 4
    for (size_t i = 0; i < count; ++i) sums[i] += static_cast<double>(x[i][n]) * y[i][n];
  }
  std::array<float, count> products;
  for (size_t i = 0; i < count; ++i) products[i] = static_cast<float>(sums[i]);
  return products;
}

// out[n] = sum_{k=0..min(n, h.size()-1)} c[n-k] h[k] for n < out.size(): c filtered by the
// truncated impulse response h with zero state.
void Convolve(std::span<const float> c, std::span<const float> h, std::span<float> out);

// Convolve for a c of a few nonzero samples (a pulse vector of at most 80 samples): the same
// sums, bit for bit, from the nonzero terms only. Each sum still starts at +0 and takes its
// terms in the order of increasing k; the zero products it leaves out would not change it.
void ConvolvePulses(std::span<const float> c, std::span<const float> h, std::span<float> out);

// d[n] = sum_{i=n..L-1} x[i] h[i-n] with L = x.size() (terms with i - n >= h.size() are 0):
// the target filtered backwards through h, so that <d, c> = <x, c * h> for any vector c.
void BackwardFilter(std::span<const float> x, std::span<const float> h, std::span<float> d);

// out[n] = sum_{k=0..taps.size()-1} taps[k] in[n - k] for n < out.size(), each sum in single
// precision from 0 over k in increasing order. in[n - k] reaches back taps.size() - 1 samples
// before `in`; `out` may lie inside the samples `in` reads as long as no output reads itself
// or an output less than eight samples before it.
void FirFilter(std::span<const float> taps, const float* in, std::span<float> out);

// out[n] = in[n] + sum_{k=1..taps.size()-1} taps[k] in[n - k] (taps[0] is taken as 1): each sum
// starts at in[n] and runs over k in increasing order, in single precision. The same rules
// for `in` and `out`.
void MonicFirFilter(std::span<const float> taps, const float* in, std::span<float> out);
// The same sums in double precision, rounded to float at the end, for at most 16 taps and 80
// outputs; `out` must not overlap the samples `in` reads, which are all read first.
void MonicFirFilterInDouble(std::span<const float> taps, const float* in, std::span<float> out);

}  // namespace vx
