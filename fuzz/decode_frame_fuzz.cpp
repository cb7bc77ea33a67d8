// Feeds arbitrary frames straight to DecodeFrame, as a corrupt or crafted stream reaches it.
// Input: a settings byte, a start byte, then up to 4 frames back to back, each as long as the
// stream type and its first byte say (the last one may be cut short; its missing bytes read as
// zero). Settings: bits 0-1 the stream type less 1, bit 2 output at 11000 Hz, bit 3 codec
// version 1, bits 4-7 conceal frame i when bit 4+i is set. The start byte picks, modulo their
// number, the session the frames go into: a fresh one, or one that has decoded the first frames
// of a stream crafted to grow until it overflows, up to the frame that overflows it. So a few
// frames reach the signal limit and the recovery from it, and an input decodes in microseconds.
// After every frame the synthesis, the excitation and the postfilter state must be finite; and
// after a frame that left the signal state out of range, the next frame must decode exactly as
// in a fresh session: the state has started over clean.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

#include "codec/decoder.h"
#include "testsupport/test_streams.h"

namespace {

constexpr size_t kMaxFrames = 4;

bool Finite(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); });
}

bool StateFinite(const vx::DecoderSession& session) {
  const vx::PostfilterState& p = session.PostfilterView();
  return Finite(session.LastSynthesis()) && Finite(session.LastExcitation()) &&
         Finite(p.pitchBuffer) && Finite(p.longTermBuffer) && Finite(p.synthesisMemory) &&
         Finite(std::array{p.tiltMemory, p.levelGain, p.highPassInput, p.highPassOutput});
}

// A fresh session, then the session after each frame of the growing stream, the last one out of
// range.
const std::vector<vx::DecoderSession>& StartStates() {
  static const std::vector<vx::DecoderSession> states = [] {
    std::vector<vx::DecoderSession> states(1);
    std::mt19937 random(1);
    vx::DecoderSession session;
    std::array<int16_t, vx::kFrameSamples> pcm{};
    for (const std::vector<uint8_t>& frame : vx::test::GrowingFrames(random, 40)) {
      session.DecodeFrame(frame, pcm, 8000, 0, vx::kStreamVariable);
      states.push_back(session);
      if (!session.SignalStateInRange()) break;
    }
    if (states.back().SignalStateInRange()) std::abort();  // the stream no longer overflows
    return states;
  }();
  return states;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::span<const uint8_t> input(data, size);
  const uint8_t settings = input[0];
  const int streamType = (settings & 3) + vx::kStreamVariable;
  const int rate = settings & 4 ? 11000 : 8000;
  const std::vector<vx::DecoderSession>& starts = StartStates();
  static vx::DecoderSession session, fresh;
  session = starts[input[1] % starts.size()];
  session.SetCodecVersion(settings & 8 ? 1 : 2);
  fresh.SetCodecVersion(session.CodecVersion());
  std::array<int16_t, vx::kFrameSamples11000> pcm{}, freshPcm{};
  bool outOfRange = !session.SignalStateInRange();
  for (size_t at = 2, index = 0; at < size && index < kMaxFrames; ++index) {
    const size_t length = static_cast<size_t>(vx::StreamFrameBytes(streamType, input[at]));
    const std::span<const uint8_t> frame = input.subspan(at, std::min(length, size - at));
    at += frame.size();
    const int bad = (settings >> (4 + index)) & 1;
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
