/*
 * Keeps a device's blocks as a first-in, first-out chain linked through each header's next field,
 * with head_ and tail_ both null when empty. Append resets a block and links it last; ReturnHead
 * unlinks the oldest, marks it done and posts the message.
 */
#include "audio/wave_block_queue.h"

namespace vx {

WaveBlockQueue::WaveBlockQueue(MessageQueue& queue, TargetId notify, uint32_t message,
                               WaveHandle handle)
    : queue_(&queue), notify_(notify), message_(message), handle_(handle) {}

void WaveBlockQueue::Append(WaveHeader* header) {
  header->next = nullptr;
  header->deviceMark = 0;
  header->bytesRecorded.store(0, std::memory_order_relaxed);
  if (tail_ != nullptr) {
    tail_->next = header;
  } else {
    head_ = header;
  }
  tail_ = header;
}

size_t WaveBlockQueue::Size() const {
  size_t n = 0;
  for (const WaveHeader* h = head_; h != nullptr; h = h->next) ++n;
  return n;
}

void WaveBlockQueue::ReturnHead() {
  WaveHeader* header = head_;
  head_ = header->next;
  // Clearing tail_ with the last block stops Append from linking onto a block already returned.
  if (head_ == nullptr) tail_ = nullptr;
  header->next = nullptr;
  const uint32_t flags = header->flags.load(std::memory_order_relaxed);
  // Release order makes the header's earlier writes visible to a reader that acquires the done
  // flag.
  header->flags.store((flags & ~kWaveHeaderInQueue) | kWaveHeaderDone, std::memory_order_release);
  if (queue_ != nullptr && notify_ != kNoTarget) {
    queue_->Post(notify_, message_, handle_, reinterpret_cast<intptr_t>(header));
  }
}

void WaveBlockQueue::ReturnAll() {
  while (head_ != nullptr) ReturnHead();
}

}  // namespace vx
