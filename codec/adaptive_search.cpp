#include "codec/adaptive_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/keep_ranked.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr int kMinSearchLag = 20;
constexpr int kMaxSearchLag = 142;
constexpr int kRangeWidth = 6;     // hi - lo
constexpr int kRelativeReach = 6;  // |T - P| a 5-bit word can code
constexpr int kLastFractionalLag = 84;
constexpr int kInterpolationReach = 3;  // neighbours of T read by the fraction interpolation
// Lags whose correlation a full-rate search computes: the range and its neighbours.
constexpr size_t kMaxCorrelatedLags = kRangeWidth + 2 * kInterpolationReach + 1;

constexpr int kFullRateLength = 40;
constexpr int kTaps = kHalfRateImpulseTaps;
constexpr int kLagBlock = 8;
// Lags and the samples of the subframe behind them at index q - oldest of the arrays below
// (oldest = first - 39, at most 52 indices, a multiple of the filter's step); the excitation
// also has zeros after them for the taps' reach.
constexpr size_t kLagIndices = kMaxCorrelatedLags + kFullRateLength - 1;
constexpr size_t kFilterStep = 4;
static_assert(kLagIndices % kFilterStep == 0 && kFullRateLength % kFilterStep == 0);
// The first index at which the partial filter outputs (n < 5, q = T - n >= first - 4) are read.
constexpr int kFirstPartial = kFullRateLength - 1 - (kTaps - 2);
using LagScores = std::array<double, kMaxCorrelatedLags>;

