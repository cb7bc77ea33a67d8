// Runs of the playback engine on the virtual card and clock: whole files, stop, seeks,
// restarts, closing, and what the control list keeps between files.

#include <gtest/gtest.h>

#include "player/engine/panel_input.h"
#include "player/engine/tests/engine_rig.h"

namespace vx {
namespace {

using testing::Concat;
using testing::EngineRig;
using testing::MakeStream;
using testing::Prefix;
using testing::ReferenceDecoder;
using testing::StreamShape;

// 8000 samples a second at 2 bytes each is 16000 bytes a second, 16 a millisecond; one 20 ms frame
// is therefore 320 bytes at this rate.
constexpr int kBytesPerMs = 16;  // 8000 Hz, 16-bit mono

// One whole-file run: the stream's shape and what the panel must show once the run is over.
struct PlayCase {
  const char* name;
  StreamShape shape;
  int streamType;
  bool halfLit, fullLit;
  const char* totalText;
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const PlayCase& c, std::ostream* out) {
  *out << c.name;
}

class WholeFileTest : public ::testing::TestWithParam<PlayCase> {};

// The file is played from start-up (InitialUpdate posts play-request because the rig has a path)
// to its end; the run must leave the engine idle with no device output or prepared header left
// open.
TEST_P(WholeFileTest, PlaysEveryDecodedByteThenClosesInIdle) {
  const PlayCase& c = GetParam();
  // The seed is printed so that a failing stream can be made again with MakeStream.
  SCOPED_TRACE(::testing::Message() << "stream seed " << c.shape.seed);
  const std::vector<uint8_t> stream = MakeStream(c.shape);
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  rig.StartAndPump();

  // The reference decoder replays the same stream; the 8 is the one used wherever the output is
  // 8000 Hz, and 11 in the 11 kHz test below.
  ReferenceDecoder ref(stream, 8);
  // Every decoded byte reaches the card, in order, including the partly filled last block.
  EXPECT_EQ(rig.Played(), ref.Decode(0));
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_FALSE(rig.engine.RunFailed());
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_FALSE(rig.engine.IsActive());
  EXPECT_TRUE(rig.view.playEnabled);
  EXPECT_FALSE(rig.view.stopEnabled);
  EXPECT_FALSE(rig.view.waitCursor);
  // Zero open outputs and zero prepared headers means the draining step took every block back and
  // closed the device.
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
  EXPECT_EQ(rig.card.PreparedHeaders(), 0u);
  // Only a close asked for during the run (CanClose, Exit, close message) may reach the main
  // window.
  EXPECT_EQ(rig.mainWindowCloses, 0);
  // Draining waited for the sound to be played to its end.
  EXPECT_GE(rig.clock.Ticks(), int64_t{c.shape.frames} * 20);

  // The total text is frames × 20 ms in whole seconds: 450 frames are 9000 ms, "  0:09"; 250 are "
  // 0:05"; one frame (20 ms) rounds down to "  0:00".
  EXPECT_EQ(rig.engine.StreamType(), c.streamType);
  EXPECT_EQ(rig.view.half, c.halfLit);
  EXPECT_EQ(rig.view.full, c.fullLit);
  EXPECT_EQ(rig.engine.TotalText(), c.totalText);
  EXPECT_EQ(rig.engine.TotalFrames(), c.shape.frames);
  // The slider's range runs to the frame count, so the last position is one past the last frame.
  EXPECT_EQ(rig.view.sliderMax, c.shape.frames);
  // A full run leaves one control entry per frame, at the offset the reference decoder found.
  ASSERT_EQ(rig.engine.Controls().Size(), ref.Offsets().size());
  for (int i = 0; i < ref.Frames(); ++i) {
    ASSERT_EQ(rig.engine.Controls().Find(i)->offset, ref.Offsets()[static_cast<size_t>(i)]);
    // 20 ms at 16 bytes a millisecond: each entry records the 320 PCM bytes its frame decodes to.
    ASSERT_EQ(rig.engine.Controls().Find(i)->bytes, 320);
  }
  // The run ends with the time display cleared back to 0.
  ASSERT_FALSE(rig.view.times.empty());
  EXPECT_EQ(rig.view.times.back().first, "  0:00");
}

// 450 frames × 320 bytes is 144000 bytes, 4.5 of the 32000-byte blocks; 400 frames is 128000,
// exactly 4. In the table, only variable-rate streams light an indicator: full rate lights Full,
// half rate lights Half.
INSTANTIATE_TEST_SUITE_P(
    Streams, WholeFileTest,
    ::testing::Values(
        // 4.5 blocks: the ring goes round, and the data ends in the middle of a block.
        PlayCase{
            "VariableFullRate", {450, 1, 0, true, 11}, kStreamVariableFull, false, true, "  0:09"},
        PlayCase{
            "VariableHalfRate", {450, 1, 1, true, 12}, kStreamVariableHalf, true, false, "  0:09"},
        PlayCase{"FixedFullRate", {250, 0, 0, true, 13}, kStreamFixedFull, false, false, "  0:05"},
        PlayCase{"FixedHalfRate", {250, 0, 1, true, 14}, kStreamFixedHalf, false, false, "  0:05"},
        // Exactly four blocks: the data ends at a block's end.
        PlayCase{
            "EndsAtBlockEnd", {400, 1, 0, true, 15}, kStreamVariableFull, false, true, "  0:08"},
        PlayCase{"OneFrame", {1, 1, 0, true, 16}, kStreamVariableFull, false, true, "  0:00"},
        PlayCase{"NoFrames", {0, 1, 0, true, 17}, kStreamVariableFull, false, true, "  0:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A header without a sample count leaves TotalSamples at -1: no total text is formed and the
// slider is never given a range or moved.
TEST(EngineTest, FileWithoutSampleCountPlaysWithoutTotalOrSlider) {
  const std::vector<uint8_t> stream = MakeStream({300, 1, 0, false, 21});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  rig.StartAndPump();

  EXPECT_EQ(rig.Played(), ReferenceDecoder(stream, 8).Decode(0));
  EXPECT_EQ(rig.engine.TotalSamples(), -1);
  EXPECT_EQ(rig.engine.TotalText(), "");
  EXPECT_EQ(rig.view.sliderRanges, 0);
  EXPECT_EQ(rig.view.sliderMoves, 0);
  for (const auto& [now, total] : rig.view.times) EXPECT_EQ(total, "");
  EXPECT_TRUE(rig.prompter.Prompts().empty());
}

// The stop comes 1000 ms in, while blocks are still queued for the device.
TEST(EngineTest, StopWhilePlayingCutsTheSoundAtOnce) {
  const std::vector<uint8_t> stream = MakeStream({900, 1, 0, true, 22});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  size_t playedAtStop = 0;
  rig.At(1000, [&] {
    EXPECT_EQ(rig.engine.State(), PlaybackState::kPlaying);
    EXPECT_TRUE(rig.view.stopEnabled);
    EXPECT_FALSE(rig.view.playEnabled);
    playedAtStop = rig.Played().size();
    EXPECT_EQ(rig.engine.RequestStop(), PlaybackState::kPlaying);
  });
  rig.StartAndPump();

  // At least 1000 ms × 16 bytes had been played before the stop.
  EXPECT_GE(playedAtStop, size_t{1000 * kBytesPerMs});
  // The sound after the stop equals what had been played at it: resetting the device drops the
  // queued blocks instead of letting them play out.
  EXPECT_EQ(rig.Played(), Prefix(ReferenceDecoder(stream, 8).Decode(0), playedAtStop));
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_TRUE(rig.view.playEnabled);
  EXPECT_FALSE(rig.view.stopEnabled);
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_EQ(rig.mainWindowCloses, 0);
}

// A seek case: the target frame, the first frame of its warm-up and the time shown for the target.
struct SeekCase {
  int target;
  // The warm-up starts 500 ms, 25 frames, before the target, but not before frame 0: target 10
  // starts at 0, target 100 at 75.
  int warmUpFrom;
  const char* shownTime;  // the target's time, frames × 20 ms
};

void PrintTo(const SeekCase& c, std::ostream* out) {
  *out << "target " << c.target;
}

class BackwardSeekTest : public ::testing::TestWithParam<SeekCase> {};

// While 8 s of sound are queued, the slider goes back to a frame already played.
TEST_P(BackwardSeekTest, WarmsUpFromHalfASecondBeforeTheTarget) {
  const SeekCase& c = GetParam();
  const std::vector<uint8_t> stream = MakeStream({900, 1, 0, true, 31});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  int decodedAtSeek = 0;
  size_t playedAtSeek = 0;
  rig.At(3000, [&] {
    decodedAtSeek = rig.engine.FrameIndex();
    playedAtSeek = rig.Played().size();
    OnSliderScroll(rig.engine, SliderNotification::kThumbPosition, c.target);
    EXPECT_EQ(rig.engine.State(), PlaybackState::kSeeking);
  });
  rig.StartAndPump();
  // Without this the case would not be a backward seek at all.
  ASSERT_GT(decodedAtSeek, c.target);

  ReferenceDecoder ref(stream, 8);
  // The expected sound is traced with the reference decoder: what was played up to the seek, then
  // the decoder carried on through every frame the engine decoded before it, the warm-up frames
  // decoded and thrown away, and from the target onwards heard.
  const std::vector<uint8_t> before = Prefix(ref.Decode(0), playedAtSeek);
  ref.Restart();
  ref.Decode(0, decodedAtSeek);
  ref.Decode(c.warmUpFrom, c.target);
  const std::vector<uint8_t> after = ref.Decode(c.target);
  EXPECT_EQ(rig.Played(), Concat(before, after));

  // The file was positioned at the warm-up's first frame, once.
  const int64_t warmUpOffset = ref.Offsets()[static_cast<size_t>(c.warmUpFrom)];
  // The warm-up's first offset comes from the control list, so the file is moved there once, not
  // searched for.
  EXPECT_EQ(std::count(rig.memory.Seeks().begin(), rig.memory.Seeks().end(), warmUpOffset), 1);

  // The display counts from the target: 100 × 320 is 32000 bytes.
  EXPECT_EQ(rig.engine.BaseBytes(), int64_t{c.target} * 320);
  // 100 frames × 20 ms is 2 s, "  0:02"; 900 frames are 18 s, "  0:18".
  EXPECT_NE(std::find(rig.view.times.begin(), rig.view.times.end(),
                      std::pair<std::string, std::string>(c.shownTime, "  0:18")),
            rig.view.times.end());
  // A target is used by one seek and then cleared, so the next run starts from frame 0.
  EXPECT_EQ(rig.engine.SeekTarget(), 0);
  // After seeking back the run still plays to the end, so the list reaches all 900 frames.
  EXPECT_EQ(rig.engine.Controls().Size(), 900u);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, BackwardSeekTest,
                         ::testing::Values(SeekCase{10, 0, "  0:00"}, SeekCase{100, 75, "  0:02"}),
                         [](const auto& info) {
                           return "Target" + std::to_string(info.param.target);
                         });

// At 1000 ms frame 700 has no control entry yet, so the engine must decode its way there to learn
// the offsets.
TEST(EngineTest, SeekBeyondWhatWasPlayedDecodesForwardFirst) {
  const std::vector<uint8_t> stream = MakeStream({900, 1, 1, true, 32});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  int decodedAtSeek = 0;
  size_t playedAtSeek = 0;
  rig.At(1000, [&] {
    decodedAtSeek = rig.engine.FrameIndex();
    playedAtSeek = rig.Played().size();
    OnSliderScroll(rig.engine, SliderNotification::kPageDown, 700);
  });
  rig.StartAndPump();
  ASSERT_LT(decodedAtSeek, 700);

  // The trace: the frames up to the seek, then every frame up to 700 decoded silently to build the
  // list, then the warm-up 675 to 700, then playing from 700.
  ReferenceDecoder ref(stream, 8);
  const std::vector<uint8_t> before = Prefix(ref.Decode(0), playedAtSeek);
  ref.Restart();
  ref.Decode(0, decodedAtSeek);
  ref.Decode(decodedAtSeek, 700);
  ref.Decode(675, 700);
  EXPECT_EQ(rig.Played(), Concat(before, ref.Decode(700)));
  EXPECT_EQ(rig.engine.Controls().Size(), 900u);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
}

// The parameter is the seek target, in frames.
class SeekPastEndTest : public ::testing::TestWithParam<int> {};

// A target at or beyond the end finds no frame to decode: the run just drains, with nothing played
// after the seek, no prompt and no failure.
TEST_P(SeekPastEndTest, EndsTheRunWithoutAnError) {
  const std::vector<uint8_t> stream = MakeStream({450, 1, 0, true, 33});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  size_t playedAtSeek = 0;
  rig.At(1000, [&] {
    playedAtSeek = rig.Played().size();
    OnSliderScroll(rig.engine, SliderNotification::kThumbPosition, GetParam());
  });
  rig.StartAndPump();

  EXPECT_EQ(rig.Played(), Prefix(ReferenceDecoder(stream, 8).Decode(0), playedAtSeek));
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_FALSE(rig.engine.RunFailed());
  EXPECT_EQ(rig.mainWindowCloses, 0);
}

// The last frame's end, and far past the data.
INSTANTIATE_TEST_SUITE_P(Targets, SeekPastEndTest, ::testing::Values(450, 1000));

// The slider is moved before any run; the target is kept while idle and used by the run that
// follows.
TEST(EngineTest, TargetChosenWhileIdleIsHonouredByTheNextRun) {
  const std::vector<uint8_t> stream = MakeStream({450, 1, 0, true, 34});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  // An arrow key on the slider while idle: the target is kept, nothing else happens.
  OnSliderScroll(rig.engine, SliderNotification::kLineDown, 100);
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_EQ(rig.engine.SeekTarget(), 100);
  rig.StartAndPump();

  // With an empty list the run decodes frames 0 to 100 silently, warms up from 75 and only then
  // plays, so nothing before frame 100 is heard.
  ReferenceDecoder ref(stream, 8);
  ref.Decode(0, 100);
  ref.Decode(75, 100);
  EXPECT_EQ(rig.Played(), ref.Decode(100));
  EXPECT_EQ(rig.engine.SeekTarget(), 0);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
}

// play-request in mid-run stops the run, and once it has drained, plays the same file from frame
// 0.
TEST(EngineTest, PlayRequestDuringARunStartsAgainFromTheBeginning) {
  const std::vector<uint8_t> stream = MakeStream({450, 1, 0, true, 35});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  size_t playedAtRequest = 0;
  rig.At(1000, [&] {
    playedAtRequest = rig.Played().size();
    rig.queue.Post(rig.engine.Target(), kMsgPlayRequest);
  });
  rig.StartAndPump();

  // The first run is cut where the request was taken, one turn after it was posted.
  const std::vector<uint8_t> whole = ReferenceDecoder(stream, 8).Decode(0);
  // The card holds the cut first run followed by a whole second run.
  ASSERT_GE(rig.Played().size(), whole.size() + playedAtRequest);
  // Whatever precedes the whole second run is the first run's part.
  const size_t cut = rig.Played().size() - whole.size();
  // The request is taken at the loop's next turn, so at most one more 20 ms frame (320 bytes) is
  // played after it was posted.
  EXPECT_LE(cut, playedAtRequest + 20 * kBytesPerMs);
  EXPECT_EQ(rig.Played(), Concat(Prefix(whole, cut), whole));
  EXPECT_FALSE(rig.engine.ReplayRequested());
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
}

// Dragging only stores the target; the Top notification stops the run, and the stored target must
// not survive into a later run.
TEST(EngineTest, HomeKeyStopsTheRunAndClearsTheTarget) {
  EngineRig rig;
  rig.Put("speech.vxs", MakeStream({900, 1, 0, true, 36}));
  rig.At(1000, [&] {
    OnSliderScroll(rig.engine, SliderNotification::kThumbTrack, 500);
    EXPECT_EQ(rig.engine.SeekTarget(), 500);
    EXPECT_EQ(rig.engine.State(), PlaybackState::kPlaying);  // dragging only shows the time
    OnSliderScroll(rig.engine, SliderNotification::kTop, 0);
    EXPECT_EQ(rig.engine.State(), PlaybackState::kStopping);
  });
  rig.StartAndPump();
  EXPECT_EQ(rig.engine.SeekTarget(), 0);
  // 1100 ms × 16 bytes: at most about 100 ms is played beyond the 1000 ms stop.
  EXPECT_LE(rig.Played().size(), size_t{1100 * kBytesPerMs});
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
}

// Each of the three ways a window close reaches the engine during a run.
struct CloseCase {
  const char* name;
  std::function<void(EngineRig&)> request;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

class CloseDuringRunTest : public ::testing::TestWithParam<CloseCase> {};

// Each way stops the run, lets it drain and then closes the main window; CloseRequested is cleared
// once that close has been posted.
TEST_P(CloseDuringRunTest, StopsDrainsThenClosesTheMainWindow) {
  EngineRig rig;
  rig.Put("speech.vxs", MakeStream({900, 1, 0, true, 38}));
  rig.At(1000, [&] { GetParam().request(rig); });
  rig.StartAndPump();
  EXPECT_GE(rig.mainWindowCloses, 1);
  EXPECT_LE(rig.Played().size(), size_t{1100 * kBytesPerMs});
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
  EXPECT_FALSE(rig.engine.CloseRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CloseDuringRunTest,
    ::testing::Values(CloseCase{"FrameAsksCanClose",
                                [](EngineRig& r) { EXPECT_FALSE(r.engine.CanClose()); }},
                      CloseCase{"ExitButton", [](EngineRig& r) { r.engine.OnExit(); }},
                      CloseCase{"CloseMessageToTheView",
                                [](EngineRig& r) { r.queue.Post(r.engine.Target(), kMsgClose); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A close that cannot wait (the session ends) aborts the run: the device and the file are
// closed at once and the loop leaves without another step. A close asked for before is still
// posted to the main window as the loop leaves, so the window goes once nothing runs.
struct AbortCase {
  const char* name;
  // 900 frames are 18 s of sound; at 17000 ms the case expects Draining, with every frame decoded
  // and the last blocks still playing.
  int64_t atMs;         // when the abort comes
  bool beforeRun;       // before the run's loop has started (play requested, loop not entered)
  bool closeAsked;      // the frame asked CanClose first
  PlaybackState state;  // the engine's state at that moment
};

void PrintTo(const AbortCase& c, std::ostream* out) {
  *out << c.name;
}

class AbortDuringRunTest : public ::testing::TestWithParam<AbortCase> {};

// Abort must close the device and the file inside the handler that calls it.
TEST_P(AbortDuringRunTest, ClosesDeviceAndFileAndTheLoopLeavesAtOnce) {
  const AbortCase& c = GetParam();
  const std::vector<uint8_t> stream = MakeStream({900, 1, 0, true, 39});
  EngineRig rig;
  rig.Put("speech.vxs", stream);
  int64_t abortedAtMs = -1;
  const auto abort = [&] {
    abortedAtMs = rig.clock.Ticks();
    EXPECT_EQ(rig.engine.State(), c.state);
    if (c.closeAsked) {
      EXPECT_FALSE(rig.engine.CanClose());
    }
    rig.engine.Abort();
    EXPECT_EQ(rig.card.OpenOutputs(), 0u);
    EXPECT_EQ(rig.card.PreparedHeaders(), 0u);
  };
  // Here the run-playback message has been posted by StartPlayback but not yet dispatched when
  // Abort comes.
  if (c.beforeRun) {
    rig.engine.StartPlayback();  // the run is requested; its loop has not been entered
    abort();
  } else {
    rig.At(c.atMs, abort);
    rig.engine.InitialUpdate();
  }
  rig.Pump();

  ASSERT_GE(abortedAtMs, 0);
  // Each step waits on the virtual clock, so a clock that has not moved since the abort shows that
  // no step ran.
  EXPECT_EQ(rig.clock.Ticks(), abortedAtMs) << "no step after the abort";
  // The played sound cannot exceed 16 bytes for each millisecond of the run.
  EXPECT_LE(rig.Played().size(), static_cast<size_t>(abortedAtMs * kBytesPerMs));
  EXPECT_EQ(rig.Played(), Prefix(ReferenceDecoder(stream, 8).Decode(0), rig.Played().size()));
  if (c.closeAsked) {
    EXPECT_GE(rig.mainWindowCloses, 1) << "the window closes once the loop has left";
  } else {
    EXPECT_EQ(rig.mainWindowCloses, 0);
  }
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  EXPECT_FALSE(rig.engine.IsActive());
  // Aborted is only true until the loop has left, so it must read false after the pump.
  EXPECT_FALSE(rig.engine.Aborted());

  // The engine plays the next run from the file's start.
  rig.card.ClearPlayed();
  rig.engine.StartPlayback();
  rig.Pump();
  EXPECT_EQ(rig.Played(), ReferenceDecoder(stream, 8).Decode(0));
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, AbortDuringRunTest,
    ::testing::Values(
        AbortCase{"BeforeTheLoop", 0, true, false, PlaybackState::kOpening},
        AbortCase{"WhilePlaying", 1000, false, false, PlaybackState::kPlaying},
        AbortCase{"WhileDraining", 17000, false, false, PlaybackState::kDraining},
        AbortCase{"WhilePlayingAfterCanClose", 1000, false, true, PlaybackState::kPlaying},
        AbortCase{"WhileDrainingAfterCanClose", 17000, false, true, PlaybackState::kDraining}),
    [](const auto& info) { return std::string(info.param.name); });

// While idle, both Exit and the close message close the main window at once, one close each.
TEST(EngineTest, ClosingWhileIdleClosesTheMainWindowAtOnce) {
  EngineRig rig;
  EXPECT_TRUE(rig.engine.CanClose());
  rig.engine.OnExit();
  rig.Pump();
  EXPECT_EQ(rig.mainWindowCloses, 1);
  rig.queue.Post(rig.engine.Target(), kMsgClose);
  rig.Pump();
  EXPECT_EQ(rig.mainWindowCloses, 2);
}

TEST(EngineTest, StartUpWithoutAPathWaitsForPlay) {
  EngineRig rig;
  rig.StartAndPump();
  EXPECT_TRUE(rig.view.playEnabled);
  EXPECT_FALSE(rig.view.stopEnabled);
  EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle);
  // With no path no run starts, but start-up still reads the device's volume through a brief open;
  // the virtual card reports full volume.
  EXPECT_DOUBLE_EQ(rig.engine.Volume(), 1.0);  // read from the device at start-up
  EXPECT_EQ(rig.view.drawnVolume, 1.0);
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);
}

// The control list describes one path and stream length; a different file must not reuse offsets
// from the previous one.
TEST(EngineTest, ControlListIsEmptiedWhenAnotherFileIsOpened) {
  const std::vector<uint8_t> first = MakeStream({450, 1, 0, true, 41});
  const std::vector<uint8_t> second = MakeStream({200, 1, 1, true, 42});
  EngineRig rig;
  rig.Put("first.vxs", first);
  rig.StartAndPump();
  ASSERT_EQ(rig.engine.Controls().Size(), 450u);

  rig.Put("second.vxs", second);
  rig.engine.StartPlayback();
  rig.Pump();
  ReferenceDecoder ref(second, 8);
  ASSERT_EQ(rig.engine.Controls().Size(), 200u);
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(rig.engine.Controls().Find(i)->offset, ref.Offsets()[static_cast<size_t>(i)]);
  }

  // The same file again keeps its entries, and a seek from them lands right.
  rig.card.ClearPlayed();
  // A seek into the kept entries of the same file: the reference goes straight to the warm-up at
  // 125 with no decoding from 0, as the engine does.
  rig.engine.SetSeekTarget(150);
  rig.engine.StartPlayback();
  rig.Pump();
  EXPECT_EQ(rig.engine.Controls().Size(), 200u);
  ref.Decode(125, 150);
  EXPECT_EQ(rig.Played(), ref.Decode(150));
  // Another file put in its place under the same name: its entries replace the old ones.
  const std::vector<uint8_t> third = MakeStream({300, 1, 0, true, 44});
  rig.Put("second.vxs", third);
  rig.card.ClearPlayed();
  rig.engine.SetSeekTarget(150);
  rig.engine.StartPlayback();
  rig.Pump();
  ReferenceDecoder thirdRef(third, 8);
  ASSERT_EQ(rig.engine.Controls().Size(), 300u);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(rig.engine.Controls().Find(i)->offset, thirdRef.Offsets()[static_cast<size_t>(i)]);
  }
  // With the list emptied, reaching frame 150 again means decoding from frame 0, then warming up
  // from 125.
  thirdRef.Decode(0, 150);
  thirdRef.Decode(125, 150);
  EXPECT_EQ(rig.Played(), thirdRef.Decode(150));
}

// A volume set while idle is kept and must reach the device when the run opens it.
TEST(EngineTest, StoredVolumeIsAppliedWhenTheDeviceOpens) {
  EngineRig rig;
  rig.Put("speech.vxs", MakeStream({450, 1, 0, true, 43}));
  rig.engine.SetVolume(0.5);
  EXPECT_DOUBLE_EQ(rig.view.drawnVolume, 0.5);
  uint32_t volumeWhilePlaying = 0;
  rig.At(500, [&] { volumeWhilePlaying = rig.card.OutputVolume(1); });
  rig.engine.StartPlayback();
  rig.Pump();
  // 32767 × 65537 is 32767 × 65536 + 32767, so both 16-bit halves of the device's volume hold
  // 32767 for the 0.5 setting.
  EXPECT_EQ(volumeWhilePlaying, 32767u * 65537u);
}

// The parameter is the rate written into the WAVE wrapper.
class ElevenKilohertzTest : public ::testing::TestWithParam<int> {};

// A stream inside an 11 kHz WAVE wrapper decodes to 440 bytes (20 ms) a frame: it plays,
// seeks and shows its time by that figure.
TEST_P(ElevenKilohertzTest, PlaysSeeksAndTimesByTheRealFrameSize) {
  const int wrapperRate = GetParam();
  const std::vector<uint8_t> stream = MakeStream({900, 1, 0, true, 51});
  EngineRig rig;
  rig.Put("speech.vxs", testing::WrapInWave(stream, wrapperRate));
  int decodedAtSeek = 0;
  size_t playedAtSeek = 0;
  int64_t shownBytes = 0;
  std::string shownNow;
  int sliderAtSeek = -1;
  rig.At(3000, [&] {
    shownBytes = rig.engine.PlayedBytes();
    shownNow = std::string(rig.engine.NowText());
    sliderAtSeek = rig.view.sliderPosition;
    decodedAtSeek = rig.engine.FrameIndex();
    playedAtSeek = rig.Played().size();
    OnSliderScroll(rig.engine, SliderNotification::kThumbPosition, 100);
  });
  rig.StartAndPump();

  // The device is opened at the wrapper's own rate, even where the PCM is decoded at 11000.
  EXPECT_EQ(rig.engine.Rate(), static_cast<uint32_t>(wrapperRate));
  EXPECT_EQ(rig.engine.BytesPerFrame(), 440);
  // 900 frames × 440 bytes is 396000 bytes; the total stays 18 s.
  EXPECT_EQ(rig.engine.DataBytes(), 900 * 440);
  EXPECT_EQ(rig.engine.TotalText(), "  0:18");
  // Three seconds of sound played, shown as such (at 320 bytes a frame it would be 4 s).
  EXPECT_NEAR(static_cast<double>(shownBytes), 3 * 22000.0, 2 * 440.0);
  char expectedNow[16];
  FormatTimeText(shownBytes * 1000 / 22000, expectedNow);
  EXPECT_EQ(shownNow, expectedNow);
  // The slider counts frames by the real size: 66000 / 440 is frame 150.
  EXPECT_EQ(sliderAtSeek, shownBytes / 440);

  // The reference decodes at 11 kHz; warm-up for target 100 runs from 75, and BaseBytes is 100 ×
  // 440 = 44000.
  ReferenceDecoder ref(stream, 11);
  const std::vector<uint8_t> before = Prefix(ref.Decode(0), playedAtSeek);
  ref.Restart();
  ref.Decode(0, decodedAtSeek);
  ref.Decode(75, 100);
  EXPECT_EQ(rig.Played(), Concat(before, ref.Decode(100)));
  EXPECT_EQ(rig.engine.BaseBytes(), 100 * 440);
  EXPECT_EQ(rig.engine.Controls().Find(899)->bytes, 440);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_FALSE(rig.engine.RunFailed());
}

INSTANTIATE_TEST_SUITE_P(Wrappers, ElevenKilohertzTest, ::testing::Values(11025, 11000),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

}  // namespace
}  // namespace vx
