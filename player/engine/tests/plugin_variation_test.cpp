// The plug-in's variations of the engine (captions, closing handed to the browser's window)
// and the end of a run whose owner is destroyed while the run is suspended beneath it.

#include <gtest/gtest.h>

#include "player/engine/tests/engine_rig.h"

namespace vx {
namespace {

using testing::EngineRig;
using testing::MakeStream;
using testing::Prefix;
using testing::RecordingView;
using testing::ReferenceDecoder;

// The plug-in's options, counting what is handed to the browser's handler.
struct PluginOptions {
  int passed = 0;
  PlaybackOptions Options() {
    return PlaybackOptions{"Wave File Error", [this] { ++passed; }};
  }
};

struct CaptionCase {
  const char* label;
  bool plugin;
  bool failClose;
  const char* text;
  const char* caption;
};

TEST(PluginVariationTest, FileOpenAndCloseFailuresTakeTheCaptionOfTheOptions) {
  const CaptionCase cases[] = {
      {"player, open", false, false, "mmioOpen(\"missing.vxs\") Error!!", "Vocrix File Open Error"},
      {"plug-in, open", true, false, "mmioOpen(\"missing.vxs\") Error!!", "Wave File Error"},
      {"player, close", false, true, "mmioClose():-5 Error!!", "Vocrix File Close Error"},
      {"plug-in, close", true, true, "mmioClose():-5 Error!!", "Wave File Error"},
  };
  for (const CaptionCase& c : cases) {
    PluginOptions plugin;
    EngineRig rig({}, nullptr, c.plugin ? plugin.Options() : PlaybackOptions{});
    if (c.failClose) {
      rig.Put("speech.vxs", MakeStream({30, 1, 0, true, 41}));
      FaultPlan plan;
      plan.failClose = true;
      rig.files.SetPlan("speech.vxs", plan);
    } else {
      rig.path = "missing.vxs";
    }
    rig.StartAndPump();
    ASSERT_EQ(rig.prompter.Prompts().size(), 1u) << c.label;
    EXPECT_EQ(rig.prompter.Prompts()[0].text, c.text) << c.label;
    EXPECT_EQ(rig.prompter.Prompts()[0].caption, c.caption) << c.label;
    EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle) << c.label;
  }
}

struct ClosingCase {
  const char* label;
  bool plugin;
  bool duringRun;
  int mainWindowCloses;
  int passed;
};

// Exit while idle and a run ended by Exit close the player; the plug-in hands both to the
// browser's handler of its window, once, and closes nothing. After a run ended by Exit the
// player's main window is told twice: at the run's end, and by the close message the Exit
// left queued, which the plug-in ignores once idle.
TEST(PluginVariationTest, ExitClosesThePlayerButIsHandedToTheBrowserByThePlugin) {
  const ClosingCase cases[] = {
      {"player, idle", false, false, 1, 0},
      {"plug-in, idle", true, false, 0, 1},
      {"player, playing", false, true, 2, 0},
      {"plug-in, playing", true, true, 0, 1},
  };
  for (const ClosingCase& c : cases) {
    PluginOptions plugin;
    EngineRig rig({}, nullptr, c.plugin ? plugin.Options() : PlaybackOptions{});
    const std::vector<uint8_t> stream = MakeStream({300, 1, 0, true, 42});
    if (c.duringRun) {
      rig.Put("speech.vxs", stream);
      rig.At(1000, [&] { rig.engine.OnExit(); });
      rig.StartAndPump();
      EXPECT_LT(rig.Played().size(), ReferenceDecoder(stream, 8).Decode(0).size()) << c.label;
    } else {
      rig.StartAndPump();
      rig.engine.OnExit();
      rig.Pump();
    }
    EXPECT_EQ(rig.mainWindowCloses, c.mainWindowCloses) << c.label;
    EXPECT_EQ(plugin.passed, c.passed) << c.label;
    EXPECT_EQ(rig.engine.State(), PlaybackState::kIdle) << c.label;
    EXPECT_FALSE(rig.engine.CloseRequested()) << c.label;
    EXPECT_EQ(rig.card.OpenOutputs(), 0u) << c.label;
  }
}

TEST(PluginVariationTest, ACloseMessageWhileIdleIsIgnoredByThePlugin) {
  for (const bool isPlugin : {false, true}) {
    PluginOptions plugin;
    EngineRig rig({}, nullptr, isPlugin ? plugin.Options() : PlaybackOptions{});
    rig.queue.Post(rig.engine.Target(), kMsgClose);
    rig.Pump();
    EXPECT_EQ(rig.mainWindowCloses, isPlugin ? 0 : 1);
    EXPECT_EQ(plugin.passed, 0);
  }
}

// Files opened through it that are still open.
class LiveFileCounter final : public FileOpener {
 public:
  explicit LiveFileCounter(FileOpener& inner) : inner_(inner) {}
  std::unique_ptr<ByteStream> Open(const std::string& path, FileMode mode, int& error) override {
    std::unique_ptr<ByteStream> stream = inner_.Open(path, mode, error);
    if (!stream) return nullptr;
    return std::make_unique<Counted>(std::move(stream), live_);
  }
  int Live() const { return live_; }

