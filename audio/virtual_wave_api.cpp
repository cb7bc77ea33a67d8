/*
 * A software sound card behind the WaveApi interface. Open output streams take bytes from the head
 * of their block queue at format.avgBytesPerSec for each thousand clock ticks and append them to
 * played_. Open input streams fill their queued blocks from captureSource_ at the same pace, with
 * zeros once it runs out. Full or finished blocks go back through WaveBlockQueue, which sends the
 * stream's message to its target. One mutex guards all state. Most stream operations first apply
 * the time since the last update through CatchUpLocked, then consult the injected-failure table,
 * and only then check the handle. Time reaches the card either from a VirtualClock observer or
 * from a pacing thread that wakes every 2 ms.
 */
#include "audio/virtual_wave_api.h"

#include <algorithm>
#include <cstring>

namespace vx {
namespace {

constexpr const char* kCardName = "Vocrix virtual sound card";
constexpr auto kPacingPeriod = std::chrono::milliseconds(2);

// Accepts only consistent PCM. For example, 44100 Hz, 16 bits, 2 channels needs blockAlign 2 × 2 =
// 4 and avgBytesPerSec 44100 × 4 = 176400; a format whose derived fields disagree is refused.
bool DefaultAccepts(const WaveFormat& f) {
  return f.formatTag == kWaveFormatPcm && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         (f.channels == 1 || f.channels == 2) && f.samplesPerSec >= 1000 &&
         f.samplesPerSec <= 192000 && f.blockAlign == f.channels * (f.bitsPerSample / 8) &&
         f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

void FillName(std::span<char> name) {
  CopyWaveText(name, kCardName);
}

}  // namespace

VirtualWaveApi::VirtualWaveApi(MessageQueue& queue, Clock& clock, VirtualCardConfig config)
    : queue_(queue), clock_(clock), config_(config), accepts_(DefaultAccepts) {
  // Reserving here means that appending played bytes reallocates only once playback passes
  // playedReserve bytes.
  played_.reserve(config_.playedReserve);
  // A VirtualClock pushes each new time to the observer, which catches up under the lock. Any
  // other clock is polled by the pacer thread.
  virtualClock_ = dynamic_cast<VirtualClock*>(&clock);
  if (virtualClock_ != nullptr) {
    observerId_ = virtualClock_->AddObserver([this](int64_t now) {
      std::lock_guard lock(mutex_);
      CatchUpLocked(now);
    });
  } else {
    // The thread holds mutex_ except while wait_for sleeps, so catch-up never runs at the same
    // time as an API call.
    pacer_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!stopping_) {
        stopPacing_.wait_for(lock, kPacingPeriod);
        // Checks stopping_ again after waking, so no catch-up runs once the destructor has asked
        // the thread to stop.
        if (!stopping_) CatchUpLocked(clock_.Ticks());
      }
    });
  }
}

