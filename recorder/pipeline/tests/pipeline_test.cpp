// Runs of the recording pipeline on the virtual card and clock: takes, the countdown, the save
// step and its refusals, the rate buttons, closing, and the time display.

#include <gtest/gtest.h>

#include "recorder/pipeline/time_display.h"
#include "testsupport/recording_rig.h"

namespace vx {
namespace {

using testing::ExpectedFile;
using testing::ReadFile;
using testing::RecordingRig;
using testing::SpeechBytes;

class TakeTest : public ::testing::TestWithParam<int> {};

// A take that is stopped 2300 ms into the capture. The other tests keep 25 frames for 500 ms of
// capture and 50 frames for 1000 ms, so one block of 25 frames spans 500 ms. In 2300 ms that gives
// four whole blocks (2000 ms) plus 300 ms of a fifth block.
TEST_P(TakeTest, TakeOf2300MsKeepsFourWholeBlocks) {
  const int rateMode = GetParam();
  const std::vector<uint8_t> speech = SpeechBytes();
  RecordingRig rig;
  rig.card.SetCaptureSource(speech);
  // The half rate is chosen while idle, before Record, which is the only state in which the rate
  // buttons change the mode.
  if (rateMode == 1) rig.pipeline.OnHalfRate();
  rig.StopAfterCapture(2300);
  rig.Record();

  // 4 blocks of 25 frames; the fifth, partly filled when the capture stopped, is not kept.
  EXPECT_EQ(rig.pipeline.Frames(), 100);
  // The saved file must match, byte for byte, the expected encoding of the first 100 frames of
  // speech at this rate.
  EXPECT_EQ(ReadFile(rig.dir.File("take.vxs")), ExpectedFile(speech, 100, rateMode))
      << "header count 16000, 100 frames";
  EXPECT_FALSE(std::filesystem::exists(rig.TemporaryPath())) << "the saved take's scratch file";
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kSaved);
  EXPECT_FALSE(rig.pipeline.IsUnsaved());
  // The save dialog is shown exactly once, with the vxs filter. A legal name raises no prompt.
  EXPECT_EQ(rig.view.dialogs, 1);
  EXPECT_EQ(rig.view.filter, "Vocrix File(*.vxs)|*.vxs|All Files(*.*)|*.*||");
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_FALSE(rig.pipeline.RunFailed());
  EXPECT_EQ(rig.pipeline.State(), RecordState::kIdle);
  // At the end of the run the capture input is closed and no header is left prepared.
  EXPECT_EQ(rig.card.OpenInputs(), 0u);
  EXPECT_EQ(rig.card.PreparedHeaders(), 0u);
  // The document still refers to the temporary path, even though the scratch file is gone after
  // the save.
  EXPECT_EQ(rig.document.path, rig.TemporaryPath());
  EXPECT_TRUE(rig.view.recordEnabled);
  EXPECT_FALSE(rig.view.stopEnabled);
  EXPECT_FALSE(rig.view.waitCursor);

