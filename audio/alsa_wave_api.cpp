/*
 * Implements the wave API over ALSA, with output and input devices both on the PCM named at
 * construction and up to kSlots open of each kind. Open checks the format, opens the PCM without
 * blocking, sets its hardware and software parameters and hands it to a Device, whose own thread
 * writes queued blocks to the PCM or fills them from it, all under the Device's mutex. Each public
 * call finds its Device by handle and forwards to it. A negative ALSA error becomes a result code
 * through Failed, which keeps the ALSA error so that ErrorText can add ALSA's own text.
 */
#include "audio/alsa_wave_api.h"

#include <alloca.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/alsa_library.h"
#include "audio/wave_block_queue.h"

namespace vx {
namespace {

// Output handles are 1..kSlots and input handles lie just above this base, so a handle of one kind
// is never found as the other.
constexpr WaveHandle kInputHandleBase = 0x100;
constexpr unsigned kBufferMicros = 200000;  // 200 ms of sound in the PCM's ring
constexpr unsigned kPeriodMicros = 20000;   // woken every 20 ms, one frame of speech

// Takes only PCM with nonzero channels and rate, 8 or 16 bits, and a blockAlign of channels times
// bytes per sample: stereo 16-bit needs blockAlign 4. 8-bit maps to unsigned samples, 16-bit to
// signed little-endian.
bool PcmFormatOf(const WaveFormat& f, snd_pcm_format_t& out) {
  if (f.formatTag != kWaveFormatPcm || f.channels == 0 || f.samplesPerSec == 0) return false;
  if (f.blockAlign != f.channels * (f.bitsPerSample / 8)) return false;
  if (f.bitsPerSample == 8) {
    out = SND_PCM_FORMAT_U8;
  } else if (f.bitsPerSample == 16) {
    out = SND_PCM_FORMAT_S16_LE;
  } else {
    return false;
  }
  return true;
}

// Sets up the hardware parameters of `pcm` for the format; 0 or an ALSA error.
int ConfigureHardware(const AlsaLibrary& alsa, snd_pcm_t* pcm, const WaveFormat& format,
                      snd_pcm_uframes_t& period, snd_pcm_uframes_t& buffer, bool& canPause) {
  snd_pcm_format_t pcmFormat;
  if (!PcmFormatOf(format, pcmFormat)) return -EINVAL;
  // On the stack, as the header's alloca macro does it, through the loaded library's size.
  const size_t hwBytes = alsa.snd_pcm_hw_params_sizeof();
  // The alloca memory is freed when ConfigureHardware returns, so `hw` must not be kept beyond it.
  auto* hw = static_cast<snd_pcm_hw_params_t*>(alloca(hwBytes));
  std::memset(hw, 0, hwBytes);
  int err = alsa.snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = alsa.snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = alsa.snd_pcm_hw_params_set_format(pcm, hw, pcmFormat);
  if (err >= 0) err = alsa.snd_pcm_hw_params_set_channels(pcm, hw, format.channels);
  if (err >= 0) err = alsa.snd_pcm_hw_params_set_rate(pcm, hw, format.samplesPerSec, 0);
  // The first negative result skips the remaining setters and is returned.
  if (err < 0) return err;
  unsigned bufferTime = kBufferMicros;
  unsigned periodTime = kPeriodMicros;
  int dir = 0;
  // Sizes are wishes: a device that cannot meet them keeps its own.
  alsa.snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferTime, &dir);
  alsa.snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodTime, &dir);
  // Installing the parameters fixes one configuration, so the period and buffer sizes can only be
  // read back after this.
  if ((err = alsa.snd_pcm_hw_params(pcm, hw)) < 0) return err;
  alsa.snd_pcm_hw_params_get_period_size(hw, &period, &dir);
  alsa.snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  canPause = alsa.snd_pcm_hw_params_can_pause(hw) == 1;
  // A zero period would make the per-write limit in ServePlayback zero, so that its loop could
  // never progress.
  if (period == 0) period = 1;
  return 0;
}

