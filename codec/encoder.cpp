#include "codec/encoder.h"

#include <algorithm>

#include "codec/adaptive_search.h"
#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/gain_quantiser.h"
#include "codec/half_rate_prefilter.h"
#include "codec/lpc_analysis.h"
#include "codec/lsf_quantiser.h"
#include "codec/noise_search.h"
#include "codec/open_loop_pitch.h"
#include "codec/pulse_codebook.h"
#include "codec/pulse_search.h"
#include "codec/synthesis.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr size_t kHalfFrame = 80;
constexpr size_t kNewBlockStart = EncoderSession::kSpeechHistory - kHalfFrame;  // 192
constexpr size_t kWindowStartFullRate = 32;
constexpr size_t kWindowStartHalfRate = 12;
constexpr float kMaxPitchGainEstimate = 1.2f;
// Pulse words of the search completed with their quantised gains, the best kept. A second
// word at full rate gained 0.06 dB of weighted SNR for 9 % more of the encoder's work.
constexpr size_t kFullRatePulseWords = 1;
// Pitch choices of a full-rate subframe whose adaptive vectors are filtered; the first and the
// best of the others are completed with pulses and gains. Over the validation voices,
// completing the first two choices gained 0.28 dB of weighted SNR for about 40 % more of the
// encoder's work; two of three as here, 0.34 dB for 47 %; all three, 0.42 dB for 77 %.
constexpr size_t kFullRatePitchChoices = 3;
constexpr size_t kHalfRatePulseWords = 3;
// Best-scoring half-rate pitch lags each completed with pulses and gains, the best kept: a
// second lag gained 0.17 dB of weighted SNR over the validation voices for 38 % more of the
// half-rate encoder's work (a third: 0.08 dB more for as much again).
constexpr size_t kHalfRatePitchChoices = 2;
// Taps of the weighted impulse response with which half rate filters its adaptive and pulse
// vectors against the exact weighted target: the whole 80-sample response gained 0.22 dB of
// weighted SNR over the validation voices against a 6-tap model (40 taps: 0.06 dB less).
constexpr size_t kHalfRateModelTaps = 80;

// PCM to float, +0.01 on even and -0.01 on odd samples: the filters never meet exact zeros.
void PcmToFloat(std::span<const int16_t> pcm, std::span<float> out) {
  for (size_t n = 0; n < out.size(); ++n)
    out[n] = static_cast<float>(pcm[n]) + (n % 2 == 0 ? 0.01f : -0.01f);
}

// <y, y> and <x, y> of an adaptive vector's filtered form y and the target x, and the pitch
// gain estimate gp = <x, y> / (<y, y> + 0.01) limited to 0 .. 1.2.
struct PitchEstimate {
  double yy = 0.0, xy = 0.0;
  float gp = 0.0f;
};

PitchEstimate EstimatePitchGain(std::span<const float> x, std::span<const float> y) {
  const std::array<float, 2> dots = Dots<2>({y, x}, {y, y});
  PitchEstimate estimate;
  estimate.yy = dots[0];
  estimate.xy = dots[1];
  estimate.gp = std::clamp(static_cast<float>(estimate.xy / (estimate.yy + 0.01)), 0.0f,
                           kMaxPitchGainEstimate);
  return estimate;
}

// The pulse target x2 = x - gp y at the pitch gain estimate; c0 and c1 of the gain correlations.
void PulseTarget(std::span<const float> x, std::span<const float> y, const PitchEstimate& pitch,
                 std::span<float> x2, GainCorrelations& correlations) {
  for (size_t n = 0; n < x.size(); ++n) x2[n] = x[n] - pitch.gp * y[n];
  correlations.c0 = pitch.yy + 0.01;
  correlations.c1 = -2.0 * pitch.xy + 0.01;
}

// |x - gp y|^2 - |x|^2 of an adaptive vector's filtered form y at its pitch gain estimate.
double AdaptiveVectorError(const PitchEstimate& pitch) {
  const double gp = pitch.gp;
  return gp * (gp * pitch.yy - 2.0 * pitch.xy);
}