VirtualWaveApi::~VirtualWaveApi() {
  if (virtualClock_ != nullptr) {
    // Removing the observer stops the clock from calling into this object after it is destroyed.
    virtualClock_->RemoveObserver(observerId_);
  } else {
    {
      // Set under the lock so the pacer cannot miss it between checking stopping_ and waiting. The
      // notify then wakes it at once, and join waits for it to leave.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopPacing_.notify_all();
    pacer_.join();
  }
}

// --- switches and inspection -------------------------------------------------------------

void VirtualWaveApi::FailNext(WaveOp op, MmResult result, int times, int after) {
  std::lock_guard lock(mutex_);
  // after goes into pass and times into remaining; see Injected for how the two count down.
  failures_[static_cast<size_t>(op)] = Failure{after, times, result};
}

void VirtualWaveApi::FailAlways(WaveOp op, MmResult result) {
  std::lock_guard lock(mutex_);
  // A remaining count of −1 is never decremented, so the operation fails on every call until
  // ClearFailures.
  failures_[static_cast<size_t>(op)] = Failure{0, -1, result};
}

void VirtualWaveApi::ClearFailures() {
  std::lock_guard lock(mutex_);
  failures_.fill(Failure{});
}

void VirtualWaveApi::SetErrorText(MmResult result, std::string text) {
  std::lock_guard lock(mutex_);
  errorTexts_[result] = std::move(text);
}

void VirtualWaveApi::SetFormatFilter(std::function<bool(const WaveFormat&)> accepts) {
  std::lock_guard lock(mutex_);
  accepts_ = std::move(accepts);
}

void VirtualWaveApi::SetCaptureSource(std::vector<uint8_t> pcm) {
  std::lock_guard lock(mutex_);
  captureSource_ = std::move(pcm);
  // Capture starts again from the first byte of the new buffer.
  captureCursor_ = 0;
}

size_t VirtualWaveApi::CaptureSourceRemaining() const {
  std::lock_guard lock(mutex_);
  return captureSource_.size() - captureCursor_;
}

std::vector<uint8_t> VirtualWaveApi::PlayedBytes() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can read it while playback goes on.
  return played_;
}

void VirtualWaveApi::ClearPlayed() {
  std::lock_guard lock(mutex_);
  played_.clear();
}

size_t VirtualWaveApi::OpenOutputs() const {
  std::lock_guard lock(mutex_);
  return std::count_if(outputs_.begin(), outputs_.end(), [](const Stream& s) { return s.open; });
}

size_t VirtualWaveApi::OpenInputs() const {
  std::lock_guard lock(mutex_);
  return std::count_if(inputs_.begin(), inputs_.end(), [](const Stream& s) { return s.open; });
}

size_t VirtualWaveApi::PreparedHeaders() const {
  std::lock_guard lock(mutex_);
  return preparedHeaders_;
}

size_t VirtualWaveApi::QueuedOutputBlocks(WaveHandle handle) const {
  std::lock_guard lock(mutex_);
  const Stream* s = FindStream(handle);
  // FindStream looks in the outputs first and then the inputs, so an input handle also reports the
  // blocks it holds.
  return s != nullptr ? s->blocks.Size() : 0;
}

bool VirtualWaveApi::IsOutputPaused(WaveHandle handle) const {
  std::lock_guard lock(mutex_);
  const Stream* s = FindStream(handle);
  return s != nullptr && s->paused;
}

uint32_t VirtualWaveApi::OutputVolume(WaveHandle handle) const {
  std::lock_guard lock(mutex_);
  const Stream* s = FindStream(handle);
  return s != nullptr ? s->volume : 0;
}

bool VirtualWaveApi::IsInputStarted(WaveHandle handle) const {
  std::lock_guard lock(mutex_);
  const Stream* s = FindStream(handle);
  return s != nullptr && s->started;
}

void VirtualWaveApi::CatchUp() {
  std::lock_guard lock(mutex_);
  // Public entry to the same catch-up that the operations run, using the clock's current ticks.
  CatchUpLocked(clock_.Ticks());
}

// --- internals ---------------------------------------------------------------------------

MmResult VirtualWaveApi::Injected(WaveOp op) {
  Failure& f = failures_[static_cast<size_t>(op)];
  if (f.remaining == 0) return kMmNoError;
  if (f.pass > 0) {
    --f.pass;
    return kMmNoError;
  }
  if (f.remaining > 0) --f.remaining;
  return f.result;
}

VirtualWaveApi::Stream* VirtualWaveApi::OutStream(WaveHandle handle) {
  // Output handles 1 to kSlots map to slots 0 to kSlots − 1. A slot that is not open yields
  // nullptr, so a closed handle is invalid.
  if (handle < 1 || handle > kSlots) return nullptr;
  Stream& s = outputs_[handle - 1];
  return s.open ? &s : nullptr;
}