// Scales 16-bit or 8-bit interleaved samples by 16-bit gains (0xFFFF is 1.0).
void ApplyGain(const uint8_t* in, uint8_t* out, size_t frames, const WaveFormat& f,
               uint32_t volume) {
  // The low 16 bits are the gain of the first channel and the high 16 bits that of the second. For
  // example, 0x8000FFFF leaves the first channel at full level and halves the second.
  const int32_t gains[2] = {static_cast<int32_t>(volume & 0xFFFF),
                            static_cast<int32_t>(volume >> 16)};
  const size_t samples = frames * f.channels;
  for (size_t i = 0; i < samples; ++i) {
    // In stereo, even samples take the first gain and odd samples the second. Any other channel
    // count uses the first gain for every sample.
    const int32_t gain = gains[f.channels == 2 ? i % 2 : 0];
    if (f.bitsPerSample == 16) {
      int16_t s;
      std::memcpy(&s, in + 2 * i, 2);
      // Since the gain is at most 65535, the result never exceeds the sample in size. For example,
      // -20000 at gain 0x8000 gives -10000, and the product fits in int32.
      const int16_t scaled = static_cast<int16_t>(s * gain / 65535);
      std::memcpy(out + 2 * i, &scaled, 2);
    } else {
      // 8-bit samples are unsigned around 128, so they are centred, scaled and re-centred. For
      // example, 200 at gain 0x8000 gives 72 scaled to 36, then 164.
      out[i] = static_cast<uint8_t>((in[i] - 128) * gain / 65535 + 128);
    }
  }
}

// When this holds, ServePlayback writes the block's own bytes and skips scratch_. Mono checks only
// the low word, because ApplyGain never uses the high word for mono.
bool IsUnityGain(uint32_t volume, uint16_t channels) {
  return channels == 1 ? (volume & 0xFFFF) == 0xFFFF : volume == 0xFFFFFFFF;
}

}  // namespace

// One open PCM, its queue of blocks and the thread that serves it. Everything but the
// volume is guarded by the mutex; the PCM is only touched under it.
class AlsaWaveApi::Device {
 public:
  // Takes ownership of an open, prepared PCM; the destructor closes it.
  Device(const AlsaLibrary& alsa, MessageQueue& queue, snd_pcm_t* pcm, bool capture,
         const WaveFormat& format, TargetId notify, WaveHandle handle, snd_pcm_uframes_t period,
         bool canPause)
      : alsa_(alsa),
        pcm_(pcm),
        capture_(capture),
        format_(format),
        periodFrames_(period),
        canPause_(canPause),
        scratch_(period * format.blockAlign),
        blocks_(queue, notify, capture ? kMsgWaveInData : kMsgWaveOutDone, handle) {
    // For example, a period of 882 frames at 44100 Hz is 20 ms, so the thread polls every 10 ms.
    // The clamp keeps the wait between 2 and 20 ms.
    const unsigned periodMs = static_cast<unsigned>(period * 1000 / format.samplesPerSec);
    waitMs_ = std::clamp(periodMs / 2, 2u, 20u);
    // Started in the body, so every member, including those declared after thread_, is set before
    // Run reads it.
    thread_ = std::thread([this] { Run(); });
  }