// The normalised correlation <d, w_T> / sqrt(<y_T, y_T>) of each lag T = first .. last (0 when
// the energy is at most 0.00001), at scores[T - first]: w_T[n] = w[n - T] is the excitation at
// lag T and y_T its filtering by h from w[-T] on, y_T[n] = sum_{k=0..min(n, 5)} w[n - k - T] h[k],
// each sum from 0 over k in increasing order. y_T[n] depends on n and T - n only, so each
// square y_T[n]^2 is computed once for all the lags that read it. Eight lags at a time: their
// sums are independent and form vector operations, while each sum still runs over n in
// increasing order. The last block ends at `last` and recomputes a few lags, to the same
// values; a search of fewer than eight lags computes lanes past `last` from zeros and drops them.
VX_SUMS_SIDE_BY_SIDE LagScores ScoreLags(std::span<const float, kFullRateLength> d,
                                         std::span<const float, kTaps> h, const float* w, int first,
                                         int last) {
  // Widened to double once (exact): the excitation read in reverse, past[q - oldest] = w[-q]
  // for q = oldest .. last, so that neighbouring lags read neighbouring samples.
  const int oldest = first - (kFullRateLength - 1);
  const int count = last - oldest + 1;
  std::array<double, kLagIndices + kFilterStep + kTaps> past;
#pragma GCC unroll 4
  for (int i = 0; i < count; ++i) past[static_cast<size_t>(i)] = w[-(oldest + i)];
  std::fill(past.begin() + count, past.end(), 0.0);
  std::array<double, kTaps> hWide;
  for (size_t k = 0; k < hWide.size(); ++k) hWide[k] = h[k];
  std::array<double, kFullRateLength> dWide;
  for (size_t n = 0; n < dWide.size(); n += kFilterStep) {
#pragma GCC unroll 4
    for (size_t j = 0; j < kFilterStep; ++j) dWide[n + j] = d[n + j];
  }

  // fullSquares[q - oldest] = y_T[n]^2 for n >= 5 and T - n = q, where
  // y_T[n] = sum_{k=0..5} w[-q - k] h[k]; eight outputs at a time, their sums in registers.
  constexpr size_t kFullStep = 8;
  std::array<double, (kLagIndices + kFullStep - 1) / kFullStep * kFullStep> fullSquares;
  static_assert(fullSquares.size() - 1 + kTaps - 1 < kLagIndices + kFilterStep + kTaps);
  for (size_t i = 0; i < fullSquares.size(); i += kFullStep) {
    std::array<double, kFullStep> sums{};
    for (size_t k = 0; k < kTaps; ++k) {
      const double tap = hWide[k];
      const double* in = past.data() + i + k;
#pragma GCC unroll 8
      for (size_t j = 0; j < kFullStep; ++j) sums[j] += in[j] * tap;
    }
#pragma GCC unroll 8
    for (size_t j = 0; j < kFullStep; ++j) fullSquares[i + j] = sums[j] * sums[j];
  }
  // partialSquares[n][q - oldest - kFirstPartial] = y_T[n]^2 for n < 5 and T - n = q: the sum
  // of one tap fewer than that of n + 1 at the same q, which adds the term w[-q - n] h[n].
  constexpr size_t kPartials = kLagIndices - kFirstPartial + 3;  // a multiple of the step
  std::array<std::array<double, kPartials>, kTaps - 1> partialSquares;
  for (size_t i = 0; i < kPartials; i += kFilterStep) {
    std::array<double, kFilterStep> partial{};  // in registers from one n to the next
    for (size_t n = 0; n + 1 < kTaps; ++n) {
      const double tap = hWide[n];
      const double* in = past.data() + kFirstPartial + n + i;
#pragma GCC unroll 4
      for (size_t j = 0; j < kFilterStep; ++j) {
        partial[j] += in[j] * tap;
        partialSquares[n][i + j] = partial[j] * partial[j];
      }
    }
  }

  LagScores scores;
  for (int t0 = first;; t0 += kLagBlock) {
    t0 = std::max(first, std::min(t0, last - (kLagBlock - 1)));
    // Lane j (lag t0 + j) reads lagged[j] = w[n - t0 - j] and squares[j] = y_(t0 + j)[n]^2.
    std::array<double, kLagBlock> correlation{}, energy{};
    auto add = [&](int n, const double* squares) {
      const double dn = dWide[static_cast<size_t>(n)];
      const double* lagged = past.data() + (t0 - n - oldest);
#pragma GCC unroll 8
      for (size_t j = 0; j < kLagBlock; ++j) {
        correlation[j] += dn * lagged[j];
        energy[j] += squares[j];
      }
    };
    for (int n = 0; n + 1 < kTaps; ++n)
      add(n, partialSquares[static_cast<size_t>(n)].data() + (t0 - n - oldest - kFirstPartial));
    static_assert((kFullRateLength - (kTaps - 1)) % 5 == 0);
#pragma GCC unroll 5  // five samples to an iteration: a fifth of the loop's own instructions
    for (int n = kTaps - 1; n < kFullRateLength; ++n)
      add(n, fullSquares.data() + (t0 - n - oldest));
    for (int j = 0; j < kLagBlock && t0 + j <= last; ++j) {
      const size_t i = static_cast<size_t>(j);
      scores[static_cast<size_t>(t0 + j - first)] =
          energy[i] <= 0.00001 ? 0.0 : correlation[i] / std::sqrt(energy[i]);
    }
    if (t0 + kLagBlock - 1 >= last) break;
  }
  return scores;
}

// The filtered adaptive vectors y_t = v_t * h (Convolve's sums, bit for bit) of the integer lags
// t = lo .. hi of a half-rate subframe, where v_t[n] = e[n - t] for n < t (e[i] = w[i], the past
// excitation) and v_t[n] = v_t[n - t] after. For 5 <= n < t, y_t[n] is the full filter output of
// the past at n - t, the same for every lag, so it is computed once; for n >= t + 5, y_t[n] =
// y_t[n - t], the same terms in the same order.
class IntegerLagFiltering {
 public:
  static constexpr size_t kLength = 80;

