#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "codec/tables.h"

// The synthesis filter 1/A(z), the silence-frame noise generator and the conversion of the
// float signal (16-bit PCM scale) to PCM samples. Shared by the decoder and the encoder.
namespace vx {

// Memory of a 10th-order all-pole filter: its last 10 outputs, oldest first.
using SynthesisMemory = std::span<float, kLpcOrder>;

// s[n] = in[n] - sum_{i=1..10} a_i s[n-i], the terms subtracted in the order i = 10 down to 1
// in single precision; s[-10..-1] come from `memory`. `in` and `out` may be the same samples.
// With `updateMemory` the memory receives the last 10 outputs.
void SynthesisFilter(const LpcCoefficients& a, std::span<const float> in, std::span<float> out,
                     SynthesisMemory memory, bool updateMemory);

// Two signals through the same 1/A(z), each with its own memory, side by side: every output
// as SynthesisFilter computes it, and each memory receives its signal's last 10 outputs. The
// two recursions proceed together rather than one waiting for the other.
void SynthesisFilterPair(const LpcCoefficients& a, std::array<std::span<const float>, 2> in,
                         std::array<std::span<float>, 2> out,
                         std::array<SynthesisMemory, 2> memory);
// SynthesisFilterPair, returning also each signal's energy: the squares of its outputs summed
// in double precision over n in increasing order, from start[j], as the outputs are made.
std::array<double, 2> SynthesisFilterPairWithEnergies(const LpcCoefficients& a,
                                                      std::array<std::span<const float>, 2> in,
                                                      std::array<std::span<float>, 2> out,
                                                      std::array<SynthesisMemory, 2> memory,
                                                      std::array<double, 2> start);

// Silence excitation: per sample seed = (2109 seed + 9273) mod 32768, out = 0.0002 (seed - 16384).
constexpr int32_t kSilenceNoiseSeed = 1753;  // seed after a reset
void SilenceExcitation(std::span<float> out, int32_t& seed);

// The magnitude beyond which a signal on the 16-bit PCM scale (excitation, synthesis, filter
// memories) counts as overflowed: 128 times full scale, which decoded speech stays far below.
// Only a corrupt stream (an unstable filter, pitch gains above 1 repeated) gets there.
constexpr float kSignalLimit = 4194304.0f;  // 2^22
// True when every sample is a number of magnitude at most kSignalLimit (not infinite or NaN).
bool InSignalRange(std::span<const float> samples);

// Rounds halves away from zero and saturates at -32768 and 32767; a non-number gives 0.
int16_t FloatToPcm(float x);
void FloatToPcm(std::span<const float> in, std::span<int16_t> out);

}  // namespace vx