  // Drawn only when the shown second changes; back to the countdown's start at the end.
  const std::vector<std::string> expected{"- 0:03", "- 0:02", "- 0:01", "  0:00",
                                          "  0:01", "  0:02", "- 0:03"};
  // The count rounds seconds down, so 2300 ms of recording shows 0:00, 0:01 and 0:02 and then
  // returns to the countdown's start.
  EXPECT_EQ(rig.view.times, expected);
  EXPECT_EQ(rig.view.half, rateMode == 1);
  EXPECT_EQ(rig.view.full, rateMode == 0);
}

// Parameter 1 (half rate) is named "Half" and 0 is named "Full".
INSTANTIATE_TEST_SUITE_P(RateModes, TakeTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Half" : "Full"; });

// The stop comes at 1500 ms on the virtual clock, inside the countdown that starts at -0:03. The
// take is left as a file with a zero count, and the save is never offered.
TEST(RecordingPipelineTest, StopDuringTheCountdownLeavesAnEmptyTakeAndAsksNothing) {
  RecordingRig rig;
  std::vector<RecordState> states;
  // Each turn adds the state only when it differs from the last one recorded, so a run of turns in
  // one state shows up once. No stopping state is ever seen here.
  rig.view.onTurn = [&] {
    if (states.empty() || states.back() != rig.pipeline.State())
      states.push_back(rig.pipeline.State());
  };
  rig.At(1500, [&] { rig.pipeline.OnStop(); });
  rig.Record();

  // The expected file has empty speech, no frames and full rate, so it holds only a header.
  EXPECT_EQ(ReadFile(rig.TemporaryPath()), ExpectedFile({}, 0, 0)) << "header count 0, no frame";
  EXPECT_EQ(rig.view.dialogs, 0);
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kNotOffered);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  const std::vector<RecordState> expected{RecordState::kStarting, RecordState::kCountdown,
                                          RecordState::kSaving, RecordState::kIdle};
  EXPECT_EQ(states, expected) << "Stopping lasts one step and draws nothing";
  EXPECT_EQ(rig.card.OpenInputs(), 0u);
}

// Stop taken before the run's first step (the record request still waiting, or its loop just
// entered) ends the run before the file or the device is opened.
class StopBeforeTheStartTest : public ::testing::TestWithParam<bool> {};

// The stop is given either directly, while the record request still waits in the queue, or by a
// message the loop takes on its first turn.
TEST_P(StopBeforeTheStartTest, EndsTheRunWithNothingOpened) {
  const bool insideTheLoop = GetParam();
  RecordingRig rig;
  // The stopper target is an extra queue target whose handler calls OnStop when its message is
  // delivered.
  const TargetId stopper = rig.queue.Register([&](const Message&) { rig.pipeline.OnStop(); });
  rig.pipeline.OnRecord();
  // Posted after OnRecord's message, so the stop arrives only once the loop is running.
  if (insideTheLoop) {
    rig.queue.Post(stopper, kMsgPrivateFirst);  // taken by the loop's first turn
  } else {
    rig.pipeline.OnStop();
  }
  rig.Pump();

  EXPECT_EQ(rig.pipeline.State(), RecordState::kIdle);
  EXPECT_FALSE(rig.pipeline.IsLoopRunning());
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kNotOffered);
  // The temporary file is never created, because the run ends before opening it.
  EXPECT_FALSE(std::filesystem::exists(rig.TemporaryPath()));
  EXPECT_EQ(rig.card.OpenInputs(), 0u);
  EXPECT_EQ(rig.view.dialogs, 0);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_TRUE(rig.view.recordEnabled);
  // The target is removed before rig goes out of scope, because its handler holds a reference to
  // rig.
  rig.queue.Unregister(stopper);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopBeforeTheStartTest, ::testing::Values(false, true),
                         [](const auto& info) {
                           return info.param ? "InTheLoopsFirstTurn" : "BeforeTheLoop";
                         });

// A close that cannot wait (the session ends) aborts the run: the capture closes at once, the
// take stays in the temporary file as a complete compressed file, nothing is asked and the
// loop leaves without another turn. A close asked for before is still posted as it leaves.
struct AbortCase {
  const char* name;
  // Virtual clock time at which the abort callback runs.
  int64_t atMs;
  bool closeAsked;    // the frame asked CanClose first
  RecordState state;  // the pipeline's state at that moment
  int minFrames;      // frames the take holds at least
};

// gtest finds this through argument lookup and prints a case by its name in failure messages.
void PrintTo(const AbortCase& c, std::ostream* out) {
  *out << c.name;
}

class AbortDuringRunTest : public ::testing::TestWithParam<AbortCase> {};