VirtualWaveApi::Stream* VirtualWaveApi::InStream(WaveHandle handle) {
  // Input handles run from kInputHandleBase + 1 to kInputHandleBase + kSlots, so they never
  // overlap output handles. The base value itself is rejected.
  if (handle <= kInputHandleBase || handle > kInputHandleBase + kSlots) return nullptr;
  Stream& s = inputs_[handle - kInputHandleBase - 1];
  return s.open ? &s : nullptr;
}

const VirtualWaveApi::Stream* VirtualWaveApi::FindStream(WaveHandle handle) const {
  // Casts away const only to reuse the non-const lookups; neither lookup changes anything.
  auto* self = const_cast<VirtualWaveApi*>(this);
  const Stream* s = self->OutStream(handle);
  return s != nullptr ? s : self->InStream(handle);
}

MmResult VirtualWaveApi::CheckDevice(int deviceId, uint32_t count) const {
  // With no devices even the mapper id is refused. Otherwise the mapper is accepted, and any other
  // id must lie in 0 to count − 1.
  if (count == 0) return kMmBadDeviceId;
  if (deviceId == kWaveMapper) return kMmNoError;
  if (deviceId < 0 || static_cast<uint32_t>(deviceId) >= count) return kMmBadDeviceId;
  return kMmNoError;
}

MmResult VirtualWaveApi::OpenStream(std::array<Stream, kSlots>& streams, WaveHandle base,
                                    uint32_t message, WaveHandle* handle, int deviceId,
                                    uint32_t count, const WaveFormat& format, TargetId notify,
                                    uint32_t flags) {
  if (MmResult r = CheckDevice(deviceId, count)) return r;
  if (!accepts_(format)) return kWaveBadFormat;
  // A format query stops here, after the device and format checks but before a slot is taken or
  // the handle is needed.
  if ((flags & kWaveFormatQuery) != 0) return kMmNoError;
  if (handle == nullptr) return kMmInvalidParam;
  for (size_t i = 0; i < kSlots; ++i) {
    if (streams[i].open) continue;
    // Resets the slot fully so nothing from an earlier stream in it survives.
    streams[i] = Stream{};
    streams[i].open = true;
    streams[i].format = format;
    *handle = base + static_cast<WaveHandle>(i) + 1;
    // The queue is bound to the notify target, the done or data message, and the new handle, so
    // every returned block reports to the opener.
    streams[i].blocks = WaveBlockQueue(queue_, notify, message, *handle);
    streams[i].volume = config_.initialVolume;
    // Starting lastTick at now means time before the open is never credited to the stream.
    streams[i].lastTick = clock_.Ticks();
    return kMmNoError;
  }
  return kMmAllocated;
}

void VirtualWaveApi::CatchUpLocked(int64_t now) {
  for (size_t i = 0; i < kSlots; ++i) {
    Stream& out = outputs_[i];
    if (out.open) {
      // A clock that moves backward gives zero elapsed time, and lastTick never decreases.
      const int64_t elapsed = std::max<int64_t>(0, now - out.lastTick);
      out.lastTick = std::max(out.lastTick, now);
      PlayFor(out, elapsed);
    }
    Stream& in = inputs_[i];
    if (in.open) {
      const int64_t elapsed = std::max<int64_t>(0, now - in.lastTick);
      in.lastTick = std::max(in.lastTick, now);
      CaptureFor(in, elapsed);
    }
  }
}

