#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "io/file_stream.h"
#include "testsupport/test_speech.h"

namespace vx::testing {

// Encodes the 8000 Hz sample `wav` into a compressed speech file whose frames are repeated
// `times`; returns the bytes it decodes to.
inline size_t EncodeSampleFile(const std::string& wav, const std::string& path, int rateMode,
                               int times = 1) {
  const test::SpeechClip clip = test::ReadSpeechClip(wav);
  EXPECT_EQ(clip.rate, 8000);
  const size_t frames = clip.samples.size() / kFrameSamples;
  EncoderSession encoder;
  std::array<uint8_t, 2 + kMaxHeaderBytes> header{};
  const int32_t samples = static_cast<int32_t>(frames * kFrameSamples * times);
  const int n =
      encoder.WriteSpeechHeader(samples, "Voice Message", "Nocomment", 1, rateMode, header);
  EXPECT_GT(n, 0);
  std::vector<uint8_t> coded;
  std::array<uint8_t, kMaxFrameBytes> frame{};
  for (size_t f = 0; f < frames; ++f) {
    const int bytes = encoder.EncodeFrame(
        std::span<const int16_t>(clip.samples).subspan(f * kFrameSamples, kFrameSamples), 8000,
        frame, 1, rateMode);
    EXPECT_GT(bytes, 0);
    coded.insert(coded.end(), frame.begin(), frame.begin() + std::max(bytes, 0));
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), 2 + n);
  for (int t = 0; t < times; ++t)
    out.write(reinterpret_cast<const char*>(coded.data()),
              static_cast<std::streamsize>(coded.size()));
  return frames * times * 2 * kFrameSamples;
}

// What the decoder makes of a compressed speech file at 8000 Hz: the bytes a player must send
// to the sound card.
inline std::vector<uint8_t> DecodeFile(const std::string& path) {
  PosixFileOpener files;
  int error = 0;
  std::unique_ptr<ByteStream> file = files.Open(path, FileMode::kRead, error);
  EXPECT_TRUE(file);
  if (!file) return {};
  DecoderSession decoder;
  int32_t samples = 0;
  int streamType = 0;
  EXPECT_EQ(decoder.GetVocrixHeader(*file, samples, streamType), 0);
  std::vector<uint8_t> pcm;
  std::array<uint8_t, 320> frame{};
  while (decoder.ReadAndDecodeFrame(*file, frame, 8, streamType, false) == 320)
    pcm.insert(pcm.end(), frame.begin(), frame.end());
  return pcm;
}

}  // namespace vx::testing