TEST_P(AbortDuringRunTest, KeepsTheTakeClosesTheDeviceAndTheLoopLeaves) {
  const AbortCase& c = GetParam();
  const std::vector<uint8_t> speech = SpeechBytes();
  RecordingRig rig;
  rig.card.SetCaptureSource(speech);
  // The value -1 marks an abort that never ran, and the ASSERT_GE below catches that case.
  int64_t abortedAtMs = -1;
  rig.At(c.atMs, [&] {
    // The clock is noted here so the test can later check that no further turn advanced it.
    abortedAtMs = rig.clock.Ticks();
    EXPECT_EQ(rig.pipeline.State(), c.state);
    if (c.closeAsked) {
      // While recording, a close has to wait, so CanClose refuses. The close is remembered and is
      // posted when the loop leaves.
      EXPECT_FALSE(rig.pipeline.CanClose());
    }
    rig.pipeline.Abort();
    // The capture is already closed inside the same callback, not on a later turn.
    EXPECT_EQ(rig.card.OpenInputs(), 0u);
  });
  rig.Record();

  ASSERT_GE(abortedAtMs, 0);
  EXPECT_EQ(rig.clock.Ticks(), abortedAtMs) << "no turn after the abort";
  const std::vector<uint8_t> take = ReadFile(rig.TemporaryPath());
  // The frame count comes from the header's sample count divided by kFrameSamples. The take must
  // then equal the full-rate encoding of exactly that many frames.
  const int32_t samples = testing::HeaderSampleCount(take);
  ASSERT_GE(samples, c.minFrames * kFrameSamples);
  EXPECT_EQ(take, ExpectedFile(speech, samples / kFrameSamples, 0));
  EXPECT_EQ(rig.card.OpenInputs(), 0u);
  EXPECT_EQ(rig.card.PreparedHeaders(), 0u);
  EXPECT_EQ(rig.view.dialogs, 0);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  if (c.closeAsked) {
    EXPECT_GE(rig.mainWindowCloses, 1) << "the window closes once the loop has left";
  } else {
    EXPECT_EQ(rig.mainWindowCloses, 0);
  }
  EXPECT_EQ(rig.pipeline.State(), RecordState::kIdle);
  EXPECT_FALSE(rig.pipeline.IsLoopRunning());
  EXPECT_TRUE(rig.view.recordEnabled);
}

// The countdown case asks for no frames, and the recording cases ask for at least one whole block
// of 25.
INSTANTIATE_TEST_SUITE_P(
    Moments, AbortDuringRunTest,
    ::testing::Values(AbortCase{"InTheCountdown", 1500, false, RecordState::kCountdown, 0},
                      AbortCase{"WhileRecording", 4300, false, RecordState::kRecording, 25},
                      AbortCase{"WhileRecordingAfterCanClose", 4300, true, RecordState::kRecording,
                                25}),
    [](const auto& info) { return std::string(info.param.name); });

struct IllegalNameCase {
  const char* name;
  // Builds the path the save dialog will return. It may create files or directories first.
  std::function<std::string(RecordingRig&)> target;
};

class IllegalNameTest : public ::testing::TestWithParam<IllegalNameCase> {};