// x and y side by side, widened to double (exact): read by every candidate word's correlations.
using TargetPairs = std::array<std::array<double, 2>, kHalfFrame>;

VX_SUMS_SIDE_BY_SIDE void WidenTargetPairs(std::span<const float> x, std::span<const float> y,
                                           TargetPairs& xy) {
  for (size_t n = 0; n < x.size(); ++n) xy[n] = {x[n], y[n]};
}

// c2, c3 and c4 of the code vector's filtered form z: <z, z>, <x, z> and <y, z> summed as Dots
// sums them, in double over the samples in increasing order and rounded to float, the last
// two side by side. z is +0 before sample `first`: those samples' products would add zeros to
// sums still at +0, and are left out.
VX_SUMS_SIDE_BY_SIDE void CodeCorrelations(const TargetPairs& xy, std::span<const float> z,
                                           size_t first, GainCorrelations& correlations) {
  double zz = 0.0;
  std::array<double, 2> xyz{};
  for (size_t n = first; n < z.size(); ++n) {
    const double zn = z[n];
    zz += zn * zn;
    for (size_t k = 0; k < 2; ++k) xyz[k] += xy[n][k] * zn;
  }
  correlations.c2 = static_cast<float>(zz) + 0.01;
  correlations.c3 = -2.0 * (static_cast<float>(xyz[0]) + 0.01);
  correlations.c4 = 2.0 * (static_cast<float>(xyz[1]) + 0.01);
}

// The count of zeros that lead the code vector c: its filtered form is +0 there, each output
// a sum from +0 of zero products only.
size_t LeadingZeros(std::span<const float> c) {
  size_t n = 0;
  while (n < c.size() && c[n] == 0.0f) ++n;
  return n;
}

// A pulse word with what its gains are coded from.
struct PulseChoice {
  int32_t word = 0;
  float g0 = 0.0f;  // the predicted code gain of its code vector
  SpeechGainChoice gains;
};

// Of the search's kCandidates best pulse words for the target x2 under `response`, the one
// whose quantised gains leave the least weighted error (the first among equals). A word's code
// vector c is its pulses sharpened by sharpen(c) from the first pulse on (the sharpening adds
// earlier samples into later ones only); its filtered form z is the pulses through
// `sharpenedResponse`, the weighted response sharpened alike (sharpening and the weighted
// filter are both causal filters from the subframe's start, so they commute). Its code
// correlations are added to the pitch ones, and the words' gains searched together. c and z
// end holding the chosen word's vectors.
template <size_t kCandidates, typename Sharpen>
PulseChoice ChoosePulseWord(std::span<const float> x, std::span<const float> y,
                            std::span<const float> x2, const PulseResponse& response,
                            std::span<const float> sharpenedResponse, Sharpen sharpen,
                            const GainCorrelations& pitchCorrelations, const GainHistory& history,
                            bool halfRate, std::span<float> c, std::span<float> z) {
  std::array<int32_t, kCandidates> words;
  const size_t count = SearchPulses(x2, response, words);
  std::array<std::array<float, kHalfFrame>, kCandidates> cStore, zStore;
  std::array<GainCorrelations, kCandidates> correlations;
  std::array<float, kCandidates> g0;
  TargetPairs xy;
  WidenTargetPairs(x, y, xy);
  for (size_t n = 0; n < count; ++n) {
    std::span<float> trialC(cStore[n].data(), c.size()), trialZ(zStore[n].data(), z.size());
    BuildPulseVector(words[n], trialC);
    ConvolvePulses(trialC, sharpenedResponse, trialZ);
    const size_t first = LeadingZeros(trialC);  // z is +0 there too
    sharpen(trialC.subspan(first));
    correlations[n] = pitchCorrelations;
    CodeCorrelations(xy, trialZ, first, correlations[n]);
    g0[n] = PredictedGainFactor(trialC, history, halfRate);
  }
  std::array<SpeechGainChoice, kCandidates> gains;
  QuantiseSpeechGains(std::span(correlations).first(count), std::span(g0).first(count), halfRate,
                      std::span(gains).first(count));
  size_t best = 0;
  for (size_t n = 1; n < count; ++n) {
    if (gains[n].error < gains[best].error) best = n;
  }
  std::copy(cStore[best].begin(), cStore[best].begin() + static_cast<std::ptrdiff_t>(c.size()),
            c.begin());
  std::copy(zStore[best].begin(), zStore[best].begin() + static_cast<std::ptrdiff_t>(z.size()),
            z.begin());
  return {words[best], g0[best], gains[best]};
}

}  // namespace

