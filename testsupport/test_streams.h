#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "codec/frame_format.h"
#include "codec/speech_header.h"
#include "codec/trained_tables.h"

namespace vx::test {

// Packs the words (zeros for missing ones) into a frame of the type.
inline std::vector<uint8_t> PackedFrame(FrameType type, std::vector<int32_t> words = {}) {
  words.resize(kMaxFrameWords, 0);
  std::vector<uint8_t> frame(kMaxFrameBytes);
  const int n = PackFrameWords(type, words, frame);
  frame.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return frame;
}

// Random words that fit the type's widths.
inline std::vector<int32_t> RandomWords(std::mt19937& random, FrameType type) {
  std::vector<int32_t> words;
  for (uint8_t width : WordWidths(type)) {
    words.push_back(width == 0 ? 0 : static_cast<int32_t>(random() & ((uint32_t{1} << width) - 1)));
  }
  return words;
}

// LSF words (switch bit 0) of the code vectors with the highest last LSF: the full-rate word's
// stage-1 row and split 5, the half-rate word's stage-1 row and split 4 (the other splits 0).
// The half-rate predictor's weights sum to more than 1, so a half-rate frame of that word
// after full-rate frames of theirs predicts its last LSF past pi.
struct HighLsfWords {
  uint32_t full = 0, half = 0;
};
inline HighLsfWords HighestLastLsfWords() {
  auto highest = [](const auto& rows, auto value) {
    uint32_t best = 0;
    for (uint32_t i = 0; i < rows.size(); ++i)
      if (value(rows[i]) > value(rows[best])) best = i;
    return best;
  };
  auto last = [](const LsfVector& v) { return v[9]; };
  return {highest(kLsfStage1Full, last) << 20 |
              highest(kLsfStage2Full[4], [](const auto& pair) { return pair[1]; }),
          highest(kLsfStage1Half, last) << 16 | highest(kLsfStage2Half, last)};
}

// A crafted variable-rate stream: full-rate frames with the highest last LSF, then half-rate
// frames whose prediction from them passes pi, at the shortest lag (19 1/3) with the largest
// pitch gain (about 1.65), so that the excitation grows about 2.6 times per frame until the
// synthesis overflows (within about 10 frames).
inline std::vector<std::vector<uint8_t>> GrowingFrames(std::mt19937& random, size_t count) {
  const HighLsfWords lsf = HighestLastLsfWords();
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < count; ++i) {
    const bool fullRate = i < 3;
    const FrameType type = fullRate ? FrameType::kFullRate : FrameType::kHalfRate;
    std::vector<int32_t> words = RandomWords(random, type);
    words[0] = static_cast<int32_t>(fullRate ? lsf.full : lsf.half);
    if (!fullRate) {
      words[1] = words[4] = 0;  // lag 19 1/3
      words[3] = words[6] = 5;  // pitch gain 0.211365 + 1.438342
    }
    frames.push_back(PackedFrame(type, words));
  }
  return frames;
}

// A complete stream: prefix, header and the frames back to back.
inline std::vector<uint8_t> SpeechStream(int variableRate, int rateMode,
                                         const std::vector<std::vector<uint8_t>>& frames,
                                         int32_t sampleCount = -1) {
  std::array<uint8_t, 2 + kMaxHeaderBytes> header{};
  const int n =
      WriteSpeechHeader(sampleCount, "Voice Message", "Nocomment", variableRate, rateMode, header);
  std::vector<uint8_t> stream(header.begin(), header.begin() + 2 + n);
  for (const auto& frame : frames) stream.insert(stream.end(), frame.begin(), frame.end());
  return stream;
}

}  // namespace vx::test
