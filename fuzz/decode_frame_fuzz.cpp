// Feeds arbitrary frames straight to DecodeFrame, as a corrupt or crafted stream reaches it.
// Input: one settings byte, then the frames back to back, each as long as the stream type and
// its first byte say (the last one may be cut short; its missing bytes read as zero); frames
// after the 16th are ignored, so that every input decodes quickly (crafted frames overflow the
// signal state within about 10). Settings: bits 0-1 the stream type less 1, bit 2 output at
// 11000 Hz, bit 3 codec version 1, bits 4-7 conceal frame i when bit i mod 4 of them is set.
// After every frame the synthesis, the excitation and the postfilter state must be finite; and
// after a frame that left the signal state out of range, the next frame must decode exactly as
// in a fresh session: the state has started over clean.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "codec/decoder.h"

namespace {

constexpr size_t kMaxFrames = 16;

bool Finite(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
}

bool StateFinite(const vx::DecoderSession& session) {
  const vx::PostfilterState& p = session.PostfilterView();
  return Finite(session.LastSynthesis()) && Finite(session.LastExcitation()) &&
         Finite(p.pitchBuffer) && Finite(p.longTermBuffer) && Finite(p.synthesisMemory) &&
         Finite(std::array{p.tiltMemory, p.levelGain, p.highPassInput, p.highPassOutput});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> input(data, size);
  const uint8_t settings = input[0];
  const int streamType = (settings & 3) + vx::kStreamVariable;
  const int rate = settings & 4 ? 11000 : 8000;
  static vx::DecoderSession session, fresh;
  session.SetCodecVersion(settings & 8 ? 1 : 2);
  fresh.SetCodecVersion(session.CodecVersion());
  session.DecoderReset();
  std::array<int16_t, vx::kFrameSamples11000> pcm{}, freshPcm{};
  bool outOfRange = false;
  for (size_t at = 1, index = 0; at < size && index < kMaxFrames; ++index) {
    const size_t length = static_cast<size_t>(vx::StreamFrameBytes(streamType, input[at]));
    const std::span<const uint8_t> frame = input.subspan(at, std::min(length, size - at));
    at += frame.size();
    const int bad = (settings >> (4 + index % 4)) & 1;
    session.DecodeFrame(frame, pcm, rate, bad, streamType);
    if (outOfRange) {
      fresh.DecoderReset();
      fresh.DecodeFrame(frame, freshPcm, rate, bad, streamType);
      if (pcm != freshPcm) std::abort();
    }
    if (!StateFinite(session)) std::abort();
    outOfRange = !session.SignalStateInRange();
  }
  return 0;
}