EncoderSession::EncoderSession() {
  EncoderReset();
}

void EncoderSession::ReportCodecError(std::string_view message) const {
  if (errorSink_) errorSink_(message);
}

int EncoderSession::EncoderReset(std::span<const int16_t> priming) {
  if (!priming.empty() && priming.size() != static_cast<size_t>(kLookAhead)) {
    ReportCodecError("Parameter error!");
    return kCodecNoOutput;
  }
  // Build the computed tables now rather than inside the first frame.
  PitchInterpolationVersion1();
  PulseShapeEnergies();
  LpcWindow();
  ResamplerPhasesTo8000();
  GainWordOfBookA();
  GainWordOfBookB();
  NoiseGainEnergyDb(0);  // the table of the gain energies

  frameCounter_ = 0;
  speech_.fill(0.0f);
  highPass_ = {};
  resamplerMemory_.fill(0.0f);
  weighted_.fill(0.0f);
  excitation_.fill(0.0f);
  errorMemory_.fill(0.0f);
  reconstruction_.fill(0.0f);
  synthesisMemory_.fill(0.0f);
  previousLag_ = 0;
  // The decoder starts its sharpening gain at 0; starting alike keeps the first subframes of
  // a stream in lock step.
  sharpeningGain_ = 0.0f;
  noiseSeed_ = kSilenceNoiseSeed;
  analysisLsf_ = kUniformLsf;
  ResetLsfDecoderState(lsfState_);
  gainHistory_.fill(kGainHistoryStartDb);
  activity_ = {};
  lsf_.fill(kUniformLsf);
  lpc_ = {};
  lpcQuantised_ = {};
  words_.fill(0);
  frameType_ = FrameType::kFullRate;

  if (!priming.empty()) {
    std::span<float> lookAhead(speech_.data() + kSpeechHistory - kLookAhead, kLookAhead);
    PcmToFloat(priming, lookAhead);
    HighPassFilter(lookAhead, highPass_);
  }
  return kCodecOk;
}

void EncoderSession::SetCodecVersion(int version) {
  if (version != 1 && version != 2) {
    ReportCodecError("Illegal version\n");
    return;
  }
  codecVersion_ = version;
}

int EncoderSession::WriteSpeechHeader(int32_t sampleCount, std::string_view title,
                                      std::string_view comment, int variableRate, int rateMode,
                                      std::span<uint8_t, 2 + kMaxHeaderBytes> out) {
  SetCodecVersion(kWriterCodecVersion);
  return vx::WriteSpeechHeader(sampleCount, title, comment, variableRate, rateMode, out);
}

