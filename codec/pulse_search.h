#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The pulse codebook search: at most one shaped two-sample pulse per track, found by
// pre-selecting six (position, shape) pairs per track at its three strongest positions and
// scoring every combination of a pre-selected pair or no pulse on each track.
namespace vx {

constexpr size_t kMaxPulseWords = 4;

// Searches the pulse words for the target x (40 or 80 samples) under the impulse response h
// (its first h.size() samples; the pulses' correlations use at most its first 40). The
// criterion is <d, c>^2 / <c * h, c * h> with d the target filtered back through h. A track
// without a pulse is coded as its last position, shape 3, sign bit 1. Fills `words` with the
// best distinct words, best first, up to words.size() (at least 1) and kMaxPulseWords;
// returns how many (the word of no pulse at all alone if no combination scores above 0).
size_t SearchPulses(std::span<const float> x, std::span<const float> h, std::span<int32_t> words);

}  // namespace vx
