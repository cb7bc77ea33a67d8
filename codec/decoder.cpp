#include "codec/decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "codec/derived_tables.h"
#include "codec/pulse_codebook.h"
#include "codec/synthesis.h"

namespace vx {

DecoderSession::DecoderSession() {
  DecoderReset();
}

void DecoderSession::DecoderReset() {
  frameCounter_ = 0;
  savedWords_.fill(0);
  savedType_ = FrameType::kNoise;
  excitation_.fill(0.0f);
  synthesis_.fill(0.0f);
  synthesisMemory_.fill(0.0f);
  output_.fill(0.0f);
  previousLag_ = 0;
  sharpeningGain_ = 0.0f;
  previousGains_ = {};
  noiseSeed_ = kSilenceNoiseSeed;
  resamplerMemory_.fill(0.0f);
  ResetLsfDecoderState(lsf_);
  gainHistory_.fill(kGainHistoryStartDb);
  ResetPostfilter(postfilter_);
  // Build the computed tables now rather than inside the first frame.
  PitchInterpolationVersion1();
  PulseShapeEnergies();
  ResamplerPhasesTo11000();
  NoiseGainEnergyDb(0);  // the table of the gain energies
}

void DecoderSession::SetCodecVersion(int version) {
  if (version != 1 && version != 2) {
    ReportCodecError("Illegal version\n");
    return;
  }
  codecVersion_ = version;
}

void DecoderSession::ReportCodecError(std::string_view message) const {
  if (errorSink_) errorSink_(message);
}

int DecoderSession::DecodeFrame(std::span<const uint8_t> frame, std::span<int16_t> pcm, int rate,
                                int badFrame, int streamType) {
  const int samples = FrameSamplesAt(rate);
  if (samples == 0) {
    ReportCodecError("Non-supported sampling rate.");
    return kCodecNoOutput;
  }
  if (pcm.size() < static_cast<size_t>(samples)) {
    ReportCodecError("Parameter error.");
    return kCodecNoOutput;
  }
  // Frames decode with the stream types 1 to 4; ReadAndDecodeFrame reads 13 and 14 as 1.
  const std::optional<FrameType> streamFrameType =
      streamType >= kStreamVariable && streamType <= kStreamFixedHalf
          ? StreamFrameType(streamType, frame.empty() ? 0 : frame[0])
          : std::nullopt;
  if (!streamFrameType) {
    ReportCodecError("Wrong data.");
    return kCodecUnsupportedMode;
  }
  FrameType type = *streamFrameType;

  // A corrupt stream can drive the synthesis far beyond full scale, to infinities or NaN, which
  // the excitation history and the filter memories would carry on into the frames after it;
  // the session then starts over as at the start of a stream.
  if (!SignalStateInRange()) DecoderReset();

  // Concealment: a lost frame repeats the words of the last good non-silence frame.
  const bool bad = badFrame != 0;
  FrameWords words{};
  if (type != FrameType::kSilence) {
    UnpackFrameWords(frame, type, words);
    if (bad) {
      words = savedWords_;
      type = savedType_;
    } else {
      savedWords_ = words;
      savedType_ = type;
    }
  }

  const bool firstFrame = frameCounter_ == 0;
  if (firstFrame) {
    ResetLsfDecoderState(lsf_);
    gainHistory_.fill(kGainHistoryStartDb);
  }

  int status = kCodecOk;
  if (type == FrameType::kSilence) {
    DecodeSilenceSubframes();
  } else {
    LsfVector lsf;
    status |= DecodeLsf(lsf_, words[0], type, bad, lsf);
    std::array<LpcCoefficients, 4> lpc;
    QuarterLpcSets(lsf_, lsf, type, lpc);
    if (type == FrameType::kNoise) {
      DecodeNoiseSubframes(bad, words, lpc, status);
    } else {
      DecodeSpeechSubframes(type, bad, words, lpc, status);
    }
  }

  // Keep the last 148 excitation samples as the next frame's past.
  std::copy(excitation_.begin() + kFrameSamples, excitation_.end(), excitation_.begin());

  if (samples == kFrameSamples) {
    FloatToPcm(output_, pcm.first(kFrameSamples));
  } else {
    ResampleFrame(ResampleDirection::kTo11000, output_, upsampled_, resamplerMemory_, firstFrame);
    FloatToPcm(upsampled_, pcm.first(kFrameSamples11000));
  }

  frameCounter_ = frameCounter_ >= kFrameCounterWrap ? kFrameCounterRestart : frameCounter_ + 1;
  return status;
}

bool DecoderSession::SignalStateInRange() const {
  // Between frames the excitation's last 148 samples are copies of its first 148 (each frame
  // ends by moving them there), so its first 160 hold every value it holds.
  static_assert(kExcitationPast <= kFrameSamples);
  return InSignalRange(std::span(excitation_).first(kFrameSamples)) &&
         InSignalRange(synthesisMemory_) && InSignalRange(resamplerMemory_) &&
         PostfilterStateInRange(postfilter_);
}

void DecoderSession::DecodeSpeechSubframes(FrameType type, bool bad, const FrameWords& words,
                                           const std::array<LpcCoefficients, 4>& lpc, int& status) {
  const bool half = type == FrameType::kHalfRate;
  const size_t length = half ? 80 : 40;
  const size_t count = kFrameSamples / length;
  const PitchInterpolationTable& rows = PitchInterpolationRows(codecVersion_);
  // The lags, code vectors and gain books of all subframes first: they follow from the words
  // and the gain history alone, not from the excitation, and the code gain factors g0 of the
  // subframes are then computed side by side.
  std::array<float, kFrameSamples> codes;
  std::array<PitchLag, 4> lags;
  std::array<bool, 4> adaptive;
  std::array<SubframeGains, 4> gains;
  std::array<GainHistory, 4> histories;
  // After a lag out of range the rest of the frame has no adaptive vector and no sharpening.
  bool pitchError = false;
  for (size_t s = 0; s < count; ++s) {
    const bool relative = !half && (s % 2 == 1);
    const int pitchStatus = DecodePitchWord(words[1 + 3 * s], relative, bad, previousLag_, lags[s]);
    if (pitchStatus != kCodecOk) {
      pitchError = true;
      status |= pitchStatus;
    }
    adaptive[s] = !pitchError;

    std::span<float> c(codes.data() + s * length, length);
    status |= BuildPulseVector(words[2 + 3 * s], c);
    if (!pitchError) {
      if (half) {
        SharpenPulsesFractional(c, lags[s], sharpeningGain_, rows);
      } else {
        SharpenPulses(c, lags[s].t0, sharpeningGain_);
      }
    }

    if (bad) {
      gains[s] = ConcealGains(s == 0 ? previousGains_ : gains[s - 1], gainHistory_);
    } else {
      // With g0 = 1 the code gain is the books' factor alone, scaled by g0 below.
      histories[s] = gainHistory_;
      status |= DecodeSpeechGainWord(words[3 + 3 * s], half, 1.0f, gainHistory_, gains[s]);
    }
    sharpeningGain_ = NextSharpeningGain(gains[s].pitch);
  }
  if (!bad) {
    std::array<float, 4> g0;
    PredictedGainFactors(std::span(codes.data(), kFrameSamples), std::span(histories.data(), count),
                         half, g0);
    for (size_t s = 0; s < count; ++s) gains[s].code = g0[s] * gains[s].code;
  }

  // Half-rate subframes use the LPC sets of the second and fourth quarter.
  std::array<LpcCoefficients, 4> sets;
  for (size_t s = 0; s < count; ++s) sets[s] = lpc[half ? 2 * s + 1 : s];
  std::array<PostfilterSetFilters, 4> filters;
  SubframeFilters(std::span(sets.data(), count), type, filters);

  // Each subframe's level matching is completed in the next one's postfilter pass, the last
  // one's after the loop.
  LevelMatch pending;
  for (size_t s = 0; s < count; ++s) {
    const size_t start = kExcitationPast + s * length;
    std::span<float> excitation(excitation_.data() + start, length);
    // The adaptive vector is built in place; after a pitch error the subframe's part of the
    // history keeps what it held.
    if (adaptive[s]) AdaptiveVector(excitation_, start, excitation, lags[s], rows);
    CombineExcitation(excitation, std::span(codes.data() + s * length, length), gains[s],
                      excitation);
    pending = PostfilterPending(postfilter_, excitation, sets[s], filters[s], lags[s].t0, type,
                                synthesisMemory_,
                                std::span<float>(synthesis_.data() + s * length, length),
                                std::span<float>(output_.data() + s * length, length), pending);
    previousGains_ = gains[s];
  }
  MatchLevel(postfilter_, pending);
}

void DecoderSession::DecodeNoiseSubframes(bool bad, const FrameWords& words,
                                          const std::array<LpcCoefficients, 4>& lpc, int& status) {
  constexpr size_t kLength = 40;
  // The code vectors and levels of all subframes first, then their g0 side by side, as for
  // speech.
  std::array<float, kFrameSamples> codes;
  std::array<SubframeGains, 4> gains;
  std::array<GainHistory, 4> histories;
  for (size_t s = 0; s < 4; ++s) {
    std::span<float, kLength> code(codes.data() + s * kLength, kLength);
    status |= BuildNoiseVector(words[2 + 3 * s], code);
    if (bad) {
      gains[s] = ConcealGains(s == 0 ? previousGains_ : gains[s - 1], gainHistory_);
    } else {
      histories[s] = gainHistory_;
      status |= DecodeNoiseGainWord(words[3 + 3 * s], 1.0f, gainHistory_, gains[s]);
    }
  }
  if (!bad) {
    std::array<float, 4> g0;
    PredictedGainFactors(codes, histories, false, g0);
    for (size_t s = 0; s < 4; ++s) gains[s].code = g0[s] * gains[s].code;
  }

  std::array<PostfilterSetFilters, 4> filters;
  SubframeFilters(lpc, FrameType::kNoise, filters);
  for (size_t s = 0; s < 4; ++s) {
    std::span<float> excitation(excitation_.data() + kExcitationPast + s * kLength, kLength);
    CombineExcitation({}, std::span(codes.data() + s * kLength, kLength), gains[s], excitation);
    Postfilter(postfilter_, excitation, lpc[s], filters[s], 0, FrameType::kNoise, synthesisMemory_,
               std::span<float>(synthesis_.data() + s * kLength, kLength),
               std::span<float>(output_.data() + s * kLength, kLength));
    previousGains_ = gains[s];
  }
  previousLag_ = 0;
  sharpeningGain_ = kSharpeningGainNoPitch;
}

void DecoderSession::DecodeSilenceSubframes() {
  constexpr size_t kLength = 40;
  for (size_t s = 0; s < 4; ++s) {
    std::span<float> excitation(excitation_.data() + kExcitationPast + s * kLength, kLength);
    SilenceExcitation(excitation, noiseSeed_);
    std::copy(excitation.begin(), excitation.end(), synthesis_.begin() + s * kLength);
    std::copy(excitation.end() - kLpcOrder, excitation.end(), synthesisMemory_.begin());
    SilencePostfilter(postfilter_, excitation,
                      std::span<float>(output_.data() + s * kLength, kLength));
  }
  previousLag_ = 0;
  sharpeningGain_ = kSharpeningGainNoPitch;
  previousGains_ = {};
}

int DecoderSession::GetVocrixHeader(ByteStream& file, int32_t& sampleCount, int& streamType,
                                    SpeechHeaderInfo* infoOut) {
  SpeechHeaderInfo info;
  int result = 1;
  std::array<uint8_t, 2> prefix{};
  std::array<uint8_t, kMaxHeaderBytes> header{};
  if (file.Read(prefix) != 2) {
    ReportCodecError("Cannot read file");
  } else {
    const int n = (prefix[0] << 8) | prefix[1];
    std::span<uint8_t> bytes(header.data(), std::min(n, kMaxHeaderBytes));
    if (n < kMinHeaderBytes || n > kMaxHeaderBytes) {
      ReportCodecError("Non Supported Header.");
    } else if (file.Read(bytes) != n) {
      ReportCodecError("Cannot read file");
    } else {
      const int status = ParseSpeechHeader(bytes, info);
      if (info.codecVersion != 0) SetCodecVersion(info.codecVersion);
      switch (status) {
        case kCodecOk:
          result = 0;
          break;
        case kCodecUnsupportedMode:
          ReportCodecError("Non Supported Bitrate.");
          break;
        case kCodecUnsupportedSampling:
          ReportCodecError("Non Supported Sampling");
          break;
        case kCodecUnsupportedVersion:
          ReportCodecError("Non Supported Version.");
          break;
        case kCodecWrongMagic:
          ReportCodecError("Non Supported Header.");
          break;
        default:
          ReportCodecError("Other Error.");
          break;
      }
    }
  }
  sampleCount = info.sampleCount;
  streamType = info.streamType;
  if (infoOut) *infoOut = info;
  DecoderReset();
  return result;
}

int DecoderSession::ReadAndDecodeFrame(ByteStream& file, std::span<uint8_t> out, int rateCode,
                                       int streamType, bool skip) {
  if (streamType == kStreamVariableFull || streamType == kStreamVariableHalf)
    streamType = kStreamVariable;
  const int samples = FrameSamplesAt(rateCode);
  if (samples == 0) {
    ReportCodecError("Non-supported sampling rate.");
    return -EINVAL;
  }
  std::array<uint8_t, kMaxFrameBytes> frame{};
  int64_t got = 0;
  if (IsVariableRateStream(streamType)) {
    got = file.Read(std::span<uint8_t>(frame.data(), 1));
    if (got <= 0) return static_cast<int>(got);
    const int n = StreamFrameBytes(streamType, frame[0]);
    if (n > 1) {
      const int64_t rest =
          file.Read(std::span<uint8_t>(frame.data() + 1, static_cast<size_t>(n - 1)));
      if (rest < 0) return static_cast<int>(rest);
      got += rest;
    }
  } else if (const int n = StreamFrameBytes(streamType, 0); n > 0) {
    got = file.Read(std::span<uint8_t>(frame.data(), static_cast<size_t>(n)));
    if (got <= 0) return static_cast<int>(got);
  } else {
    ReportCodecError("Wrong data.");
    return 0;
  }

  const int bytes = samples * static_cast<int>(sizeof(int16_t));
  if (out.size() < static_cast<size_t>(bytes)) {
    // Leave the frame unread so the caller can come back with more space.
    const int64_t back = file.Seek(-got, SeekOrigin::kCurrent);
    return back < 0 ? static_cast<int>(back) : kCodecNoOutput;
  }
  if (!skip) {
    DecodeFrame(frame, pcm_, rateCode, 0, streamType);
    std::memcpy(out.data(), pcm_.data(), static_cast<size_t>(bytes));
  }
  return bytes;
}

}  // namespace vx