int EncoderSession::EncodeFrame(std::span<const int16_t> pcm, int rate, std::span<uint8_t> out,
                                int detect, int rateMode) {
  const int inputCount = FrameSamplesAt(rate);
  if (inputCount == 0) {
    ReportCodecError("Non-supported sampling rate.");
    return 0;
  }
  if (pcm.size() < static_cast<size_t>(inputCount) ||
      out.size() < static_cast<size_t>(kMaxFrameBytes)) {
    ReportCodecError("Parameter error!");
    return 0;
  }
  if (detect != 0 && detect != 1) {
    ReportCodecError("Parameter error!");
    detect = 1;
  }
  const bool halfRateMode = rateMode == 1;

  // First frame of the stream: the adaptive states start from their initial values.
  if (frameCounter_ == 0) {
    analysisLsf_ = kUniformLsf;
    ResetLsfDecoderState(lsfState_);
    activity_ = {};
    gainHistory_.fill(kGainHistoryStartDb);
  }

  // 1. Input at 8000 Hz.
  std::array<float, kFrameSamples11000> input;
  std::array<float, kFrameSamples> frame;
  if (inputCount == kFrameSamples) {
    PcmToFloat(pcm, frame);
  } else {
    PcmToFloat(pcm, input);
    ResampleFrame(ResampleDirection::kTo8000, input, frame, resamplerMemory_, frameCounter_ == 0);
  }

  // 2. Two half-frame steps: shift in 80 samples, pre-filter, analyse.
  for (size_t half = 0; half < 2; ++half)
    AnalyseHalfFrame(std::span<const float>(frame.data() + half * kHalfFrame, kHalfFrame),
                     halfRateMode, half);

  // 3-4. Weighted speech and the open-loop lag of each half.
  std::array<WeightingTaps, 4> taps;
  WeightFrame(halfRateMode, taps);
  const OpenLoopEstimate first = OpenLoopPitch(weighted_, kWeightedPast);
  const OpenLoopEstimate second = OpenLoopPitch(weighted_, kWeightedPast + kHalfFrame);

  // 5. Frame type.
  FrameType type =
      ClassifyFrame(activity_, LastSpeech(), {first.voicing, second.voicing}, detect == 1);
  if (type == FrameType::kFullRate && halfRateMode) type = FrameType::kHalfRate;
  frameType_ = type;

  // 6. LSF quantisation of the fourth subframe's set; the quantised sets by interpolation.
  words_.fill(0);
  if (type == FrameType::kSilence) {
    lpcQuantised_ = {};
  } else {
    LsfVector quantised;
    words_[0] = QuantiseLsf(lsfState_, lsf_[3], type, quantised, lpcQuantised_);
  }

  // 7. Excitation.
  switch (type) {
    case FrameType::kFullRate:
      EncodeFullRateSubframes(taps, {first.lag, second.lag});
      break;
    case FrameType::kHalfRate:
      EncodeHalfRateSubframes(taps, {first.lag, second.lag});
      break;
    case FrameType::kNoise:
      EncodeNoiseSubframes(taps);
      break;
    case FrameType::kSilence:
      EncodeSilenceSubframes();
      break;
  }

  // 8. Age the histories: 146 weighted and 148 excitation samples stay as the past.
  std::copy(weighted_.begin() + kFrameSamples, weighted_.end(), weighted_.begin());
  std::copy(excitation_.begin() + kFrameSamples, excitation_.end(), excitation_.begin());

  // 9-10. Pack.
  const int bytes = PackFrameWords(type, words_, out);

  // 11. The counter never returns to 0 by itself, so the first-frame rules run once.
  frameCounter_ = frameCounter_ >= kFrameCounterWrap ? kFrameCounterRestart : frameCounter_ + 1;
  return bytes;
}

void EncoderSession::AnalyseHalfFrame(std::span<const float> block, bool halfRateMode,
                                      size_t pair) {
  std::copy(speech_.begin() + kHalfFrame, speech_.end(), speech_.begin());
  std::copy(block.begin(), block.end(), speech_.begin() + kNewBlockStart);
  HighPassFilter(std::span<float>(speech_.data() + kNewBlockStart, kHalfFrame), highPass_);
  const size_t windowStart = halfRateMode ? kWindowStartHalfRate : kWindowStartFullRate;
  const LpcAnalysisPair analysis = AnalyseLpc(
      std::span<const float, kLpcWindowLength>(speech_.data() + windowStart, kLpcWindowLength),
      analysisLsf_);
  for (size_t k = 0; k < 2; ++k) {
    lpc_[2 * pair + k] = analysis.lpc[k];
    lsf_[2 * pair + k] = analysis.lsf[k];
  }
}

