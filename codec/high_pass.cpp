#include "codec/high_pass.h"

#include <cstddef>

namespace vx {

void HighPassFilter(std::span<float> samples, HighPassState& state) {
  constexpr float kB0 = 0.92727435f, kB1 = -1.8544941f, kB2 = 0.92727435f;
  constexpr float kA1 = 1.9059465f, kA2 = -0.9114024f;
  // The memories as locals: `samples` might alias the state, which would keep it in memory
  // and put a store and a load into the recursion.
  float x1 = state.x1, x2 = state.x2, y1 = state.y1, y2 = state.y2;
  auto step = [&](float& sample) {
    const float x = sample;
    const float y = kB0 * x + kB1 * x1 + kB2 * x2 + kA1 * y1 + kA2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    sample = y;
  };
  // Two samples to an iteration: after two shifts each memory is back in its register, so
  // the shifts cost no moves.
  size_t n = 0;
  for (; n + 2 <= samples.size(); n += 2) {
    step(samples[n]);
    step(samples[n + 1]);
  }
  if (n < samples.size()) step(samples[n]);
  state.x1 = x1;
  state.x2 = x2;
  state.y1 = y1;
  state.y2 = y2;
}

}  // namespace vx
