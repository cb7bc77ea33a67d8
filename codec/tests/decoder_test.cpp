/*
 * Exercises the decoder session from both ends: stream reading through GetVocrixHeader and
 * ReadAndDecodeFrame, and single frames through DecodeFrame. The fixture sends each reported
 * message into messages_, and Open must run before ReadAndDecodeFrame, because it reads the header
 * and leaves the stream at the first frame (offset 48 in these streams). Streams are built from
 * SpeechStream and PackedFrame, and a separate reference session decoding the same bytes with
 * DecodeFrame serves as the expected result for stream decoding. Later tests cover concealment,
 * codec version, counter wrap, copying and recovery after overflow.
 */
#include "codec/decoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "codec/lsf_decoder.h"
#include "codec/synthesis.h"
#include "io/fault_stream.h"
#include "io/memory_stream.h"
#include "testsupport/test_speech.h"
#include "testsupport/test_streams.h"

namespace vx {
namespace {

using test::PackedFrame;
using test::RandomWords;
using test::SpeechStream;

class DecoderTest : public testing::Test {
 protected:
  void SetUp() override {
    // Collects every reported message in order, so tests can compare the exact sequence a series
    // of calls produces.
    session_.SetErrorSink([this](std::string_view m) { messages_.emplace_back(m); });
  }
  // Opens a stream and reads its header.
  void Open(MemoryStream& file) {
    int32_t count;
    // ASSERT in a void helper only returns from Open, so a failed header stops the calling test's
    // checks only through the fatal-failure flag.
    ASSERT_EQ(session_.GetVocrixHeader(file, count, streamType_), 0);
  }
  std::vector<int16_t> Decode(DecoderSession& session, const std::vector<uint8_t>& frame,
                              int rate = 8000, int bad = 0, int streamType = 1) {
    // Prefilled with 0x5555 and sized for the 11 kHz case (220 samples), so samples the decoder
    // never wrote stay recognisable.
    std::vector<int16_t> pcm(220, 0x5555);
    // kCodecValueOutOfRange is masked off so frames whose values needed limiting still count as
    // decoded.
    EXPECT_EQ(session.DecodeFrame(frame, pcm, rate, bad, streamType) & ~kCodecValueOutOfRange, 0);
    // 8 and 8000 both mean 160 samples; every other accepted rate yields 220.
    pcm.resize(rate == 8000 || rate == 8 ? 160 : 220);
    return pcm;
  }
  DecoderSession session_;
  std::vector<std::string> messages_;
  int streamType_ = 0;
};

// The words come from RandomWords for the same type, so the packed frame carries that type's
// layout.
std::vector<uint8_t> RandomFrame(std::mt19937& random, FrameType type) {
  return PackedFrame(type, RandomWords(random, type));
}

TEST_F(DecoderTest, VariableRateFramesAreDelimitedByTheirType) {
  std::mt19937 random(11);
  const std::vector<uint8_t> stream = SpeechStream(
      1, 0,
      {PackedFrame(FrameType::kSilence), RandomFrame(random, FrameType::kNoise),
       RandomFrame(random, FrameType::kFullRate), RandomFrame(random, FrameType::kHalfRate)});
  // Each stream type passed by the caller is tried on the same bytes; in every case the frame
  // lengths come from each frame's own type, not from the argument.
  for (int type : {13, 1, 2, 14}) {
    SCOPED_TRACE(type);
    MemoryStream file(stream);
    Open(file);
    EXPECT_EQ(streamType_, 13);
    const int64_t start = file.Tell();
    // The header of these streams is 48 bytes, so the first frame starts there.
    EXPECT_EQ(start, 48);
    std::vector<uint8_t> out(320);
    int64_t expected = start;
    // Byte counts of silence, noise, full-rate and half-rate frames, in the order the stream holds
    // them; each call still returns 320 bytes, 160 samples of two bytes.
    for (int bytes : {1, 5, 19, 12}) {
      ASSERT_EQ(session_.ReadAndDecodeFrame(file, out, 8, type, false), 320);
      expected += bytes;
      EXPECT_EQ(file.Tell(), expected);
    }
    // End of data returns 0, and the counter shows only the four decoded frames.
    EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, type, false), 0);
    EXPECT_EQ(session_.FrameCounter(), 4);
  }
}