void EncoderSession::WeightFrame(bool halfRateMode, std::array<WeightingTaps, 4>& taps) {
  // Full rate weights each 40-sample subframe with its own taps; half rate weights each
  // 80-sample half with the taps of its second subframe.
  const size_t length = halfRateMode ? 2 * 40 : 40;
  const size_t step = halfRateMode ? 2 : 1;
  for (size_t k = 0; k < taps.size(); k += step) {
    const size_t own = halfRateMode ? k + 1 : k;
    taps[own] = WeightingFilterTaps(lpc_[own]);
    if (halfRateMode) taps[k] = taps[own];
    WeightSpeech(taps[own], speech_, kFrameStart + 40 * k,
                 std::span<float>(weighted_.data() + kWeightedPast + 40 * k, length));
  }
}

void EncoderSession::UpdateErrorMemory(size_t offset, size_t length) {
  const size_t end = offset + length;
  for (size_t i = 0; i < kErrorMemory; ++i) {
    const size_t n = end - kErrorMemory + i;
    errorMemory_[i] = speech_[kFrameStart + n] - reconstruction_[n];
  }
}

void EncoderSession::UpdateMemories(size_t offset, size_t length, const LpcCoefficients& aq) {
  std::span<const float> u(excitation_.data() + kExcitationPast + offset, length);
  SynthesisFilter(aq, u, std::span<float>(reconstruction_.data() + offset, length),
                  synthesisMemory_, true);
  UpdateErrorMemory(offset, length);
}

void EncoderSession::EncodeFullRateSubframes(const std::array<WeightingTaps, 4>& taps,
                                             const std::array<int, 2>& openLoopLags) {
  constexpr size_t kLength = 40;
  const PitchInterpolationTable& rows = PitchInterpolationRows(codecVersion_);
  for (size_t s = 0; s < 4; ++s) {
    const LpcCoefficients& aq = lpcQuantised_[s];
    const size_t offset = s * kLength;
    const size_t start = kExcitationPast + offset;
    std::span<float> excitation(excitation_.data() + start, kLength);
    std::array<float, kLength> h, e, x, x2, c, z, trialC;

    PredictionError(aq, speech_, kFrameStart + offset, e);
    std::copy(e.begin(), e.end(), excitation.begin());  // stands in for the excitation
    WeightedResponseAndTarget(taps[s], aq, e, errorMemory_, h, x);

    // The search's first pitch choice and the other whose adaptive vector alone leaves the
    // least weighted error are each completed with pulses and quantised gains; the one that
    // leaves the least weighted error is kept (the first among equals). A lag is taken back
    // from its word as the decoder reads it.
    const bool relative = s % 2 == 1;
    std::array<PitchChoice, kFullRatePitchChoices> pitches;
    const size_t count = SearchPitchFullRate(x, h, excitation_, start, openLoopLags[s / 2],
                                             relative, previousLag_, pitches);
    std::array<std::array<float, kLength>, kFullRatePitchChoices> v, y;
    std::array<PitchLag, kFullRatePitchChoices> lags;
    std::array<int, kFullRatePitchChoices> lagMemories;
    std::array<PitchEstimate, kFullRatePitchChoices> estimates;
    size_t other = 0;
    double otherError = 0.0;
    for (size_t n = 0; n < count; ++n) {
      lagMemories[n] = previousLag_;
      DecodePitchWord(pitches[n].word, relative, false, lagMemories[n], lags[n]);
      AdaptiveVector(excitation_, start, v[n], lags[n], rows);
      Convolve(v[n], h, y[n]);
      estimates[n] = EstimatePitchGain(x, y[n]);
      if (n == 0) continue;
      const double error = AdaptiveVectorError(estimates[n]);
      if (other == 0 || error < otherError) other = n, otherError = error;
    }

    size_t kept = 0;
    PulseChoice pulses;
    const std::array<size_t, 2> completed = {0, other};
    // The sharpened response, and the pulse search's view of it, depend on the integer lag
    // alone, and on no lag of the subframe's length or more (sharpening adds to each sample the
    // one a lag before it): the other choice shares the first's when their integer lags are
    // equal or both at least the subframe's length.
    auto sharpeningLag = [&](size_t n) { return std::min(lags[n].t0, static_cast<int>(kLength)); };
    PulseResponse response;
    for (size_t i = 0; i < (other == 0 ? 1u : 2u); ++i) {
      const size_t n = completed[i];
      auto sharpen = [&](std::span<float> vector) {
        SharpenPulses(vector, lags[n].t0, sharpeningGain_);
      };
      if (i == 0 || sharpeningLag(n) != sharpeningLag(0)) {
        std::array<float, kLength> sharpened = h;
        sharpen(sharpened);
        response.Set(sharpened, kLength);
      }
      GainCorrelations correlations;
      PulseTarget(x, y[n], estimates[n], x2, correlations);
      const PulseChoice trial =
          ChoosePulseWord<kFullRatePulseWords>(x, y[n], x2, response, response.Taps(), sharpen,
                                               correlations, gainHistory_, false, trialC, z);
      if (i > 0 && !(trial.gains.error < pulses.gains.error)) continue;
      kept = n;
      pulses = trial;
      c = trialC;
    }
    previousLag_ = lagMemories[kept];
    const int32_t pitchWord = pitches[kept].word;

    CodeSpeechGains(s, offset, false, pulses.g0, pulses.gains.word, v[kept], c, aq);
    words_[1 + 3 * s] = pitchWord;
    words_[2 + 3 * s] = pulses.word;
  }
}

