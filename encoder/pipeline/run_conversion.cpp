// The conversion of one file: blocks of 16-bit PCM, one channel, the rate converted to
// 8000 Hz, 20 ms frames coded and written behind a provisional header that is rewritten
// with the real sample count at the end.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "encoder/pipeline/accepted_rates.h"
#include "encoder/pipeline/conversion_job.h"
#include "wavfile/wave_file.h"

namespace vx {
namespace {

// Captions of the error boxes, for the source and the destination respectively.
constexpr char kWaveFileError[] = "Wave File Error";
constexpr char kVocrixFileError[] = "Vocrix File Error";
constexpr char kTitle[] = "Voice Message";
constexpr char kComment[] = "Nocomment";
constexpr int kCodecRate = 8;  // EncodeFrame's rate code for 8000 Hz input

std::string OpenErrorText(const std::string& path) {
  return "mmioOpen(\"" + path + "\") Error!!";
}

std::string CloseErrorText(const std::string& path, int code) {
  return "mmioClose(\"" + path + "\"):" + std::to_string(code) + " Error!!";
}

// Callers pass the negative value that Open, Read or Tell reported; -2, for example, gives
// strerror(2).
std::string ErrnoText(int64_t negativeErrno) {
  return std::strerror(static_cast<int>(-negativeErrno));
}

// Nearest integer, halves away from zero, saturated to 16 bits.
int16_t ToPcm(double value) {
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3. Then 40000.4 saturates
  // to 32767.
  const double rounded = std::round(value);
  if (rounded <= -32768.0) return -32768;
  if (rounded >= 32767.0) return 32767;
  return static_cast<int16_t>(rounded);
}

}  // namespace

void ConversionJob::Show(const std::string& text, const char* caption) {
  services_.prompter.MessageBox(text, caption, PromptButtons::kOk, PromptIcon::kError);
}

// Keeps only the first reason; later failures leave it as it is. It always returns false, so
// callers can write return Fail(...) or ok = Fail(...).
bool ConversionJob::Fail(std::string why) {
  if (failure_.empty()) failure_ = std::move(why);
  return false;
}

void ConversionJob::SetPercent(int percent) {
  percent_ = percent;
  percentText_ = std::to_string(percent) + " %";
  services_.host.ShowProgress(*this);
}

void ConversionJob::SetStatus(const char* status) {
  // Runs for every block, so it redraws only when the text actually changes.
  if (statusText_ == status) return;
  statusText_ = status;
  services_.host.ShowProgress(*this);
}

// Services one event, then takes a pending abort request: the user confirms it or goes on.
bool ConversionJob::ServiceAndCheckAbort() {
  services_.host.ServiceEvent(*this);
  // A plain load first: the exchange, a locked instruction, only once a request is there (this
  // runs for every sample).
  if (!abortRequested_.load(std::memory_order_relaxed) || !abortRequested_.exchange(false))
    return true;
  // Any answer other than yes resumes the conversion.
  if (services_.host.ConfirmAbort(services_.prompter, "Convert Aboart?(Y/N)") != kAnswerYes)
    return true;
  return Fail("aborted");
}

bool ConversionJob::WriteHeader(ByteStream& file, int32_t sampleCount) {
  // WriteSpeechHeader fills the buffer and returns the byte count beyond its first two bytes. The
  // file receives 2 + n bytes, and a negative n is refused.
  std::array<uint8_t, 2 + kMaxHeaderBytes> header{};
  const int n = encoder_.WriteSpeechHeader(sampleCount, kTitle, kComment,
                                           options_.fixedRate ? 0 : 1, options_.rateMode, header);
  if (n < 0) return Fail("rate mode " + std::to_string(options_.rateMode) + " has no header");
  const auto bytes = std::span<const uint8_t>(header).first(static_cast<size_t>(2 + n));
  if (file.Write(bytes) != static_cast<int64_t>(bytes.size()))
    return Fail("the header cannot be written to " + destination_);
  return true;
}

bool ConversionJob::SetupRates(int rate, int bits, int channels) {
  if (bits != 16) return Fail(std::to_string(bits) + "-bit samples are not converted");
  // Other channel counts cannot be picked from, and 0 would divide by zero.
  if (channels != 1 && channels != 2)
    return Fail(std::to_string(channels) + " channels are not converted");
  channels_ = channels;
  // 8000 Hz input needs no converter; each block is exactly one block of encoder input.
  if (rate == 8000) {
    blockSamples_ = kOutputPerBlock;
    rateConverted_ = false;
  } else {
    SetStatus("Convert Initializing...");
    rateConverted_ = true;
    // The converter is set up from the nominal rate, not the header's value. A rate with no
    // nominal rate gives 0 and is refused.
    const int nominal = NominalRate(rate);
    if (nominal == 0) return Fail(std::to_string(rate) + " Hz is not a rate that is converted");
    // Input samples per block scale with the rate, so 16000 Hz input reads twice kOutputPerBlock
    // and yields about one block of 8000 Hz output. The block is never smaller than the priming
    // count.
    blockSamples_ = std::max(RateConverter::kPrimingValues, rate * kOutputPerBlock / 8000);
    if (converter_.InitRateConverter(nominal, 8000, blockSamples_) != 0)
      return Fail("the rate converter cannot be set up");
    conversionBuffer_.assign(static_cast<size_t>(blockSamples_), 0.0);
  }
  // One block of interleaved sample frames, two bytes per sample per channel.
  inputBlock_.assign(static_cast<size_t>(blockSamples_) * kBytesPerSample * channels_, 0);
  return true;
}

bool ConversionJob::ProcessBlock(int sampleFrames) {
  if (sampleFrames < 0 || sampleFrames > blockSamples_) return Fail("block too large");
  // Index 1 only when stereo input has the right channel chosen; otherwise 0, which is the left or
  // only channel.
  const size_t channel = channels_ == 2 && options_.stereoChannel == StereoChannel::kRight;
  const size_t frameBytes = static_cast<size_t>(channels_) * kBytesPerSample;
  for (int i = 0; i < sampleFrames; ++i) {
    if (!ServiceAndCheckAbort()) return false;
    // Byte offset of the chosen sample. For stereo right at frame 3, that is 3 * 4 + 1 * 2 = 14.
    const uint8_t* p = &inputBlock_[static_cast<size_t>(i) * frameBytes + channel * 2];
    // Little-endian: p[0] is the low byte. Going through uint16_t keeps the sign, so bytes FF FF
    // give -1.
    const auto sample = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    if (rateConverted_) {
      conversionBuffer_[static_cast<size_t>(i)] = sample;
    } else {
      output_[static_cast<size_t>(i)] = sample;
    }
  }
  if (!rateConverted_) {
    // A short last block is padded with zeros, so the encoder always gets a whole block.
    std::fill(output_.begin() + sampleFrames, output_.end(), int16_t{0});
    outputCount_ = kOutputPerBlock;
    return true;
  }

  // The first converted block only primes the converter. ConvertRateBlock then requires exactly
  // kPrimingValues values, and its outputs are dropped, leaving outputCount_ at 0.
  const bool priming = blocksProcessed_ == 0;
  int count = 0;
  if (converter_.ConvertRateBlock(
          std::span<const double>(conversionBuffer_).first(static_cast<size_t>(sampleFrames)),
          converted_, count, priming) != 0) {
    Show("Sampling Frequency Convert Error !!", "");
    return Fail("Sampling Frequency Convert Error !!");
  }
  outputCount_ = 0;
  if (!priming) {
    for (int i = 0; i < count; ++i) {
      output_[static_cast<size_t>(i)] = ToPcm(converted_[static_cast<size_t>(i)]);
      if (!ServiceAndCheckAbort()) return false;
    }
    // Zeros after the count keep the tail of the last frame silent.
    std::fill(output_.begin() + count, output_.end(), int16_t{0});
    outputCount_ = count;
  }
  ++blocksProcessed_;
  return true;
}

// Codes the block's output, one frame per kFrameLength samples, and appends the frames.
bool ConversionJob::EncodeBlock(ByteStream& destination) {
  SetStatus("Encoding...");
  const int detect = options_.fixedRate ? 0 : 1;
  // Frames start at 0, kFrameLength, and so on, below outputCount_. A partial last frame reads the
  // zero padding.
  for (int at = 0; at < outputCount_; at += kFrameLength) {
    if (!ServiceAndCheckAbort()) return false;
    std::array<uint8_t, kFrameRoom> frame{};
    const int bytes =
        encoder_.EncodeFrame(std::span<const int16_t>(output_).subspan(static_cast<size_t>(at)),
                             kCodecRate, frame, detect, options_.rateMode);
    if (bytes <= 0) return Fail("EncodeFrame() refused the block");
    if (destination.Write(std::span<const uint8_t>(frame).first(static_cast<size_t>(bytes))) !=
        bytes) {
      Show("WriteVocrixBuffer() Error!!", "");
      return Fail("WriteVocrixBuffer() Error!!");
    }
    // Each frame's type is tallied. counts_.Frames() later gives the sample count written into the
    // final header.
    switch (FrameTypeOf(frame[0])) {
      case FrameType::kFullRate:
        ++counts_.full;
        break;
      case FrameType::kHalfRate:
        ++counts_.half;
        break;
      case FrameType::kNoise:
        ++counts_.noise;
        break;
      case FrameType::kSilence:
        ++counts_.silence;
        break;
    }
    counts_.frameBytes += bytes;
  }
  return true;
}

ConversionResult ConversionJob::RunConversion() {
  // Every field used by a run is cleared, so the same job can run again.
  counts_ = {};
  failure_.clear();
  destinationCreated_ = false;
  statusText_.clear();
  blocksProcessed_ = 0;
  outputCount_ = 0;
  SetPercent(0);

  int error = 0;
  std::unique_ptr<ByteStream> source = services_.files.Open(source_, FileMode::kRead, error);
  if (!source) {
    Show(OpenErrorText(source_), kWaveFileError);
    Fail(source_ + ": " + ErrnoText(error));
    return ConversionResult::kFailed;
  }
  // The source is read and checked before the destination is created (and so emptied): a
  // file that cannot be converted leaves an existing destination as it was.
  WaveReader reader;
  int rate = 0, bits = 0, channels = 0;
  uint32_t dataBytes = 0;
  if (reader.ReadWaveFormat(*source, rate, bits, channels) != 0 ||
      reader.FindWaveData(*source, dataBytes) != 0) {
    Fail(source_ + ": " + reader.LastError());
    source->Close();
    return ConversionResult::kFailed;
  }
  frameLength_ = kFrameLength;
  if (!SetupRates(rate, bits, channels)) {
    // SetupRates has put its reason in failure_; this prefixes it with the source path.
    failure_ = source_ + ": " + failure_;
    source->Close();
    return ConversionResult::kFailed;
  }
  std::unique_ptr<ByteStream> destination =
      services_.files.Open(destination_, FileMode::kCreate, error);
  if (!destination) {
    Show(OpenErrorText(destination_), kVocrixFileError);
    Fail(destination_ + ": " + ErrnoText(error));
    source->Close();
    return ConversionResult::kFailed;
  }
  // From here on the destination has been created and emptied.
  destinationCreated_ = true;

  bool ok = true;
  // The header's position is kept so the header can be rewritten once the count is known.
  const int64_t headerPosition = destination->Tell();
  if (headerPosition < 0) {
    ok = Fail(destination_ + ": " + ErrnoText(headerPosition));
  } else {
    // -1 marks the sample count as not yet known.
    ok = WriteHeader(*destination, -1);
  }
  if (!ok) {
    destination->Close();
    source->Close();
    return ConversionResult::kFailed;
  }
  // Each file is coded from a fresh encoder state.
  encoder_.EncoderReset();

  const size_t frameBytes = static_cast<size_t>(channels_) * kBytesPerSample;
  // The first read takes exactly kPrimingValues frames when converting, as the priming call
  // requires; later reads take blockSamples_.
  size_t blockFrames = rateConverted_ ? RateConverter::kPrimingValues : blockSamples_;
  uint32_t bytesRead = 0;
  // The loop also runs when bytesRead equals dataBytes. The read then asks for 0 bytes, n is 0,
  // and the break ends the loop.
  while (bytesRead <= dataBytes) {
    // Percent of the data chunk read so far: 50000 of 200000 bytes shows 25.
    SetPercent(dataBytes == 0 ? 0 : static_cast<int>(bytesRead * 100.0 / dataBytes));
    std::fill(inputBlock_.begin(), inputBlock_.end(), uint8_t{0});
    // Reads never pass the end of the data chunk: at most one block, or whatever remains.
    const size_t want = std::min<size_t>(blockFrames * frameBytes, dataBytes - bytesRead);
    const int64_t got = source->Read(std::span(inputBlock_).first(want));
    if (got < 0) {
      Show("mmioRead(\"" + source_ + "\") Error!!", kWaveFileError);
      ok = Fail(source_ + ": " + ErrnoText(got));
      break;
    }
    // No bytes, or less than one sample frame, left: the data has ended. (A last fragment
    // of a sample frame would otherwise give a frame of silence.)
    const int n = static_cast<int>(static_cast<size_t>(got) / frameBytes);
    if (n == 0) break;
    blockFrames = blockSamples_;
    bytesRead += static_cast<uint32_t>(got);
    if (!(ok = ServiceAndCheckAbort())) break;
    SetStatus("Converting...");
    const bool priming = rateConverted_ && blocksProcessed_ == 0;
    if (!(ok = ProcessBlock(n))) break;
    // A priming block produces no output, so nothing is encoded for it.
    if (priming) continue;
    if (!(ok = EncodeBlock(*destination))) break;
  }

  // Finish, also after an abort or a failure: the header counts the frames written.
  const int64_t samples = counts_.Frames() * frameLength_;
  // A count above the int32_t range is written as -1.
  const int32_t sampleCount =
      samples > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(samples);
  // The header is rewritten in place with the final count, even after an abort or a failure.
  if (destination->Seek(headerPosition, SeekOrigin::kBegin) < 0) {
    ok = Fail(destination_ + ": the header cannot be rewritten");
  } else if (!WriteHeader(*destination, sampleCount)) {
    ok = false;
  }
  // Both files are closed in every case. A close error marks the run failed even if everything
  // before it succeeded.
  if (const int result = destination->Close(); result != 0) {
    Show(CloseErrorText(destination_, result), kVocrixFileError);
    ok = Fail(CloseErrorText(destination_, result));
  }
  if (const int result = source->Close(); result != 0) {
    Show(CloseErrorText(source_, result), kWaveFileError);
    ok = Fail(CloseErrorText(source_, result));
  }
  return ok ? ConversionResult::kConverted : ConversionResult::kFailed;
}

}  // namespace vx