// In fixed-rate streams the frame size comes from the header's rate mode (19 bytes for mode 0, 12
// for mode 1), even though 0x02 in the first byte would mean silence in a variable-rate stream.
TEST_F(DecoderTest, FixedRateStreamsIgnoreTheFirstByte) {
  for (int rateMode : {0, 1}) {
    const int bytes = rateMode == 0 ? 19 : 12;
    std::vector<uint8_t> frame(static_cast<size_t>(bytes), 0x5A);
    frame[0] = 0x02;  // says silence
    MemoryStream file(SpeechStream(0, rateMode, {frame, frame}));
    Open(file);
    EXPECT_EQ(streamType_, rateMode == 0 ? 3 : 4);
    const int64_t start = file.Tell();
    std::vector<uint8_t> out(320);
    ASSERT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 320);
    EXPECT_EQ(file.Tell(), start + bytes);
    ASSERT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 320);
    EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 0);
  }
}

// 0x01 and 0x05 differ only in bit 2; both sessions decode identical PCM and record a full-rate
// frame.
TEST_F(DecoderTest, BitsTwoAndThreeOfTheFirstByteDoNotMatter) {
  std::mt19937 random(12);
  std::vector<uint8_t> a = RandomFrame(random, FrameType::kFullRate);
  std::vector<uint8_t> b = a;
  a[0] = static_cast<uint8_t>((a[0] & 0xF0) | 0x01);
  b[0] = static_cast<uint8_t>((b[0] & 0xF0) | 0x05);
  DecoderSession other;
  EXPECT_EQ(Decode(session_, a), Decode(other, b));
  EXPECT_EQ(session_.LsfState().previousType, FrameType::kFullRate);
}

TEST_F(DecoderTest, TooLittleOutputSpaceLeavesTheFrameUnread) {
  std::mt19937 random(13);
  MemoryStream file(SpeechStream(1, 0, {RandomFrame(random, FrameType::kFullRate)}));
  Open(file);
  const int64_t start = file.Tell();
  std::vector<uint8_t> out(439, 0xAB);
  // 319 bytes is one short of the 320 that 160 samples need: nothing is written and the stream is
  // put back at the frame start.
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, std::span(out).first(319), 8, 1, false),
            kCodecNoOutput);
  EXPECT_EQ(file.Tell(), start);
  // At rate 11 the frame needs 440 bytes, one more than the 439 offered, so this is refused as
  // well.
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 11, 1, false), kCodecNoOutput);
  EXPECT_EQ(file.Tell(), start);
  // Neither refusal touched the buffer or counted a frame; the next call with room reads the full
  // 19 bytes.
  EXPECT_EQ(out, std::vector<uint8_t>(439, 0xAB));
  EXPECT_EQ(session_.FrameCounter(), 0);
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, 1, false), 320);
  EXPECT_EQ(file.Tell(), start + 19);
}

TEST_F(DecoderTest, OutputIsNativePcmAtAnyAlignment) {
  std::mt19937 random(14);
  const std::vector<uint8_t> frame = RandomFrame(random, FrameType::kHalfRate);
  MemoryStream file(SpeechStream(1, 1, {frame}));
  Open(file);
  std::vector<uint8_t> out(442, 0);
  // The span starts at byte 1, an odd address for int16_t samples, and is 441 bytes long, one more
  // than the 440 bytes of 220 samples.
  ASSERT_EQ(
      session_.ReadAndDecodeFrame(file, std::span(out).subspan(1, 441), 11, streamType_, false),
      440);
  DecoderSession reference;
  const std::vector<int16_t> pcm = Decode(reference, frame, 11025);
  std::vector<int16_t> got(220);
  // memcpy compares the raw bytes in native order against the reference decode; byte 441 staying 0
  // shows nothing was written past 440.
  std::memcpy(got.data(), out.data() + 1, 440);
  EXPECT_EQ(got, pcm);
  EXPECT_EQ(out[441], 0);
}