TEST_P(IllegalNameTest, ChoosingTheTemporaryFileCopiesNothing) {
  const std::vector<uint8_t> speech = SpeechBytes();
  RecordingRig rig;
  rig.card.SetCaptureSource(speech);
  // saveAnswer is the path the fake dialog answers with. Resetting it, as the later tests do,
  // makes the dialog cancel.
  rig.view.saveAnswer = GetParam().target(rig);
  // Each spelling is recognised as the temporary file before any run starts.
  EXPECT_TRUE(rig.pipeline.IsTemporaryFile(*rig.view.saveAnswer));
  rig.StopAfterCapture(1000);
  rig.Record();

  ASSERT_EQ(rig.prompter.Prompts().size(), 1u);
  EXPECT_EQ(rig.prompter.Prompts()[0].text, "This File is Illegal Name");
  EXPECT_EQ(rig.prompter.Prompts()[0].caption, "");
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kRefused);
  // A refused save keeps the take unsaved, and the 1000 ms capture stays in the temporary file as
  // 50 frames.
  EXPECT_TRUE(rig.pipeline.IsUnsaved());
  EXPECT_EQ(ReadFile(rig.TemporaryPath()), ExpectedFile(speech, 50, 0)) << "left as recorded";
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, IllegalNameTest,
    ::testing::Values(
        IllegalNameCase{"Itself", [](RecordingRig& r) { return r.TemporaryPath(); }},
        IllegalNameCase{"OtherCase", [](RecordingRig& r) { return r.dir.File("VOCRIXREC.TMP"); }},
        // Relative to the current directory, and through a "..": the same file.
        IllegalNameCase{"Relative", [](RecordingRig&) { return std::string("./VocrixRec.tmp"); }},
        IllegalNameCase{"DotDot",
                        [](RecordingRig& r) {
                          // The sub directory must exist for "sub/.." to resolve back to the rig's
                          // directory.
                          std::filesystem::create_directory(r.dir.File("sub"));
                          return r.dir.File("sub/../VocrixRec.tmp");
                        }},
        // A link to it would be emptied along with it.
        IllegalNameCase{"Link",
                        [](RecordingRig& r) {
                          // The temporary file is written first, so the link points at a file that
                          // exists.
                          std::ofstream(r.TemporaryPath()).put('x');
                          std::filesystem::create_symlink(r.TemporaryPath(), r.dir.File("l.vxs"));
                          return r.dir.File("l.vxs");
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingPipelineTest, RateButtonsChangeTheModeOnlyInIdle) {
  const std::vector<uint8_t> speech = SpeechBytes();
  RecordingRig rig;
  rig.card.SetCaptureSource(speech);
  // Starts as true so that the check below fails if the 3700 ms callback never runs.
  bool halfDuringRecording = true;
  rig.At(3700, [&] {
    ASSERT_EQ(rig.pipeline.State(), RecordState::kRecording);
    rig.pipeline.OnHalfRate();
    // The check fails if either the button or the lamp has switched to half rate.
    halfDuringRecording = rig.view.halfButton || rig.view.half;
  });
  // A press during the countdown is ignored in the same way as the press at 3700 ms during
  // recording.
  rig.At(1000, [&] { rig.pipeline.OnHalfRate(); });  // counting down
  rig.StopAfterCapture(1000);
  rig.Record();

  EXPECT_FALSE(halfDuringRecording) << "buttons and lamps still show full rate";
  EXPECT_EQ(rig.pipeline.RateMode(), 0);
  EXPECT_EQ(ReadFile(rig.dir.File("take.vxs")), ExpectedFile(speech, 50, 0));

  // Once the run is back in idle, the same press takes effect, and the buttons and lamps follow
  // it.
  rig.pipeline.OnHalfRate();
  EXPECT_EQ(rig.pipeline.RateMode(), 1);
  EXPECT_TRUE(rig.view.halfButton);
  EXPECT_FALSE(rig.view.fullButton);
  EXPECT_TRUE(rig.view.half);
  EXPECT_FALSE(rig.view.full);
}

TEST(RecordingPipelineTest, ExitWhileRecordingSavesThenClosesTheProgram) {
  RecordingRig rig;
  int closesBeforeSave = -1;
  // With no answer, the dialog cancels, so the close has to happen after a cancelled save.
  rig.view.saveAnswer.reset();
  rig.view.onTurn = [&] {
    // The value is overwritten on every turn in the saving state, so it holds the close count at
    // the last such turn.
    if (rig.pipeline.State() == RecordState::kSaving) closesBeforeSave = rig.mainWindowCloses;
  };
  rig.At(4000, [&] { rig.pipeline.OnExit(); });
  rig.Record();
  EXPECT_EQ(rig.view.dialogs, 1);
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kCancelled);
  EXPECT_EQ(closesBeforeSave, 0);
  EXPECT_GE(rig.mainWindowCloses, 1);
  // The pending close is cleared once the window has closed.
  EXPECT_FALSE(rig.pipeline.IsClosePending());

  // Idle: Exit closes at once.
  RecordingRig idle;
  idle.pipeline.OnExit();
  idle.Pump();
  EXPECT_EQ(idle.mainWindowCloses, 1);
  EXPECT_EQ(idle.view.dialogs, 0);
}

TEST(RecordingPipelineTest, MainWindowCloseWaitsForTheSaveStep) {
  RecordingRig rig;
  bool allowed = true;
  int closesBeforeSave = -1;
  rig.At(4000, [&] { allowed = rig.pipeline.CanClose(); });
  rig.view.onTurn = [&] {
    // Only the first turn in the saving state is noted.
    if (rig.pipeline.State() == RecordState::kSaving && closesBeforeSave < 0)
      closesBeforeSave = rig.mainWindowCloses;
  };
  rig.Record();
  EXPECT_FALSE(allowed);
  EXPECT_EQ(closesBeforeSave, 0);
  EXPECT_EQ(rig.view.dialogs, 1);
  EXPECT_GE(rig.mainWindowCloses, 1);
  // Once the run is back in idle, a close is allowed at once.
  EXPECT_TRUE(rig.pipeline.CanClose());
}

TEST(RecordingPipelineTest, ACancelledSaveStaysInTheTemporaryFileUntilTheNextTake) {
  const std::vector<uint8_t> speech = SpeechBytes();
  // CountingHeap counts the allocations the pipeline makes through the rig.
  testing::CountingHeap heap;
  RecordingRig rig(heap);
  rig.card.SetCaptureSource(speech);
  rig.view.saveAnswer.reset();
  rig.StopAfterCapture(1000);
  rig.Record();
  EXPECT_EQ(rig.pipeline.LastSave(), SaveOutcome::kCancelled);
  EXPECT_TRUE(rig.pipeline.IsUnsaved());
  EXPECT_EQ(ReadFile(rig.TemporaryPath()), ExpectedFile(speech, 50, 0));
  EXPECT_FALSE(std::filesystem::exists(rig.dir.File("take.vxs")));
  // The number of allocations one run makes, so the next run can be checked against it.
  const int blocksOfOneRun = heap.allocations;
  EXPECT_GT(blocksOfOneRun, 0);

  // The next take empties the same file and starts from the start of the encoder's stream.
  rig.card.SetCaptureSource(speech);
  rig.view.saveAnswer = rig.dir.File("second.vxs");
  rig.StopAfterCapture(500);
  rig.Record();
  EXPECT_EQ(rig.pipeline.TemporaryPath(), rig.TemporaryPath());
  EXPECT_EQ(ReadFile(rig.dir.File("second.vxs")), ExpectedFile(speech, 25, 0));
  // A second run allocates the same number of blocks again, making the total exactly twice the
  // first run's.
  EXPECT_EQ(heap.allocations, 2 * blocksOfOneRun) << "the blocks are taken once per run";
}

TEST(RecordingPipelineTest, StrayLoopMessagesAndRepeatedRecordStartNothingMore) {
  RecordingRig rig;
  // A run-loop message that arrives while idle neither starts a run nor creates the file.
  rig.queue.Post(rig.pipeline.Target(), kMsgRunLoop);
  rig.Pump();
  EXPECT_EQ(rig.pipeline.State(), RecordState::kIdle);
  EXPECT_FALSE(std::filesystem::exists(rig.TemporaryPath()));

  rig.pipeline.OnRecord();
  // The second OnRecord adds no message while the first is still queued.
  rig.pipeline.OnRecord();
  EXPECT_EQ(rig.queue.Size(), 1u) << "one run-loop message";
  // A record request that arrives during the countdown starts no second run. The stop at 1000 ms
  // then ends the take with zero frames.
  rig.At(500, [&] { rig.queue.Post(rig.pipeline.Target(), kMsgRecordRequest); });
  rig.At(1000, [&] { rig.pipeline.OnStop(); });
  rig.Pump();
  EXPECT_EQ(rig.pipeline.State(), RecordState::kIdle);
  EXPECT_EQ(ReadFile(rig.TemporaryPath()), ExpectedFile({}, 0, 0));
  EXPECT_TRUE(rig.queue.Empty());
}

struct TimeCase {
  int64_t ms;
  const char* text;
};

// Seconds are the floor of the milliseconds, and a negative second is shown by its size after "-".
// For example, -2001 ms gives -3 and shows "- 0:03", -1 ms shows "- 0:01", 999 ms shows "  0:00",
// and 6000000 ms is 6000 s, shown as " 100:00".
TEST(RecordTimeTest, SecondsRoundDownAndNegativeTimesShowTheirMagnitude) {
  const TimeCase cases[] = {{-3000, "- 0:03"}, {-2001, "- 0:03"}, {-2000, "- 0:02"},
                            {-1, "- 0:01"},    {0, "  0:00"},     {999, "  0:00"},
                            {59999, "  0:59"}, {60000, "  1:00"}, {6000000, " 100:00"},
                            {-61000, "- 1:01"}};
  for (const TimeCase& c : cases) {
    // A zeroed 16-character buffer, which FormatRecordTime fills through the shown-second value.
    std::array<char, 16> text{};
    FormatRecordTime(RecordDisplaySecond(c.ms), text);
    EXPECT_STREQ(text.data(), c.text) << c.ms;
  }
}

// Both resets draw "- 0:03" even though the second is the same, and they account for the two box
// clears. Mode 7 draws "  0:00", and the position update adds no entry.
TEST(RecordTimeTest, DisplayRedrawsOnlyWhenTheSecondChanges) {
  RecordingRig rig;
  rig.pipeline.UpdateTimeDisplay(kRecordTimeReset);
  rig.pipeline.UpdateTimeDisplay(kRecordTimeReset);
  rig.pipeline.UpdateTimeDisplay(7);  // an unknown mode shows 0
  rig.pipeline.UpdateTimeDisplay(kRecordTimePosition);
  const std::vector<std::string> expected{"- 0:03", "- 0:03", "  0:00"};
  EXPECT_EQ(rig.view.times, expected);
  EXPECT_EQ(rig.view.boxClears, 2);
}

}  // namespace
}  // namespace vx