  ~Device() {
    {
      // quit_ is set under the lock so that Run cannot miss it between its check and its wait.
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    // The thread is joined before the PCM is dropped and closed, so it is no longer using the PCM.
    thread_.join();
    alsa_.snd_pcm_drop(pcm_);
    alsa_.snd_pcm_close(pcm_);
  }

  // Fatal error of the thread, or 0.
  int Broken() {
    std::lock_guard lock(mutex_);
    return broken_;
  }

  bool HasQueued() {
    std::lock_guard lock(mutex_);
    return !blocks_.Empty();
  }

  // A broken device refuses blocks: Run no longer serves it, so they would never come back.
  // cursor_ is read only by output. It is set here only when every earlier block has been wholly
  // written.
  int Queue(WaveHeader* header) {
    std::lock_guard lock(mutex_);
    if (broken_ != 0) return broken_;
    blocks_.Append(header);
    if (cursor_ == nullptr) {
      cursor_ = header;
      cursorOffset_ = 0;
    }
    wake_.notify_all();
    return 0;
  }

  int Pause() {
    std::lock_guard lock(mutex_);
    if (broken_ != 0) return broken_;
    if (paused_) return 0;
    paused_ = true;
    // A PCM that is not running, for example one still below its start threshold, has nothing to
    // stop: paused_ alone keeps ServePlayback from writing.
    if (alsa_.snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING) return 0;
    if (canPause_ && alsa_.snd_pcm_pause(pcm_, 1) == 0) {
      pcmPaused_ = true;
      return 0;
    }
    // Without a working hardware pause, the unplayed sound is dropped and the cursor moved back,
    // so that Restart writes that sound again.
    DropAndRewind();
    return 0;
  }

  int Restart() {
    std::lock_guard lock(mutex_);
    if (broken_ != 0) return broken_;
    paused_ = false;
    if (pcmPaused_) {
      pcmPaused_ = false;
      // If resuming fails, the rewind leaves the PCM prepared. It then starts again through its
      // threshold or the explicit start in ServePlayback.
      if (alsa_.snd_pcm_pause(pcm_, 0) != 0) DropAndRewind();
    }
    wake_.notify_all();
    return 0;
  }

  // Output: stop at once and return every block. Input: the same, and the count restarts.
  int Reset() {
    std::lock_guard lock(mutex_);
    // Runs even on a broken device, where Break has already returned the blocks. The drop discards
    // what the PCM holds, and the counters go to zero so the position restarts at 0.
    alsa_.snd_pcm_drop(pcm_);
    int err = alsa_.snd_pcm_prepare(pcm_);
    pcmPaused_ = false;
    started_ = false;
    blocks_.ReturnAll();
    cursor_ = nullptr;
    cursorOffset_ = 0;
    framesWritten_ = 0;
    framesPlayed_ = 0;
    headStart_ = 0;
    capturedBytes_ = 0;
    return broken_ != 0 ? broken_ : (err < 0 ? err : 0);
  }

  int Start() {
    std::lock_guard lock(mutex_);
    if (broken_ != 0) return broken_;
    // The PCM is started only from PREPARED. In any other state, such as running, only started_ is
    // set.
    if (alsa_.snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
      if (int err = alsa_.snd_pcm_start(pcm_); err < 0) return err;
    }
    started_ = true;
    wake_.notify_all();
    return 0;
  }

  // Input: stop capturing; the block being filled comes back with what it holds.
  int Stop() {
    std::lock_guard lock(mutex_);
    started_ = false;
    // Take what the PCM already captured before it is dropped.
    if (broken_ == 0) ServeCapture(true);
    alsa_.snd_pcm_drop(pcm_);
    int err = alsa_.snd_pcm_prepare(pcm_);
    // A partly filled head block is returned. An empty one stays queued for the next Start.
    if (!blocks_.Empty() && blocks_.Head()->bytesRecorded.load(std::memory_order_relaxed) > 0) {
      blocks_.ReturnHead();
    }
    return broken_ != 0 ? broken_ : (err < 0 ? err : 0);
  }

  uint64_t PositionBytes() {
    std::lock_guard lock(mutex_);
    if (capture_) return capturedBytes_;
    // For example, 4410 frames played at blockAlign 4 gives 17640 bytes.
    return PlayedFrames() * format_.blockAlign;
  }

  // Read by the thread without the lock and set from the caller's thread. It is packed as
  // ApplyGain expects.
  std::atomic<uint32_t> volume{0xFFFFFFFF};

 private:
  // The lock is held except while waiting. Output with queued blocks polls every waitMs_, since
  // ServePlayback returns when the PCM is full. Input polls only while started. Otherwise the
  // thread sleeps until Queue, Start, Restart or the destructor wakes it.
  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (broken_ == 0) {
        if (capture_) {
          ServeCapture(false);
        } else {
          ServePlayback();
        }
      }
      if (quit_) break;
      const bool busy = broken_ == 0 && !blocks_.Empty() && (capture_ ? started_ : true);
      if (busy) {
        wake_.wait_for(lock, std::chrono::milliseconds(waitMs_));
      } else {
        wake_.wait(lock);
      }
    }
  }

  // A fatal PCM error: every block goes back so that nobody waits for it forever.
  void Break(int err) {
    // Nothing clears broken_, so the device stays broken until it is closed. Every later call
    // reports this error.
    broken_ = err;
    blocks_.ReturnAll();
    cursor_ = nullptr;
  }

  // Frames the PCM has played: frames written minus its delay, never going back.
  uint64_t PlayedFrames() {
    snd_pcm_sframes_t delay = 0;
    const snd_pcm_state_t state = alsa_.snd_pcm_state(pcm_);
    // For output, XRUN means the PCM ran out of sound.
    if (state == SND_PCM_STATE_XRUN) {
      // Ran dry: everything written has been played.
      alsa_.snd_pcm_prepare(pcm_);
      framesPlayed_ = framesWritten_;
    } else if (state == SND_PCM_STATE_RUNNING || state == SND_PCM_STATE_PAUSED ||
               state == SND_PCM_STATE_DRAINING || state == SND_PCM_STATE_PREPARED) {
      // The delay is the number of frames written but not yet heard.
      const int err = alsa_.snd_pcm_delay(pcm_, &delay);
      if (err == -EPIPE) {
        alsa_.snd_pcm_prepare(pcm_);
        framesPlayed_ = framesWritten_;
      } else if (err == 0) {
        const uint64_t pending = static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0));
        // For example, 10000 frames written with a delay of 1200 gives 8800 played. The max keeps
        // a later, larger delay from moving the position back.
        const uint64_t played = framesWritten_ > pending ? framesWritten_ - pending : 0;
        framesPlayed_ = std::max(framesPlayed_, played);
      }
    }
    return framesPlayed_;
  }

  // Where a PCM cannot pause: drop what it holds and write it again from the frame it had
  // reached.
  void DropAndRewind() {
    // Read before the drop, which loses the PCM's delay.
    const uint64_t played = PlayedFrames();
    alsa_.snd_pcm_drop(pcm_);
    alsa_.snd_pcm_prepare(pcm_);
    // The PCM will be refilled from the played frame on, so the written count restarts there.
    framesWritten_ = played;
    cursor_ = nullptr;
    cursorOffset_ = 0;
    // Walks the blocks from the frame where the head begins. For example, with two 1000-frame
    // blocks, headStart_ 5000 and 6300 played, the first block is passed and the cursor lands 300
    // frames into the second. If every block has been played, cursor_ stays null.
    uint64_t frame = headStart_;
    for (WaveHeader* h = blocks_.Head(); h != nullptr; h = h->next) {
      const uint64_t frames = h->bufferLength / format_.blockAlign;
      if (frame + frames > played || frames == 0) {
        cursor_ = h;
        cursorOffset_ =
            static_cast<uint32_t>((played > frame ? played - frame : 0) * format_.blockAlign);
        break;
      }
      frame += frames;
    }
  }

  void ServePlayback() {
    if (!paused_) {
      while (cursor_ != nullptr) {
        const uint32_t align = format_.blockAlign;
        // Counted in whole frames, so trailing bytes short of a frame are never written.
        const uint64_t left = (cursor_->bufferLength - cursorOffset_) / align;
        if (left == 0) {
          // The whole block is in the PCM: it has been played once this frame is reached.
          cursor_->deviceMark = framesWritten_;
          cursor_ = cursor_->next;
          cursorOffset_ = 0;
          continue;
        }
        const snd_pcm_sframes_t avail = alsa_.snd_pcm_avail_update(pcm_);
        // An underrun or a suspend is recovered and the write retried. A recovery that fails
        // breaks the device.
        if (avail == -EPIPE || avail == -ESTRPIPE) {
          Recover(static_cast<int>(avail));
          if (broken_ != 0) return;
          continue;
        }
        if (avail < 0) return Break(static_cast<int>(avail));
        // The PCM's ring is full; the thread waits and polls again.
        if (avail == 0) break;
        // Capped at one period, so scratch_ always holds the scaled samples.
        const snd_pcm_uframes_t frames = std::min<snd_pcm_uframes_t>(
            {static_cast<snd_pcm_uframes_t>(avail), left, periodFrames_});
        const uint8_t* source = cursor_->data + cursorOffset_;
        const uint32_t gain = volume.load(std::memory_order_relaxed);
        if (!IsUnityGain(gain, format_.channels)) {
          ApplyGain(source, scratch_.data(), frames, format_, gain);
          source = scratch_.data();
        }
        const snd_pcm_sframes_t written = alsa_.snd_pcm_writei(pcm_, source, frames);
        // The PCM is non-blocking, so a full ring can also show up here.
        if (written == -EAGAIN) break;
        if (written == -EPIPE || written == -ESTRPIPE) {
          Recover(static_cast<int>(written));
          if (broken_ != 0) return;
          continue;
        }
        if (written < 0) return Break(static_cast<int>(written));
        framesWritten_ += static_cast<uint64_t>(written);
        // After a short write the offset moves by whole frames, and the loop writes the rest.
        cursorOffset_ += static_cast<uint32_t>(written) * align;
      }
      // All that is queued is in the PCM but below its start threshold: start it now.
      if (cursor_ == nullptr && !blocks_.Empty() &&
          alsa_.snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && framesWritten_ > framesPlayed_) {
        alsa_.snd_pcm_start(pcm_);
      }
    }
    const uint64_t played = PlayedFrames();
    // The cursor block is never returned, since its end frame is not yet known. For example, a
    // block ending at frame 8000 goes back once 8800 frames are played, and headStart_ becomes
    // 8000, where the next block begins.
    while (!blocks_.Empty() && blocks_.Head() != cursor_ && blocks_.Head()->deviceMark <= played) {
      headStart_ = blocks_.Head()->deviceMark;
      blocks_.ReturnHead();
    }
  }

  // Input: reads what the PCM holds into the queued blocks; `draining` takes only what is
  // there already.
  void ServeCapture(bool draining) {
    // `draining` lets Stop read after started_ is cleared.
    if (!started_ && !draining) return;
    const uint32_t align = format_.blockAlign;
    while (!blocks_.Empty()) {
      WaveHeader* head = blocks_.Head();
      const uint32_t recorded = head->bytesRecorded.load(std::memory_order_relaxed);
      const uint64_t room = (head->bufferLength - recorded) / align;
      // Room is counted in whole frames, so a block with less than one frame left counts as full
      // and is returned.
      if (room == 0) {
        blocks_.ReturnHead();
        continue;
      }
      const snd_pcm_sframes_t avail = alsa_.snd_pcm_avail_update(pcm_);
      if (avail == -EPIPE || avail == -ESTRPIPE) {
        // While draining, an overrun just ends the read, because Stop drops the PCM next.
        if (draining) return;
        Recover(static_cast<int>(avail));
        if (broken_ != 0) return;
        // After recovery the capture PCM is started again here.
        alsa_.snd_pcm_start(pcm_);
        continue;
      }
      if (avail < 0) return Break(static_cast<int>(avail));
      // Nothing more has been captured; the thread waits and polls again.
      if (avail == 0) return;
      const snd_pcm_uframes_t frames =
          std::min<snd_pcm_uframes_t>(static_cast<snd_pcm_uframes_t>(avail), room);
      const snd_pcm_sframes_t got = alsa_.snd_pcm_readi(pcm_, head->data + recorded, frames);
      if (got == -EAGAIN) return;
      if (got == -EPIPE || got == -ESTRPIPE) {
        if (draining) return;
        Recover(static_cast<int>(got));
        if (broken_ != 0) return;
        alsa_.snd_pcm_start(pcm_);
        continue;
      }
      if (got < 0) return Break(static_cast<int>(got));
      const uint32_t bytes = static_cast<uint32_t>(got) * align;
      head->bytesRecorded.store(recorded + bytes, std::memory_order_relaxed);
      // Counts bytes across all blocks since open or reset. For example, 441 frames at blockAlign
      // 2 adds 882.
      capturedBytes_ += bytes;
    }
  }

  // After an underrun (output) or overrun (input), or a suspend: make the PCM usable again.
  void Recover(int err) {
    if (!capture_) framesPlayed_ = framesWritten_;  // an underrun has played everything
    // The last argument asks ALSA not to print. If recovery fails, the device breaks with the
    // original error.
    if (alsa_.snd_pcm_recover(pcm_, err, 1) < 0) Break(err);
  }

  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_;
  const bool capture_;
  const WaveFormat format_;
  // The most frames that each write hands to the PCM.
  const snd_pcm_uframes_t periodFrames_;
  const bool canPause_;
  std::vector<uint8_t> scratch_;  // one period of gain-scaled samples
  // Replaced in the constructor by half the period.
  unsigned waitMs_ = 10;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool quit_ = false;
  int broken_ = 0;
  bool paused_ = false;           // output held by Pause
  bool pcmPaused_ = false;        // … through the PCM's own pause
  bool started_ = false;          // input capturing
  WaveBlockQueue blocks_;         // blocks not yet returned, oldest first
  WaveHeader* cursor_ = nullptr;  // output: first block not wholly written
  // Bytes of cursor_ already written, always a whole number of frames.
  uint32_t cursorOffset_ = 0;
  uint64_t framesWritten_ = 0;  // output: since open or reset
  // Output: frames heard, never decreasing, kept by PlayedFrames and Recover.
  uint64_t framesPlayed_ = 0;
  uint64_t headStart_ = 0;  // output: frame at which the head block begins
  // Input: bytes captured since open or reset.
  uint64_t capturedBytes_ = 0;
};