TEST_F(DecoderTest, ShortReadInsideAFrameDecodesTheMissingBytesAsZero) {
  std::mt19937 random(15);
  const std::vector<uint8_t> frame = RandomFrame(random, FrameType::kFullRate);
  const std::vector<uint8_t> stream = SpeechStream(1, 0, {frame});
  FaultPlan plan;
  // The stream ends seven bytes before the frame's end, so the read is short inside the frame.
  plan.readEndsAt = static_cast<int64_t>(stream.size()) - 7;
  FaultStream file(std::make_unique<MemoryStream>(stream), plan);
  int32_t count;
  ASSERT_EQ(session_.GetVocrixHeader(file, count, streamType_), 0);
  std::vector<uint8_t> out(320);
  ASSERT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 320);
  std::vector<uint8_t> truncated(frame.begin(), frame.end() - 7);
  // The expected frame is the received part zero-padded to the full 19 bytes.
  truncated.resize(19, 0);
  DecoderSession reference;
  const std::vector<int16_t> expected = Decode(reference, truncated);
  EXPECT_EQ(std::memcmp(out.data(), expected.data(), 320), 0);
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 0);
}

TEST_F(DecoderTest, ReadErrorsAreReturned) {
  std::mt19937 random(16);
  const std::vector<uint8_t> stream = SpeechStream(
      1, 0, {RandomFrame(random, FrameType::kFullRate), RandomFrame(random, FrameType::kNoise)});
  // Offset 48 fails on the frame's first byte, 49 inside the frame; both return -EIO.
  for (int64_t failAt : {int64_t{48}, int64_t{49}}) {
    FaultPlan plan;
    plan.readFailsAt = failAt;
    FaultStream file(std::make_unique<MemoryStream>(stream), plan);
    int32_t count;
    ASSERT_EQ(session_.GetVocrixHeader(file, count, streamType_), 0);
    std::vector<uint8_t> out(320);
    EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), -EIO) << failAt;
  }
  // A failed seek back after a refused frame is reported, not hidden behind -128.
  FaultPlan plan;
  plan.failSeekNumber = 0;
  FaultStream file(std::make_unique<MemoryStream>(stream), plan);
  int32_t count;
  ASSERT_EQ(session_.GetVocrixHeader(file, count, streamType_), 0);
  // 100 bytes cannot hold a frame, so the decoder reads it and must seek back; the planned seek
  // failure then surfaces as -EIO.
  std::vector<uint8_t> small(100);
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, small, 8, streamType_, false), -EIO);
}

TEST_F(DecoderTest, SkipDelimitsWithoutDecoding) {
  std::mt19937 random(17);
  MemoryStream file(SpeechStream(1, 0, {RandomFrame(random, FrameType::kHalfRate)}));
  Open(file);
  std::vector<uint8_t> out(440, 0xCD);
  // With skip set, the call advances past the 12-byte half-rate frame and returns the 440 bytes it
  // would have written at rate 11, but writes none and counts no frame.
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 11, 1, true), 440);
  EXPECT_EQ(file.Tell(), 48 + 12);
  EXPECT_EQ(session_.FrameCounter(), 0);
  EXPECT_EQ(out, std::vector<uint8_t>(440, 0xCD));
}

TEST_F(DecoderTest, UnsupportedRequestsProduceNothing) {
  std::mt19937 random(18);
  MemoryStream file(SpeechStream(1, 0, {RandomFrame(random, FrameType::kFullRate)}));
  Open(file);
  std::vector<uint8_t> out(440);
  // Rate 16 is refused with -EINVAL before any byte is read; stream type 5 then returns 0, also
  // without reading.
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 16, 1, false), -EINVAL);
  EXPECT_EQ(file.Tell(), 48);
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, 5, false), 0);
  EXPECT_EQ(file.Tell(), 48);

  const std::vector<uint8_t> frame = RandomFrame(random, FrameType::kFullRate);
  std::vector<int16_t> pcm(220, 7);
  // Refusals of DecodeFrame: rate 16000, spans one sample short at 8 and at 11025 Hz, and stream
  // types 0 and 13, which are the variable-rate tag here.
  EXPECT_EQ(session_.DecodeFrame(frame, pcm, 16000, 0, 1), kCodecNoOutput);
  EXPECT_EQ(session_.DecodeFrame(frame, std::span(pcm).first(159), 8, 0, 1), kCodecNoOutput);
  EXPECT_EQ(session_.DecodeFrame(frame, std::span(pcm).first(219), 11025, 0, 1), kCodecNoOutput);
  EXPECT_EQ(session_.DecodeFrame(frame, pcm, 8, 0, 0), kCodecUnsupportedMode);
  EXPECT_EQ(session_.DecodeFrame(frame, pcm, 8, 0, 13), kCodecUnsupportedMode);
  EXPECT_EQ(pcm, std::vector<int16_t>(220, 7));
  EXPECT_EQ(session_.FrameCounter(), 0);
  // One message per refused call, in call order: rate and type from ReadAndDecodeFrame, then rate,
  // two short spans and two stream types from DecodeFrame.
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"Non-supported sampling rate.", "Wrong data.",
                                      "Non-supported sampling rate.", "Parameter error.",
                                      "Parameter error.", "Wrong data.", "Wrong data."}));
}

