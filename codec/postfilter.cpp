#include "codec/postfilter.h"

#include <algorithm>
#include <cmath>

#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/pitch.h"
#include "codec/synthesis.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

// gamma, gamma^2, .. gamma^10, each power the one before times gamma: the factors of the
// expanded set A(z/gamma), a_i gamma^i.
LpcCoefficients ExpansionFactors(float gamma) {
  LpcCoefficients factors{};
  float factor = gamma;
  for (size_t i = 0; i < factors.size(); ++i, factor *= gamma) factors[i] = factor;
  return factors;
}

struct LongTermChoice {
  int lag = 0;       // T, the refined integer lag
  int fraction = 0;  // f, fifths of a sample: the delay is T + f / 5
  float gain = 0.0f;
};

// The lags the refinement reads, T0 - 4 .. T0 + 4, widened to T0 - 4 .. T0 + 5 (T0 + 5 is
// still inside the 148 past samples) for an even count: whole vectors of two doubles.
constexpr int kNearTop = 5;
constexpr size_t kNearLags = 10;

struct NearLags {
  std::array<double, kNearLags> correlation;  // <x[n], x[n - lag]>, lag T0 + 5 - index
  std::array<double, kNearLags> energy;       // <x[n - lag], x[n - lag]>
};

// Level matching toward `target` (the gain g[n] = 0.85 g[n-1] + 0.15 target scales x[n]),
// then first-order DC removal y[n] = 0.9 y[n-1] + (x[n] - x[n-1]), one sample at a time, with
// the memories held in locals so that the recursions stay in registers. The two recursions
// wait only for themselves and proceed side by side; in the second the difference of the
// inputs is formed first, so that only a product and a sum wait for y[n-1].
class LevelAndHighPass {
 public:
  LevelAndHighPass(const PostfilterState& state, float target)
      : gain_(state.levelGain),
        lastInput_(state.highPassInput),
        lastOutput_(state.highPassOutput),
        target_(target) {}
  float Step(float sample) {
    gain_ = 0.85f * gain_ + 0.15f * target_;
    const float input = sample * gain_;
    lastOutput_ = 0.9f * lastOutput_ + (input - lastInput_);
    lastInput_ = input;
    return lastOutput_;
  }
  void Store(PostfilterState& state) const {
    state.levelGain = gain_;
    state.highPassInput = lastInput_;
    state.highPassOutput = lastOutput_;
  }

 private:
  float gain_, lastInput_, lastOutput_, target_;
};

void MatchLevelAndHighPass(PostfilterState& state, float target, std::span<float> out) {
  LevelAndHighPass level(state, target);
  for (float& sample : out) sample = level.Step(sample);
  level.Store(state);
}

// All the lags in one pass over n: the sums are independent and form vector operations, while
// each sum still runs over n in increasing order. The samples are widened, and the past ones
// squared, once rather than once per lag that reads them. A `pending` subframe of the same
// length has its level matched in the correlations' pass, a sample to each step: its two
// recursions, which would otherwise run alone at their own slow pace, fill the time the
// correlations leave free.
VX_SUMS_SIDE_BY_SIDE NearLags CorrelateNearLags(const float* x, int length, int t0,
                                                PostfilterState& state, LevelMatch pending) {
  std::array<double, kMaxSubframe> now;
  WidenToDouble(x, static_cast<size_t>(length), now.data());
  // past[m] = x[m - T0 - 5]: sample i of the lags at n is past[n + i] = x[n - (T0 + 5 - i)].
  const float* oldest = x - t0 - kNearTop;
  const size_t pastCount = static_cast<size_t>(length) + kNearLags - 1;
  std::array<double, kMaxSubframe + kNearLags> past, squares;
  WidenToDouble(oldest, pastCount, past.data());
  WidenToDouble<true>(oldest, pastCount, squares.data());
  // The correlations, then the energies: ten sums each, few enough to stay in registers.
  NearLags sums{};
  auto correlate = [&](int n) {
    const double sample = now[static_cast<size_t>(n)];
    const double* lagged = past.data() + n;
#pragma GCC unroll 16
    for (size_t i = 0; i < kNearLags; ++i) sums.correlation[i] += sample * lagged[i];
  };
  if (pending.out.size() == static_cast<size_t>(length)) {
    LevelAndHighPass level(state, pending.target);
    float* matched = pending.out.data();
#pragma GCC unroll 4  // four samples to an iteration: a quarter of the loop's own instructions
    for (int n = 0; n < length; ++n) {
      correlate(n);
      matched[n] = level.Step(matched[n]);
    }
    level.Store(state);
  } else {
    MatchLevelAndHighPass(state, pending.target, pending.out);
#pragma GCC unroll 4
    for (int n = 0; n < length; ++n) correlate(n);
  }
#pragma GCC unroll 4
  for (int n = 0; n < length; ++n) {
    const double* energies = squares.data() + n;
#pragma GCC unroll 16
    for (size_t i = 0; i < kNearLags; ++i) sums.energy[i] += energies[i];
  }
  return sums;
}

