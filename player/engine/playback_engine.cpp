/*
 * A state machine that plays a compressed speech file through a wave device inside its own nested
 * message loop. StartPlayback or a play request moves from Idle to Opening and posts a run-loop
 * message. RunPlayback then alternates between dispatching the waiting messages and calling Step,
 * which advances Opening, Playing, Seeking, Stopping and Draining until Draining closes the device
 * and file and reports Finished. Stop, seek, close and exit requests only change state_ or post
 * messages, and the loop acts on them at its next turn. The flags active_, inLoop_, aborted_,
 * closeRequested_ and replayRequested_ are shared between the handlers and the loop, and
 * DisposeAfterRun lets the engine outlive its owner while a run is on the stack.
 */
#include "player/engine/playback_engine.h"

#include <algorithm>
#include <cstdio>

namespace vx {

PlaybackEngine::PlaybackEngine(PlaybackServices services, PlaybackView& view,
                               DocumentPath documentPath, PlaybackOptions options)
    : queue_(services.queue),
      prompter_(services.prompter),
      clock_(services.clock),
      files_(services.files),
      view_(&view),
      documentPath_(std::move(documentPath)),
      options_(std::move(options)),
      device_(services.waveApi, services.prompter,
              services.blockHeap != nullptr ? *services.blockHeap : ProcessHeap()) {
  target_ = queue_.Register([this](const Message& message) { OnMessage(message); });
}

PlaybackEngine::~PlaybackEngine() {
  queue_.Unregister(target_);
  input_.reset();
  // The device closes itself when it is destroyed; the file closes with its stream.
}

void PlaybackEngine::OnMessage(const Message& message) {
  // After an Abort inside a running loop, every message is ignored until that loop clears
  // aborted_.
  if (aborted_) return;
  switch (message.id) {
    case kMsgRunLoop:
      RunPlayback();
      break;
    case kMsgPlayRequest:
      OnPlayRequest();
      break;
    case kMsgDrawVolume:
      DrawVolume();
      break;
    case kMsgUpdateDisplay:
      UpdateDisplay(static_cast<int>(message.wparam), static_cast<int>(message.lparam));
      break;
    case kMsgClose:
      OnClose();
      break;
    default:
      // Done messages are answered by the loop itself, before they are dispatched.
      break;
  }
}

void PlaybackEngine::InitialUpdate() {
  uint32_t deviceCount = 0;
  WaveOutCaps caps;
  device_.GetDevCaps(deviceId_, deviceCount, caps);
  // The device is opened at 8000 Hz, 16-bit mono only to read its current volume, then closed
  // again. If the open fails, volume_ keeps its previous value.
  if (device_.OpenPlain(deviceId_, 8000, 16, 1) == 0) {
    device_.GetVolume(volume_);
    device_.ClosePlain();
  }
  DrawVolume();
  // A play request is queued only when the document already has a non-empty path, and the buttons
  // are set to match it.
  const bool autoStart = documentPath_ && !documentPath_().empty();
  if (autoStart) queue_.Post(target_, kMsgPlayRequest);
  view_->EnableStop(autoStart);
  view_->EnablePlay(!autoStart);
}

void PlaybackEngine::StartPlayback() {
  // Only an idle engine can start. If a run is still marked active, its own loop picks up Opening
  // at its next Step, so no second run-loop message is posted.
  if (state_ != PlaybackState::kIdle) return;
  state_ = PlaybackState::kOpening;
  if (active_) return;
  closeRequested_ = false;
  display_.ClearForRun();
  frameIndex_ = 0;
  baseBytes_ = 0;
  active_ = true;
  // Marks the stream header as not yet read for the display.
  streamType_ = kStreamNotRead;
  queue_.Post(target_, kMsgRunLoop);
}

// Returns the state before the call, so callers can tell whether anything was running. Idle and
// Stopping are left unchanged.
PlaybackState PlaybackEngine::RequestStop() {
  const PlaybackState previous = state_;
  switch (state_) {
    case PlaybackState::kPlaying:
    case PlaybackState::kOpening:
    case PlaybackState::kDraining:
    case PlaybackState::kSeeking:
      state_ = PlaybackState::kStopping;
      break;
    case PlaybackState::kIdle:
    case PlaybackState::kStopping:
      break;
  }
  return previous;
}

void PlaybackEngine::OnPlayRequest() {
  // While busy, the request is remembered and the run is stopped. RunPlayback posts a fresh play
  // request once it is idle, so the new path opens then.
  if (active_ || state_ != PlaybackState::kIdle) {
    replayRequested_ = true;
    RequestStop();
  } else {
    replayRequested_ = false;
    StartPlayback();
  }
}

void PlaybackEngine::RequestSeek() {
  if (state_ != PlaybackState::kPlaying && state_ != PlaybackState::kDraining) return;
  // Draining after a failed opening has no stream to seek in: nothing to decode from.
  if (!streamEntered_) return;
  // Resetting the device hands back the queued blocks. The state moves to Seeking only if the
  // reset succeeded.
  if (device_.Reset() == 0) state_ = PlaybackState::kSeeking;
}

bool PlaybackEngine::CanClose() {
  // Closing is refused while anything runs: the close is queued, and the run forwards it to the
  // previous handler or the main window once it ends.
  if (state_ == PlaybackState::kIdle) return true;
  closeRequested_ = true;
  queue_.Post(target_, kMsgClose);
  return false;
}

void PlaybackEngine::OnClose() {
  // While the run is active the close message reposts itself, so it is retried at every loop turn
  // until the run is over.
  if (active_) {
    // Once the stop has reset the device the run only has to drain; stopping it again
    // would send it back through Stopping for every close message and it would never end.
    const bool stopped = state_ == PlaybackState::kStopping ||
                         (state_ == PlaybackState::kDraining && deviceStopped_);
    if (!stopped) RequestStop();
    queue_.Post(target_, kMsgClose);
  } else if (!options_.passToPreviousHandler) {
    queue_.Post(mainWindow_, kMsgClose);
  }
}

void PlaybackEngine::OnExit() {
  RequestStop();
  // A stop leaves the state non-idle, so the close is handled through the run. Only an already
  // idle engine closes at once.
  if (state_ != PlaybackState::kIdle) {
    closeRequested_ = true;
    queue_.Post(target_, kMsgClose);
  } else if (options_.passToPreviousHandler) {
    options_.passToPreviousHandler();
  } else {
    queue_.Post(mainWindow_, kMsgClose);
  }
}

void PlaybackEngine::Abort() {
  if (!active_) return;
  ReleaseRun();
  active_ = false;
  state_ = PlaybackState::kIdle;
  replayRequested_ = false;
  // aborted_ is set only when a loop is on the stack, so that loop and OnMessage stop acting.
  // Without a loop it stays false.
  aborted_ = inLoop_;
}

void PlaybackEngine::DisposeAfterRun(std::unique_ptr<PlaybackEngine> engine) {
  // Clearing closeRequested_ keeps the ending loop from forwarding a close. The owner's view is
  // replaced by silentView_ because that view is being destroyed, and self_ keeps the engine alive
  // until RunPlayback returns.
  if (!engine || !engine->inLoop_) return;  // destroyed here, with nothing running
  PlaybackEngine& suspended = *engine;
  suspended.closeRequested_ = false;
  suspended.Abort();
  suspended.view_ = &suspended.silentView_;
  suspended.self_ = std::move(engine);
}

const char* PlaybackEngine::FileErrorCaption(const char* ownCaption) const {
  // A configured caption overrides the built-in one for every file error.
  return options_.fileErrorCaption.empty() ? ownCaption : options_.fileErrorCaption.c_str();
}

void PlaybackEngine::SetVolume(double volume) {
  // Out-of-range values are clamped: 1.4 becomes 1.0, and -0.2 becomes 0.0.
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (device_.IsOpen()) device_.SetVolume(volume_);
  DrawVolume();
}

void PlaybackEngine::DrawVolume() {
  // While the device is open, its own volume overwrites volume_ before drawing.
  if (device_.IsOpen()) device_.GetVolume(volume_);
  view_->DrawVolume(volume_);
}

void PlaybackEngine::UpdateDisplay(int timeMode, int sliderMode) {
  DisplayFacts facts;
  // The animation runs only while sound is being produced: in Playing or Draining.
  facts.animating = state_ == PlaybackState::kPlaying || state_ == PlaybackState::kDraining;
  if (timeMode == kTimeFromDevice && device_.IsOpen()) {
    uint32_t position = 0;
    // If GetPosition fails, the last known position is reused. Other time modes leave
    // facts.devicePosition at its default.
    if (device_.GetPosition(position) == 0) devicePosition_ = position;
    facts.devicePosition = devicePosition_;
  }
  facts.baseBytes = baseBytes_;
  facts.seekTarget = seekTarget_;
  facts.bytesPerFrame = bytesPerFrame_;
  facts.frameMs = frameMs_;
  facts.pcmRate = pcmRate_;
  facts.totalSamples = totalSamples_;
  facts.totalFrames = totalFrames_;
  facts.dataBytes = dataBytes_;
  facts.streamType = streamType_;
  facts.totalText = totalText_;
  display_.Update(timeMode, sliderMode, facts, *view_);
}

void PlaybackEngine::ShowError(const char* text, const char* caption) {
  // Every error marks the run as failed. The box runs the toolkit's loop, so handlers may run
  // before it returns.
  runFailed_ = true;
  prompter_.MessageBox(text, caption, PromptButtons::kOk, PromptIcon::kNone);
}

void PlaybackEngine::RunPlayback() {
  // A stray run-playback (none was requested, or a run is already in progress up the
  // stack) starts nothing.
  if (inLoop_ || !active_) return;
  // Set before anything is dispatched, so a run-loop message seen below returns at once.
  inLoop_ = true;
  runFailed_ = false;
  deviceStopped_ = false;

  // Drains only the messages queued before the run started, counted once at entry.
  for (size_t waiting = queue_.Size(); waiting > 0; --waiting) {
    std::optional<Message> message = queue_.Take();
    if (!message) break;
    queue_.Dispatch(*message);
    if (aborted_) break;
  }
  if (!aborted_) {
    view_->EnableStop(true);
    view_->EnablePlay(false);
  }
  while (!aborted_) {
    DispatchWaiting();
    if (aborted_) break;
    const StepResult result = Step();
    // The loop ends when a step clears active_ (a failure or an idle state) or when Draining
    // reports Finished.
    if (!active_ || result == StepResult::kFinished) break;
  }
  if (self_) {
    // The owner is gone (DisposeAfterRun): the engine ends with its loop.
    inLoop_ = false;
    // The local takes ownership, so the engine is destroyed at this return; no member may be
    // touched after it.
    std::unique_ptr<PlaybackEngine> self = std::move(self_);
    return;
  }
  // Cleared so that messages are handled again after an abort.
  aborted_ = false;
  // Closes whatever a run left open when it did not end through Draining.
  ReleaseRun();
  UpdateDisplay(kTimeRestart, kSliderSetRange);
  if (closeRequested_) {
    if (options_.passToPreviousHandler) {
      options_.passToPreviousHandler();
    } else {
      queue_.Post(mainWindow_, kMsgClose);
    }
    closeRequested_ = false;
  }
  view_->EnablePlay(true);
  view_->EnableStop(false);
  active_ = false;
  state_ = PlaybackState::kIdle;
  display_.RestartAnimationIndex();
  closeRequested_ = false;
  inLoop_ = false;
  // Posted only after the state is Idle, so OnPlayRequest starts a new run instead of stopping
  // again.
  if (replayRequested_) queue_.Post(target_, kMsgPlayRequest);
}

void PlaybackEngine::DispatchWaiting() {
  // Only the messages waiting now: a handler that posts again (the close message does,
  // while a run is active) is seen at the next turn, after a step.
  for (size_t waiting = queue_.Size(); waiting > 0; --waiting) {
    std::optional<Message> message = queue_.Take();
    if (!message) break;
    bool doneFailed = false;
    // The finished block is accounted before dispatch, only while Playing and only for this
    // engine's own target. A failure ends the run if the state is still Playing after dispatch.
    if (state_ == PlaybackState::kPlaying && message->id == kMsgWaveOutDone &&
        message->target == target_) {
      doneFailed = device_.OnBlockDone() != 0;
    }
    queue_.Dispatch(*message);
    if (aborted_) break;
    const bool stopping = state_ == PlaybackState::kStopping;
    // These breaks return to Step, so the new state is acted on before any further messages are
    // handled.
    if (stopping && message->id == kMsgClose) break;
    if (message->id == kMsgPlayRequest && (stopping || !options_.passToPreviousHandler)) break;
    if (doneFailed && state_ == PlaybackState::kPlaying) {
      runFailed_ = true;
      active_ = false;
      break;
    }
  }
}

PlaybackEngine::StepResult PlaybackEngine::Step() {
  switch (state_) {
    case PlaybackState::kIdle:
      active_ = false;
      break;
    case PlaybackState::kStopping:
      // Queued sound stops at once; the blocks come back and Draining closes.
      if (device_.IsOpen() && device_.Reset() != 0) runFailed_ = true;
      // Records that the device was reset, so OnClose does not stop the run a second time.
      deviceStopped_ = true;
      state_ = PlaybackState::kDraining;
      break;
    case PlaybackState::kOpening:
      view_->SetWaitCursor(true);
      StepOpening();
      view_->SetWaitCursor(false);
      break;
    case PlaybackState::kPlaying:
      StepPlaying();
      break;
    case PlaybackState::kDraining:
      return StepDraining();
    case PlaybackState::kSeeking:
      view_->SetWaitCursor(true);
      StepSeeking();
      view_->SetWaitCursor(false);
      break;
  }
  return StepResult::kContinue;
}

PlaybackEngine::StepResult PlaybackEngine::StepDraining() {
  // The stall timer starts afresh each time Draining is entered.
  ForgetStall();
  // Polls until the last written block stops playing: it updates the display, checks for a stall,
  // dispatches the waiting messages, and sleeps one frame.
  while (device_.IsLastWrittenPlaying()) {
    UpdateDisplay(kTimeFromDevice, kSliderFollow);
    if (DeviceStalled()) {
      GiveUpStalledDevice();
      return StepResult::kContinue;
    }
    bool noted = false;
    for (size_t waiting = queue_.Size(); waiting > 0; --waiting) {
      std::optional<Message> message = queue_.Take();
      if (!message) break;
      // Block completions are not accounted while stopping or seeking, since the reset hands the
      // blocks back.
      if (message->id == kMsgWaveOutDone && message->target == target_ &&
          state_ != PlaybackState::kStopping && state_ != PlaybackState::kSeeking &&
          device_.OnBlockDone() != 0) {
        runFailed_ = true;
        noted = true;
      }
      queue_.Dispatch(*message);
      if (aborted_) return StepResult::kContinue;
      if (state_ == PlaybackState::kStopping || state_ == PlaybackState::kSeeking) noted = true;
    }
    // Returns to Step so that a new state or a failed completion is handled.
    if (noted) return StepResult::kContinue;
    clock_.Sleep(frameMs_);
  }

  view_->SetWaitCursor(true);
  StepResult result = StepResult::kContinue;
  // If the device fails to close, the run ends and the file is closed under a generic caption.
  if (device_.CloseStream() != 0) {
    runFailed_ = true;
    active_ = false;
    CloseInput("Wave File Error");
  } else if (!CloseInput(FileErrorCaption("Vocrix File Close Error"))) {
    active_ = false;
  } else {
    state_ = PlaybackState::kIdle;
    // Only a full close of both the device and the file finishes the run normally.
    result = StepResult::kFinished;
  }
  view_->SetWaitCursor(false);
  return result;
}

bool PlaybackEngine::DeviceStalled() {
  const int64_t now = clock_.Ticks();
  // The timer restarts whenever the position moves or no timing is under way. The device counts as
  // stalled only once the same position has been seen for kStallMs.
  if (stallSinceMs_ < 0 || devicePosition_ != stallPosition_) {
    stallPosition_ = devicePosition_;
    stallSinceMs_ = now;
    return false;
  }
  return now - stallSinceMs_ >= kStallMs;
}

void PlaybackEngine::GiveUpStalledDevice() {
  ShowError("The sound device has stopped playing.", "");
  ForgetStall();
  // Reset hands back every block the device holds, so Draining can close; a device that
  // cannot even do that ends the run at once (the run's end closes it).
  if (device_.Reset() != 0) active_ = false;
  deviceStopped_ = true;
  state_ = PlaybackState::kDraining;
}

bool PlaybackEngine::CloseInput(const char* caption) {
  // Cleared so that RequestSeek refuses until a stream has been entered again. The stream reads
  // through the file, so it is dropped before the file is closed.
  streamEntered_ = false;
  input_.reset();
  // With no file open, closing succeeds with nothing to do.
  if (!file_) return true;
  const int result = file_->Close();
  file_.reset();
  if (result != 0) {
    std::snprintf(messageText_, sizeof messageText_, "mmioClose():%d Error!!", result);
    ShowError(messageText_, caption);
    return false;
  }
  return true;
}

void PlaybackEngine::ReleaseRun() {
  // A run that ended at once (a failed seek, a failed completion) has not been through
  // Draining: the device and the file are closed here, so the next run can open them.
  if (device_.IsOpen() && device_.CloseStream() != 0) runFailed_ = true;
  CloseInput(FileErrorCaption("Vocrix File Close Error"));
}

int PlaybackEngine::DecodeFrame(std::span<uint8_t> out) {
  // The frame's start offset is taken before decoding, for the control list. A negative offset is
  // returned as the error.
  const int64_t offset = input_->Tell();
  if (offset < 0) return static_cast<int>(offset);
  const int result =
      decoder_.ReadAndDecodeFrame(*input_, out, static_cast<int>(rate_ / 1000), streamType_, false);
  if (result > 0) {
    // A frame is appended only the first time it is decoded, when frameIndex_ equals the list
    // size, so frames decoded again after a seek are not listed twice.
    if (static_cast<size_t>(frameIndex_) == controlList_.Size() &&
        !controlList_.Append(offset, result)) {
      return kAppendFailed;
    }
    ++frameIndex_;
  }
  return result;
}

void PlaybackEngine::ShowReadError(int result) {
  std::snprintf(messageText_, sizeof messageText_,
                "The compressed speech data cannot be read (error %d).", result);
  ShowError(messageText_, "Vocrix File Error");
}

}  // namespace vx