TEST_F(DecoderTest, OutputRatesWriteTheirSampleCounts) {
  std::mt19937 random(19);
  const std::vector<uint8_t> frame = RandomFrame(random, FrameType::kFullRate);
  // Each spelling of a rate writes exactly its count: the sample just past the count keeps 0x5555
  // and the last counted one has changed.
  for (int rate : {8, 8000, 11, 11000, 11025}) {
    DecoderSession session;
    std::vector<int16_t> pcm(221, 0x5555);
    EXPECT_EQ(session.DecodeFrame(frame, pcm, rate, 0, 1) & ~kCodecValueOutOfRange, 0) << rate;
    const size_t written = rate == 8 || rate == 8000 ? 160 : 220;
    EXPECT_EQ(pcm[written], 0x5555) << rate;
    EXPECT_NE(pcm[written - 1], 0x5555) << rate;
  }
}

TEST_F(DecoderTest, HeaderWithoutFramesDecodesToNothing) {
  // Header with a frame count of 0 and no frame bytes.
  MemoryStream file(SpeechStream(1, 0, {}, 0));
  Open(file);
  std::vector<uint8_t> out(320);
  EXPECT_EQ(session_.ReadAndDecodeFrame(file, out, 8, streamType_, false), 0);
}

TEST_F(DecoderTest, GetVocrixHeaderRefusesBadHeaders) {
  struct Case {
    const char* name;
    size_t offset;  // into prefix + header
    uint8_t value;
    const char* message;
    int codecVersion;  // selected even when a later check fails
  };
  // Each case overwrites one byte of an otherwise valid header; codecVersion is the version the
  // session holds after the refusal.
  const Case cases[] = {
      {"length 21", 1, 21, "Non Supported Header.", 2},
      {"length 279", 0, 1, "Non Supported Header.", 2},  // 0x012E
      {"magic", 2, 'W', "Non Supported Header.", 2},
      {"version", 9, '8', "Non Supported Version.", 2},
      {"sampling", 14, 1, "Non Supported Sampling", 1},
      {"coding mode", 15, 0, "Non Supported Bitrate.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> stream = SpeechStream(1, 0, {PackedFrame(FrameType::kSilence)}, 320);
    // Writes the older generation's tag over the 8 bytes at offset 6, so version 1 is selected
    // before the sampling or mode check fails.
    if (c.codecVersion == 1) std::memcpy(stream.data() + 6, "VX960401", 8);
    stream[c.offset] = c.value;
    MemoryStream file(stream);
    DecoderSession session;
    std::vector<std::string> messages;
    session.SetErrorSink([&](std::string_view m) { messages.emplace_back(m); });
    // A nonzero counter shows that a refused header still resets it to 0.
    session.SetFrameCounterForTest(9);
    int32_t count = 5;
    int type = 5;
    EXPECT_EQ(session.GetVocrixHeader(file, count, type), 1);
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(session.CodecVersion(), c.codecVersion);
    EXPECT_EQ(session.FrameCounter(), 0) << "reset whatever happened";
  }
}

TEST_F(DecoderTest, GetVocrixHeaderReportsShortFiles) {
  const std::vector<uint8_t> stream = SpeechStream(1, 0, {});
  // Lengths 0, 1, 2 and one byte short of a full header all report the read failure with return
  // value 1.
  for (size_t length : {size_t{0}, size_t{1}, size_t{2}, stream.size() - 1}) {
    MemoryStream file(
        std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(length)));
    messages_.clear();
    int32_t count;
    EXPECT_EQ(session_.GetVocrixHeader(file, count, streamType_), 1) << length;
    EXPECT_EQ(messages_, std::vector<std::string>{"Cannot read file"}) << length;
  }
}

