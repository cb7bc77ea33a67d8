/*
 * Exercises the LSF stage: stabilising a set to a minimum spacing inside (0, pi), turning it into
 * LPC coefficients, interpolating quarter sets, moving-average prediction, and decoding full-rate,
 * half-rate and noise words, with and without concealment. Decoder tests rebuild each expected set
 * from the trained tables: a stage-1 row plus the stage-2 splits, predicted and stabilised as
 * Expected does, then compared exactly. Every decoder test starts with ResetLsfDecoderState,
 * because the state carries the history, the last decoded set, the switch and the frame type from
 * call to call.
 */
#include "codec/lsf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "codec/lsf_decoder.h"
#include "codec/status.h"
#include "codec/trained_tables.h"
#include "testsupport/test_streams.h"

namespace vx {
namespace {

// Evenly spaced ascending set; Spaced(0.3f, 0.25f) runs 0.3 to 2.55 with every gap 0.25, so only
// gaps a test edits need stabilising.
LsfVector Spaced(float start, float step) {
  LsfVector v{};
  for (size_t k = 0; k < v.size(); ++k) v[k] = start + step * static_cast<float>(k);
  return v;
}

TEST(LsfStabilityTest, PushesClosePairsToTheMinimumSpacing) {
  LsfVector lsf = Spaced(0.3f, 0.25f);
  lsf[4] = lsf[3] + 0.009f;
  const float mid = (lsf[3] + lsf[4]) / 2;
  // A 0.009 gap grows to 0.01 about its midpoint: each LSF moves 0.0005, and the midpoint check
  // shows the move is symmetric.
  EXPECT_TRUE(StabiliseLsf(lsf));
  EXPECT_NEAR(lsf[4] - lsf[3], 0.01f, 1e-6f);
  EXPECT_NEAR((lsf[3] + lsf[4]) / 2, mid, 1e-6f);
}

TEST(LsfStabilityTest, LeavesASpacingOf0Point0095Alone) {
  LsfVector lsf = Spaced(0.3f, 0.25f);
  // Adding 0.0095 in float can round just below it, so the nudge makes the gap at least 0.0095;
  // such a set must come back unchanged.
  lsf[6] = lsf[5] + 0.0095f;
  while (lsf[6] - lsf[5] < 0.0095f) lsf[6] = std::nextafter(lsf[6], 4.0f);
  const LsfVector before = lsf;
  EXPECT_TRUE(StabiliseLsf(lsf));
  EXPECT_EQ(lsf, before);
}

TEST(LsfStabilityTest, FallsBackToTheUniformSetAfterFourPasses) {
  // Ten equal values need more than four passes to spread.
  LsfVector lsf;
  // With the pass limit exhausted, StabiliseLsf returns false and replaces the set with
  // kUniformLsf.
  lsf.fill(1.0f);
  EXPECT_FALSE(StabiliseLsf(lsf));
  EXPECT_EQ(lsf, kUniformLsf);
  // Two equal pairs settle within the passes.
  LsfVector two = Spaced(0.3f, 0.25f);
  two[2] = two[1];
  two[8] = two[7];
  EXPECT_TRUE(StabiliseLsf(two));
  // 0.0095 is the spacing floor the passes must reach, not the 0.01 they aim at.
  for (size_t k = 1; k < two.size(); ++k) EXPECT_GE(two[k] - two[k - 1], 0.0095f);
}

TEST(LsfStabilityTest, SetsLeavingZeroToPiBecomeTheUniformSet) {
  struct Case {
    const char* name;
    LsfVector lsf;
    bool kept;
  };
  LsfVector spreadPastPi = Spaced(0.3f, 0.3f);
  spreadPastPi[8] = 3.1410f;  // spreading this pair moves the last LSF to about 3.1461
  // The 0.0001 gap widens about 3.14105, pushing the last LSF past float pi, so a set valid on
  // entry is still rejected.
  spreadPastPi[9] = 3.1411f;
  // Both bounds are open: a first LSF at zero or a last at 3.14159274f (float pi) is rejected like
  // one beyond.
  const Case cases[] = {
      {"inside", Spaced(0.05f, 0.34f), true},
      {"last beyond pi", Spaced(0.3f, 0.34f), false},
      {"last at pi", Spaced(3.14159274f - 9 * 0.3f, 0.3f), false},
      {"first below zero", Spaced(-0.05f, 0.3f), false},
      {"first at zero", Spaced(0.0f, 0.3f), false},
      {"spread past pi", spreadPastPi, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LsfVector lsf = c.lsf;
    EXPECT_EQ(StabiliseLsf(lsf), c.kept);
    // A kept set returns exactly as given; every rejected one becomes kUniformLsf.
    EXPECT_EQ(lsf, c.kept ? c.lsf : kUniformLsf);
  }
}

TEST(LsfToLpcTest, UniformSetGivesTheFlatFilter) {
  const LpcCoefficients a = LsfToLpc(kUniformLsf);
  // The uniform set must give A(z) = 1, every coefficient near zero.
  for (float c : a) EXPECT_NEAR(c, 0.0f, 1e-6f);
}

// Every ascending set inside (0, pi) must give a minimum-phase A(z): all reflection
// coefficients of the step-down recursion inside (-1, 1).
TEST(LsfToLpcTest, AscendingSetsGiveStableFilters) {
  const unsigned seed = std::random_device{}();
  // The seed comes from random_device and is traced, so a failing set can be rerun.
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> gap(0.04, 0.45);
  for (int round = 0; round < 500; ++round) {
    // Ascending sets spread over the band as speech LSFs are, the last between 2.4 and 3.0 rad
    // (sets squeezed into the low band have coefficients too large for float precision).
    std::array<double, 10> w;
    w[0] = gap(random);
    for (size_t k = 1; k < w.size(); ++k) w[k] = w[k - 1] + gap(random);
    // Gaps of 0.04 to 0.45 are stretched so the last LSF lands between 2.4 and 3.0 rad.
    const double scale = std::uniform_real_distribution<double>(2.4, 3.0)(random) / w[9];
    LsfVector lsf;
    for (size_t k = 0; k < 10; ++k) lsf[k] = static_cast<float>(w[k] * scale);
    const LpcCoefficients a = LsfToLpc(lsf);
    // c holds A(z) with its leading 1, so LsfToLpc's ten values are taken as the z^-1 to z^-10
    // terms.
    std::array<double, 11> c{};
    c[0] = 1;
    for (size_t i = 0; i < 10; ++i) c[i + 1] = a[i];
    // Step-down from order 10 to 1: k_i = -c[i], and each lower coefficient is (c_j + k c_{i-j}) /
    // (1 - k^2); every |k| below 1 means minimum phase.
    for (int i = 10; i >= 1; --i) {
      const double k = -c[static_cast<size_t>(i)];
      ASSERT_LT(std::abs(k), 1.0) << "order " << i;
      std::array<double, 11> lower = c;
      for (int j = 1; j < i; ++j)
        lower[static_cast<size_t>(j)] =
            (c[static_cast<size_t>(j)] + k * c[static_cast<size_t>(i - j)]) / (1 - k * k);
      c = lower;
    }
  }
}

TEST(LsfToLpcTest, SinglePairPlacesTheResonance) {
  // Moving LSFs 1 and 2 together around 0.6 rad makes A(e^jw) small near 0.6 rad.
  LsfVector lsf = kUniformLsf;
  lsf[0] = 0.58f;
  lsf[1] = 0.62f;
  const LpcCoefficients a = LsfToLpc(lsf);
  // |A(e^jw)| with A = 1 + sum a_i e^{-jiw}: cosines add to the real part, sines subtract from the
  // imaginary.
  auto magnitude = [&](double w) {
    double re = 1, im = 0;
    for (int i = 1; i <= 10; ++i) {
      re += a[static_cast<size_t>(i - 1)] * std::cos(i * w);
      im -= a[static_cast<size_t>(i - 1)] * std::sin(i * w);
    }
    return std::hypot(re, im);
  };
  // The resonance must pull the magnitude at 0.6 rad below a fifth of that at 1.5 rad.
  EXPECT_LT(magnitude(0.6), 0.2 * magnitude(1.5));
}

TEST(LsfInterpolationTest, QuartersStepFromPreviousToCurrent) {
  const LsfVector p = Spaced(0.2f, 0.25f), c = Spaced(0.4f, 0.26f);
  std::array<LsfVector, 4> q;
  InterpolateLsfQuarters(p, c, q);
  for (size_t k = 0; k < 10; ++k) {
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(q[i][k], p[k] + (c[k] - p[k]) * static_cast<float>(i + 1) / 4, 1e-6f);
    EXPECT_EQ(q[3][k], c[k]);
  }
}

TEST(LsfPredictionTest, FullPredictorOfAConstantHistoryIsThatVector) {
  LsfHistory h;
  h.fill(Spaced(0.3f, 0.25f));
  for (int s = 0; s < 2; ++s) {
    // With every age equal, the prediction is the weights' sum times that vector, so it matches
    // age 0 when the sum is 1.
    const LsfVector w = LsfMaPrediction(LsfPredictorWeights(false, s), h);
    for (size_t k = 0; k < 10; ++k)  // The stored weights sum to 1 within their five decimals.
      EXPECT_NEAR(w[k], h[0][k], 5e-5f) << s << " " << k;
  }
  // The half predictor's weights sum to more than 1.
  const LsfVector half = LsfMaPrediction(LsfPredictorWeights(true, 0), h);
  // For a constant history this means the half predictor's weights sum to more than 1.3.
  EXPECT_GT(half[0], 1.3f * h[0][0]);
  EXPECT_EQ(LsfPredictorWeights(true, 1).size(), 3u);
  EXPECT_EQ(LsfPredictorWeights(false, 1).size(), 4u);
}

// --- LSF word decoding ---

uint32_t FullWord(int sw, int stage1, std::array<int, 5> splits) {
  // Switch bit at 25, stage-1 row in bits 20-24, five 4-bit splits from bits 16-19 down to 0-3.
  uint32_t w = static_cast<uint32_t>(sw) << 25 | static_cast<uint32_t>(stage1) << 20;
  for (size_t s = 0; s < 5; ++s) w |= static_cast<uint32_t>(splits[s]) << (16 - 4 * s);
  return w;
}

// History is taken by copy; its age 0 gets the code vector. StabiliseLsf's result is ignored,
// since a failed set is already the uniform one.
LsfVector Expected(const LsfVector& code, std::span<const LsfVector> weights, LsfHistory h) {
  h[0] = code;
  LsfVector w = LsfMaPrediction(weights, h);
  StabiliseLsf(w);
  return w;
}

TEST(LsfDecoderTest, FullRateWordFieldsAndPrediction) {
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  const std::array<int, 5> splits = {3, 14, 0, 9, 15};
  LsfVector code = kLsfStage1Full[21];
  for (size_t s = 0; s < 5; ++s) {
    // Full-rate split s adds its pair to columns 2s and 2s+1 only.
    code[2 * s] += kLsfStage2Full[s][static_cast<size_t>(splits[s])][0];
    code[2 * s + 1] += kLsfStage2Full[s][static_cast<size_t>(splits[s])][1];
  }
  const LsfHistory before = state.history;
  LsfVector lsf;
  ASSERT_EQ(DecodeLsf(state, static_cast<int32_t>(FullWord(1, 21, splits)), FrameType::kFullRate,
                      false, lsf),
            kCodecOk);
  EXPECT_EQ(lsf, Expected(code, kLsfPredictorFull[1], before));
  EXPECT_EQ(state.decoded, lsf);
  EXPECT_EQ(state.previousSwitch, 1);
  // Decoding shifts the history: the new code vector becomes age 1 and the old age 1 becomes age
  // 2.
  EXPECT_EQ(state.history[1], code);
  EXPECT_EQ(state.history[2], before[1]);
}

TEST(LsfDecoderTest, HalfRateSplitsOwnTheirColumns) {
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  // Split 1 (bits 12-15) = 5 on columns 1-2, split 2 = 6 on 3-4, split 3 = 7 on 5-7,
  // split 4 (bits 0-3) = 8 on 8-10.
  const uint32_t word = 1u << 21 | 30u << 16 | 5u << 12 | 6u << 8 | 7u << 4 | 8u;
  LsfVector code = kLsfStage1Half[30];
  // Half-rate stage-2 entries are whole vectors, but each split contributes only the columns it
  // owns.
  const size_t rowOfColumn[10] = {5, 5, 6, 6, 7, 7, 7, 8, 8, 8};
  for (size_t k = 0; k < 10; ++k) code[k] += kLsfStage2Half[rowOfColumn[k]][k];
  const LsfHistory before = state.history;
  LsfVector lsf;
  ASSERT_EQ(DecodeLsf(state, static_cast<int32_t>(word), FrameType::kHalfRate, false, lsf),
            kCodecOk);
  EXPECT_EQ(lsf, Expected(code, kLsfPredictorHalf[1], before));
  EXPECT_EQ(state.previousType, FrameType::kHalfRate);
}

TEST(LsfDecoderTest, NoiseWordUsesTheFirstStageAlone) {
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  const LsfHistory before = state.history;
  LsfVector lsf;
  // Noise words: switch at bit 5, stage-1 row in bits 0-4, and no stage 2.
  ASSERT_EQ(DecodeLsf(state, 1 << 5 | 17, FrameType::kNoise, false, lsf), kCodecOk);
  EXPECT_EQ(lsf, Expected(kLsfStage1Full[17], kLsfPredictorFull[1], before));
  EXPECT_EQ(state.history[1], kLsfStage1Full[17]);
  // A word wider than its field changes nothing.
  const LsfDecoderState kept = state;
  // 1 << 6 overflows the six-bit field: the output becomes uniform and the state is left as it
  // was.
  EXPECT_EQ(DecodeLsf(state, 1 << 6, FrameType::kNoise, false, lsf), kCodecValueOutOfRange);
  EXPECT_EQ(lsf, kUniformLsf);
  EXPECT_EQ(state.history, kept.history);
  EXPECT_EQ(state.decoded, kept.decoded);
}

TEST(LsfDecoderTest, ConcealmentRepeatsTheLastSetAndBacksOutItsCodeVector) {
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  LsfVector lsf;
  DecodeLsf(state, static_cast<int32_t>(FullWord(0, 4, {1, 2, 3, 4, 5})), FrameType::kFullRate,
            false, lsf);
  // A half-rate frame last, so concealment must predict with the half-rate weights of the previous
  // frame's type and switch.
  DecodeLsf(state, 0x2ABCDE, FrameType::kHalfRate, false, lsf);
  const LsfDecoderState before = state;
  LsfVector concealed;
  // All-ones word: under concealment its fields are not used.
  ASSERT_EQ(DecodeLsf(state, 0x3FFFFFF, FrameType::kFullRate, true, concealed), kCodecOk);
  EXPECT_EQ(concealed, before.decoded);
  EXPECT_EQ(state.decoded, before.decoded);
  EXPECT_EQ(state.previousType, FrameType::kHalfRate);
  // The backed-out code vector, predicted with the previous frame's (half-rate) predictor,
  // reproduces the repeated set.
  LsfHistory h = before.history;
  h[0] = state.history[1];
  const LsfVector again = LsfMaPrediction(LsfPredictorWeights(true, before.previousSwitch), h);
  // The code vector stored in history[1] is solved so that prediction gives back the repeated set
  // to within 1e-5.
  for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(again[k], before.decoded[k], 1e-5f);
  EXPECT_EQ(state.history[2], before.history[1]);
}

// Half-rate prediction weights sum to more than 1, so a half-rate frame after full-rate
// frames with the highest last LSF predicts beyond pi; the decoded set must still lie inside
// (0, pi).
TEST(LsfDecoderTest, HalfRateAfterHighFullRateHistoryStaysInsideZeroToPi) {
  const test::HighLsfWords words = test::HighestLastLsfWords();
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  LsfVector lsf;
  // Three identical full-rate frames fill the history ages with a high last LSF.
  for (int i = 0; i < 3; ++i)
    DecodeLsf(state, static_cast<int32_t>(words.full), FrameType::kFullRate, false, lsf);
  // The half-rate code vector: stage-1 row, split 4 on LSFs 8-10.
  LsfHistory h = state.history;
  h[0] = kLsfStage1Half[(words.half >> 16) & 31];
  // Only split 4 is added, since the last LSF depends on no other split.
  for (size_t k = 7; k < 10; ++k) h[0][k] += kLsfStage2Half[words.half & 15][k];
  const uint32_t sw =
      LsfMaPrediction(kLsfPredictorHalf[1], h)[9] > LsfMaPrediction(kLsfPredictorHalf[0], h)[9];
  ASSERT_GT(LsfMaPrediction(kLsfPredictorHalf[sw], h)[9], 3.2f) << "the prediction must overshoot";
  ASSERT_EQ(DecodeLsf(state, static_cast<int32_t>(sw << 21 | words.half), FrameType::kHalfRate,
                      false, lsf),
            kCodecOk);
  EXPECT_GT(lsf.front(), 0.0f);
  EXPECT_LT(lsf.back(), 3.14159274f);
  for (size_t k = 1; k < 10; ++k) EXPECT_GE(lsf[k] - lsf[k - 1], 0.0095f) << k;
}

TEST(LsfDecoderTest, ConcealmentRightAfterResetRepeatsTheUniformSet) {
  LsfDecoderState state;
  ResetLsfDecoderState(state);
  LsfVector lsf;
  DecodeLsf(state, 0, FrameType::kNoise, true, lsf);
  EXPECT_EQ(lsf, kUniformLsf);
  // After a reset the backed-out code vector must still reproduce the uniform set, to within 1e-4.
  for (size_t k = 0; k < 10; ++k) EXPECT_NEAR(state.history[1][k], kUniformLsf[k], 1e-4f);
}

// Full-rate and noise frames get all four quarter sets; a half-rate frame only the second and
// fourth, which its two subframes use, and the other two keep what they held.
TEST(LsfDecoderTest, QuarterSetsInterpolateFromThePreviousFrame) {
  for (FrameType type : {FrameType::kFullRate, FrameType::kNoise, FrameType::kHalfRate}) {
    SCOPED_TRACE(static_cast<int>(type));
    LsfDecoderState state;
    ResetLsfDecoderState(state);
    LsfVector lsf = Spaced(0.25f, 0.27f);
    LpcCoefficients untouched;
    // Sevens mark the sets QuarterLpcSets should not write.
    untouched.fill(7.0f);
    std::array<LpcCoefficients, 4> lpc;
    lpc.fill(untouched);
    QuarterLpcSets(state, lsf, type, lpc);
    std::array<LsfVector, 4> q;
    // A freshly reset state's previous set is kUniformLsf, the start of the interpolation.
    InterpolateLsfQuarters(kUniformLsf, lsf, q);
    const bool half = type == FrameType::kHalfRate;
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(lpc[i], half && i % 2 == 0 ? untouched : LsfToLpc(q[i])) << i;
    }
    // The decoded set becomes the start of the next frame's interpolation.
    EXPECT_EQ(state.previous, lsf);
  }
}

}  // namespace
}  // namespace vx