// The system library is not loaded until a device is first counted or opened.
AlsaWaveApi::AlsaWaveApi(MessageQueue& queue, std::string pcmName)
    : AlsaWaveApi(queue, std::move(pcmName), &AlsaLibrary::System) {}

AlsaWaveApi::AlsaWaveApi(MessageQueue& queue, std::string pcmName, LibraryLoader loader)
    : queue_(queue), pcmName_(std::move(pcmName)), loader_(loader) {}

AlsaWaveApi::~AlsaWaveApi() = default;

bool AlsaWaveApi::LoadLibrary() {
  // The loader runs once. A failed load is kept, so later calls fail without retrying.
  if (alsa_ == nullptr) alsa_ = &loader_();
  return alsa_->Loaded();
}

// For example, -EBUSY becomes kMmAllocated, and -ENODEV becomes kMmBadDeviceId. Any error without
// a case takes the caller's fallback.
MmResult AlsaWaveApi::Failed(int alsaError, MmResult fallback) {
  MmResult result = fallback;
  switch (alsaError) {
    case -EBUSY:
      result = kMmAllocated;
      break;
    case -ENOENT:
    case -ENODEV:
    case -ENXIO:
      result = kMmBadDeviceId;
      break;
    case -ENOMEM:
      result = kMmNoMemory;
      break;
  }
  // Kept per result code, and only for codes below the array's 64 entries, so ErrorText can give
  // ALSA's reason for that code.
  if (result < lastAlsaError_.size()) lastAlsaError_[result].store(alsaError);
  return result;
}

