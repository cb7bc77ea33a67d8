#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/wave_api.h"
#include "platform/message_queue.h"

namespace vx {

// The blocks an open device holds, oldest first, linked through their headers, and the way
// each goes back to the program: done flag first (release order), then the device's message
// to its notify target. Both backends keep their blocks in one; it takes no lock of its own,
// the backend calls it under its device lock.
class WaveBlockQueue {
 public:
  WaveBlockQueue() = default;
  // Blocks go back as `message` (kMsgWaveOutDone or kMsgWaveInData) with `handle` to
  // `notify`; kNoTarget posts nothing.
  WaveBlockQueue(MessageQueue& queue, TargetId notify, uint32_t message, WaveHandle handle);

  // Appends a block the program has just handed over: no bytes played or recorded yet.
  void Append(WaveHeader* header);
  WaveHeader* Head() const { return head_; }
  bool Empty() const { return head_ == nullptr; }
  size_t Size() const;

  // Gives the oldest block back to the program. The queue must not be empty.
  void ReturnHead();
  // Gives every block back, oldest first.
  void ReturnAll();

 private:
  MessageQueue* queue_ = nullptr;
  TargetId notify_ = kNoTarget;
  uint32_t message_ = 0;
  WaveHandle handle_ = kNullWaveHandle;
  WaveHeader* head_ = nullptr;
  WaveHeader* tail_ = nullptr;
};

}  // namespace vx
