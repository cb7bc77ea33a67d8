/*
 * Tests the synthesis helpers: FloatToPcm rounding and saturation, the InSignalRange bound, the
 * order-ten synthesis filter with its carried memory, the paired filter with optional output
 * energies, and the silence noise generator. The block versions are checked against the scalar
 * conversion and single filtering at every position and at lengths that hit whole blocks, tails
 * and spans shorter than the filter order. Filter outputs and memories are compared exactly, not
 * to a tolerance.
 */
#include "codec/synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vx {
namespace {

TEST(FloatToPcmTest, RoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    float x;
    int16_t pcm;
  };
  const Case cases[] = {
      {0.0f, 0},
      {0.5f, 1},
      {-0.5f, -1},
      {1.49f, 1},
      {-1.5f, -2},
      {2.5f, 3},
      {0.49999997f, 0},
      {-0.49999997f, 0},
      {32766.4f, 32766},
      {32766.5f, 32767},
      {32767.0f, 32767},
      {32767.5f, 32767},
      {32767.9f, 32767},
      {32768.0f, 32767},
      {-32767.4f, -32767},
      {-32767.5f, -32768},
      {-32767.9f, -32768},
      {-32768.5f, -32768},
      {std::numeric_limits<float>::denorm_min(), 0},
      {-std::numeric_limits<float>::denorm_min(), 0},
      {1e9f, 32767},
      {-32767.6f, -32768},
      {-32768.0f, -32768},
      {-1e9f, -32768},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToPcm(c.x), c.pcm) << c.x;
  // The block conversion, eight or four samples to a step and one at a time for the rest:
  // every value at every position of spans of 1 to 19 samples, the others 1.5 (to 2).
  for (const Case& c : cases) {
    // Lengths up to 19 cover blocks of eight and four plus each possible remainder; the other
    // samples are 1.5, which rounds to 2, so a value written to the wrong position shows.
    for (size_t length = 1; length <= 19; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::vector<float> samples(length, 1.5f);
        samples[at] = c.x;
        // The output is prefilled with -1, so any sample left unwritten also fails.
        std::vector<int16_t> pcm(length, -1);
        FloatToPcm(samples, pcm);
        for (size_t n = 0; n < length; ++n)
          ASSERT_EQ(pcm[n], n == at ? c.pcm : 2) << c.x << " at " << at << " of " << length;
      }
    }
  }
}

// One value at every position of spans of 1 to 9 samples (inside and after the blocks the
// check takes four at a time), the others 0.
TEST(InSignalRangeTest, NumbersUpToTheLimitOnly) {
  const float limit = kSignalLimit;
  // The limit itself is in range and the next float above it is not, so the bound is inclusive;
  // NaN and the infinities are out of range.
  const float above = std::nextafter(limit, std::numeric_limits<float>::infinity());
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, bool> cases[] = {
      {0.0f, true},    {-0.0f, true}, {limit, true}, {-limit, true}, {above, false},
      {-above, false}, {inf, false},  {-inf, false}, {nan, false},   {-nan, false},
  };
  for (const auto& [value, inRange] : cases) {
    for (size_t length = 1; length <= 9; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::vector<float> samples(length, 0.0f);
        samples[at] = value;
        EXPECT_EQ(InSignalRange(samples), inRange) << value << " at " << at << " of " << length;
      }
    }
  }
}

TEST(SynthesisFilterTest, FirstOrderImpulseResponse) {
  LpcCoefficients a{};
  // With this sign convention the output is y[n] = x[n] + 0.5 y[n-1], so an impulse gives 0.5^n.
  a[0] = -0.5f;  // 1 / (1 - 0.5 z^-1)
  std::array<float, kLpcOrder> memory{};
  std::vector<float> in(12, 0.0f), out(12);
  in[0] = 1.0f;
  SynthesisFilter(a, in, out, memory, true);
  for (size_t n = 0; n < 12; ++n) EXPECT_FLOAT_EQ(out[n], std::pow(0.5f, static_cast<float>(n)));
  // After twelve samples the memory holds the last ten outputs, oldest first: memory[0] is out[2]
  // and memory[9] is out[11].
  EXPECT_FLOAT_EQ(memory[9], out[11]);
  EXPECT_FLOAT_EQ(memory[0], out[2]);
}