// Refines the lag to T0 - 1, T0 or T0 + 1 by correlation, then to fifths of a sample by
// interpolating the normalised correlation rho(j) at lags T + j. The `pending` subframe's level
// is matched on the way.
LongTermChoice RefinePitch(const float* x, int length, int t0, PostfilterState& state,
                           LevelMatch pending) {
  LongTermChoice choice;
  choice.lag = t0;
  if (t0 < kMinPitchLag || t0 > kMaxPitchLag) {
    MatchLevelAndHighPass(state, pending.target, pending.out);
    return choice;
  }
  const NearLags sums = CorrelateNearLags(x, length, t0, state, pending);
  auto correlation = [&](int lag) {
    return static_cast<float>(sums.correlation[static_cast<size_t>(t0 + kNearTop - lag)]);
  };
  std::array<float, 3> near{};
  for (int d = -1; d <= 1; ++d) near[static_cast<size_t>(d + 1)] = correlation(t0 + d);
  int best = 0;
  for (int d = 1; d < 3; ++d) {
    if (near[static_cast<size_t>(d)] > near[static_cast<size_t>(best)]) best = d;
  }
  const int lag = t0 + best - 1;
  std::array<float, 7> rho{};  // rho(j) at index j + 3
  for (int j = -3; j <= 3; ++j) {
    const float c = correlation(lag + j);
    const double energy = sums.energy[static_cast<size_t>(t0 + kNearTop - lag - j)];
    rho[static_cast<size_t>(j + 3)] = c / static_cast<float>(energy + 0.00001);
  }
  const FineInterpolationTable& fine = FineInterpolationRows();
  float bestValue = -1e20f;
  for (int f = -4; f <= 4; ++f) {
    float value = 0.0f;
    if (f == 0) {
      value = rho[3];
    } else {
      const auto& row = fine[static_cast<size_t>(f > 0 ? f : f + 5)];
      const int shift = f > 0 ? 0 : -1;  // f < 0 interpolates between T - 1 and T
      for (int m = -3; m <= 2; ++m)
        value += row[static_cast<size_t>(m + 4)] * rho[static_cast<size_t>(shift - m + 3)];
    }
    if (value > bestValue) {
      bestValue = value;
      choice.fraction = f;
    }
  }
  choice.lag = lag;
  choice.gain = bestValue;
  return choice;
}

