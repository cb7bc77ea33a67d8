#include "codec/gain_quantiser.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "codec/gains.h"

namespace vx {
namespace {

// A small fixed generator, so that the cases are the same on every platform.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  float Next() {  // in [-1, 1)
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

struct Subframe {
  std::array<double, 40> x{}, y{}, z{};
};

// The correlations without their small offsets: the quantiser's error is then exactly
// |x - gp y - gc z|^2 - |x|^2.
GainCorrelations Correlations(const Subframe& s) {
  double yy = 0, xy = 0, zz = 0, xz = 0, yz = 0;
  for (size_t n = 0; n < s.x.size(); ++n) {
    yy += s.y[n] * s.y[n];
    xy += s.x[n] * s.y[n];
    zz += s.z[n] * s.z[n];
    xz += s.x[n] * s.z[n];
    yz += s.y[n] * s.z[n];
  }
  return {yy, -2.0 * xy, zz, -2.0 * xz, 2.0 * yz};
}

// |x - gp y - gc z|^2 with the gains the decoder takes from `word`.
double ErrorOfWord(const Subframe& s, int32_t word, float g0, bool halfRate) {
  GainHistory history{};
  SubframeGains gains;
  DecodeSpeechGainWord(word, halfRate, g0, history, gains);
  double error = 0.0;
  for (size_t n = 0; n < s.x.size(); ++n) {
    const double e = s.x[n] - gains.pitch * s.y[n] - gains.code * s.z[n];
    error += e * e;
  }
  return error;
}

// The word chosen leaves the least error of all 128 words, wherever the unquantised gains lie:
// inside the books' range, at their edges (no adaptive contribution, a target much louder
// than the prediction) or far outside it; the error reported is that word's.
TEST(SpeechGainSearchTest, ChoosesTheWordOfLeastErrorAmongAll) {
  struct Case {
    float pitch, code, noise, g0;
  };
  const Case cases[] = {
      {0.8f, 1.0f, 0.1f, 1.0f},  {0.3f, 0.5f, 0.5f, 2.0f},  {0.0f, 3.0f, 0.2f, 0.5f},
      {1.2f, 0.1f, 0.05f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f},  {-0.5f, 2.0f, 0.3f, 0.3f},
      {0.6f, 20.0f, 0.1f, 1.0f}, {0.9f, -1.0f, 0.2f, 1.0f}, {0.5f, 1.0f, 0.0f, 40.0f},
  };
  Lcg random(7);
  for (const bool halfRate : {false, true}) {
    for (const Case& c : cases) {
      for (int draw = 0; draw < 4; ++draw) {
        SCOPED_TRACE(::testing::Message() << "half " << halfRate << " pitch " << c.pitch << " code "
                                          << c.code << " draw " << draw);
        Subframe s;
        for (size_t n = 0; n < s.x.size(); ++n) {
          s.y[n] = random.Next();
          s.z[n] = random.Next();
          s.x[n] = c.pitch * s.y[n] + c.code * s.z[n] + c.noise * random.Next();
        }
        const SpeechGainChoice choice = QuantiseSpeechGains(Correlations(s), c.g0, halfRate);
        const int32_t word = choice.word;
        ASSERT_GE(word, 0);
        ASSERT_LE(word, 127);
        const double chosen = ErrorOfWord(s, word, c.g0, halfRate);
        double xx = 0.0;
        for (double sample : s.x) xx += sample * sample;
        EXPECT_NEAR(choice.error, chosen - xx, 1e-9 * (chosen + xx) + 1e-9);
        for (int32_t other = 0; other < 128; ++other)
          EXPECT_LE(chosen, ErrorOfWord(s, other, c.g0, halfRate) * (1.0 + 1e-9) + 1e-9)
              << "word " << word << " loses to " << other;
      }
    }
  }
}

// Code vectors searched together against one adaptive vector get, bit for bit, the words and
// errors each gets alone: any count of vectors (the encoder's three, fewer, and more, which
// take groups of three and then single vectors), both rates.
TEST(SpeechGainSearchTest, SeveralCodeVectorsGetWhatEachGetsAlone) {
  Lcg random(11);
  for (const bool halfRate : {false, true}) {
    for (size_t count : {1u, 2u, 3u, 4u, 7u}) {
      SCOPED_TRACE(::testing::Message() << "half " << halfRate << ", " << count << " vectors");
      Subframe s;
      for (size_t n = 0; n < s.x.size(); ++n) {
        s.x[n] = random.Next();
        s.y[n] = 0.7f * s.x[n] + 0.3f * random.Next();
      }
      std::vector<GainCorrelations> correlations;
      std::vector<float> g0;
      for (size_t v = 0; v < count; ++v) {
        for (size_t n = 0; n < s.z.size(); ++n) s.z[n] = random.Next();
        correlations.push_back(Correlations(s));
        g0.push_back(0.5f + static_cast<float>(v) * 0.4f);
      }
      std::vector<SpeechGainChoice> together(count);
      QuantiseSpeechGains(correlations, g0, halfRate, together);
      for (size_t v = 0; v < count; ++v) {
        const SpeechGainChoice alone = QuantiseSpeechGains(correlations[v], g0[v], halfRate);
        EXPECT_EQ(together[v].word, alone.word) << "vector " << v;
        EXPECT_EQ(std::bit_cast<uint64_t>(together[v].error), std::bit_cast<uint64_t>(alone.error))
            << "vector " << v;
      }
    }
  }
}

}  // namespace
}  // namespace vx
