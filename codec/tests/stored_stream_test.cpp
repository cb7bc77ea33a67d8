#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "io/memory_stream.h"
#include "testsupport/test_speech.h"

namespace vx {
namespace {

// Two stored compressed files decode to their stored samples (codec/tests/data/README.md):
// the decoded output of a stored file is part of the format, so a change of the trained
// tables, of a frame layout or of the decoder's arithmetic that moves it fails here. Each
// sample may differ by one LSB, as a floating-point decoder may between compilers and build
// types; a change of the tables moves samples by far more than that.
TEST(StoredStreamTest, DecodesAsStored) {
  struct Case {
    const char* name;
    size_t frames;
  };
  for (const Case& c : {Case{"stored_full_rate", 60}, Case{"stored_half_rate_pauses", 110}}) {
    SCOPED_TRACE(c.name);
    const std::string base = test::SourcePath("codec/tests/data").string() + "/" + c.name;
    std::ifstream in(base + ".vxs", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    const test::SpeechClip expected = test::ReadSpeechClip(base + ".wav");
    ASSERT_EQ(expected.rate, 8000);
    ASSERT_EQ(expected.samples.size(), c.frames * kFrameSamples);

    MemoryStream file(std::move(bytes));
    DecoderSession decoder;
    int32_t sampleCount = 0;
    int streamType = 0;
    ASSERT_EQ(decoder.GetVocrixHeader(file, sampleCount, streamType), 0);
    std::vector<int16_t> decoded;
    std::array<int16_t, kFrameSamples> frame{};
    std::span<uint8_t> frameBytes(reinterpret_cast<uint8_t*>(frame.data()), sizeof frame);
    while (decoder.ReadAndDecodeFrame(file, frameBytes, 8, streamType, false) == sizeof frame)
      decoded.insert(decoded.end(), frame.begin(), frame.end());
    ASSERT_EQ(decoded.size(), expected.samples.size());

    int worst = 0;
    size_t worstAt = 0;
    for (size_t n = 0; n < decoded.size(); ++n) {
      const int difference = std::abs(decoded[n] - expected.samples[n]);
      if (difference > worst) {
        worst = difference;
        worstAt = n;
      }
    }
    EXPECT_LE(worst, 1) << "sample " << worstAt << " of frame " << worstAt / kFrameSamples;
  }
}

}  // namespace
}  // namespace vx
