#include "codec/frame_classifier.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vx {
namespace {

// A quiet unvoiced frame of the given per-sample amplitude (a square wave: every sample's
// square is amplitude²).
std::array<float, 160> Frame(float amplitude) {
  std::array<float, 160> frame{};
  for (size_t n = 0; n < frame.size(); ++n) frame[n] = n % 2 == 0 ? amplitude : -amplitude;
  return frame;
}

struct BackgroundCase {
  const char* name;
  std::vector<float> amplitudes;  // one frame each
  uint32_t backgroundSubframes;   // quiet unvoiced subframes taken as background
};

std::vector<float> Steady(float amplitude, size_t frames) {
  return std::vector<float>(frames, amplitude);
}

std::vector<float> Concat(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A voice's fading end, 2.5 dB quieter each frame.
std::vector<float> Fading(size_t frames) {
  std::vector<float> out;
  float amplitude = 190.0f;
  for (size_t f = 0; f < frames; ++f, amplitude *= 0.75f) out.push_back(amplitude);
  return out;
}

// Quiet unvoiced frames are background only once the last 8 frame energies lie within a factor
// of 4 (6 dB): the eighth steady frame is the first, a step of more than 6 dB pauses the
// learning for 7 frames, and a voice's fading end never teaches the noise level, nor does
// digital silence.
TEST(ActivityDetectorTest, OnlySteadyQuietFramesAreBackground) {
  const BackgroundCase cases[] = {
      {"steady background", Steady(50.0f, 12), 4 * 5},
      {"a 6 dB step", Concat(Steady(50.0f, 10), Steady(100.0f, 10)), 4 * 13},
      {"a larger step", Concat(Steady(50.0f, 10), Steady(120.0f, 10)), 4 * (3 + 3)},
      {"fading voice", Fading(16), 0},
      {"fading voice, then steady", Concat(Fading(16), Steady(8.0f, 10)), 4 * 3},
      {"digital silence", Steady(0.0f, 12), 0},
      {"below RMS 1", Steady(0.9f, 12), 0},
  };
  for (const BackgroundCase& c : cases) {
    SCOPED_TRACE(c.name);
    ActivityDetector detector;
    for (const float amplitude : c.amplitudes) {
      ClassifyFrame(detector, Frame(amplitude), {0.0f, 0.0f}, true);
    }
    EXPECT_EQ(detector.quietUnvoiced, c.backgroundSubframes);
    EXPECT_EQ(detector.noiseLevel > 0.0, c.backgroundSubframes > 0);
  }
}

}  // namespace
}  // namespace vx
