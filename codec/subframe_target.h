#pragma once

#include <span>

#include "codec/perceptual_weighting.h"
#include "codec/tables.h"

// Per-subframe signals of the excitation search: the impulse response of the weighted
// synthesis filter, the LPC prediction error, and the target the excitation must match.
namespace vx {

constexpr int kErrorMemory = 12;         // past samples of input minus reconstruction
constexpr int kHalfRateImpulseTaps = 6;  // the half-rate pitch search keeps h[0..5] only

// e[n] = s[n] + sum_{i=1..10} a^_i s[n-i] with s[n] = speech[start + n] and the 10 samples
// before `start` as the past.
void PredictionError(const LpcCoefficients& aq, std::span<const float> speech, size_t start,
                     std::span<float> e);

// Speech and noise subframes: the impulse response h of W(z)/A^(z), truncated (the taps
// t0..t12 followed by zeros through 1/A^(z) with zero state, e.size() samples, h[0] = 1), and
// the target x: e through 1/A^(z) with the last 10 error-memory samples
// as its memory, then through 1 + sum_{j=1..12} t_j z^-j with the 12 error-memory samples as
// past inputs. This is the weighted input minus the weighted ringing of the past
// reconstruction. Both pass through 1/A^(z) together.
void WeightedResponseAndTarget(const WeightingTaps& taps, const LpcCoefficients& aq,
                               std::span<const float> e,
                               std::span<const float, kErrorMemory> errorMemory, std::span<float> h,
                               std::span<float> x);

}  // namespace vx
