#pragma once

#include <array>
#include <span>

#include "codec/frame_format.h"
#include "codec/synthesis.h"
#include "codec/tables.h"

// The decoder's postfilter. Per subframe it sharpens the pitch structure of the excitation
// (long-term filter at one-fifth-sample delays), compensates the spectral tilt, shapes the
// formants with a 15-tap FIR approximation of A(z/0.55)/A(z/0.7), synthesises through 1/A(z)
// with a memory of its own, matches the level of the unfiltered synthesis with a slowly
// adapting gain and removes DC with a first-order high-pass.
namespace vx {

constexpr int kPostfilterPast = 148;
constexpr int kMaxSubframe = 80;

struct PostfilterState {
  // The excitation: 148 past samples, then the current subframe.
  std::array<float, kPostfilterPast + kMaxSubframe> pitchBuffer{};
  // Output of the long-term filter and tilt compensation: 148 past samples, then the subframe.
  std::array<float, kPostfilterPast + kMaxSubframe> longTermBuffer{};
  float tiltMemory = 0.0f;  // last sample that entered the tilt compensation
  std::array<float, kLpcOrder> synthesisMemory{};
  float levelGain = 1.0f;
  float highPassInput = 0.0f;   // last input of the high-pass
  float highPassOutput = 0.0f;  // last output of the high-pass
};

void ResetPostfilter(PostfilterState& state);

// False when a history's past samples or a memory hold a sample beyond kSignalLimit, an
// infinity or NaN, or the level gain is not finite: the state a corrupt stream leaves after
// overflowing the synthesis. The histories' samples after the past ones are not looked at:
// they are rewritten before they are read.
bool PostfilterStateInRange(const PostfilterState& state);

// The filters the postfilter derives from a subframe's LPC set: the formant shaping, the
// impulse response of A(z/0.55)/A(z/0.7) (of A(z/0.55)/A(z/0.55) in noise frames) truncated
// to 15 taps, and the tilt compensation factor mu = 0.2 k1 (0 in noise frames, and for a set
// that is not minimum phase), k1 the set's first reflection coefficient.
constexpr int kFormantTaps = 15;
struct PostfilterSetFilters {
  std::array<float, kFormantTaps> formant{};
  float tilt = 0.0f;
};

// The filters of up to four subframes' unexpanded LPC sets, into filters[i] for lpc[i]: the
// sets are worked side by side, as the lanes of vector operations, each exactly as alone.
void SubframeFilters(std::span<const LpcCoefficients> lpc, FrameType type,
                     std::span<PostfilterSetFilters> filters);

// Postfilters one subframe (40 or 80 samples) of a speech or noise frame. `excitation` is the
// subframe's excitation, `lpc` its unexpanded LPC set, `filters` the SubframeFilters of that
// set and `t0` its integer pitch lag (0 when it has none). The decoder's synthesis of the subframe,
// 1/A(z) on the excitation from `memory` (which receives its last 10 outputs), is written to
// `synthesis` here, side by side with the postfilter's own 1/A(z): it is the level the output is
// matched to. Noise frames skip the tilt compensation and use A(z/0.55)/A(z/0.55), so with their
// lag 0 only the synthesis, level matching and high-pass act on them.
void Postfilter(PostfilterState& state, std::span<const float> excitation,
                const LpcCoefficients& lpc, const PostfilterSetFilters& filters, int t0,
                FrameType type, SynthesisMemory memory, std::span<float> synthesis,
                std::span<float> out);

// A subframe's postfilter output before its level matching and high-pass, and the level it
// is to be matched to.
struct LevelMatch {
  std::span<float> out;
  float target = 0.0f;
};

// Postfilter, leaving the level matching and high-pass of the subframe to the caller: `out`
// receives the output before them, and the returned LevelMatch completes it, by MatchLevel or
// as the `pending` subframe of the next PostfilterPending call, before any other call that
// matches a level. The `pending` subframe (empty for none) is completed first, in this call's
// correlation pass when it has this subframe's length: its recursions then run side by side
// with work of the next subframe rather than alone. The outputs are those of Postfilter.
LevelMatch PostfilterPending(PostfilterState& state, std::span<const float> excitation,
                             const LpcCoefficients& lpc, const PostfilterSetFilters& filters,
                             int t0, FrameType type, SynthesisMemory memory,
                             std::span<float> synthesis, std::span<float> out, LevelMatch pending);
// Matches the level of a subframe PostfilterPending left, and removes its DC.
void MatchLevel(PostfilterState& state, LevelMatch pending);

// The silence branch for one 40-sample subframe: the excitation passes with the level gain
// drawn toward 1 and through the high-pass; the histories follow the excitation.
void SilencePostfilter(PostfilterState& state, std::span<const float> excitation,
                       std::span<float> out);

}  // namespace vx