 private:
  class Counted final : public ByteStream {
   public:
    Counted(std::unique_ptr<ByteStream> inner, int& live) : inner_(std::move(inner)), live_(live) {
      ++live_;
    }
    ~Counted() override { --live_; }
    int64_t Read(std::span<uint8_t> buffer) override { return inner_->Read(buffer); }
    int64_t Write(std::span<const uint8_t> data) override { return inner_->Write(data); }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
      return inner_->Seek(offset, origin);
    }
    int64_t Tell() override { return inner_->Tell(); }
    int Close() override { return inner_->Close(); }

   private:
    std::unique_ptr<ByteStream> inner_;
    int& live_;
  };

  FileOpener& inner_;
  int live_ = 0;
};

struct AbortCase {
  const char* label;
  int frames;    // length of the file
  int64_t atMs;  // when the owner is destroyed
  PlaybackState state;
};

// The owner (view and engine) is destroyed by a message that the run's own loop dispatched:
// device and file are closed there and then, the loop leaves as soon as it gets control back,
// nothing more is played, and neither the view nor the engine is touched once gone (the
// address sanitizer sees to the latter).
TEST(PluginVariationTest, DestroyingTheOwnerDuringItsRunEndsTheRunAtOnce) {
  const AbortCase cases[] = {
      {"playing", 900, 1000, PlaybackState::kPlaying},
      // 50 frames are one block, written at once: the run waits in Draining.
      {"draining", 50, 300, PlaybackState::kDraining},
  };
  for (const AbortCase& c : cases) {
    EngineRig rig;
    LiveFileCounter files(rig.memory);
    const std::vector<uint8_t> stream = MakeStream({c.frames, 1, 0, true, 43});
    rig.memory.Put("speech.vxs", stream);
    PluginOptions plugin;
    auto view = std::make_unique<RecordingView>();
    auto engine = std::make_unique<PlaybackEngine>(
        PlaybackServices{rig.queue, rig.prompter, rig.clock, files, rig.card}, *view,
        [] { return std::string("speech.vxs"); }, plugin.Options());
    PlaybackEngine* running = engine.get();
    size_t playedAtAbort = 0;
    int64_t abortedAt = -1;
    rig.At(c.atMs, [&] {
      EXPECT_EQ(running->State(), c.state) << c.label;
      EXPECT_EQ(files.Live(), 1) << c.label;
      EXPECT_EQ(rig.card.OpenOutputs(), 1u) << c.label;
      view.reset();
      PlaybackEngine::DisposeAfterRun(std::move(engine));
      EXPECT_TRUE(running->Aborted()) << c.label;
      EXPECT_FALSE(running->IsActive()) << c.label;
      EXPECT_EQ(rig.card.OpenOutputs(), 0u) << c.label;
      EXPECT_EQ(rig.card.PreparedHeaders(), 0u) << c.label;
      EXPECT_EQ(files.Live(), 0) << c.label;
      playedAtAbort = rig.Played().size();
      abortedAt = rig.clock.Ticks();
    });
    running->InitialUpdate();
    rig.Pump();

    ASSERT_GE(abortedAt, 0) << c.label;
    EXPECT_EQ(rig.clock.Ticks(), abortedAt) << c.label;  // no sleep once the owner was gone
    EXPECT_EQ(rig.Played().size(), playedAtAbort) << c.label;
    EXPECT_EQ(rig.Played(), Prefix(ReferenceDecoder(stream, 8).Decode(0), playedAtAbort))
        << c.label;
    EXPECT_EQ(plugin.passed, 0) << c.label;
    EXPECT_TRUE(rig.prompter.Prompts().empty()) << c.label;
  }
}