// Adds the loader's reason to kMmNoDriver when the library failed to load. Otherwise it adds
// ALSA's text for the error last mapped to this code. Text longer than the 512-byte line is
// truncated.
MmResult AlsaWaveApi::ErrorText(MmResult error, std::span<char> text) const {
  if (text.empty()) return kMmInvalidParam;
  const char* standard = WaveResultText(error);
  if (standard == nullptr) return kMmBadErrorNumber;
  const int alsaError = error < lastAlsaError_.size() ? lastAlsaError_[error].load() : 0;
  char line[512];
  if (error == kMmNoDriver && alsa_ != nullptr && !alsa_->Loaded()) {
    std::snprintf(line, sizeof line, "%s (%s)", standard, alsa_->Error().c_str());
  } else if (alsaError != 0 && alsa_ != nullptr && alsa_->Loaded()) {
    std::snprintf(line, sizeof line, "%s (ALSA: %s)", standard, alsa_->snd_strerror(alsaError));
  } else {
    std::snprintf(line, sizeof line, "%s", standard);
  }
  CopyWaveText(text, line);
  return kMmNoError;
}

AlsaWaveApi::Device* AlsaWaveApi::Find(WaveHandle handle, bool capture) {
  const WaveHandle base = capture ? kInputHandleBase : 0;
  // Handle 0 and the input base are never valid. An empty slot also gives null.
  if (handle <= base || handle > base + kSlots) return nullptr;
  return (capture ? inputs_ : outputs_)[handle - base - 1].get();
}

