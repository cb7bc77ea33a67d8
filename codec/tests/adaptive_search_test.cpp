#include "codec/adaptive_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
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

// The search written out candidate by candidate: every vector built and filtered in full, each
// tried lag with its score in the order tried, then ranked best first (the earlier among equals).
std::vector<PitchLag> ReferenceRanking(const HalfRateCase& c, std::span<const float, kLength> x,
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
  std::vector<std::pair<double, PitchLag>> tried;
  for (int t = range.lo; t <= range.hi; ++t) tried.push_back({score({t, 0}), {t, 0}});
  auto higher = [](const auto& a, const auto& b) { return a.first > b.first; };
  std::stable_sort(tried.begin(), tried.end(), higher);
  const int t = tried.front().second.t0;
  if (t <= 84) {
    for (PitchLag lag : {PitchLag{t - 1, 1}, PitchLag{t, -1}, PitchLag{t, 1}, PitchLag{t + 1, -1}})
      tried.push_back({score(lag), lag});
  }
  std::stable_sort(tried.begin(), tried.end(), higher);
  std::vector<PitchLag> ranking;
  for (const auto& entry : tried) ranking.push_back(entry.second);
  return ranking;
}

// Lags around the subframe's length (vectors that repeat within it or not), the shortest and
// longest, and ranges clamped at either end.
constexpr int kOpenLoopLags[] = {20, 21, 23, 40, 76, 79, 80, 81, 84, 85, 100, 139, 142};

TEST(HalfRatePitchSearchTest, FindsTheIntegerLagThatBuiltTheTarget) {
  for (int lag : kOpenLoopLags) {
    const HalfRateCase c(static_cast<uint32_t>(lag));
    std::array<float, kLength> v;
    const std::array<float, kLength> x = c.Filtered({lag, 0}, v);
    std::array<PitchChoice, 1> choice;
    std::array<HalfRateAdaptiveVector, 1> vectors;
    ASSERT_EQ(SearchPitchHalfRate(x, c.h, c.excitation, kExcitationPast, lag,
                                  kPitchInterpolationVersion2, choice, vectors),
              1u);
    EXPECT_EQ(choice[0].lag.t0, lag);
    EXPECT_EQ(choice[0].lag.frac, 0) << lag;
    EXPECT_EQ(choice[0].word, AbsolutePitchWord(choice[0].lag)) << lag;
  }
}

// Every number of choices asked for gets the best lags of the candidate-by-candidate search, in
// its order, with their words and their adaptive vectors as the decoder builds them.
TEST(HalfRatePitchSearchTest, RanksAsTheCandidateByCandidateSearch) {
  for (int lag : kOpenLoopLags) {
    for (uint32_t seed = 0; seed < 20; ++seed) {
      HalfRateCase c(1000u * static_cast<uint32_t>(lag) + seed);
      std::array<float, kLength> x;
      for (float& s : x) s = c.Next();
      const std::vector<PitchLag> expected = ReferenceRanking(c, x, lag);
      for (size_t wanted = 1; wanted <= kMaxHalfRatePitchChoices + 1; ++wanted) {
        std::vector<PitchChoice> choices(wanted);
        std::vector<HalfRateAdaptiveVector> vectors(wanted);
        const size_t count = SearchPitchHalfRate(x, c.h, c.excitation, kExcitationPast, lag,
                                                 kPitchInterpolationVersion2, choices, vectors);
        ASSERT_EQ(count, std::min(wanted, kMaxHalfRatePitchChoices)) << lag << " " << seed;
        for (size_t i = 0; i < count; ++i) {
          EXPECT_EQ(choices[i].lag.t0, expected[i].t0) << lag << " " << seed << " " << i;
          EXPECT_EQ(choices[i].lag.frac, expected[i].frac) << lag << " " << seed << " " << i;
          EXPECT_EQ(choices[i].word, AbsolutePitchWord(expected[i])) << lag << " " << seed;
          HalfRateAdaptiveVector v;
          AdaptiveVector(c.excitation, kExcitationPast, v, choices[i].lag,
                         kPitchInterpolationVersion2);
          EXPECT_EQ(vectors[i], v) << lag << " " << seed << " " << i;
        }
      }
    }
  }
}