TEST_F(DecoderTest, GetVocrixHeaderSelectsTheVersionAndFillsTheInfo) {
  std::vector<uint8_t> stream = SpeechStream(1, 1, {}, 16000);
  // Older generation: the count comes back as 16000, the stream type is 1, and the title field is
  // filled.
  std::memcpy(stream.data() + 6, "VX960401", 8);
  MemoryStream file(stream);
  int32_t count = 0;
  SpeechHeaderInfo info;
  ASSERT_EQ(session_.GetVocrixHeader(file, count, streamType_, &info), 0);
  EXPECT_EQ(session_.CodecVersion(), 1);
  EXPECT_EQ(count, 16000);
  EXPECT_EQ(streamType_, 1) << "the old generation has no rate tag";
  EXPECT_STREQ(info.title.data(), "Voice Message");
  EXPECT_EQ(file.Tell(), 48);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DecoderTest, IllegalCodecVersionIsReportedAndIgnored) {
  EXPECT_EQ(session_.CodecVersion(), 2);
  // The second call, with version 3, is refused with a message and leaves version 1 in place.
  session_.SetCodecVersion(1);
  session_.SetCodecVersion(3);
  EXPECT_EQ(session_.CodecVersion(), 1);
  EXPECT_EQ(messages_, std::vector<std::string>{"Illegal version\n"});
  session_.DecoderReset();
  // DecoderReset clears decoding state but keeps the selected version.
  EXPECT_EQ(session_.CodecVersion(), 1) << "reset keeps the version";
}

TEST_F(DecoderTest, CodecVersionSelectsThePitchInterpolation) {
  // Pitch word 0: delay 19 1/3, fractional in every subframe.
  std::mt19937 random(20);
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 3; ++i) {
    std::vector<int32_t> words = RandomWords(random, FrameType::kHalfRate);
    // Words 1 and 4 are the pitch words of the two half-rate subframes; zero sets both to the
    // fractional delay.
    words[1] = words[4] = 0;
    frames.push_back(PackedFrame(FrameType::kHalfRate, words));
  }
  DecoderSession v1, v2, v2again;
  v1.SetCodecVersion(1);
  std::vector<int16_t> a, b, c;
  // Three frames are decoded so the interpolated history carries over between frames; two
  // version-2 sessions must still agree.
  for (const auto& f : frames) {
    a = Decode(v1, f);
    b = Decode(v2, f);
    c = Decode(v2again, f);
  }
  EXPECT_NE(a, b);
  EXPECT_EQ(b, c);
}

// Right after a reset the saved words are those of an all-zero noise frame, and the concealed
// gains start from 0: the frame repeats the uniform LSFs with a silent excitation.
TEST_F(DecoderTest, BadFrameRightAfterResetIsASilentNoiseFrame) {
  std::mt19937 random(21);
  const std::vector<int16_t> pcm =
      Decode(session_, RandomFrame(random, FrameType::kFullRate), 8000, 1);
  // Concealment right after reset yields exactly zero PCM and excitation with the reset LSFs, lag
  // 0, sharpening 0.2 and all gain energies at their floor of -14.
  EXPECT_EQ(pcm, std::vector<int16_t>(160, 0));
  for (float x : session_.LastExcitation()) EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(session_.LsfState().decoded, kUniformLsf);
  EXPECT_EQ(session_.PreviousLag(), 0);
  EXPECT_EQ(session_.SharpeningGain(), 0.2f);
  for (float e : session_.GainEnergies()) EXPECT_EQ(e, -14.0f);
  // A frame that says silence is silence even when it is flagged bad.
  DecoderSession t1, t2;
  // The silence type wins over the bad flag: output and excitation match an unflagged silence
  // frame.
  EXPECT_EQ(Decode(t1, PackedFrame(FrameType::kSilence), 8000, 1),
            Decode(t2, PackedFrame(FrameType::kSilence), 8000, 0));
  EXPECT_TRUE(std::equal(t1.LastExcitation().begin(), t1.LastExcitation().end(),
                         t2.LastExcitation().begin()));
}