// u[n] = direct x[n] + delayed y[n], four samples at a time: the samples are read into locals
// before any is written, so that the straight-line vectoriser need not prove that u, which
// lies in another buffer of the same state, does not overlap x. With `tilt`, the tilt
// compensation u[n] -= mu m[n-1] follows in the same pass, from the mix m before it (`last`
// the one before u[0]). Returns the last mix.
template <bool tilt>
float MixDelayed(const float* x, const float* y, float direct, float delayed, float mu, float last,
                 int length, float* u) {
  int n = 0;
  for (; n + 4 <= length; n += 4) {
    std::array<float, 4> now, past, mixed;
    std::copy(x + n, x + n + 4, now.begin());
    std::copy(y + n, y + n + 4, past.begin());
    for (size_t j = 0; j < 4; ++j) mixed[j] = direct * now[j] + delayed * past[j];
    if constexpr (tilt) {
      const std::array<float, 4> before = {last, mixed[0], mixed[1], mixed[2]};
      for (size_t j = 0; j < 4; ++j) u[n + static_cast<int>(j)] = mixed[j] - mu * before[j];
    } else {
      for (size_t j = 0; j < 4; ++j) u[n + static_cast<int>(j)] = mixed[j];
    }
    last = mixed[3];
  }
  for (; n < length; ++n) {
    const float mixed = direct * x[n] + delayed * y[n];
    u[n] = tilt ? mixed - mu * last : mixed;
    last = mixed;
  }
  return last;
}

// Tilt compensation u[n] -= mu u[n-1] in place, from the input before it (`last` the one before
// u[0]); returns the last input. Four samples at a time, read before any is written.
float CompensateTilt(float mu, float last, int length, float* u) {
  int n = 0;
  for (; n + 4 <= length; n += 4) {
    std::array<float, 4> input;
    std::copy(u + n, u + n + 4, input.begin());
    const std::array<float, 4> before = {last, input[0], input[1], input[2]};
    for (size_t j = 0; j < 4; ++j) u[n + static_cast<int>(j)] = input[j] - mu * before[j];
    last = input[3];
  }
  for (; n < length; ++n) {
    const float input = u[n];
    u[n] = input - mu * last;
    last = input;
  }
  return last;
}

}  // namespace

void SubframeFilters(std::span<const LpcCoefficients> lpc, FrameType type,
                     std::span<PostfilterSetFilters> filters) {
  constexpr size_t kLanes = 4;
  using Lanes = std::array<float, kLanes>;
  const size_t count = std::min(lpc.size(), kLanes);
  const bool noise = type == FrameType::kNoise;

  // a[j][i] is a_j of set i; lanes without a set stay zero.
  std::array<Lanes, kLpcOrder + 1> a{};
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 1; j <= kLpcOrder; ++j) a[j][i] = lpc[i][j - 1];
  }

  // The formant responses: h[n][i] is sample n of set i's response, from h[0] = 1 and the
  // numerator's taps a_k 0.55^k, through the poles a_k gamma^k.
  const LpcCoefficients zeros = ExpansionFactors(0.55f);
  const LpcCoefficients poles = ExpansionFactors(noise ? 0.55f : 0.7f);
  std::array<Lanes, kFormantTaps> h{};
  std::array<Lanes, kLpcOrder> denominator;
  for (size_t i = 0; i < count; ++i) h[0][i] = 1.0f;
  for (size_t k = 0; k < kLpcOrder; ++k) {
    for (size_t i = 0; i < kLanes; ++i) {
      h[k + 1][i] = a[k + 1][i] * zeros[k];
      denominator[k][i] = a[k + 1][i] * poles[k];
    }
  }
  // The numerator's taps through 1/A(z/gamma) from a zero memory, as SynthesisFilter filters:
  // each output takes its terms from the oldest output to the newest.
  std::array<Lanes, kLpcOrder> recent{};  // recent[k - 1] is h[n - k]
