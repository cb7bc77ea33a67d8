#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The pulse codebook search: at most one shaped two-sample pulse per track, found by
// pre-selecting six (position, shape) pairs per track at its three strongest positions and
// scoring every combination of a pre-selected pair or no pulse on each track.
namespace vx {

constexpr size_t kMaxPulseWords = 4;

// Phi(p, q), Phi(p, q + 1), Phi(p + 1, q), Phi(p + 1, q + 1) of pulses at p and q.
struct PhiQuad {
  double pq, pq1, p1q, p1q1;
};

// An impulse response h (at most 80 samples) as the search reads it for targets of `length`
// samples (40 or 80): h itself, to filter the target back, and the correlations
// Phi(i, j) = sum_{n=max(i,j)..L-1} h[n-i] h[n-j] of its first (at most) 40 taps, which score
// the pulses. Built once, it serves every search under that response and length.
class PulseResponse {
 public:
  PulseResponse() = default;  // holds no response until Set
  PulseResponse(std::span<const float> h, size_t length) { Set(h, length); }
  void Set(std::span<const float> h, size_t length);

  std::span<const float> Taps() const { return {h_.data(), hSize_}; }

  // Phi(p, q), Phi(p, q + 1), Phi(p + 1, q), Phi(p + 1, q + 1) of pulses at p <= q.
  [[gnu::always_inline]] PhiQuad Ordered(size_t p, size_t q) const {
    const size_t delta = q - p;
    if (taps_ >= length_) {
      // h spans the subframe: a pair's prefix ends at its later sample (never past its
      // diagonal's last term), and the quad's values lie side by side in two rows.
      const double* later = &prefix_[length_ - 1 - q][delta];
      const double* next = &prefix_[length_ - 2 - q][delta];
      return {later[0], next[1], delta > 0 ? later[-1] : next[1], next[0]};
    }
    if (delta > diagonals_) return {0.0, 0.0, 0.0, 0.0};  // all four beyond h
    const double pq1 = At(q + 1, delta + 1);
    return {At(q, delta), pq1, delta > 0 ? At(q, delta - 1) : pq1, At(q + 1, delta)};
  }

 private:
  static constexpr size_t kMaxTaps = 80;
  static constexpr size_t kMaxCorrelatedTaps = 40;

  // Phi(i, j) of positions `delta` apart whose later one is `last`.
  double At(size_t last, size_t delta) const {
    if (delta >= diagonals_) return 0.0;
    return prefix_[std::min(length_ - 1 - last, taps_ - 1 - delta)][delta];
  }

  std::array<float, kMaxTaps> h_;
  size_t hSize_ = 0;
  size_t length_ = 0;
  size_t taps_ = 0;       // of h, in the correlations
  size_t diagonals_ = 0;  // |i - j| of which Phi can be nonzero
  // prefix_[k][delta] = sum_{m=0..k} h[m] h[m + delta]: Phi(i, j) is the prefix of diagonal
  // |i - j| up to k = L-1-max(i,j), read at k = T-1-|i - j| for a longer one (its terms past
  // the T taps kept are zero). Only the prefixes a position pair can read are filled: left
  // uninitialised, the table costs no clearing.
  std::array<std::array<double, kMaxCorrelatedTaps>, kMaxCorrelatedTaps> prefix_;
};

// Searches the pulse words for the target x (of the response's length) under its impulse
// response. The criterion is <d, c>^2 / <c * h, c * h> with d the target filtered back through
// h. A track without a pulse is coded as its last position, shape 3, sign bit 1. Fills `words`
// with the best distinct words, best first, up to words.size() (at least 1) and
// kMaxPulseWords; returns how many (the word of no pulse at all alone if no combination scores
// above 0).
size_t SearchPulses(std::span<const float> x, const PulseResponse& response,
                    std::span<int32_t> words);

}  // namespace vx