TEST_F(DecoderTest, BadFrameRepeatsTheLastLsfsAndLowersTheGains) {
  std::mt19937 random(22);
  Decode(session_, RandomFrame(random, FrameType::kFullRate));
  // The LSFs and gain history captured after this silence frame are still those of the full-rate
  // frame.
  Decode(session_, PackedFrame(FrameType::kSilence));  // silence is not saved
  const LsfVector decoded = session_.LsfState().decoded;
  GainHistory history = session_.GainEnergies();
  Decode(session_, RandomFrame(random, FrameType::kHalfRate), 8000, 1);
  EXPECT_EQ(session_.LsfState().decoded, decoded);
  EXPECT_EQ(session_.LsfState().previousType, FrameType::kFullRate);
  // ConcealGains is applied once per subframe to a copy; e.g. energies all at -6 give a mean of
  // -6, so the new value is max(-10, -14) = -10.
  for (int s = 0; s < 4; ++s) {
    const float mean = (history[0] + history[1] + history[2] + history[3]) / 4;
    ConcealGains({}, history);
    EXPECT_FLOAT_EQ(history[0], std::max(mean - 4.0f, -14.0f));
  }
  // The session's own concealment must reach the same four energies.
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(session_.GainEnergies()[i], history[i]);
}

TEST_F(DecoderTest, FrameCounterPassingItsLimitRestartsAt1000) {
  std::mt19937 random(23);
  std::vector<std::vector<uint8_t>> frames;
  for (int i = 0; i < 4; ++i) frames.push_back(RandomFrame(random, FrameType::kFullRate));
  DecoderSession wrapping, steady, restarted;
  for (int i = 0; i < 3; ++i) {
    Decode(wrapping, frames[static_cast<size_t>(i)]);
    Decode(steady, frames[static_cast<size_t>(i)]);
    Decode(restarted, frames[static_cast<size_t>(i)]);
  }
  // One step below the wrap point; the next decode goes to 1000.
  wrapping.SetFrameCounterForTest(0x3FFFFFFF);
  // A counter of 0 makes the next frame a first frame, which is why c differs from a.
  restarted.SetFrameCounterForTest(0);
  const auto a = Decode(wrapping, frames[3]);
  const auto b = Decode(steady, frames[3]);
  const auto c = Decode(restarted, frames[3]);
  EXPECT_EQ(wrapping.FrameCounter(), 1000);
  EXPECT_EQ(a, b) << "no first-frame initialisation at the wrap";
  EXPECT_NE(a, c);
  Decode(wrapping, frames[0]);
  EXPECT_EQ(wrapping.FrameCounter(), 1001);
}

TEST_F(DecoderTest, LagOutOfRangeStopsTheAdaptiveVectorForTheRestOfTheFrame) {
  std::mt19937 random(24);
  Decode(session_, RandomFrame(random, FrameType::kFullRate));
  Decode(session_, RandomFrame(random, FrameType::kFullRate));
  const std::vector<float> before(session_.LastExcitation().begin(),
                                  session_.LastExcitation().end());

  // Subframe 1 lag 140, subframe 2 relative word 31 (146: out of range), subframes 3 and 4
  // valid; no pulses after subframe 1, so their excitation is gp times what the history held.
  std::vector<int32_t> words = RandomWords(random, FrameType::kFullRate);
  // Full-rate word layout here is 1 + 3 s for the pitch word of subframe s, with the next two
  // words holding that subframe's pulse and gain words.
  words[1] = 252;
  words[4] = 31;
  words[7] = 100;
  words[10] = 16;
  for (size_t s = 1; s < 4; ++s) {
    words[2 + 3 * s] = (1 << 17) - 1;
    words[3 + 3 * s] = 0x5B;
  }
  // Sum of the pitch gains of gain entries 0 and 9, the excitation scale expected for subframes 2
  // to 4.
  const float gp = kGainBookAFull[0].pitch + kGainBookBFull[9].pitch;
  DecoderSession control;
  // The control session reaches the same state by replaying the same seed; its messages are
  // discarded.
  control.SetErrorSink([](std::string_view) {});
  {
    std::mt19937 again(24);
    Decode(control, RandomFrame(again, FrameType::kFullRate));
    Decode(control, RandomFrame(again, FrameType::kFullRate));
  }
  std::vector<int16_t> pcm(160);
  EXPECT_EQ(session_.DecodeFrame(PackedFrame(FrameType::kFullRate, words), pcm, 8, 0, 1),
            kCodecValueOutOfRange);
  // Samples 40 to 159 are only the scaled old excitation, so no adaptive vector was built after
  // the rejected lag; the return flags the out-of-range value.
  for (size_t n = 40; n < 160; ++n) EXPECT_EQ(session_.LastExcitation()[n], gp * before[n]) << n;
  // The lag recorded afterwards is 53, not the rejected 146.
  EXPECT_EQ(session_.PreviousLag(), 53);

  // With relative word 16 in subframe 2 the adaptive vector is built, and sample 100 no longer
  // equals the scaled history.
  words[4] = 16;  // the same frame with a valid second lag builds adaptive vectors
  EXPECT_EQ(control.DecodeFrame(PackedFrame(FrameType::kFullRate, words), pcm, 8, 0, 1) &
                ~kCodecValueOutOfRange,
            0);
  EXPECT_NE(control.LastExcitation()[100], gp * before[100]);
}

