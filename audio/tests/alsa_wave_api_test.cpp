/*
 * Exercises AlsaWaveApi end to end against a file-backed ALSA setup held by AlsaFileConfig.
 * Playback tests push seeded random PCM through a WaveOutDevice and compare it byte for byte with
 * config_.Played(). The capture test writes a source file into the config and checks that it comes
 * back in the blocks. The error tests point the API at a PCM or a library it cannot use, and check
 * the result codes and the prompter's text. The fixture declares queue_ before api_ and target_,
 * so the queue exists when both are initialised from it.
 */
#include "audio/alsa_wave_api.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "audio/alsa_library.h"
#include "audio/tests/device_loops.h"
#include "platform/headless/scripted_prompter.h"
#include "testsupport/alsa_file_config.h"

namespace vx {
namespace {

using testing::AlsaFileConfig;
using testing::CaptureInto;
using testing::PlayThrough;

// Returns the same n bytes for the same seed; each byte is the low eight bits of one mt19937 draw.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(random());
  return v;
}

class AlsaWaveApiTest : public ::testing::Test {
 protected:
  AlsaFileConfig config_;
  MessageQueue queue_;
  ScriptedPrompter prompter_;
  // Declared after queue_ because members are built in declaration order and the API keeps the
  // queue it is given.
  AlsaWaveApi api_{queue_};
  // A target whose handler ignores every message; tests read the queue directly when they need the
  // messages.
  TargetId target_ = queue_.Register([](const Message&) {});
};

TEST_F(AlsaWaveApiTest, BytesWrittenThroughTheDeviceArriveInTheFileExactly) {
  // A fresh seed each run, shown by SCOPED_TRACE on failure, so a failing byte pattern can be
  // replayed with that seed.
  const uint32_t seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  WaveOutDevice out(api_, prompter_);
  int id = -1;
  uint32_t count = 0;
  WaveOutCaps caps;
  ASSERT_EQ(out.GetDevCaps(id, count, caps), 0);
  EXPECT_EQ(count, 1u);
  // The device reports both the volume and the left/right volume flags and nothing else.
  EXPECT_EQ(out.SupportFlags(), kWaveCapsVolume | kWaveCapsLrVolume);
  ASSERT_EQ(out.OpenStream(target_, id, 8000, 16, 1, 4, 8000), 0);
  ASSERT_EQ(out.Pause(), 0);
  // Seven and a bit blocks: the ring goes round, and the last block is short.
  const auto sound = RandomBytes(7 * 8000 + 1234, seed);
  ASSERT_TRUE(PlayThrough(queue_, out, sound));
  uint32_t position = 0;
  ASSERT_EQ(out.GetPosition(position), 0);
  // The position counts bytes, so after a full playback it equals the sound's length.
  EXPECT_EQ(position, sound.size());
  ASSERT_EQ(out.CloseStream(), 0);
  // A clean run shows the user no prompt at all.
  EXPECT_TRUE(prompter_.Prompts().empty());
  const auto played = config_.Played();
  ASSERT_EQ(played.size(), sound.size());
  EXPECT_TRUE(played == sound);
}

TEST_F(AlsaWaveApiTest, PauseAndRestartLoseAndRepeatNothing) {
  WaveOutDevice out(api_, prompter_);
  // 11025 Hz, 16 bits, 2 channels gives 4 bytes a frame, so each piece of 4410 × 4 = 17640 bytes
  // is 4410 frames.
  ASSERT_EQ(out.OpenStream(target_, 0, 11025, 16, 2, 3, 4410 * 4), 0);
  ASSERT_EQ(out.Pause(), 0);
  const auto sound = RandomBytes(4 * 4410 * 4, 7);
  // Pause and restart between every block.
  std::vector<uint8_t> part;
  // Plays one piece, then pauses, four times. The file must equal the pieces joined in order, so
  // no byte is dropped or repeated across a pause.
  for (size_t at = 0; at < sound.size(); at += 4410 * 4) {
    part.assign(sound.begin() + at, sound.begin() + at + 4410 * 4);
    ASSERT_TRUE(PlayThrough(queue_, out, part));
    ASSERT_EQ(out.Pause(), 0);
  }
  ASSERT_EQ(out.CloseStream(), 0);
  EXPECT_TRUE(config_.Played() == sound);
}

TEST_F(AlsaWaveApiTest, VolumeIsAGainOnTheSamples) {
  WaveOutDevice out(api_, prompter_);
  int id;
  uint32_t count;
  WaveOutCaps caps;
  ASSERT_EQ(out.GetDevCaps(id, count, caps), 0);
  ASSERT_EQ(out.OpenStream(target_, 0, 8000, 16, 1, 2, 64), 0);
  ASSERT_EQ(out.SetVolume(0.5), 0);  // 32767 of 65535 on both sides
  double level = 0;
  ASSERT_EQ(out.GetVolume(level), 0);
  EXPECT_DOUBLE_EQ(level, 32767 / 65535.0);
  ASSERT_EQ(out.Pause(), 0);
  const int16_t in[] = {0, 1000, -1000, 32767, -32768, 1, -1};
  // Each sample is scaled by 32767/65535 and truncated toward zero: 1000 gives 499.99… and so 499,
  // −32768 gives −16383.75 and so −16383, and ±1 gives 0.
  const int16_t expected[] = {0, 499, -499, 16383, -16383, 0, 0};
  std::vector<uint8_t> bytes(sizeof in);
  std::memcpy(bytes.data(), in, sizeof in);
  ASSERT_TRUE(PlayThrough(queue_, out, bytes));
  ASSERT_EQ(out.CloseStream(), 0);
  const auto played = config_.Played();
  ASSERT_EQ(played.size(), sizeof expected);
  EXPECT_EQ(std::memcmp(played.data(), expected, sizeof expected), 0);
}

TEST_F(AlsaWaveApiTest, ResetReturnsEveryQueuedBlockAtOnce) {
  WaveOutDevice out(api_, prompter_);
  ASSERT_EQ(out.OpenStream(target_, 0, 8000, 16, 1, 4, 8000), 0);
  // While paused, the three writes below stay queued instead of playing.
  ASSERT_EQ(out.Pause(), 0);  // held: nothing reaches the PCM
  for (int b = 0; b < 3; ++b) ASSERT_EQ(out.Write(8000), 0);
  ASSERT_EQ(out.Reset(), 0);
  EXPECT_FALSE(out.IsLastWrittenPlaying()) << "every done flag is set when Reset returns";
  ASSERT_EQ(out.ClearBlocks(), 0);
  int done = 0;
  while (auto m = queue_.Take()) done += m->id == kMsgWaveOutDone;
  EXPECT_EQ(done, 3);
  // Starts at 1 so that reading 0 proves the call wrote the position and Reset cleared it.
  uint32_t position = 1;
  ASSERT_EQ(out.GetPosition(position), 0);
  EXPECT_EQ(position, 0u);
  ASSERT_EQ(out.CloseStream(), 0);
  EXPECT_TRUE(config_.Played().empty());
  EXPECT_TRUE(prompter_.Prompts().empty());
}

TEST_F(AlsaWaveApiTest, CaptureReadsTheInfileIntoTheBlocksInOrder) {
  // 6 × 2000 = 12000 bytes, as many as six capture blocks of 2000 bytes hold.
  const auto source = RandomBytes(6 * 2000, 11);
  config_.WriteCaptureSource(source);
  WaveInDevice in(api_, prompter_);
  int id = -1;
  uint32_t count = 0;
  WaveInCaps caps;
  ASSERT_EQ(in.GetInDevCaps(id, count, caps), 0);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(count, 1u);
  ASSERT_EQ(in.OpenCapture(target_, id, 8000, 16, 1, 4, 2000), 0);
  std::vector<uint8_t> captured(source.size());
  ASSERT_TRUE(CaptureInto(queue_, in, captured));
  EXPECT_TRUE(captured == source);
  uint32_t position = 0;
  ASSERT_EQ(in.GetCapturePosition(position), 0);
  // Capture may have run on past the source, so only a lower bound is checked.
  EXPECT_GE(position, source.size());
  ASSERT_EQ(in.CloseCapture(), 0);
  EXPECT_TRUE(prompter_.Prompts().empty());
}

TEST(AlsaWaveApiErrorTest, AMissingPcmIsReportedWithTheAlsaText) {
  AlsaFileConfig config;
  MessageQueue queue;
  ScriptedPrompter prompter;
  // A PCM name that does not resolve, so every device count is 0 and opening fails.
  AlsaWaveApi api(queue, "vx_no_such_pcm");
  EXPECT_EQ(api.WaveOutGetNumDevs(), 0u);
  EXPECT_EQ(api.WaveInGetNumDevs(), 0u);
  WaveOutDevice out(api, prompter);
  // A format query that fails returns 1 and shows one prompt, captioned with the call and carrying
  // ALSA's own error text.
  EXPECT_EQ(out.QueryFormat(0, 8000, 16, 1), 1);
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].caption, "waveOutOpen(WAVE_FORMAT_QUERY)");
  EXPECT_NE(prompter.Prompts()[0].text.find("(ALSA: "), std::string::npos)
      << prompter.Prompts()[0].text;
  WaveHandle h = 0;
  // 24-bit PCM is refused as a bad format, which leaves h at 0, and handle 0 is then rejected by
  // Pause.
  EXPECT_EQ(api.WaveOutOpen(&h, 0, MakePcmFormat(8000, 24, 1), kNoTarget, 0), kWaveBadFormat);
  EXPECT_EQ(api.WaveOutPause(h), kMmInvalidHandle);
}