void VirtualWaveApi::PlayFor(Stream& stream, int64_t elapsed) {
  if (stream.paused || stream.blocks.Empty()) {
    // Zeroing the credit here keeps idle or paused time from later playing out as a burst.
    stream.creditMilli = 0;  // an idle or paused card owes nothing
    return;
  }
  // Ticks are treated as milliseconds. At 16000 bytes a second, 3 ticks add 48000, which is 48
  // bytes with nothing carried. At 11025 bytes a second, 1 tick gives 11 bytes and carries 25 of
  // the 1000 in creditMilli.
  stream.creditMilli += static_cast<uint64_t>(elapsed) * stream.format.avgBytesPerSec;
  uint64_t bytes = stream.creditMilli / 1000;
  stream.creditMilli %= 1000;
  while (!stream.blocks.Empty()) {
    WaveHeader* h = stream.blocks.Head();
    const uint64_t left = h->bufferLength - h->deviceMark;
    const uint64_t take = std::min(bytes, left);
    played_.insert(played_.end(), h->data + h->deviceMark, h->data + h->deviceMark + take);
    h->deviceMark += take;
    stream.position += take;
    bytes -= take;
    // A block only partly consumed keeps its deviceMark and waits for more time. A finished one is
    // returned, even with zero bytes to spend, so a zero-length block goes back at once.
    if (h->deviceMark < h->bufferLength) break;
    stream.blocks.ReturnHead();
  }
  // Leftover credit is dropped once the queue drains, so the next block written starts without
  // banked time.
  if (stream.blocks.Empty()) stream.creditMilli = 0;
}

void VirtualWaveApi::CaptureFor(Stream& stream, int64_t elapsed) {
  if (!stream.started) {
    // A stopped input gains no credit, so the time before Start is never captured.
    stream.creditMilli = 0;
    return;
  }
  stream.creditMilli += static_cast<uint64_t>(elapsed) * stream.format.avgBytesPerSec;
  uint64_t bytes = stream.creditMilli / 1000;
  stream.creditMilli %= 1000;
  while (bytes > 0) {
    // Recomputed each pass because the cursor moves as blocks are filled.
    const uint64_t fromSource = std::min<uint64_t>(bytes, captureSource_.size() - captureCursor_);
    WaveHeader* h = stream.blocks.Head();
    if (h == nullptr) {
      // No block to fill: the sound of this time is lost, as on a real card.
      captureCursor_ += fromSource;
      break;
    }
    const uint32_t recorded = h->bytesRecorded.load(std::memory_order_relaxed);
    // Worked example: a 2000-byte block holding 1500 bytes, with 800 bytes due and 300 left in the
    // source. Then take is 500 and copied is 300, 200 zero bytes follow, and the full block is
    // returned; the next block gets 300 bytes of zeros.
    const uint64_t take = std::min<uint64_t>(bytes, h->bufferLength - recorded);
    const uint64_t copied = std::min(take, fromSource);
    if (copied > 0) std::memcpy(h->data + recorded, captureSource_.data() + captureCursor_, copied);
    std::memset(h->data + recorded + copied, 0, take - copied);  // silence past the source
    captureCursor_ += copied;
    h->bytesRecorded.store(recorded + static_cast<uint32_t>(take), std::memory_order_relaxed);
    stream.position += take;
    bytes -= take;
    // Returned only when full. A partly filled head stays queued until more time passes, or until
    // Stop or Reset.
    if (recorded + take == h->bufferLength) stream.blocks.ReturnHead();
  }
}

MmResult VirtualWaveApi::ErrorText(MmResult error, std::span<char> text) const {
  // An empty buffer cannot hold even the terminator, so it is refused before any lookup.
  if (text.empty()) return kMmInvalidParam;
  if (auto it = errorTexts_.find(error); it != errorTexts_.end()) {
    CopyWaveText(text, it->second.c_str());
    return kMmNoError;
  }
  // Texts set with SetErrorText win; otherwise the shared table is used, and a code it does not
  // know gives kMmBadErrorNumber.
  const char* standard = WaveResultText(error);
  if (standard == nullptr) return kMmBadErrorNumber;
  CopyWaveText(text, standard);
  return kMmNoError;
}

// The shared header rules, counting the headers prepared on this card.
MmResult VirtualWaveApi::Prepare(WaveHeader* header) {
  // Read before the shared rules run, so the count rises only when a header goes from unprepared
  // to prepared and never counts a header twice.
  const bool was = header != nullptr && (header->flags.load() & kWaveHeaderPrepared) != 0;
  const MmResult result = PrepareWaveHeader(header);
  if (result == kMmNoError && !was) ++preparedHeaders_;
  return result;
}

