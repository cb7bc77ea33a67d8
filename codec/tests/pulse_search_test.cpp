#include "codec/pulse_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/correlation.h"
#include "codec/pulse_codebook.h"
#include "codec/tables.h"

namespace vx {
namespace {

// A pulse of one track: its position index, shape and sign; index -1 for no pulse.
struct TrackPulse {
  int index, shape;
  bool negative;
};

int32_t WordOf(size_t length, const std::array<TrackPulse, kPulseTrackCount>& pulses) {
  const auto tracks = PulseTracks(length);
  uint32_t word = 0;
  for (size_t t = 0; t < kPulseTrackCount; ++t) {
    const TrackPulse& p = pulses[t];
    const uint32_t field = p.index < 0
                               ? static_cast<uint32_t>(tracks[t].count - 1) * 8 + 3 * 2 + 1
                               : static_cast<uint32_t>(p.index) * 8 +
                                     static_cast<uint32_t>(p.shape) * 2 + (p.negative ? 1u : 0u);
    word = (word << (3 + tracks[t].bits)) | field;
  }
  return static_cast<int32_t>(word);
}

// A target that is a pulse vector through the impulse response is matched exactly by that
// vector, which the search finds: pulses on all tracks, on two and on one, pulses whose
// filtered shapes overlap, at the first and the last positions, both subframe lengths, a full
// and a short (banded) impulse response.
TEST(PulseSearchTest, FindsThePulsesOfAFilteredPulseVector) {
  struct Case {
    size_t length, taps;
    std::array<TrackPulse, kPulseTrackCount> pulses;
  };
  const Case cases[] = {
      {40, 40, {{{1, 0, false}, {4, 2, true}, {6, 1, false}}}},
      {40, 40, {{{0, 3, true}, {0, 1, false}, {-1, 0, false}}}},
      {40, 40, {{{-1, 0, false}, {7, 0, true}, {-1, 0, false}}}},
      {40, 40, {{{2, 1, false}, {2, 3, false}, {3, 2, true}}}},
      {40, 6, {{{3, 2, true}, {1, 0, true}, {2, 3, false}}}},
      {80, 6, {{{3, 1, false}, {9, 0, true}, {12, 2, false}}}},
      {80, 6, {{{7, 3, false}, {-1, 0, false}, {0, 1, true}}}},
      {80, 40, {{{7, 0, true}, {7, 2, false}, {-1, 0, false}}}},
      // Pulses whose filtered shapes overlap so much that the best choice of two tracks is
      // not part of the best choice of three.
      {40, 6, {{{2, 2, true}, {4, 2, true}, {4, 0, false}}}},
      {40, 40, {{{2, 1, true}, {3, 3, false}, {6, 1, false}}}},
      {80, 6, {{{0, 2, false}, {2, 1, true}, {2, 2, false}}}},
      {80, 40, {{{1, 3, true}, {1, 1, true}, {12, 2, true}}}},
  };
  for (const Case& c : cases) {
    const int32_t word = WordOf(c.length, c.pulses);
    SCOPED_TRACE(::testing::Message()
                 << "length " << c.length << ", taps " << c.taps << ", word " << word);
    std::vector<float> code(c.length), h(c.taps), x(c.length);
    ASSERT_EQ(BuildPulseVector(word, code), 0);
    for (size_t n = 0; n < c.taps; ++n)
      h[n] = static_cast<float>(std::pow(0.8, n) * std::cos(0.9 * static_cast<double>(n)));
    Convolve(code, h, x);
    std::array<int32_t, 1> words;
    ASSERT_EQ(SearchPulses(x, PulseResponse(h, c.length), words), 1u);
    const int32_t found = words[0];
    std::vector<float> foundCode(c.length);
    ASSERT_EQ(BuildPulseVector(found, foundCode), 0);
    EXPECT_EQ(foundCode, code) << "found word " << found;
  }
}

// <x, z>^2 / <z, z>, z the pulse vector of `word` through h: what the search ranks by.
double Criterion(std::span<const float> x, std::span<const float> h, int32_t word) {
  std::vector<float> code(x.size()), z(x.size());
  EXPECT_EQ(BuildPulseVector(word, code), 0);
  Convolve(code, h, z);
  double xz = 0.0, zz = 0.0;
  for (size_t n = 0; n < x.size(); ++n) {
    xz += static_cast<double>(x[n]) * z[n];
    zz += static_cast<double>(z[n]) * z[n];
  }
  return zz > 0.0 ? xz * xz / zz : 0.0;
}

// Asked for several words, the search gives distinct words ranked by its criterion, the first
// the word it gives alone, and never more than asked for.
TEST(PulseSearchTest, RanksSeveralDistinctWords) {
  struct Case {
    size_t length, taps;
    uint32_t seed;
  };
  const Case cases[] = {{40, 40, 1}, {40, 6, 2}, {80, 6, 3}, {80, 40, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "length " << c.length << ", taps " << c.taps);
    std::vector<float> h(c.taps), x(c.length);
    for (size_t n = 0; n < c.taps; ++n)
      h[n] = static_cast<float>(std::pow(0.8, n) * std::cos(0.9 * static_cast<double>(n)));
    uint32_t state = c.seed;
    for (float& sample : x) {
      state = state * 1664525u + 1013904223u;
      sample = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
    const PulseResponse response(h, c.length);
    std::array<int32_t, 1> alone;
    ASSERT_EQ(SearchPulses(x, response, alone), 1u);
    for (size_t asked = 2; asked <= kMaxPulseWords + 1; ++asked) {
      std::vector<int32_t> words(asked, -1);
      const size_t count = SearchPulses(x, response, words);
      ASSERT_EQ(count, std::min(asked, kMaxPulseWords));
      EXPECT_EQ(words[0], alone[0]);
      for (size_t n = 1; n < count; ++n) {
        for (size_t m = 0; m < n; ++m) EXPECT_NE(words[n], words[m]);
        const double before = Criterion(x, h, words[n - 1]);
        EXPECT_LE(Criterion(x, h, words[n]), before * (1.0 + 1e-4)) << "word " << n;
      }
      for (size_t n = count; n < asked; ++n) EXPECT_EQ(words[n], -1);
    }
  }
}

// A response serves several searches: each target, searched under a response built for another
// target before it, gets the words a response built afresh gives it.
TEST(PulseSearchTest, AResponseServesSeveralTargets) {
  for (const size_t length : {size_t{40}, size_t{80}}) {
    SCOPED_TRACE(::testing::Message() << "length " << length);
    std::vector<float> h(length);
    for (size_t n = 0; n < length; ++n)
      h[n] = static_cast<float>(std::pow(0.85, n) * std::cos(0.7 * static_cast<double>(n)));
    const PulseResponse shared(h, length);
    uint32_t state = 7;
    for (int target = 0; target < 4; ++target) {
      std::vector<float> x(length);
      for (float& sample : x) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
      }
      std::array<int32_t, kMaxPulseWords> words{}, fresh{};
      ASSERT_EQ(SearchPulses(x, shared, words), SearchPulses(x, PulseResponse(h, length), fresh));
      EXPECT_EQ(words, fresh) << "target " << target;
    }
  }
}

}  // namespace
}  // namespace vx