// Libraries the backend cannot use: a file that is not there, and a library without ALSA's
// functions.
const AlsaLibrary& MissingLibrary() {
  // Held in a function-level static, so the load runs once and the returned reference stays valid
  // for any later loader call.
  static const AlsaLibrary library = AlsaLibrary::Load("libvx_no_such_library.so.2");
  return library;
}

const AlsaLibrary& LibraryWithoutAlsa() {
  // A library that loads but lacks the ALSA entry points, so the symbol lookup fails instead of
  // the load.
  static const AlsaLibrary library = AlsaLibrary::Load("libm.so.6");
  return library;
}

struct UnusableLibraryCase {
  const char* label;
  AlsaWaveApi::LibraryLoader loader;
  // Each piece must appear in every prompt, together with the standard no-driver text.
  std::vector<std::string> reason;  // pieces of the text every failure shows
};

class AlsaUnusableLibraryTest : public ::testing::TestWithParam<UnusableLibraryCase> {};

TEST_P(AlsaUnusableLibraryTest, NoDeviceIsFoundAndOpeningOneSaysWhy) {
  AlsaFileConfig config;
  MessageQueue queue;
  ScriptedPrompter prompter;
  // Uses the default PCM, so any failure comes from the library loader alone.
  AlsaWaveApi api(queue, "default", GetParam().loader);
  const TargetId target = queue.Register([](const Message&) {});
  EXPECT_EQ(api.WaveOutGetNumDevs(), 0u);
  EXPECT_EQ(api.WaveInGetNumDevs(), 0u);
  WaveOutCaps outCaps;
  EXPECT_EQ(api.WaveOutGetDevCaps(0, outCaps), kMmNoDriver);
  WaveHandle handle = kNullWaveHandle;
  EXPECT_EQ(api.WaveOutOpen(&handle, 0, MakePcmFormat(8000, 16, 1), target, 0), kMmNoDriver);
  // A failed open leaves the caller's handle untouched.
  EXPECT_EQ(handle, kNullWaveHandle);

  WaveOutDevice out(api, prompter);
  EXPECT_NE(out.OpenStream(target, 0, 8000, 16, 1, 4, 8000), 0);
  WaveInDevice in(api, prompter);
  int id = 0;
  uint32_t count = 1;
  WaveInCaps inCaps;
  EXPECT_NE(in.GetInDevCaps(id, count, inCaps), 0);
  // A failed caps query still sets the count, from 1 here to 0.
  EXPECT_EQ(count, 0u);
  EXPECT_NE(in.OpenCapture(target, 0, 8000, 16, 1, 4, 2000), 0);
  // One prompt for each failing device call: the output open, the input caps query and the input
  // open.
  ASSERT_EQ(prompter.Prompts().size(), 3u);
  for (const auto& prompt : prompter.Prompts()) {
    SCOPED_TRACE(prompt.caption);
    EXPECT_NE(prompt.text.find(WaveResultText(kMmNoDriver)), std::string::npos) << prompt.text;
    for (const std::string& piece : GetParam().reason) {
      EXPECT_NE(prompt.text.find(piece), std::string::npos) << prompt.text;
    }
  }
  EXPECT_TRUE(config.Played().empty());
}

// Each case's label becomes its test name, such as Missing or WithoutAlsa.
INSTANTIATE_TEST_SUITE_P(
    Libraries, AlsaUnusableLibraryTest,
    ::testing::Values(UnusableLibraryCase{"Missing",
                                          &MissingLibrary,
                                          {"cannot load libvx_no_such_library.so.2: ",
                                           "cannot open shared object file"}},
                      UnusableLibraryCase{
                          "WithoutAlsa",
                          &LibraryWithoutAlsa,
                          {"libm.so.6 lacks snd_strerror: ", "undefined symbol: snd_strerror"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vx
