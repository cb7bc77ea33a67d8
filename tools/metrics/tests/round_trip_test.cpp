#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/metrics/round_trip.h"
#include "tools/metrics/speech_corpus.h"

namespace vx::metrics {
namespace {

// The bundled sample coded with the activity decision on, at both rates: the weighted
// segmental SNR and the LSF spectral distortion of the round trip stay near the figures of
// today's encoder searches and tables (full rate 10.82 dB and 0.870 dB, half rate 8.24 dB and
// 1.126 dB).
// The limits leave 0.2 dB of SNR and 0.03 dB of distortion, so a search that still decodes in
// lock step but finds worse codes fails here.
TEST(RoundTripTest, BundledSampleKeepsItsQuality) {
  std::vector<int16_t> pcm;
  std::string error;
  ASSERT_TRUE(ReadSpeechWav(VX_SOURCE_DIR "/samples/vm-intro.wav", pcm, error)) << error;
  struct Case {
    int rateMode;
    FrameType speechType;
    double minWeightedSnrDb;
    double maxDistortionDb;
  };
  for (const Case& c :
       {Case{0, FrameType::kFullRate, 10.60, 0.90}, Case{1, FrameType::kHalfRate, 8.04, 1.16}}) {
    SCOPED_TRACE(c.rateMode == 1 ? "half rate" : "full rate");
    const RoundTripFigures figures = MeasureRoundTrip(pcm, c.rateMode, 1);
    const FrameTypeFigures all = figures.All();
    EXPECT_EQ(figures.frames, pcm.size() / kFrameSamples);
    EXPECT_GT(figures.Of(c.speechType).active, 240u);
    EXPECT_GE(all.weightedSnr.MeanDb(), c.minWeightedSnrDb);
    EXPECT_LE(all.distortion.MeanDb(), c.maxDistortionDb);
  }
}

}  // namespace
}  // namespace vx::metrics