  VX_SUMS_SIDE_BY_SIDE IntegerLagFiltering(std::span<const float, kTaps> h, const float* w, int lo,
                                           int hi)
      : w_(w), oldest_(5 - hi) {
    for (size_t k = 0; k < hWide_.size(); ++k) hWide_[k] = h[k];
    // full_[i] = sum_{k=0..5} w[q - k] h[k] for q = oldest + i .. min(79 - lo, -1), eight at a
    // time, each sum from 0 over k in increasing order.
    const int newest = std::min(static_cast<int>(kLength) - 1 - lo, -1);
    const size_t count = static_cast<size_t>(newest - oldest_ + 1);
    std::array<double, kMaxFull + kTaps - 1> past;
    const float* from = w + oldest_ - (kTaps - 1);
    for (size_t i = 0; i < count + kTaps - 1; ++i) past[i] = from[i];
    std::fill(past.begin() + static_cast<std::ptrdiff_t>(count + kTaps - 1), past.end(), 0.0);
    for (size_t i = 0; i < count; i += kBlock) {
      std::array<double, kBlock> sums{};
      for (size_t k = 0; k < kTaps; ++k) {
        const double tap = hWide_[k];
        const double* in = past.data() + i + (kTaps - 1) - k;
#pragma GCC unroll 8
        for (size_t j = 0; j < kBlock; ++j) sums[j] += in[j] * tap;
      }
#pragma GCC unroll 8
      for (size_t j = 0; j < kBlock; ++j) full_[i + j] = static_cast<float>(sums[j]);
    }
  }

  // v = v_t and y = y_t.
  void Build(int t, std::span<float, kLength> v, std::span<float, kLength> y) const {
    const int length = static_cast<int>(kLength);
    const int pastEnd = std::min(t, length);
    std::copy(w_ - t, w_ - t + pastEnd, v.begin());
    RepeatFrom(v, pastEnd, t);
    // The partial sums of the first outputs: the terms before the vector's start are left out.
    for (int n = 0; n + 1 < kTaps; ++n) {
      double sum = 0.0;
      for (int k = 0; k <= n; ++k)
        sum += static_cast<double>(v[static_cast<size_t>(n - k)]) * hWide_[static_cast<size_t>(k)];
      y[static_cast<size_t>(n)] = static_cast<float>(sum);
    }
    if (pastEnd > kTaps - 1) {
      const float* from = full_.data() + (kTaps - 1 - t - oldest_);
      std::copy(from, from + (pastEnd - (kTaps - 1)), y.begin() + (kTaps - 1));
    }
    const int mixedEnd = std::min(t + kTaps - 1, length);
    for (int n = t; n < mixedEnd; ++n) {
      double sum = 0.0;
      for (int k = 0; k < kTaps; ++k)
        sum += static_cast<double>(v[static_cast<size_t>(n - k)]) * hWide_[static_cast<size_t>(k)];
      y[static_cast<size_t>(n)] = static_cast<float>(sum);
    }
    RepeatFrom(y, mixedEnd, t);
  }

 private:
  // x[n] = x[n - t] for n = from .. 79, in runs of at most t samples that do not overlap the
  // samples they copy.
  static void RepeatFrom(std::span<float, kLength> x, int from, int t) {
    for (int n = from; n < static_cast<int>(kLength); n += t) {
      const int run = std::min(t, static_cast<int>(kLength) - n);
      std::copy(x.begin() + (n - t), x.begin() + (n - t + run), x.begin() + n);
    }
  }

  static constexpr size_t kBlock = 8;
  // q = 5 - hi .. 79 - lo with hi - lo at most kRangeWidth, in whole blocks.
  static constexpr size_t kMaxFull = (kLength - 5 + kRangeWidth + kBlock - 1) / kBlock * kBlock;
  const float* w_;
  int oldest_;
  std::array<double, kTaps> hWide_;
  std::array<float, kMaxFull> full_;
};

// Maps a fraction of -2..2 thirds at integer lag t to the coded lag (fraction -1..1).
PitchLag CodedLag(int t, int fraction) {
  if (fraction == -2) return {t - 1, 1};
  if (fraction == 2) return {t + 1, -1};
  return {t, fraction};
}

}  // namespace