TEST(SynthesisFilterTest, MemoryCarriesAcrossCallsAndInPlaceWorks) {
  const LpcCoefficients a = {-0.9f, 0.4f, -0.1f, 0.05f, 0.02f, -0.03f, 0.01f, 0.0f, 0.02f, -0.01f};
  std::vector<float> in(80);
  for (size_t n = 0; n < in.size(); ++n) in[n] = std::sin(0.3f * static_cast<float>(n)) * 100.0f;
  std::array<float, kLpcOrder> whole{}, split{};
  std::vector<float> one(80), two(80);
  SynthesisFilter(a, in, one, whole, true);
  // Three pieces, the middle one shorter than the filter order.
  SynthesisFilter(a, std::span(in).first(33), std::span(two).first(33), split, true);
  // A four-sample piece is shorter than the ten-sample memory, so part of the state must come from
  // the previous call's memory.
  SynthesisFilter(a, std::span(in).subspan(33, 4), std::span(two).subspan(33, 4), split, true);
  std::vector<float> rest(in.begin() + 37, in.end());
  // The input and output spans are the same here.
  SynthesisFilter(a, rest, rest, split, true);
  std::copy(rest.begin(), rest.end(), two.begin() + 37);
  EXPECT_EQ(one, two);
  EXPECT_EQ(whole, split);

  std::array<float, kLpcOrder> kept = whole;
  std::vector<float> scratch(40);
  // With update false the output is computed but the memory is not advanced.
  SynthesisFilter(a, std::span(in).first(40), scratch, kept, false);
  EXPECT_EQ(kept, whole) << "memory left alone without update";
}

// The pair gives each signal bit for bit what SynthesisFilter gives it alone, its memory
// included: whole blocks of ten samples, a tail, a span shorter than the order, and the
// second signal filtered in place; with energies, also each output signal's energy.
TEST(SynthesisFilterTest, PairMatchesTwoSingleFilters) {
  const LpcCoefficients a = {-1.2f, 0.6f, -0.1f, 0.05f, 0.0f, 0.02f, -0.01f, 0.0f, 0.01f, 0.0f};
  // 40 and 80 are whole blocks of ten, 37 leaves a tail of seven, and 7 is shorter than the order.
  for (size_t length : {40, 80, 37, 7}) {
    SCOPED_TRACE(length);
    std::vector<float> first(length), second(length);
    for (size_t n = 0; n < length; ++n) {
      first[n] = std::sin(0.3f * static_cast<float>(n)) * 1000.0f;
      second[n] = std::cos(0.7f * static_cast<float>(n)) * 300.0f;
    }
    std::array<float, kLpcOrder> firstMemory{}, secondMemory{};
    for (size_t i = 0; i < kLpcOrder; ++i) {
      firstMemory[i] = 10.0f * static_cast<float>(i) - 40.0f;
      secondMemory[i] = -3.0f * static_cast<float>(i * i);
    }
    std::array<float, kLpcOrder> expectedFirstMemory = firstMemory;
    std::array<float, kLpcOrder> expectedSecondMemory = secondMemory;
    std::vector<float> expectedFirst(length), expectedSecond(length);
    SynthesisFilter(a, first, expectedFirst, expectedFirstMemory, true);
    SynthesisFilter(a, second, expectedSecond, expectedSecondMemory, true);

    // The energies of the outputs from the starts the postfilter gives, summed in order.
    std::array<double, 2> expectedEnergies = {0.0, 0.00001};
    for (size_t n = 0; n < length; ++n) {
      expectedEnergies[0] += static_cast<double>(expectedFirst[n]) * expectedFirst[n];
      expectedEnergies[1] += static_cast<double>(expectedSecond[n]) * expectedSecond[n];
    }

    for (bool withEnergies : {false, true}) {
      SCOPED_TRACE(withEnergies ? "with energies" : "without energies");
      std::vector<float> firstOut(length), secondInPlace = second;
      std::array<float, kLpcOrder> firstState = firstMemory, secondState = secondMemory;
      if (withEnergies) {
        const std::array<double, 2> energies =
            SynthesisFilterPairWithEnergies(a, {first, secondInPlace}, {firstOut, secondInPlace},
                                            {firstState, secondState}, {0.0, 0.00001});
        EXPECT_EQ(energies, expectedEnergies);
      } else {
        SynthesisFilterPair(a, {first, secondInPlace}, {firstOut, secondInPlace},
                            {firstState, secondState});
      }
      EXPECT_EQ(firstOut, expectedFirst);
      EXPECT_EQ(secondInPlace, expectedSecond);
      EXPECT_EQ(firstState, expectedFirstMemory);
      EXPECT_EQ(secondState, expectedSecondMemory);
    }
  }
}

TEST(SilenceExcitationTest, GeneratorSequenceFromTheResetSeed) {
  int32_t seed = kSilenceNoiseSeed;
  std::vector<float> out(3);
  SilenceExcitation(out, seed);
  // 1753 -> (2109 * 1753 + 9273) mod 32768 = 3566 -> ...
  int32_t s = 1753;
  for (float x : out) {
    s = (2109 * s + 9273) % 32768;
    EXPECT_FLOAT_EQ(x, 0.0002f * static_cast<float>(s - 16384));
  }
  // The seed is left at the last generator state, so the next call continues the sequence.
  EXPECT_EQ(seed, s);
  EXPECT_FLOAT_EQ(out[0], 0.0002f * (3566 - 16384));
}

}  // namespace
}  // namespace vx