TEST_F(DecoderTest, NoiseAndSilenceFramesResetPitchState) {
  std::mt19937 random(25);
  Decode(session_, RandomFrame(random, FrameType::kFullRate));
  Decode(session_, RandomFrame(random, FrameType::kNoise));
  // After a noise frame sharpening is back at 0.2 and the lag at 0, as after reset.
  EXPECT_EQ(session_.SharpeningGain(), 0.2f);
  EXPECT_EQ(session_.PreviousLag(), 0);
  Decode(session_, RandomFrame(random, FrameType::kHalfRate));
  Decode(session_, PackedFrame(FrameType::kSilence));
  EXPECT_EQ(session_.SharpeningGain(), 0.2f);
  EXPECT_EQ(session_.PreviousLag(), 0);
}

TEST_F(DecoderTest, SilenceFramesAreGeneratorNoise) {
  Decode(session_, PackedFrame(FrameType::kSilence));
  std::array<float, 160> expected;
  int32_t seed = kSilenceNoiseSeed;
  // The expected silence comes from the same generator and starting seed the decoder uses for its
  // first silence frame.
  SilenceExcitation(expected, seed);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), session_.LastExcitation().begin()));
  // Synthesis equals the excitation sample for sample, and the LSFs stay at the uniform vector.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), session_.LastSynthesis().begin()));
  EXPECT_EQ(session_.LsfState().decoded, kUniformLsf);
}

// The synthesis of the first frame is the excitation through the quarter LPC sets (half-rate
// subframes use the second and fourth quarter).
TEST_F(DecoderTest, SynthesisUsesTheSubframesLpcSets) {
  std::mt19937 random(26);
  for (FrameType type : {FrameType::kFullRate, FrameType::kHalfRate, FrameType::kNoise}) {
    SCOPED_TRACE(static_cast<int>(type));
    const std::vector<int32_t> words = RandomWords(random, type);
    DecoderSession session;
    Decode(session, PackedFrame(type, words));
    LsfDecoderState lsfState;
    // A fresh LSF state reproduces the first frame's decoding independently of the session.
    ResetLsfDecoderState(lsfState);
    LsfVector lsf;
    DecodeLsf(lsfState, words[0], type, false, lsf);
    std::array<LpcCoefficients, 4> lpc;
    QuarterLpcSets(lsfState, lsf, type, lpc);
    EXPECT_EQ(session.LsfState().decoded, lsf);
    const size_t length = type == FrameType::kHalfRate ? 80 : 40;
    std::array<float, kLpcOrder> memory{};
    std::array<float, 160> synthesis;
    for (size_t s = 0; s < 160 / length; ++s) {
      // Full-rate and noise frames use four 40-sample subframes with sets 0 to 3; half-rate uses
      // two 80-sample subframes with sets 1 and 3. The filter memory starts at zero and carries
      // across subframes.
      SynthesisFilter(lpc[length == 80 ? 2 * s + 1 : s],
                      session.LastExcitation().subspan(s * length, length),
                      std::span(synthesis).subspan(s * length, length), memory, true);
    }
    for (size_t n = 0; n < 160; ++n) EXPECT_FLOAT_EQ(session.LastSynthesis()[n], synthesis[n]) << n;
  }
}