PitchSearchRange PitchRange(int openLoopLag, bool relative, int previousLag) {
  PitchSearchRange range;
  range.lo = std::max(openLoopLag - 3, kMinSearchLag);
  range.hi = std::min(range.lo + kRangeWidth, kMaxSearchLag);
  if (!relative) return range;
  const int reachLo = std::max(previousLag - kRelativeReach, kMinSearchLag);
  const int reachHi = std::min(previousLag + kRelativeReach, kMaxSearchLag);
  range.lo = std::max(range.lo, reachLo);
  range.hi = std::min(range.hi, reachHi);
  if (range.lo > range.hi) {
    if (range.lo > reachHi) {
      range.hi = reachHi;
      range.lo = std::max(reachHi - kRangeWidth, reachLo);
    } else {
      range.lo = reachLo;
      range.hi = std::min(reachLo + kRangeWidth, reachHi);
    }
  }
  return range;
}

int32_t AbsolutePitchWord(PitchLag lag) {
  return lag.t0 <= 85 ? 3 * lag.t0 + lag.frac - 58 : lag.t0 + 112;
}

int32_t RelativePitchWord(PitchLag lag, int previousLag) {
  const int d = lag.t0 - previousLag;
  if (d > 4) return 16 + (d + 9);
  if (d < -4) return 16 - (-d + 9);
  return 3 * d + lag.frac + 16;
}

size_t SearchPitchFullRate(std::span<const float, 40> x, std::span<const float, 40> h,
                           std::span<const float> excitation, size_t start, int openLoopLag,
                           bool relative, int previousLag, std::span<PitchChoice> choices) {
  const PitchSearchRange range = PitchRange(openLoopLag, relative, previousLag);
  std::array<float, kFullRateLength> d;
  BackwardFilter(x, h, d);

  // w[i] = excitation[start + i]: the past for i < 0, the prediction error for i >= 0.
  const float* w = excitation.data() + start;
  const int first = range.lo - kInterpolationReach;
  const int last = range.hi + kInterpolationReach;
  const LagScores scores = ScoreLags(d, h.first<kHalfRateImpulseTaps>(), w, first, last);
  auto normalised = [&](int t) { return scores[static_cast<size_t>(t - first)]; };

  // The fractions a word can code around the integer lag t: up to lag 84 in absolute
  // subframes, within 4 lags of the previous one in relative subframes.
  auto maxFraction = [&](int t) {
    if (!relative) return t <= kLastFractionalLag ? 2 : 0;
    const int distance = std::abs(t - previousLag);
    return distance < 4 ? 2 : distance == 4 ? 1 : 0;
  };
  // The value at t + i/3: sum_{m=-2..3} N(base + m) sinc((phase/3 - m) pi), base = t and
  // phase = i for i > 0, base = t - 1 and phase = i + 3 for i < 0.
  const PitchInterpolationTable& sinc = PitchInterpolationVersion1();
  auto interpolated = [&](int t, int fraction) {
    if (fraction == 0) return normalised(t);
    const int base = fraction < 0 ? t - 1 : t;
    const auto& row = sinc[static_cast<size_t>(fraction < 0 ? fraction + 3 : fraction)];
    double sum = 0.0;
    for (int m = -2; m <= 3; ++m) sum += normalised(base + m) * row[static_cast<size_t>(4 - m)];
    return sum;
  };
  auto choiceOf = [&](int t, int fraction) {
    PitchChoice choice;
    choice.lag = CodedLag(t, fraction);
    choice.word =
        relative ? RelativePitchWord(choice.lag, previousLag) : AbsolutePitchWord(choice.lag);
    return choice;
  };

  // First choice: the integer lag of largest normalised correlation, then its best fraction.
  int best = range.lo;
  for (int t = range.lo + 1; t <= range.hi; ++t) {
    if (normalised(t) > normalised(best)) best = t;
  }
  int fraction = -maxFraction(best);
  double bestValue = interpolated(best, fraction);
  for (int i = fraction + 1; i <= maxFraction(best); ++i) {
    const double value = interpolated(best, i);
    if (value > bestValue) {
      bestValue = value;
      fraction = i;
    }
  }
  choices[0] = choiceOf(best, fraction);

  // The others: every other delay a word can code from an integer lag t of the range and a
  // fraction it allows, by interpolated value (the shorter delay among equals). A delay of
  // coded lag (t0, f) has the value of t0 + f/3 whichever lag it is reached from.
  struct Delay {
    double value;
    int delay;
  };
  std::array<Delay, kMaxFullRatePitchChoices - 1> others;
  size_t count = 0;
  const size_t wanted = std::min(choices.size(), kMaxFullRatePitchChoices);
  const int firstDelay = 3 * choices[0].lag.t0 + choices[0].lag.frac;
  const int lowest = 3 * range.lo - 2;  // in thirds of a sample
  std::array<bool, 3 * kRangeWidth + 5> codable{};
  for (int t = range.lo; t <= range.hi && wanted > 1; ++t) {
    for (int i = -maxFraction(t); i <= maxFraction(t); ++i)
      codable[static_cast<size_t>(3 * t + i - lowest)] = true;
  }
  for (int delay = lowest; delay <= 3 * range.hi + 2 && wanted > 1; ++delay) {
    if (delay == firstDelay || !codable[static_cast<size_t>(delay - lowest)]) continue;
    const int t0 = (delay + 1) / 3;
    KeepRanked(std::span(others.data(), wanted - 1), count,
               {interpolated(t0, delay - 3 * t0), delay},
               [](const Delay& a, const Delay& b) { return a.value > b.value; });
  }
  for (size_t n = 0; n < count; ++n) {
    const int t0 = (others[n].delay + 1) / 3;
    choices[1 + n] = choiceOf(t0, others[n].delay - 3 * t0);
  }
  return 1 + count;
}

