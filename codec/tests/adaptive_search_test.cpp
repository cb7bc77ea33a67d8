#include "codec/adaptive_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "codec/correlation.h"
#include "codec/pitch.h"

namespace vx {
namespace {

constexpr size_t kLength = 80;

// A past excitation and a 6-tap response from a fixed pseudo-random sequence.
struct HalfRateCase {
  explicit HalfRateCase(uint32_t seed) : state(seed) {
    for (float& s : excitation) s = Next();
    for (float& tap : h) tap = Next() * 0.5f;
    h[0] = 1.0f;
  }
  float Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state >> 8) - (1 << 23)) / (1 << 23);
  }
  // The candidate's filtered adaptive vector, built the long way.
  std::array<float, kLength> Filtered(PitchLag lag, std::array<float, kLength>& v) const {
    std::array<float, kLength> y;
    AdaptiveVector(excitation, kExcitationPast, v, lag, kPitchInterpolationVersion2);
    Convolve(v, h, y);
    return y;
  }
  uint32_t state;
  std::array<float, kExcitationPast + kLength> excitation;
  std::array<float, kHalfRateImpulseTaps> h;
};

// The search written out candidate by candidate: every vector built and filtered in full.
PitchLag ReferenceSearch(const HalfRateCase& c, std::span<const float, kLength> x,
                         int openLoopLag) {
  const PitchSearchRange range = PitchRange(openLoopLag, false, 0);
  std::array<float, kLength> d, v;
  BackwardFilter(x, c.h, d);
  auto score = [&](PitchLag lag) {
    const std::array<float, kLength> y = c.Filtered(lag, v);
    const std::array<float, 2> dots = Dots<2>({d, y}, {v, y});
    const double correlation = dots[0];
    return correlation * correlation / (static_cast<double>(dots[1]) + 0.00001);
  };
  PitchLag best{range.lo, 0};
  double bestScore = score(best);
  for (int t = range.lo + 1; t <= range.hi; ++t) {
    const double s = score({t, 0});
    if (s > bestScore) bestScore = s, best = {t, 0};
  }
  if (best.t0 <= 84) {
    const int t = best.t0;
    for (PitchLag lag :
         {PitchLag{t - 1, 1}, PitchLag{t, -1}, PitchLag{t, 1}, PitchLag{t + 1, -1}}) {
      const double s = score(lag);
      if (s > bestScore) bestScore = s, best = lag;
    }
  }
  return best;
}

// Lags around the subframe's length (vectors that repeat within it or not), the shortest and
// longest, and ranges clamped at either end.
constexpr int kOpenLoopLags[] = {20, 21, 23, 40, 76, 79, 80, 81, 84, 85, 100, 139, 142};

TEST(HalfRatePitchSearchTest, FindsTheIntegerLagThatBuiltTheTarget) {
  for (int lag : kOpenLoopLags) {
    const HalfRateCase c(static_cast<uint32_t>(lag));
    std::array<float, kLength> v;
    const std::array<float, kLength> x = c.Filtered({lag, 0}, v);
    const PitchChoice choice = SearchPitchHalfRate(x, c.h, c.excitation, kExcitationPast, lag,
                                                   kPitchInterpolationVersion2);
    EXPECT_EQ(choice.lag.t0, lag);
    EXPECT_EQ(choice.lag.frac, 0) << lag;
  }
}

TEST(HalfRatePitchSearchTest, ChoosesAsTheCandidateByCandidateSearch) {
  for (int lag : kOpenLoopLags) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
      HalfRateCase c(1000u * static_cast<uint32_t>(lag) + seed);
      std::array<float, kLength> x;
      for (float& s : x) s = c.Next();
      const PitchLag expected = ReferenceSearch(c, x, lag);
      const PitchChoice choice = SearchPitchHalfRate(x, c.h, c.excitation, kExcitationPast, lag,
                                                     kPitchInterpolationVersion2);
      EXPECT_EQ(choice.lag.t0, expected.t0) << lag << " " << seed;
      EXPECT_EQ(choice.lag.frac, expected.frac) << lag << " " << seed;
    }
  }
}

}  // namespace
}  // namespace vx