// A full-rate subframe: a past excitation whose current part (the search reads it for lags
// under 40) continues it, a 6-tap response padded with zeros to 40, and a target.
struct FullRateCase {
  static constexpr size_t kSubframe = 40;
  explicit FullRateCase(uint32_t seed) : source(seed) {
    for (size_t n = 0; n < kExcitationPast; ++n) excitation[n] = source.Next();
    std::copy(source.h.begin(), source.h.end(), h.begin());
  }
  // The current part made the integer lag's repetition of the past, and its filtered form.
  std::array<float, kSubframe> RepeatLag(int lag) {
    std::array<float, kSubframe> v, y;
    AdaptiveVector(excitation, kExcitationPast, v, {lag, 0}, kPitchInterpolationVersion2);
    std::copy(v.begin(), v.end(), excitation.begin() + kExcitationPast);
    Convolve(v, h, y);
    return y;
  }
  HalfRateCase source;
  std::array<float, kExcitationPast + kSubframe> excitation{};
  std::array<float, kSubframe> h{};
};

TEST(FullRatePitchSearchTest, FirstChoiceIsTheIntegerLagThatBuiltTheTarget) {
  for (int lag : {20, 23, 39, 40, 41, 76, 84, 85, 100, 142}) {
    FullRateCase c(static_cast<uint32_t>(lag));
    const std::array<float, 40> x = c.RepeatLag(lag);
    std::array<PitchChoice, kMaxFullRatePitchChoices> choices;
    ASSERT_GE(SearchPitchFullRate(x, c.h, c.excitation, kExcitationPast, lag, false, 0, choices),
              1u);
    EXPECT_EQ(choices[0].lag.t0, lag);
    EXPECT_EQ(choices[0].lag.frac, 0) << lag;
    EXPECT_EQ(choices[0].word, AbsolutePitchWord({lag, 0})) << lag;
  }
}

struct ChoicesCase {
  int openLoopLag;
  bool relative;
  int previousLag;
};

// Every choice is a word the decoder reads back as the choice's delay, each delay is offered
// once, and the first choice does not depend on how many are asked for: at the ends of the
// lag range, around the last fractional lag, and at the edges of the relative reach (where
// fewer fractions, or none, can be coded).
TEST(FullRatePitchSearchTest, ChoicesAreDistinctDelaysTheirWordsCode) {
  const ChoicesCase cases[] = {
      {20, false, 0},  {21, false, 0},   {60, false, 0},  {84, false, 0}, {86, false, 0},
      {142, false, 0}, {60, true, 60},   {60, true, 56},  {60, true, 52}, {60, true, 66},
      {30, true, 20},  {140, true, 142}, {100, true, 60}, {20, true, 26},
  };
  for (const ChoicesCase& k : cases) {
    for (uint32_t seed = 0; seed < 10; ++seed) {
      SCOPED_TRACE("open loop " + std::to_string(k.openLoopLag) + ", previous " +
                   std::to_string(k.previousLag) + ", seed " + std::to_string(seed));
      FullRateCase c(7919u * static_cast<uint32_t>(k.openLoopLag) + seed);
      for (size_t n = kExcitationPast; n < c.excitation.size(); ++n)
        c.excitation[n] = c.source.Next();
      std::array<float, 40> x;
      for (float& s : x) s = c.source.Next();

      std::array<PitchChoice, kMaxFullRatePitchChoices> choices;
      const size_t count = SearchPitchFullRate(x, c.h, c.excitation, kExcitationPast, k.openLoopLag,
                                               k.relative, k.previousLag, choices);
      ASSERT_GE(count, 1u);
      ASSERT_LE(count, choices.size());
      for (size_t n = 0; n < count; ++n) {
        int previous = k.previousLag;
        PitchLag decoded;
        EXPECT_EQ(DecodePitchWord(choices[n].word, k.relative, false, previous, decoded), 0);
        EXPECT_EQ(decoded.t0, choices[n].lag.t0) << n;
        EXPECT_EQ(decoded.frac, choices[n].lag.frac) << n;
        for (size_t m = 0; m < n; ++m) EXPECT_NE(choices[m].word, choices[n].word) << m << n;
      }
      std::array<PitchChoice, 1> one;
      ASSERT_EQ(SearchPitchFullRate(x, c.h, c.excitation, kExcitationPast, k.openLoopLag,
                                    k.relative, k.previousLag, one),
                1u);
      EXPECT_EQ(one[0].word, choices[0].word);
    }
  }
}

}  // namespace
}  // namespace vx
