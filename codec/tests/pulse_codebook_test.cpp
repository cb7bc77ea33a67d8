/*
 * Checks the pulse and noise codebook builders against hand-built code words. The helpers pack
 * per-track fields into a word, with track 0 in the highest bits. Each test decodes a word with
 * BuildPulseVector and compares the result with the expected pulses or with kPulseShapes. Refused
 * input is checked as well: it returns an error and leaves the output zeroed. The pulse-only
 * convolution is checked bit for bit against the full convolution on random words.
 */
#include "codec/pulse_codebook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/status.h"
#include "codec/trained_tables.h"

namespace vx {
namespace {

// Field of one track: position index * 8 + shape * 2 + sign bit.
int32_t Field(int index, int shape, int negative) {
  // The low three bits hold the shape (two bits) and the sign (one bit), and the position index
  // sits above them: for example, Field(3, 2, 1) = 24 + 4 + 1 = 29.
  return index * 8 + shape * 2 + negative;
}
int32_t NoPulse(const PulseTrack& t) {
  // The last index with shape 3 and a negative sign marks an empty track; the same field with a
  // positive sign is a real pulse.
  return Field(t.count - 1, 3, 1);
}
// Track 0 is the most significant field.
int32_t Word(size_t length, int32_t f0, int32_t f1, int32_t f2) {
  const auto tracks = PulseTracks(length);
  // Each field after the first takes its track's bits plus three, so f0 is shifted past both f1
  // and f2, and f1 past f2.
  return ((f0 << (tracks[1].bits + 3)) + f1) << (tracks[2].bits + 3) | f2;
}

TEST(PulseVectorTest, AllOnesMeansNoPulseInAnyTrack) {
  for (size_t length : {40u, 80u}) {
    std::vector<float> c(length, 9.0f);
    const int bits = length == 40 ? kPulseWordBits40 : kPulseWordBits80;
    // Every field of an all-ones word is the empty-track field; filling the vector with 9 first
    // proves that every sample is written, not just the pulse positions.
    EXPECT_EQ(BuildPulseVector((1 << bits) - 1, c), kCodecOk);
    EXPECT_EQ(c, std::vector<float>(length, 0.0f)) << length;
  }
}

TEST(PulseVectorTest, EachTrackPlacesItsSignedShape) {
  struct Case {
    size_t length;
    size_t track;
    int index, shape, negative;
    size_t position;
  };
  // Each row gives length, track, index, shape, sign and the expected first sample of the
  // two-sample shape; every position leaves room for position + 1.
  const Case cases[] = {
      {40, 0, 0, 0, 0, 0},   {40, 0, 3, 2, 1, 30}, {40, 1, 4, 1, 0, 6},   {40, 1, 7, 3, 0, 36},
      {40, 2, 0, 3, 1, 4},   {40, 2, 7, 0, 1, 38}, {80, 0, 7, 1, 1, 70},  {80, 1, 8, 2, 0, 6},
      {80, 1, 15, 3, 0, 76}, {80, 2, 7, 0, 0, 74}, {80, 2, 15, 2, 1, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " track " << c.track << " index " << c.index);
    const auto tracks = PulseTracks(c.length);
    // All other tracks are empty, so only the track under test can put nonzero samples into v.
    std::array<int32_t, 3> fields = {NoPulse(tracks[0]), NoPulse(tracks[1]), NoPulse(tracks[2])};
    fields[c.track] = Field(c.index, c.shape, c.negative);
    std::vector<float> v(c.length);
    ASSERT_EQ(BuildPulseVector(Word(c.length, fields[0], fields[1], fields[2]), v), kCodecOk);
    const PulseShape& s = kPulseShapes[c.track][static_cast<size_t>(c.shape)];
    const float sign = c.negative ? -1.0f : 1.0f;
    std::vector<float> expected(c.length, 0.0f);
    expected[c.position] = sign * s.first;
    expected[c.position + 1] = sign * s.second;
    EXPECT_EQ(v, expected);
  }
}

TEST(PulseVectorTest, PositiveShapeThreeAtTheLastPositionIsAPulse) {
  const auto tracks = PulseTracks(40);
  std::vector<float> v(40);
  // Only the sign separates this field from NoPulse(tracks[0]), so this guards the empty-track
  // test against ignoring the sign.
  BuildPulseVector(Word(40, Field(3, 3, 0), NoPulse(tracks[1]), NoPulse(tracks[2])), v);
  EXPECT_EQ(v[30], kPulseShapes[0][3].first);
  EXPECT_EQ(v[31], kPulseShapes[0][3].second);
}

TEST(PulseVectorTest, ThreePulsesInOneWord) {
  std::vector<float> v(40);
  // Track 0 at index 1, track 1 at index 0 and track 2 at index 0 land on samples 10, 2 and 4; all
  // three pulses decode from one word.
  BuildPulseVector(Word(40, Field(1, 0, 0), Field(0, 1, 1), Field(0, 2, 0)), v);
  EXPECT_EQ(v[10], kPulseShapes[0][0].first);
  EXPECT_EQ(v[2], -kPulseShapes[1][1].first);
  EXPECT_EQ(v[4], kPulseShapes[2][2].first);
  EXPECT_EQ(v[5], kPulseShapes[2][2].second);
}

TEST(PulseVectorTest, WordsWiderThanTheFieldAreRefused) {
  std::vector<float> c(40, 1.0f);
  // 1 << 17 is wider than a 40-sample word; the output, prefilled with ones, must still come back
  // all zero.
  EXPECT_EQ(BuildPulseVector(1 << 17, c), kCodecValueOutOfRange);
  EXPECT_EQ(c, std::vector<float>(40, 0.0f));
  std::vector<float> d(80);
  EXPECT_EQ(BuildPulseVector(-1, d), kCodecValueOutOfRange);
  std::vector<float> odd(41);
  // An output length other than 40 or 80 is refused even for word 0.
  EXPECT_EQ(BuildPulseVector(0, odd), kCodecValueOutOfRange);
}

// The pulse vector's filtering from its nonzero samples only gives the full convolution's
// outputs bit for bit: pulses at the first and last positions, overlapping shapes, a short
// impulse response and ones of 40 and 80 taps, both subframe lengths.
TEST(PulseVectorTest, ConvolvingThePulsesOnlyMatchesTheFullConvolution) {
  // The seed is printed on failure so that a failing run can be replayed.
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  for (size_t length : {40u, 80u}) {
    const int bits = length == 40 ? kPulseWordBits40 : kPulseWordBits80;
    std::uniform_int_distribution<int32_t> words(0, (1 << bits) - 1);
    for (size_t taps : {6u, 40u, 80u}) {
      for (int trial = 0; trial < 200; ++trial) {
        std::vector<float> c(length), h(taps), full(length), pulses(length);
        ASSERT_EQ(BuildPulseVector(words(random), c), kCodecOk);
        // On the first trial only, both end samples are forced nonzero whatever the word placed
        // there.
        if (trial == 0) c.front() = value(random), c.back() = value(random);
        for (float& tap : h) tap = value(random);
        Convolve(c, h, full);
        ConvolvePulses(c, h, pulses);
        // memcmp compares bits, so a sign difference of zero counts as a failure, which EXPECT_EQ
        // on floats would let pass.
        ASSERT_EQ(std::memcmp(full.data(), pulses.data(), length * sizeof(float)), 0)
            << "length " << length << ", taps " << taps << ", seed " << seed;
      }
    }
  }
}

TEST(PulseVectorTest, ShapeEnergiesAreReciprocalSquaredNorms) {
  const auto& e = PulseShapeEnergies();
  for (size_t t = 0; t < 3; ++t) {
    for (size_t s = 0; s < 4; ++s) {
      const PulseShape& p = kPulseShapes[t][s];
      EXPECT_FLOAT_EQ(e[t][s], 1.0f / (p.first * p.first + p.second * p.second));
    }
  }
  // Pins the first table entry to literal values, so a changed table fails here and not only the
  // consistency check above.
  EXPECT_NEAR(e[0][0], 1.0 / (0.961743 * 0.961743 + 0.273952 * 0.273952), 1e-6);
}

TEST(NoiseVectorTest, CopiesTheCodebookRow) {
  std::array<float, 40> c;
  for (int w = 0; w < 8; ++w) {
    ASSERT_EQ(BuildNoiseVector(w, c), kCodecOk);
    EXPECT_EQ(c, kNoiseCodebook[static_cast<size_t>(w)]);
  }
  // Words 0 to 7 select rows; 8 is one past the last, and the refused call leaves c all zero.
  EXPECT_EQ(BuildNoiseVector(8, c), kCodecValueOutOfRange);
  EXPECT_EQ(c, (std::array<float, 40>{}));
}

}  // namespace
}  // namespace vx