TEST_F(DecoderTest, RandomStreamsDecodeToFiniteDeterministicOutput) {
  // The seed changes every run and is printed in the trace so a failure can be repeated.
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  DecoderSession a, b;
  a.SetCodecVersion(seed % 2 ? 1 : 2);
  b.SetCodecVersion(a.CodecVersion());
  for (int i = 0; i < 1500; ++i) {
    const FrameType type = static_cast<FrameType>(random() % 4);
    const std::vector<uint8_t> frame = RandomFrame(random, type);
    const int rate = random() % 2 ? 8000 : 11000;
    // About one frame in ten is flagged bad, so concealment runs between normal frames.
    const int bad = random() % 10 == 0;
    ASSERT_EQ(Decode(a, frame, rate, bad), Decode(b, frame, rate, bad)) << i;
    for (float x : a.LastSynthesis()) ASSERT_TRUE(std::isfinite(x)) << "frame " << i;
    ASSERT_TRUE(std::isfinite(a.PostfilterView().levelGain)) << "frame " << i;
    ASSERT_TRUE(std::isfinite(a.PostfilterView().highPassOutput)) << "frame " << i;
  }
}

// A copy carries every state across: copied or assigned mid-stream, it decodes on exactly as
// the original, concealment and 11000 Hz output included.
TEST_F(DecoderTest, ACopyDecodesOnAsTheOriginal) {
  std::mt19937 random(23);
  auto nextFrame = [&random] { return RandomFrame(random, static_cast<FrameType>(random() % 4)); };
  DecoderSession original;
  // Every seventh frame is flagged bad, so concealment state is not at its reset values when the
  // copy is taken.
  for (int i = 0; i < 30; ++i) Decode(original, nextFrame(), 11000, i % 7 == 6);
  // Both copy construction and copy assignment are checked, each against the original's output on
  // the same frames.
  DecoderSession copied = original;
  DecoderSession assigned;
  assigned = original;
  for (int i = 0; i < 30; ++i) {
    const std::vector<uint8_t> frame = nextFrame();
    const int bad = i % 5 == 4;
    const std::vector<int16_t> expected = Decode(original, frame, 11000, bad);
    ASSERT_EQ(Decode(copied, frame, 11000, bad), expected) << i;
    ASSERT_EQ(Decode(assigned, frame, 11000, bad), expected) << i;
  }
}

// After crafted frames that overflow the signal state the output stays finite, and the valid
// frames that follow decode exactly as in a fresh session: the largest PCM difference from the
// fresh session's is 0 on every frame, from the first valid one.
TEST_F(DecoderTest, ValidFramesAfterAnOverflowDecodeAsInAFreshSession) {
  const std::vector<test::SpeechClip> clips = test::SampleClips();
  ASSERT_FALSE(clips.empty());
  EncoderSession encoder;
  std::vector<std::vector<uint8_t>> valid;
  std::array<uint8_t, kMaxFrameBytes> bytes;
  // At most 60 frames of the first clip, coded at 8000 Hz with the activity decision and rate mode
  // 0.
  for (size_t at = 0; at + kFrameSamples <= clips[0].samples.size() && valid.size() < 60;
       at += kFrameSamples) {
    const int n = encoder.EncodeFrame(
        std::span<const int16_t>(clips[0].samples.data() + at, kFrameSamples), 8000, bytes, 1, 0);
    valid.emplace_back(bytes.begin(), bytes.begin() + n);
  }
  for (int rate : {8000, 11000}) {
    SCOPED_TRACE(rate);
    std::mt19937 random(17);
    DecoderSession session;
    size_t crafted = 0;
    // Crafted frames are fed until the session reports its signal state out of range; output must
    // stay finite at each step.
    for (const std::vector<uint8_t>& frame : test::GrowingFrames(random, 100)) {
      Decode(session, frame, rate);
      ++crafted;
      for (float x : session.LastSynthesis()) ASSERT_TRUE(std::isfinite(x)) << crafted;
      ASSERT_TRUE(std::isfinite(session.PostfilterView().levelGain)) << crafted;
      ASSERT_TRUE(std::isfinite(session.PostfilterView().highPassOutput)) << crafted;
      if (!session.SignalStateInRange()) break;
    }
    ASSERT_FALSE(session.SignalStateInRange()) << "the crafted frames must overflow";
    DecoderSession fresh;
    // Every following valid frame must match a fresh session's PCM exactly, from the first valid
    // frame on.
    for (size_t i = 0; i < valid.size(); ++i)
      ASSERT_EQ(Decode(session, valid[i], rate), Decode(fresh, valid[i], rate)) << "frame " << i;
  }
}

}  // namespace
}  // namespace vx