// An open device of the asked kind counts as present without probing, since opening the PCM again
// could fail. Otherwise the PCM is opened and closed at once. A busy PCM exists but is in use, so
// it is counted. The count is never above 1.
uint32_t AlsaWaveApi::CountDevices(bool capture) {
  for (const auto& device : capture ? inputs_ : outputs_) {
    if (device) return 1;
  }
  if (!LoadLibrary()) return 0;
  snd_pcm_t* pcm = nullptr;
  const int err = alsa_->snd_pcm_open(&pcm, pcmName_.c_str(),
                                      capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                      SND_PCM_NONBLOCK);
  if (err == 0) alsa_->snd_pcm_close(pcm);
  return err == 0 || err == -EBUSY ? 1 : 0;
}

// Checks in order: device id, format, free slot (except for a query), library, PCM open and
// hardware setup. A query configures the PCM only to test the format, then closes it without
// taking a slot or handle.
MmResult AlsaWaveApi::Open(WaveHandle* handle, int deviceId, const WaveFormat& format,
                           TargetId notify, uint32_t flags, bool capture) {
  if (deviceId != 0 && deviceId != kWaveMapper) return kMmBadDeviceId;
  snd_pcm_format_t pcmFormat;
  if (!PcmFormatOf(format, pcmFormat)) return kWaveBadFormat;
  const bool query = (flags & kWaveFormatQuery) != 0;
  auto& slots = capture ? inputs_ : outputs_;
  size_t slot = kSlots;
  if (!query) {
    if (handle == nullptr) return kMmInvalidParam;
    // Takes the first free slot.
    for (size_t i = 0; i < kSlots && slot == kSlots; ++i) {
      if (!slots[i]) slot = i;
    }
    if (slot == kSlots) return kMmAllocated;
  }
  if (!LoadLibrary()) return kMmNoDriver;
  snd_pcm_t* pcm = nullptr;
  int err = alsa_->snd_pcm_open(&pcm, pcmName_.c_str(),
                                capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK,
                                SND_PCM_NONBLOCK);
  if (err < 0) return Failed(err, kMmNotEnabled);
  snd_pcm_uframes_t period = 0, buffer = 0;
  bool canPause = false;
  err = ConfigureHardware(*alsa_, pcm, format, period, buffer, canPause);
  if (err < 0 || query) {
    alsa_->snd_pcm_close(pcm);
    return err < 0 ? Failed(err, kWaveBadFormat) : kMmNoError;
  }
  const size_t swBytes = alsa_->snd_pcm_sw_params_sizeof();
  auto* sw = static_cast<snd_pcm_sw_params_t*>(alloca(swBytes));
  std::memset(sw, 0, swBytes);
  err = alsa_->snd_pcm_sw_params_current(pcm, sw);
  // Output starts once half the PCM's ring is full, or when the queued sound runs out.
  if (err >= 0 && !capture) err = alsa_->snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer / 2);
  // The PCM counts as ready once a period of room or data is there.
  if (err >= 0) err = alsa_->snd_pcm_sw_params_set_avail_min(pcm, sw, period);
  if (err >= 0) err = alsa_->snd_pcm_sw_params(pcm, sw);
  // Prepared, so that output accepts writes and input can be started.
  if (err >= 0) err = alsa_->snd_pcm_prepare(pcm);
  if (err < 0) {
    alsa_->snd_pcm_close(pcm);
    return Failed(err, kMmError);
  }
  const WaveHandle id = (capture ? kInputHandleBase : 0) + static_cast<WaveHandle>(slot) + 1;
  // The Device now owns the PCM and closes it when destroyed.
  slots[slot] =
      std::make_unique<Device>(*alsa_, queue_, pcm, capture, format, notify, id, period, canPause);
  *handle = id;
  return kMmNoError;
}

