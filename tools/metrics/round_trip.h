#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/frame_format.h"
#include "tools/metrics/lpc_distortion.h"
#include "tools/metrics/segmental_snr.h"

// The codec's round trip on a recording, measured per frame type: every frame is coded by an
// EncoderSession, decoded by a DecoderSession from the coded bytes and compared with the
// encoder's high-pass-filtered input of that frame. Frames quieter than RMS 20 (pauses) are
// counted but left out of the measures.
namespace vx::metrics {

struct FrameTypeFigures {
  size_t frames = 0;  // every frame of the type
  size_t active = 0;  // those at RMS 20 or above: the measured ones
  // Between the frame's unquantised LSF set and the set the decoder rebuilt (speech and
  // noise frames; silence frames carry no LSFs).
  DistortionSummary distortion;
  // Both signals weighted by the frame's perceptual weighting filter A(z/0.94)/A(z/0.6) of
  // the unquantised LPC sets, then compared: the error the encoder's searches minimise.
  SegmentalSnr weightedSnr{0.0};
  SegmentalSnr snr;  // of the decoder's synthesis before the postfilter, unweighted
  // Sum over the measured frames of 10 log10 (synthesis energy / input energy): how far the
  // decoded level is from the input's.
  double levelDbSum = 0.0;

  double LevelDb() const { return active ? levelDbSum / static_cast<double>(active) : 0.0; }
  void Merge(const FrameTypeFigures& other);
};

struct RoundTripFigures {
  std::array<FrameTypeFigures, 4> types;  // indexed by FrameType
  size_t frames = 0;
  size_t bytes = 0;  // coded frame bytes

  const FrameTypeFigures& Of(FrameType type) const { return types[static_cast<size_t>(type)]; }
  FrameTypeFigures All() const;  // every frame type together
  double BitsPerSecond() const;
  void Merge(const RoundTripFigures& other);
};

// Codes `pcm` (8000 Hz) in `rateMode` 0 (full) or 1 (half rate) with the activity decision
// on (`detect` 1) or off (0), and measures the round trip.
RoundTripFigures MeasureRoundTrip(std::span<const int16_t> pcm, int rateMode, int detect);

}  // namespace vx::metrics