MmResult VirtualWaveApi::Unprepare(WaveHeader* header) {
  // Likewise, the count falls only for a header that was prepared and is now unprepared.
  const bool was = header != nullptr && (header->flags.load() & kWaveHeaderPrepared) != 0;
  const MmResult result = UnprepareWaveHeader(header);
  if (result == kMmNoError && was) --preparedHeaders_;
  return result;
}

// --- output ------------------------------------------------------------------------------

uint32_t VirtualWaveApi::WaveOutGetNumDevs() {
  // No code here writes config_ after construction, so it is read without the lock.
  return config_.outputDevices;
}

MmResult VirtualWaveApi::WaveOutGetDevCaps(int deviceId, WaveOutCaps& caps) {
  std::lock_guard lock(mutex_);
  // An injected failure answers before the device id is checked.
  if (MmResult r = Injected(WaveOp::kOutGetDevCaps)) return r;
  if (MmResult r = CheckDevice(deviceId, config_.outputDevices)) return r;
  caps = WaveOutCaps{};
  FillName(caps.productName);
  caps.formats = kWaveFormatAllStandard;
  caps.channels = 2;
  caps.support = config_.outputSupport;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutOpen(WaveHandle* handle, int deviceId, const WaveFormat& format,
                                     TargetId notify, uint32_t flags) {
  std::lock_guard lock(mutex_);
  // Catches up before opening, so streams already open are brought up to now first.
  CatchUpLocked(clock_.Ticks());
  const bool query = (flags & kWaveFormatQuery) != 0;
  // Queries and real opens have separate failure switches.
  if (MmResult r = Injected(query ? WaveOp::kOutQueryFormat : WaveOp::kOutOpen)) return r;
  return OpenStream(outputs_, 0, kMsgWaveOutDone, handle, deviceId, config_.outputDevices, format,
                    notify, flags);
}

MmResult VirtualWaveApi::WaveOutPrepareHeader(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  if (MmResult r = Injected(WaveOp::kOutPrepareHeader)) return r;
  if (OutStream(handle) == nullptr) return kMmInvalidHandle;
  return Prepare(header);
}

MmResult VirtualWaveApi::WaveOutUnprepareHeader(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutUnprepareHeader)) return r;
  if (OutStream(handle) == nullptr) return kMmInvalidHandle;
  return Unprepare(header);
}