size_t SearchPitchHalfRate(std::span<const float, 80> x,
                           std::span<const float, kHalfRateImpulseTaps> h,
                           std::span<const float> excitation, size_t start, int openLoopLag,
                           const PitchInterpolationTable& rows, std::span<PitchChoice> best,
                           std::span<HalfRateAdaptiveVector> vectors) {
  constexpr size_t kLength = 80;
  const PitchSearchRange range = PitchRange(openLoopLag, false, 0);
  std::array<float, kLength> d;
  BackwardFilter(x, h, d);

  std::array<float, kLength> v, y;
  const IntegerLagFiltering integerLags(h, excitation.data() + start, range.lo, range.hi);
  auto score = [&](PitchLag lag) {
    if (lag.frac == 0) {
      integerLags.Build(lag.t0, v, y);
    } else {
      AdaptiveVector(excitation, start, v, lag, rows);
      Convolve(v, h, y);
    }
    const std::array<float, 2> dots = Dots<2>({d, y}, {v, y});
    const double correlation = dots[0];
    return correlation * correlation / (static_cast<double>(dots[1]) + 0.00001);
  };
  // The best lags so far, best first; a lag joins behind those that score as high.
  std::array<double, kMaxHalfRatePitchChoices> bestScores;
  size_t count = 0;
  const size_t wanted = std::min(best.size(), kMaxHalfRatePitchChoices);
  auto consider = [&](PitchLag lag) {
    const double s = score(lag);
    size_t i = count;
    while (i > 0 && s > bestScores[i - 1]) --i;
    if (i >= wanted) return;
    count = std::min(count + 1, wanted);
    for (size_t j = count - 1; j > i; --j) {
      bestScores[j] = bestScores[j - 1];
      best[j] = best[j - 1];
      vectors[j] = vectors[j - 1];
    }
    bestScores[i] = s;
    best[i].lag = lag;
    vectors[i] = v;
  };
  for (int t = range.lo; t <= range.hi; ++t) consider({t, 0});
  const int t = best[0].lag.t0;
  if (t <= kLastFractionalLag) {
    for (int i : {-2, -1, 1, 2}) consider(CodedLag(t, i));
  }
  for (size_t i = 0; i < count; ++i) best[i].word = AbsolutePitchWord(best[i].lag);
  return count;
}

}  // namespace vx
