/*
 * Runs an EncoderSession and a DecoderSession in lock step, one frame at a time. After each frame
 * it reads back the encoder's filtered input, unquantised LPC and LSF sets and frame type, and the
 * decoder's synthesis and LSF state. Two WeightedTrack objects filter the input and the synthesis
 * with the same taps, so the weighted SNR compares like with like. Merge lets the figures of
 * several recordings be added together.
 */
#include "tools/metrics/round_trip.h"

#include <algorithm>
#include <cmath>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/perceptual_weighting.h"

namespace vx::metrics {

namespace {

constexpr size_t kPast = 12;  // samples of past the weighting filter reads
// Four subframes of this length cover one frame, one per set of weighting taps.
constexpr size_t kSubframe = 40;

// Summed in double so that rounding stays small across a whole frame of squared samples.
double Energy(std::span<const float> x) {
  double sum = 0.0;
  for (float v : x) sum += static_cast<double>(v) * v;
  return sum;
}

// A signal with the weighting filter's past in front of the current frame.
struct WeightedTrack {
  std::array<float, kPast + kFrameSamples> signal{};
  std::array<float, kFrameSamples> weighted{};

  // Moves the last kPast samples of the previous frame to the front, so the filter's memory
  // carries over between frames; the first frame sees zeros there.
  void Next(std::span<const float, kFrameSamples> frame, const std::array<WeightingTaps, 4>& taps) {
    std::copy(signal.end() - kPast, signal.end(), signal.begin());
    std::copy(frame.begin(), frame.end(), signal.begin() + kPast);
    for (size_t s = 0; s < taps.size(); ++s)
      WeightSpeech(taps[s], signal, kPast + s * kSubframe,
                   std::span<float>(weighted.data() + s * kSubframe, kSubframe));
  }
};

}  // namespace

void FrameTypeFigures::Merge(const FrameTypeFigures& other) {
  frames += other.frames;
  active += other.active;
  distortion.Merge(other.distortion);
  weightedSnr.Merge(other.weightedSnr);
  snr.Merge(other.snr);
  levelDbSum += other.levelDbSum;
}

FrameTypeFigures RoundTripFigures::All() const {
  FrameTypeFigures all;
  for (const FrameTypeFigures& t : types) all.Merge(t);
  return all;
}

// With 160-sample frames at 8000 Hz, 100 frames last 2 s; 500 bytes over that time gives 4000
// bit/s.
double RoundTripFigures::BitsPerSecond() const {
  const double seconds = static_cast<double>(frames) * kFrameSamples / 8000.0;
  return seconds > 0.0 ? 8.0 * static_cast<double>(bytes) / seconds : 0.0;
}

void RoundTripFigures::Merge(const RoundTripFigures& other) {
  for (size_t t = 0; t < types.size(); ++t) types[t].Merge(other.types[t]);
  frames += other.frames;
  bytes += other.bytes;
}

RoundTripFigures MeasureRoundTrip(std::span<const int16_t> pcm, int rateMode, int detect) {
  EncoderSession encoder;
  DecoderSession decoder;
  std::array<uint8_t, kMaxFrameBytes> frame{};
  std::array<int16_t, kFrameSamples> out{};
  WeightedTrack input, synthesis;
  std::array<WeightingTaps, 4> taps;
  RoundTripFigures figures;
  // RMS 20 over a 160-sample frame gives 400 × 160 = 64000.
  const double minEnergy =
      SegmentalSnr::kDefaultMinRms * SegmentalSnr::kDefaultMinRms * kFrameSamples;
  // A trailing partial frame is not coded.
  for (size_t at = 0; at + kFrameSamples <= pcm.size(); at += kFrameSamples) {
    const int bytes =
        encoder.EncodeFrame(pcm.subspan(at, kFrameSamples), 8000, frame, detect, rateMode);
    decoder.DecodeFrame(std::span<const uint8_t>(frame.data(), static_cast<size_t>(bytes)), out,
                        8000, 0, 1);
    ++figures.frames;
    figures.bytes += static_cast<size_t>(bytes);
    for (size_t s = 0; s < taps.size(); ++s)
      taps[s] = WeightingFilterTaps(encoder.UnquantisedLpc()[s]);
    input.Next(encoder.LastSpeech(), taps);
    synthesis.Next(decoder.LastSynthesis(), taps);

    const FrameType type = encoder.LastFrameType();
    FrameTypeFigures& f = figures.types[static_cast<size_t>(type)];
    ++f.frames;
    const double inputEnergy = Energy(encoder.LastSpeech());
    // Both tracks were already advanced, so the filter memory stays continuous across skipped
    // quiet frames.
    if (inputEnergy < minEnergy) continue;
    ++f.active;
    f.snr.AddSegment(encoder.LastSpeech(), decoder.LastSynthesis());
    f.weightedSnr.AddSegment(input.weighted, synthesis.weighted);
    // The floor of 1.0 keeps the log finite when the synthesis is silent; the input energy is at
    // least minEnergy here.
    f.levelDbSum += 10.0 * std::log10(std::max(Energy(decoder.LastSynthesis()), 1.0) / inputEnergy);
    if (type != FrameType::kSilence)
      f.distortion.Add(
          LsfSpectralDistortionDb(encoder.UnquantisedLsf()[3], decoder.LsfState().decoded));
  }
  return figures;
}

}  // namespace vx::metrics
