#include "codec/postfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "codec/synthesis.h"

namespace vx {
namespace {

const LpcCoefficients kLpc = {-1.2f, 0.6f, -0.1f, 0.05f, 0.0f, 0.02f, -0.01f, 0.0f, 0.01f, 0.0f};

std::vector<float> Periodic(int period, size_t length, unsigned seed, size_t offset = 0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> level(-1000.0f, 1000.0f);
  std::vector<float> pattern(static_cast<size_t>(period));
  for (float& x : pattern) x = level(random);
  std::vector<float> out(length);
  for (size_t n = 0; n < length; ++n) out[n] = pattern[(n + offset) % pattern.size()];
  return out;
}

PostfilterSetFilters FiltersOf(const LpcCoefficients& lpc, FrameType type) {
  PostfilterSetFilters filters;
  SubframeFilters(std::span(&lpc, 1), type, std::span(&filters, 1));
  return filters;
}

// The subframe's synthesis, the reference level, starts from a zero memory.
std::vector<float> FilterSubframe(PostfilterState& state, const std::vector<float>& excitation,
                                  int t0, FrameType type) {
  std::vector<float> synthesis(excitation.size()), out(excitation.size());
  std::array<float, kLpcOrder> memory{};
  Postfilter(state, excitation, kLpc, FiltersOf(kLpc, type), t0, type, memory, synthesis, out);
  return out;
}

// With a single coefficient a1 the response of A(z/0.55)/A(z/0.7) is 1, (0.55 - 0.7) a1, then
// each sample -0.7 a1 times the one before (0.55 in place of 0.7 in noise frames: 1, then 0),
// and k1 = -a1 gives the tilt factor 0.2 k1 (none in noise frames). A set that is not minimum
// phase has no tilt compensation. Up to four sets side by side give each set's filters alone.
TEST(SubframeFiltersTest, FollowTheLpcSetAndLanesStayApart) {
  LpcCoefficients single{};
  single[0] = -0.9f;
  LpcCoefficients unstable = single;
  unstable[9] = 1.0f;  // k10 = -1
  for (FrameType type : {FrameType::kFullRate, FrameType::kNoise}) {
    SCOPED_TRACE(static_cast<int>(type));
    const bool noise = type == FrameType::kNoise;
    const float poles = noise ? 0.55f : 0.7f;
    const PostfilterSetFilters filters = FiltersOf(single, type);
    EXPECT_EQ(filters.formant[0], 1.0f);
    double expected = (0.55 - poles) * -0.9;
    for (size_t n = 1; n < filters.formant.size(); ++n, expected *= poles * 0.9) {
      EXPECT_NEAR(filters.formant[n], expected, 1e-6) << n;
    }
    EXPECT_FLOAT_EQ(filters.tilt, noise ? 0.0f : 0.18f);
    EXPECT_EQ(FiltersOf(unstable, type).tilt, 0.0f);

    const std::array<LpcCoefficients, 4> sets = {single, kLpc, unstable, LpcCoefficients{}};
    std::array<PostfilterSetFilters, 4> together;
    SubframeFilters(sets, type, together);
    for (size_t i = 0; i < sets.size(); ++i) {
      const PostfilterSetFilters alone = FiltersOf(sets[i], type);
      EXPECT_EQ(together[i].formant, alone.formant) << i;
      EXPECT_EQ(together[i].tilt, alone.tilt) << i;
    }
  }
}

TEST(PostfilterTest, ResetStartsAtFullLevel) {
  PostfilterState state;
  state.levelGain = 0.1f;
  state.pitchBuffer[3] = 1.0f;
  ResetPostfilter(state);
  EXPECT_EQ(state.levelGain, 1.0f);
  EXPECT_EQ(state.pitchBuffer[3], 0.0f);
}

TEST(PostfilterTest, LevelGainDecaysOnDigitalSilence) {
  PostfilterState state;
  ResetPostfilter(state);
  FilterSubframe(state, Periodic(50, 40, 1), 0, FrameType::kFullRate);
  const float before = state.levelGain;
  ASSERT_GT(before, 0.0f);
  // A silent excitation from a zero memory: the reference is silent, while the postfilter's
  // own memories still give an output.
  std::vector<float> silent(40, 0.0f), synthesis(40), out(40);
  std::array<float, kLpcOrder> memory{};
  Postfilter(state, silent, kLpc, FiltersOf(kLpc, FrameType::kFullRate), 0, FrameType::kFullRate,
             memory, synthesis, out);
  ASSERT_TRUE(std::any_of(out.begin(), out.end(), [](float x) { return x != 0.0f; }));
  const float expected = before * std::pow(0.85f, 40.0f);
  EXPECT_NEAR(state.levelGain, expected, 1e-5f * expected);
}

TEST(PostfilterTest, HighPassRemovesDc) {
  PostfilterState state;
  ResetPostfilter(state);
  std::vector<float> level(40, 1000.0f), out(40);
  SilencePostfilter(state, level, out);
  EXPECT_GT(out[0], 900.0f);
  for (int i = 0; i < 10; ++i) SilencePostfilter(state, level, out);
  EXPECT_NEAR(state.levelGain, 1.0f, 1e-6f);
  EXPECT_LT(std::abs(out[39]), 1e-3f);
}

TEST(PostfilterTest, SilenceBranchFollowsTheExcitation) {
  PostfilterState state;
  ResetPostfilter(state);
  const std::vector<float> e = Periodic(40, 40, 3);
  std::vector<float> out(40);
  SilencePostfilter(state, e, out);
  EXPECT_EQ(state.tiltMemory, e[39]);
  EXPECT_TRUE(
      std::equal(state.synthesisMemory.begin(), state.synthesisMemory.end(), e.begin() + 30));
  EXPECT_TRUE(std::equal(e.begin(), e.end(), state.pitchBuffer.begin() + kPostfilterPast - 40));
  EXPECT_TRUE(std::equal(e.begin(), e.end(), state.longTermBuffer.begin() + kPostfilterPast - 40));
  // Level gain drawn toward 1 from 1 stays 1, so the output is the high-passed excitation.
  float previousIn = 0.0f, previousOut = 0.0f;
  for (size_t n = 0; n < 40; ++n) {
    const float y = 0.9f * previousOut + (e[n] - previousIn);
    EXPECT_FLOAT_EQ(out[n], y) << n;
    previousIn = e[n];
    previousOut = y;
  }
}

// Noise subframes (lag 0) skip the long-term filter, the tilt and (A(z/0.55)/A(z/0.55)) the
// formant shaping: only synthesis, level matching and high-pass act.
TEST(PostfilterTest, NoiseSubframesPassTheShapingStages) {
  PostfilterState state;
  ResetPostfilter(state);
  FilterSubframe(state, Periodic(37, 40, 4), 30, FrameType::kFullRate);
  PostfilterState expectedState = state;

  const std::vector<float> e = Periodic(41, 40, 5);
  std::vector<float> synthesis(40);
  std::array<float, kLpcOrder> memory{};
  std::vector<float> out(40);
  Postfilter(state, e, kLpc, FiltersOf(kLpc, FrameType::kNoise), 0, FrameType::kNoise, memory,
             synthesis, out);

  std::vector<float> expected(40);
  SynthesisFilter(kLpc, e, expected, expectedState.synthesisMemory, true);
  double reference = 0, filtered = 0.00001;
  for (size_t n = 0; n < 40; ++n) {
    reference += static_cast<double>(synthesis[n]) * synthesis[n];
    filtered += static_cast<double>(expected[n]) * expected[n];
  }
  const float q = static_cast<float>(std::sqrt(reference / filtered));
  float gain = expectedState.levelGain;
  float previousIn = expectedState.highPassInput, previousOut = expectedState.highPassOutput;
  for (size_t n = 0; n < 40; ++n) {
    gain = 0.85f * gain + 0.15f * q;
    const float x = expected[n] * gain;
    const float y = 0.9f * previousOut + x - previousIn;
    EXPECT_NEAR(out[n], y, 1e-3f * (1.0f + std::abs(y))) << n;
    previousIn = x;
    previousOut = y;
  }
  EXPECT_EQ(state.tiltMemory, e[39]);
}

// The lag is refined to T0 - 1, T0 or T0 + 1; a refined lag outside 19..143 turns the
// long-term filter off, which makes the output equal to that of lag 0.
TEST(PostfilterTest, RefinedLagOutsideTheRangeDisablesTheLongTermFilter) {
  struct Case {
    int period, t0;
    bool filtered;
  };
  const Case cases[] = {{18, 19, false}, {144, 143, false}, {60, 60, true}, {142, 143, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " lag " << c.t0);
    PostfilterState state;
    ResetPostfilter(state);
    for (size_t s = 0; s < 5; ++s)
      FilterSubframe(state, Periodic(c.period, 40, 9, 40 * s), 0, FrameType::kFullRate);
    PostfilterState copy = state;
    // The new subframe repeats the period at half the level, so the long-term filter, where
    // active, changes it.
    std::vector<float> e = Periodic(c.period, 40, 9, 200);
    for (float& x : e) x *= 0.5f;
    const std::vector<float> withLag = FilterSubframe(state, e, c.t0, FrameType::kFullRate);
    const std::vector<float> without = FilterSubframe(copy, e, 0, FrameType::kFullRate);
    EXPECT_EQ(withLag != without, c.filtered);
  }
}

// A set that is not minimum phase (only from a corrupt stream) meets a reflection coefficient
// of magnitude 1 or more in the step-down recursion of the tilt compensation; the subframe is
// still filtered to finite numbers.
TEST(PostfilterTest, NonMinimumPhaseSetsGiveFiniteOutput) {
  struct Case {
    const char* name;
    size_t index;  // the one nonzero coefficient a_(index + 1)
    float value;
  };
  const Case cases[] = {
      {"k10 = -1", 9, 1.0f}, {"k10 = 1", 9, -1.0f}, {"k10 = -2", 9, 2.0f}, {"k9 = -1", 8, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LpcCoefficients lpc{};
    lpc[c.index] = c.value;
    PostfilterState state;
    ResetPostfilter(state);
    const std::vector<float> e = Periodic(45, 40, 11);
    std::vector<float> synthesis(40), out(40);
    std::array<float, kLpcOrder> memory{};
    Postfilter(state, e, lpc, FiltersOf(lpc, FrameType::kFullRate), 45, FrameType::kFullRate,
               memory, synthesis, out);
    for (float x : out) ASSERT_TRUE(std::isfinite(x));
    EXPECT_TRUE(PostfilterStateInRange(state));
  }
}

TEST(PostfilterTest, StateOutOfRangeIsRecognised) {
  struct Case {
    const char* name;
    float PostfilterState::*member;
    float value;
    bool inRange;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"tilt memory at the limit", &PostfilterState::tiltMemory, -kSignalLimit, true},
      {"tilt memory beyond the limit", &PostfilterState::tiltMemory, 2 * kSignalLimit, false},
      {"high-pass input NaN", &PostfilterState::highPassInput, nan, false},
      {"high-pass output infinite", &PostfilterState::highPassOutput, -inf, false},
      {"large level gain", &PostfilterState::levelGain, 1e20f, true},
      {"level gain infinite", &PostfilterState::levelGain, inf, false},
      {"level gain NaN", &PostfilterState::levelGain, nan, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PostfilterState state;
    ResetPostfilter(state);
    state.*c.member = c.value;
    EXPECT_EQ(PostfilterStateInRange(state), c.inRange);
  }
  // Buffers and memories alike.
  for (auto buffer : {&PostfilterState::pitchBuffer, &PostfilterState::longTermBuffer}) {
    PostfilterState state;
    ResetPostfilter(state);
    (state.*buffer)[kPostfilterPast - 1] = nan;
    EXPECT_FALSE(PostfilterStateInRange(state));
  }
  PostfilterState state;
  ResetPostfilter(state);
  state.synthesisMemory[kLpcOrder - 1] = inf;
  EXPECT_FALSE(PostfilterStateInRange(state));
}

// A run of subframes through PostfilterPending, each completing the one before it, gives the
// outputs and the state that Postfilter gives one subframe at a time: when the lengths match
// (the level matched in the correlation pass), when they differ, and when a lag out of range
// or a noise frame has no correlation pass.
TEST(PostfilterTest, PendingLevelMatchingGivesTheSameOutputs) {
  struct Subframe {
    size_t length;
    int t0;
    FrameType type;
  };
  const std::vector<Subframe> run = {
      {40, 45, FrameType::kFullRate}, {40, 47, FrameType::kFullRate},
      {40, 0, FrameType::kFullRate},  {40, 44, FrameType::kFullRate},
      {80, 60, FrameType::kHalfRate}, {80, 61, FrameType::kHalfRate},
      {40, 0, FrameType::kNoise},     {40, 0, FrameType::kNoise},
      {40, 46, FrameType::kFullRate},
  };
  PostfilterState alone, pipelined;
  ResetPostfilter(alone);
  ResetPostfilter(pipelined);
  std::array<float, kLpcOrder> aloneMemory{}, pipelinedMemory{};
  std::vector<std::vector<float>> aloneOut, pipelinedOut;
  for (const Subframe& s : run) {
    aloneOut.emplace_back(s.length);
    pipelinedOut.emplace_back(s.length);
  }
  LevelMatch pending;
  for (size_t i = 0; i < run.size(); ++i) {
    const Subframe& s = run[i];
    const std::vector<float> e = Periodic(s.t0 > 0 ? s.t0 : 37, s.length, 20 + i, i * 13);
    const PostfilterSetFilters filters = FiltersOf(kLpc, s.type);
    std::vector<float> synthesis(s.length), pipelinedSynthesis(s.length);
    Postfilter(alone, e, kLpc, filters, s.t0, s.type, aloneMemory, synthesis, aloneOut[i]);
    pending = PostfilterPending(pipelined, e, kLpc, filters, s.t0, s.type, pipelinedMemory,
                                pipelinedSynthesis, pipelinedOut[i], pending);
    EXPECT_EQ(synthesis, pipelinedSynthesis) << i;
  }
  MatchLevel(pipelined, pending);
  for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(aloneOut[i], pipelinedOut[i]) << i;
  EXPECT_EQ(alone.levelGain, pipelined.levelGain);
  EXPECT_EQ(alone.highPassInput, pipelined.highPassInput);
  EXPECT_EQ(alone.highPassOutput, pipelined.highPassOutput);
  EXPECT_EQ(alone.pitchBuffer, pipelined.pitchBuffer);
  EXPECT_EQ(alone.longTermBuffer, pipelined.longTermBuffer);
  EXPECT_EQ(alone.synthesisMemory, pipelined.synthesisMemory);
}

}  // namespace
}  // namespace vx