#pragma GCC unroll 16
  for (size_t n = 0; n < h.size(); ++n) {
    Lanes sum = h[n];
#pragma GCC unroll 16
    for (size_t k = kLpcOrder; k >= 1; --k) {
      for (size_t i = 0; i < kLanes; ++i) sum[i] -= denominator[k - 1][i] * recent[k - 1][i];
    }
#pragma GCC unroll 16
    for (size_t k = kLpcOrder - 1; k > 0; --k) recent[k] = recent[k - 1];
    recent[0] = sum;
    h[n] = sum;
  }

  // The tilt factor 0.2 k_1 of speech subframes, k_1 by the step-down recursion from order 10:
  // k_i = -a_i, the lower-order coefficients (a_j + k_i a_(i-j)) / (1 - k_i^2). A set that is
  // not minimum phase (some k_i not inside (-1, 1), only from a corrupt stream) gives 0, no
  // tilt compensation, instead of a division by zero or an unbounded k_1: its lane runs on
  // and is set aside at the end.
  Lanes k1{};
  Lanes minimumPhase{};  // 1 while every step's 1 - k_i^2 was above 0, then 0
  if (!noise) {
    minimumPhase.fill(1.0f);
    // Every step unrolled whole, its counts known when compiling: no loop bookkeeping, and the
    // coefficients held in registers.
#pragma GCC unroll 16
    for (size_t m = kLpcOrder; m >= 2; --m) {
      Lanes k, scale;
      for (size_t i = 0; i < kLanes; ++i) {
        k[i] = -a[m][i];
        scale[i] = 1.0f - k[i] * k[i];
        minimumPhase[i] = scale[i] > 0.0f ? minimumPhase[i] : 0.0f;
      }
      // From the coefficients before the step (a_j and a_(m-j) both from their old values).
      const std::array<Lanes, kLpcOrder + 1> before = a;
#pragma GCC unroll 16
      for (size_t j = 1; j < m; ++j) {
        for (size_t i = 0; i < kLanes; ++i)
          a[j][i] = (before[j][i] + k[i] * before[m - j][i]) / scale[i];
      }
    }
    k1 = a[1];
  }

  for (size_t i = 0; i < count; ++i) {
    for (size_t n = 0; n < h.size(); ++n) filters[i].formant[n] = h[n][i];
    const float k = minimumPhase[i] != 0.0f && std::abs(k1[i]) < 1.0f ? -k1[i] : 0.0f;
    filters[i].tilt = noise ? 0.0f : 0.2f * k;
  }
}

namespace {

// Moves the last 148 samples of a history buffer (past samples plus `length` new ones) to
// its start.
void AgeHistory(std::span<float> buffer, int length) {
  std::copy(buffer.begin() + length, buffer.begin() + length + kPostfilterPast, buffer.begin());
}

}  // namespace

void ResetPostfilter(PostfilterState& state) {
  state = PostfilterState{};
  FineInterpolationRows();
}

bool PostfilterStateInRange(const PostfilterState& state) {
  // Only the histories' past samples carry on: a subframe writes its own samples after them
  // before it reads any, so what lies there from earlier subframes is never read again.
  return InSignalRange(std::span(state.pitchBuffer).first(kPostfilterPast)) &&
         InSignalRange(std::span(state.longTermBuffer).first(kPostfilterPast)) &&
         InSignalRange(state.synthesisMemory) &&
         InSignalRange(std::array{state.tiltMemory, state.highPassInput, state.highPassOutput}) &&
         std::isfinite(state.levelGain);
}

