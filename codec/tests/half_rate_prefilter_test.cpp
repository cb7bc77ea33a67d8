#include "codec/half_rate_prefilter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vx {
namespace {

// The pre-filter of x by its definition, one sample at a time: with T and phase p the lag and
// fraction after moving a negative fraction to the lag below, phase 0 takes gain x[n - T] from
// sample n >= T; another phase takes gain sum_{j=-4..3} R[j] x[n - T - 1 - j] from sample
// n >= T - 4, the sum in float from 0 over j in increasing order, terms outside x left out.
std::array<float, 80> Prefiltered(const std::array<float, 80>& x, PitchLag lag, float gain,
                                  const PitchInterpolationTable& rows) {
  const int t = lag.frac < 0 ? lag.t0 - 1 : lag.t0;
  const int phase = lag.frac < 0 ? lag.frac + 3 : lag.frac;
  std::array<float, 80> out = x;
  for (int n = 0; n < 80; ++n) {
    const size_t at = static_cast<size_t>(n);
    if (phase == 0) {
      if (n >= t) out[at] -= gain * x[static_cast<size_t>(n - t)];
      continue;
    }
    if (n < t - 4) continue;
    float sum = 0.0f;
    for (int j = -4; j <= 3; ++j) {
      const int i = n - t - 1 - j;
      if (i >= 0 && i < 80)
        sum += rows[static_cast<size_t>(3 - phase)][static_cast<size_t>(j + 4)] *
               x[static_cast<size_t>(i)];
    }
    out[at] -= gain * sum;
  }
  return out;
}

// Every sample is as the definition gives it, bit for bit, for the shortest and longest coded
// fractional delays, fractions of both signs (a negative one reaching back from the lag
// below), whole delays, delays whose taps reach the last samples only, and a delay past the
// vector that leaves it unchanged; under both codec versions' rows.
TEST(HalfRatePitchPrefilterTest, FiltersEverySampleAsDefined) {
  std::array<float, 80> x;
  uint32_t state = 5;
  for (float& sample : x) {
    state = state * 1664525u + 1013904223u;
    sample = static_cast<float>(state >> 8) / 65536.0f - 128.0f;
  }
  const PitchLag lags[] = {{20, -1}, {20, 1}, {21, -1}, {33, 0},  {47, 1},
                           {47, -1}, {60, 1}, {75, 1},  {77, -1}, {79, 1},
                           {80, -1}, {84, 1}, {85, 0},  {120, 0}, {143, 0}};
  for (const int version : {1, 2}) {
    const PitchInterpolationTable& rows = PitchInterpolationRows(version);
    for (const PitchLag lag : lags) {
      for (const float gain : {0.2f, 0.8f}) {
        SCOPED_TRACE(::testing::Message() << "version " << version << ", lag " << lag.t0 << " "
                                          << lag.frac << ", gain " << gain);
        std::array<float, 80> filtered = x;
        HalfRatePitchPrefilter(filtered, lag, gain, rows);
        EXPECT_EQ(filtered, Prefiltered(x, lag, gain, rows));
      }
    }
  }
}

}  // namespace
}  // namespace vx