MmResult VirtualWaveApi::WaveOutWrite(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutWrite)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // A header refused by the shared queueing rules never enters the stream's queue.
  if (MmResult r = EnqueueWaveHeader(header)) return r;
  s->blocks.Append(header);
  PlayFor(*s, 0);  // an empty block is returned at once
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutPause(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  // Catching up first plays all the time up to the pause. After it, the paused stream gains no
  // credit.
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutPause)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->paused = true;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutRestart(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  // The catch-up runs while the stream is still paused, so it only advances lastTick, and the
  // paused time is never played.
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutRestart)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->paused = false;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutReset(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutReset)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // Every queued block, partly played or not, is returned with its done flag and message before
  // this returns.
  s->blocks.ReturnAll();
  s->position = 0;
  s->creditMilli = 0;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutGetPosition(WaveHandle handle, uint32_t& bytes) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutGetPosition)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // Narrowed to 32 bits, so the reported position wraps once a stream passes 4 GiB.
  bytes = static_cast<uint32_t>(s->position);
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutGetVolume(WaveHandle handle, uint32_t& volume) {
  std::lock_guard lock(mutex_);
  if (MmResult r = Injected(WaveOp::kOutGetVolume)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  volume = s->volume;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutSetVolume(WaveHandle handle, uint32_t volume) {
  std::lock_guard lock(mutex_);
  if (MmResult r = Injected(WaveOp::kOutSetVolume)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->volume = volume;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutClose(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kOutClose)) return r;
  Stream* s = OutStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // Closing is refused while any block is queued; the caller must Reset or wait for the blocks to
  // come back.
  if (!s->blocks.Empty()) return kWaveStillPlaying;
  *s = Stream{};
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveOutGetErrorText(MmResult error, std::span<char> text) {
  std::lock_guard lock(mutex_);
  return ErrorText(error, text);
}

// --- input -------------------------------------------------------------------------------

uint32_t VirtualWaveApi::WaveInGetNumDevs() {
  return config_.inputDevices;
}

MmResult VirtualWaveApi::WaveInGetDevCaps(int deviceId, WaveInCaps& caps) {
  std::lock_guard lock(mutex_);
  if (MmResult r = Injected(WaveOp::kInGetDevCaps)) return r;
  if (MmResult r = CheckDevice(deviceId, config_.inputDevices)) return r;
  caps = WaveInCaps{};
  FillName(caps.productName);
  caps.formats = kWaveFormatAllStandard;
  caps.channels = 2;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInOpen(WaveHandle* handle, int deviceId, const WaveFormat& format,
                                    TargetId notify, uint32_t flags) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  const bool query = (flags & kWaveFormatQuery) != 0;
  if (MmResult r = Injected(query ? WaveOp::kInQueryFormat : WaveOp::kInOpen)) return r;
  return OpenStream(inputs_, kInputHandleBase, kMsgWaveInData, handle, deviceId,
                    config_.inputDevices, format, notify, flags);
}

MmResult VirtualWaveApi::WaveInPrepareHeader(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  if (MmResult r = Injected(WaveOp::kInPrepareHeader)) return r;
  if (InStream(handle) == nullptr) return kMmInvalidHandle;
  return Prepare(header);
}

MmResult VirtualWaveApi::WaveInUnprepareHeader(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInUnprepareHeader)) return r;
  if (InStream(handle) == nullptr) return kMmInvalidHandle;
  return Unprepare(header);
}

MmResult VirtualWaveApi::WaveInAddBuffer(WaveHandle handle, WaveHeader* header) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInAddBuffer)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // Unlike WaveOutWrite, a null header or zero-length buffer is refused here, before the shared
  // queueing rules run.
  if (header == nullptr || header->bufferLength == 0) return kMmInvalidParam;
  if (MmResult r = EnqueueWaveHeader(header)) return r;
  s->blocks.Append(header);
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInStart(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  // Catching up before setting started means time before the start adds no capture credit.
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInStart)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->started = true;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInStop(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  // Catches up first, so capture runs to now before stopping.
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInStop)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->started = false;
  s->creditMilli = 0;
  // A partly filled head is returned with the bytes it holds. Empty blocks stay queued for the
  // next Start.
  if (!s->blocks.Empty() && s->blocks.Head()->bytesRecorded.load(std::memory_order_relaxed) > 0) {
    s->blocks.ReturnHead();
  }
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInReset(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInReset)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  s->started = false;
  s->creditMilli = 0;
  // Returns every block, partly filled or empty, and clears the position, as for output.
  s->blocks.ReturnAll();
  s->position = 0;
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInGetPosition(WaveHandle handle, uint32_t& bytes) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInGetPosition)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  bytes = static_cast<uint32_t>(s->position);
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInClose(WaveHandle handle) {
  std::lock_guard lock(mutex_);
  CatchUpLocked(clock_.Ticks());
  if (MmResult r = Injected(WaveOp::kInClose)) return r;
  Stream* s = InStream(handle);
  if (s == nullptr) return kMmInvalidHandle;
  // As for output, closing is refused while blocks are still queued.
  if (!s->blocks.Empty()) return kWaveStillPlaying;
  *s = Stream{};
  return kMmNoError;
}

MmResult VirtualWaveApi::WaveInGetErrorText(MmResult error, std::span<char> text) {
  std::lock_guard lock(mutex_);
  return ErrorText(error, text);
}

}  // namespace vx