void EncoderSession::CodeSpeechGains(size_t subframe, size_t offset, bool halfRate, float g0,
                                     int32_t gainWord, std::span<const float> v,
                                     std::span<const float> c, const LpcCoefficients& aq) {
  SubframeGains gains;
  DecodeSpeechGainWord(gainWord, halfRate, g0, gainHistory_, gains);
  CombineExcitation(v, c, gains,
                    std::span<float>(excitation_.data() + kExcitationPast + offset, c.size()));
  UpdateMemories(offset, c.size(), aq);
  sharpeningGain_ = NextSharpeningGain(gains.pitch);
  words_[3 + 3 * subframe] = gainWord;
}

void EncoderSession::EncodeHalfRateSubframes(const std::array<WeightingTaps, 4>& taps,
                                             const std::array<int, 2>& openLoopLags) {
  constexpr size_t kLength = 80;
  const PitchInterpolationTable& rows = PitchInterpolationRows(codecVersion_);
  for (size_t s = 0; s < 2; ++s) {
    // The second and fourth quantised sets and weighting taps.
    const LpcCoefficients& aq = lpcQuantised_[2 * s + 1];
    const size_t offset = s * kLength;
    const size_t start = kExcitationPast + offset;
    std::span<float> excitation(excitation_.data() + start, kLength);
    std::array<float, kLength> e, x, y, x2, c, z, hFull;

    PredictionError(aq, speech_, kFrameStart + offset, e);
    std::copy(e.begin(), e.end(), excitation.begin());
    WeightedResponseAndTarget(taps[2 * s + 1], aq, e, errorMemory_, hFull, x);
    std::span<const float> h(hFull.data(), kHalfRateModelTaps);

    std::array<PitchChoice, kHalfRatePitchChoices> pitches;
    std::array<HalfRateAdaptiveVector, kHalfRatePitchChoices> vectors;
    const size_t pitchCount = SearchPitchHalfRate(x, h.first<kHalfRateImpulseTaps>(), excitation_,
                                                  start, openLoopLags[s], rows, pitches, vectors);
    // Each pitch choice completed with its pulses and quantised gains; the one that leaves the
    // least weighted error is coded (the first among equals). The pulses are searched under
    // the unsharpened response, the same for every choice.
    const PulseResponse response(h, kLength);
    PulseChoice pulses;
    size_t chosen = 0;
    int lagAfter = previousLag_;
    for (size_t p = 0; p < pitchCount; ++p) {
      int previousLag = previousLag_;
      PitchLag lag;
      DecodePitchWord(pitches[p].word, false, false, previousLag, lag);
      std::array<float, kLength> trialC;
      Convolve(vectors[p], h, y);

      GainCorrelations correlations;
      PulseTarget(x, y, EstimatePitchGain(x, y), x2, correlations);
      HalfRatePitchPrefilter(x2, lag, sharpeningGain_, rows);
      auto sharpen = [&](std::span<float> vector) {
        SharpenPulsesFractional(vector, lag, sharpeningGain_, rows);
      };
      std::array<float, kLength> sharpened{};
      std::copy(h.begin(), h.end(), sharpened.begin());
      sharpen(sharpened);
      const PulseChoice trial = ChoosePulseWord<kHalfRatePulseWords>(
          x, y, x2, response, sharpened, sharpen, correlations, gainHistory_, true, trialC, z);
      if (p == 0 || trial.gains.error < pulses.gains.error) {
        pulses = trial;
        chosen = p;
        lagAfter = previousLag;
        c = trialC;
      }
    }
    previousLag_ = lagAfter;

    CodeSpeechGains(s, offset, true, pulses.g0, pulses.gains.word, vectors[chosen], c, aq);
    words_[1 + 3 * s] = pitches[chosen].word;
    words_[2 + 3 * s] = pulses.word;
  }
}