LevelMatch PostfilterPending(PostfilterState& state, std::span<const float> excitation,
                             const LpcCoefficients& lpc, const PostfilterSetFilters& filters,
                             int t0, FrameType type, SynthesisMemory memory,
                             std::span<float> synthesis, std::span<float> out, LevelMatch pending) {
  const int length = static_cast<int>(excitation.size());
  out = out.first(excitation.size());
  std::copy(excitation.begin(), excitation.end(), state.pitchBuffer.begin() + kPostfilterPast);
  const float* x = state.pitchBuffer.data() + kPostfilterPast;
  float* u = state.longTermBuffer.data() + kPostfilterPast;

  // Long-term filter at the delay T + f/5 with gain g/2, normalised by 1 / (1 + g/2), then
  // tilt compensation u[n] -= 0.2 k1 u[n-1] (speech frames only).
  const bool tilt = type != FrameType::kNoise;
  const float mu = filters.tilt;
  LongTermChoice pitch = RefinePitch(x, length, t0, state, pending);
  const float gain = std::clamp(pitch.gain, 0.0f, 1.0f);
  if (pitch.lag >= kMinPitchLag && pitch.lag <= kMaxPitchLag) {
    const float half = 0.5f * gain;
    const float direct = 1.0f / (1.0f + half);
    const float delayed = 1.0f - direct;
    const FineInterpolationTable& fine = FineInterpolationRows();
    const int base = pitch.fraction < 0 ? -pitch.lag : -pitch.lag - 1;
    const int phase = pitch.fraction < 0 ? -pitch.fraction : 5 - pitch.fraction;
    // The delayed excitation y[n] = sum_{m=-4..4} row[m + 4] x[n + base - m], or x[n - T].
    std::array<float, kMaxSubframe> interpolated;
    const float* y = x - pitch.lag;
    if (pitch.fraction != 0) {
      FirFilter(fine[static_cast<size_t>(phase)], x + base + 4,
                std::span<float>(interpolated.data(), static_cast<size_t>(length)));
      y = interpolated.data();
    }
    state.tiltMemory =
        tilt ? MixDelayed<true>(x, y, direct, delayed, mu, state.tiltMemory, length, u)
             : MixDelayed<false>(x, y, direct, delayed, mu, state.tiltMemory, length, u);
  } else {
    std::copy(x, x + length, u);
    state.tiltMemory = tilt ? CompensateTilt(mu, state.tiltMemory, length, u) : u[length - 1];
  }

  // Formant shaping, applied to u with 14 past samples.
  FirFilter(filters.formant, u, out);

  // The decoder's synthesis of the excitation, the reference level, and the postfilter's own
  // synthesis, through the same 1/A(z) side by side, with their energies (<out, out> from
  // 0.00001).
  synthesis = synthesis.first(excitation.size());
  const auto [reference, filtered] = SynthesisFilterPairWithEnergies(
      lpc, {excitation, out}, {synthesis, out}, {memory, SynthesisMemory(state.synthesisMemory)},
      {0.0, 0.00001});

  AgeHistory(state.pitchBuffer, length);
  AgeHistory(state.longTermBuffer, length);

  // Level matching toward the unfiltered synthesis, left to the caller.
  const float target = filtered > 0.0 ? static_cast<float>(std::sqrt(reference / filtered)) : 0.0f;
  return {out, target};
}

void MatchLevel(PostfilterState& state, LevelMatch pending) {
  MatchLevelAndHighPass(state, pending.target, pending.out);
}

void Postfilter(PostfilterState& state, std::span<const float> excitation,
                const LpcCoefficients& lpc, const PostfilterSetFilters& filters, int t0,
                FrameType type, SynthesisMemory memory, std::span<float> synthesis,
                std::span<float> out) {
  MatchLevel(state, PostfilterPending(state, excitation, lpc, filters, t0, type, memory, synthesis,
                                      out, {}));
}

void SilencePostfilter(PostfilterState& state, std::span<const float> excitation,
                       std::span<float> out) {
  const size_t length = excitation.size();
  std::copy(excitation.begin(), excitation.end(), state.pitchBuffer.begin() + kPostfilterPast);
  std::copy(excitation.begin(), excitation.end(), state.longTermBuffer.begin() + kPostfilterPast);
  state.tiltMemory = excitation[length - 1];
  std::copy(excitation.begin(), excitation.end(), out.begin());
  std::copy(out.begin() + static_cast<std::ptrdiff_t>(length - kLpcOrder),
            out.begin() + static_cast<std::ptrdiff_t>(length), state.synthesisMemory.begin());
  MatchLevelAndHighPass(state, 1.0f, out.first(length));
  AgeHistory(state.pitchBuffer, static_cast<int>(length));
  AgeHistory(state.longTermBuffer, static_cast<int>(length));
}

}  // namespace vx