MmResult AlsaWaveApi::Close(WaveHandle handle, bool capture) {
  Device* device = Find(handle, capture);
  if (device == nullptr) return kMmInvalidHandle;
  // A device with blocks still queued is not closed; the caller must reset it first.
  if (device->HasQueued()) return kWaveStillPlaying;
  const WaveHandle base = capture ? kInputHandleBase : 0;
  (capture ? inputs_ : outputs_)[handle - base - 1].reset();
  return kMmNoError;
}

namespace {

void FillName(std::span<char> name, const std::string& pcmName) {
  CopyWaveText(name, ("ALSA " + pcmName).c_str());
}

}  // namespace

// --- output ------------------------------------------------------------------------------

uint32_t AlsaWaveApi::WaveOutGetNumDevs() {
  return CountDevices(false);
}

MmResult AlsaWaveApi::WaveOutGetDevCaps(int deviceId, WaveOutCaps& caps) {
  if (deviceId != 0 && deviceId != kWaveMapper) return kMmBadDeviceId;
  if (!LoadLibrary()) return kMmNoDriver;
  // May open the PCM briefly to probe it. The capabilities reported are fixed and do not depend on
  // the hardware.
  if (CountDevices(false) == 0) return kMmBadDeviceId;
  caps = WaveOutCaps{};
  FillName(caps.productName, pcmName_);
  caps.formats = kWaveFormatAllStandard;
  caps.channels = 2;
  caps.support = kWaveCapsVolume | kWaveCapsLrVolume;
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveOutOpen(WaveHandle* handle, int deviceId, const WaveFormat& format,
                                  TargetId notify, uint32_t flags) {
  return Open(handle, deviceId, format, notify, flags, false);
}

MmResult AlsaWaveApi::WaveOutPrepareHeader(WaveHandle handle, WaveHeader* header) {
  if (Find(handle, false) == nullptr) return kMmInvalidHandle;
  return PrepareWaveHeader(header);
}

MmResult AlsaWaveApi::WaveOutUnprepareHeader(WaveHandle handle, WaveHeader* header) {
  if (Find(handle, false) == nullptr) return kMmInvalidHandle;
  return UnprepareWaveHeader(header);
}

MmResult AlsaWaveApi::WaveOutWrite(WaveHandle handle, WaveHeader* header) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  if (MmResult r = EnqueueWaveHeader(header)) return r;
  if (int err = device->Queue(header); err != 0) {
    // The device never took the header, so its in-queue flag is taken back off.
    header->flags.fetch_and(~kWaveHeaderInQueue, std::memory_order_relaxed);
    return Failed(err, kMmError);
  }
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveOutPause(WaveHandle handle) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Pause();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveOutRestart(WaveHandle handle) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Restart();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveOutReset(WaveHandle handle) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Reset();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveOutGetPosition(WaveHandle handle, uint32_t& bytes) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  if (int err = device->Broken()) return Failed(err, kMmError);
  // Truncated to 32 bits. At 16-bit stereo and 44100 Hz (176400 bytes a second) the count wraps
  // after about 6.8 hours.
  bytes = static_cast<uint32_t>(device->PositionBytes());
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveOutGetVolume(WaveHandle handle, uint32_t& volume) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  volume = device->volume.load();
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveOutSetVolume(WaveHandle handle, uint32_t volume) {
  Device* device = Find(handle, false);
  if (device == nullptr) return kMmInvalidHandle;
  // Takes effect from the next write. Sound already in the PCM keeps the gain it was written with.
  device->volume.store(volume);
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveOutClose(WaveHandle handle) {
  return Close(handle, false);
}

MmResult AlsaWaveApi::WaveOutGetErrorText(MmResult error, std::span<char> text) {
  return ErrorText(error, text);
}

// --- input -------------------------------------------------------------------------------

uint32_t AlsaWaveApi::WaveInGetNumDevs() {
  return CountDevices(true);
}

MmResult AlsaWaveApi::WaveInGetDevCaps(int deviceId, WaveInCaps& caps) {
  if (deviceId != 0 && deviceId != kWaveMapper) return kMmBadDeviceId;
  if (!LoadLibrary()) return kMmNoDriver;
  if (CountDevices(true) == 0) return kMmBadDeviceId;
  caps = WaveInCaps{};
  FillName(caps.productName, pcmName_);
  caps.formats = kWaveFormatAllStandard;
  caps.channels = 2;
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveInOpen(WaveHandle* handle, int deviceId, const WaveFormat& format,
                                 TargetId notify, uint32_t flags) {
  return Open(handle, deviceId, format, notify, flags, true);
}

MmResult AlsaWaveApi::WaveInPrepareHeader(WaveHandle handle, WaveHeader* header) {
  if (Find(handle, true) == nullptr) return kMmInvalidHandle;
  return PrepareWaveHeader(header);
}

MmResult AlsaWaveApi::WaveInUnprepareHeader(WaveHandle handle, WaveHeader* header) {
  if (Find(handle, true) == nullptr) return kMmInvalidHandle;
  return UnprepareWaveHeader(header);
}

MmResult AlsaWaveApi::WaveInAddBuffer(WaveHandle handle, WaveHeader* header) {
  Device* device = Find(handle, true);
  if (device == nullptr) return kMmInvalidHandle;
  // A zero-length buffer has no room for a frame and would come back at once, so it is refused
  // here.
  if (header != nullptr && header->bufferLength == 0) return kMmInvalidParam;
  if (MmResult r = EnqueueWaveHeader(header)) return r;
  if (int err = device->Queue(header); err != 0) {
    header->flags.fetch_and(~kWaveHeaderInQueue, std::memory_order_relaxed);
    return Failed(err, kMmError);
  }
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveInStart(WaveHandle handle) {
  Device* device = Find(handle, true);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Start();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveInStop(WaveHandle handle) {
  Device* device = Find(handle, true);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Stop();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveInReset(WaveHandle handle) {
  Device* device = Find(handle, true);
  if (device == nullptr) return kMmInvalidHandle;
  const int err = device->Reset();
  return err == 0 ? kMmNoError : Failed(err, kMmError);
}

MmResult AlsaWaveApi::WaveInGetPosition(WaveHandle handle, uint32_t& bytes) {
  Device* device = Find(handle, true);
  if (device == nullptr) return kMmInvalidHandle;
  if (int err = device->Broken()) return Failed(err, kMmError);
  bytes = static_cast<uint32_t>(device->PositionBytes());
  return kMmNoError;
}

MmResult AlsaWaveApi::WaveInClose(WaveHandle handle) {
  return Close(handle, true);
}

MmResult AlsaWaveApi::WaveInGetErrorText(MmResult error, std::span<char> text) {
  return ErrorText(error, text);
}

}  // namespace vx