void EncoderSession::EncodeNoiseSubframes(const std::array<WeightingTaps, 4>& taps) {
  constexpr size_t kLength = 40;
  for (size_t s = 0; s < 4; ++s) {
    const LpcCoefficients& aq = lpcQuantised_[s];
    const size_t offset = s * kLength;
    std::span<float> excitation(excitation_.data() + kExcitationPast + offset, kLength);
    std::array<float, kLength> h, e, x, c, z;

    PredictionError(aq, speech_, kFrameStart + offset, e);
    WeightedResponseAndTarget(taps[s], aq, e, errorMemory_, h, x);

    const int32_t noiseWord = SearchNoiseVector(x, h);
    previousLag_ = 0;
    BuildNoiseVector(noiseWord, c);
    Convolve(c, h, z);
    const std::array<float, 2> dots = Dots<2>({z, x}, {z, x});
    const double c2 = dots[0] + 0.01;
    const double c5 = dots[1];
    const float g0 = PredictedGainFactor(c, gainHistory_, false);
    const int32_t gainWord = QuantiseNoiseGain(c2, c5, g0);
    SubframeGains gains;
    DecodeNoiseGainWord(gainWord, g0, gainHistory_, gains);
    CombineExcitation({}, c, gains, excitation);
    UpdateMemories(offset, kLength, aq);
    sharpeningGain_ = kSharpeningGainNoPitch;

    words_[2 + 3 * s] = noiseWord;
    words_[3 + 3 * s] = gainWord;
  }
}

void EncoderSession::EncodeSilenceSubframes() {
  constexpr size_t kLength = 40;
  for (size_t s = 0; s < 4; ++s) {
    const size_t offset = s * kLength;
    std::span<float> excitation(excitation_.data() + kExcitationPast + offset, kLength);
    SilenceExcitation(excitation, noiseSeed_);
    // The generator noise is its own reconstruction, as in the decoder.
    std::copy(excitation.begin(), excitation.end(), reconstruction_.begin() + offset);
    std::copy(excitation.end() - kLpcOrder, excitation.end(), synthesisMemory_.begin());
    UpdateErrorMemory(offset, kLength);
  }
  previousLag_ = 0;
  sharpeningGain_ = kSharpeningGainNoPitch;
}

}  // namespace vx