TEST(PluginVariationTest, DisposingAnIdleEngineDestroysItAtOnce) {
  EngineRig rig;
  RecordingView view;
  auto engine =
      std::make_unique<PlaybackEngine>(rig.Services(), view, [] { return std::string(); });
  const TargetId target = engine->Target();
  PlaybackEngine::DisposeAfterRun(std::move(engine));
  // Its target is gone with it: a message posted there reaches no one.
  rig.queue.Post(target, kMsgPlayRequest);
  EXPECT_FALSE(rig.queue.Dispatch(*rig.queue.Take()));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The pre-read shows a file's total time and the slider's range before anything plays, and
// leaves no file open; failures are shown with the plug-in's captions.
TEST(PluginVariationTest, PreReadShowsTheTotalTimeAndClosesTheFile) {
  EngineRig rig({}, nullptr, PlaybackOptions{"Wave File Error", [] {}});
  LiveFileCounter files(rig.memory);
  rig.memory.Put("speech.vxs", MakeStream({300, 1, 0, true, 44}));
  rig.memory.Put("noheader.vxs", {1, 2, 3, 4});
  PlaybackEngine engine(
      PlaybackServices{rig.queue, rig.prompter, rig.clock, files, rig.card}, rig.view,
      [&] { return rig.path; }, PlaybackOptions{"Wave File Error", {}});
  rig.path = "speech.vxs";
  engine.PreRead();
  EXPECT_EQ(engine.TotalText(), "  0:06");
  EXPECT_EQ(engine.TotalFrames(), 300);
  EXPECT_EQ(rig.view.sliderMax, 300);
  ASSERT_FALSE(rig.view.times.empty());
  EXPECT_EQ(rig.view.times.back(), (std::pair<std::string, std::string>{"  0:00", "  0:06"}));
  EXPECT_EQ(files.Live(), 0);
  EXPECT_TRUE(rig.prompter.Prompts().empty());
  EXPECT_EQ(rig.card.OpenOutputs(), 0u);

  struct Failure {
    const char* path;
    const char* text;
    const char* caption;
  };
  const Failure failures[] = {
      {"missing.vxs", "mmioOpen(\"missing.vxs\") Error!!", "Wave File Error"},
      {"noheader.vxs", "GetVocrixHeader() Error!!", "Vocrix File Error"},
  };
  for (const Failure& f : failures) {
    rig.prompter.Clear();
    rig.path = f.path;
    engine.PreRead();
    ASSERT_EQ(rig.prompter.Prompts().size(), 1u) << f.path;
    EXPECT_EQ(rig.prompter.Prompts()[0].text, f.text) << f.path;
    EXPECT_EQ(rig.prompter.Prompts()[0].caption, f.caption) << f.path;
    EXPECT_EQ(files.Live(), 0) << f.path;
  }
}

}  // namespace
}  // namespace vx
