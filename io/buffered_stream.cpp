/*
 * Reads and writes an inner ByteStream through one block that serves either as read-ahead or as a
 * write gather, never both at once: Read flushes gathered bytes, Write drops any read-ahead, and
 * Seek does both. The read-ahead is block_[begin_, end_) and the gathered bytes are block_[0,
 * gathered_). Requests of a block or more bypass the block. BufferedFileOpener wraps each stream
 * another opener returns.
 */
#include "io/buffered_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vx {

// owned_ is declared before inner_, so it is set first and inner_ can bind to *owned_. A block
// size of 0 becomes 1.
BufferedStream::BufferedStream(std::unique_ptr<ByteStream> inner, size_t blockBytes)
    : owned_(std::move(inner)),
      inner_(*owned_),
      blockSize_(std::max<size_t>(blockBytes, 1)),
      block_(new uint8_t[blockSize_]) {}

// owned_ stays null here, so Close leaves the inner stream open.
BufferedStream::BufferedStream(ByteStream& inner, size_t blockBytes)
    : inner_(inner), blockSize_(std::max<size_t>(blockBytes, 1)), block_(new uint8_t[blockSize_]) {}

BufferedStream::~BufferedStream() {
  // Close has already flushed, so a closed stream is not written again.
  if (!closed_) Flush();
}

int64_t BufferedStream::Read(std::span<uint8_t> buffer) {
  if (closed_) return -EBADF;
  // The gathered bytes share the block and must reach the inner stream before it is read.
  if (const int result = Flush(); result < 0) return result;
  size_t total = 0;
  while (total < buffer.size()) {
    if (begin_ < end_) {
      const size_t n = std::min(end_ - begin_, buffer.size() - total);
      std::memcpy(buffer.data() + total, block_.get() + begin_, n);
      begin_ += n;
      total += n;
      continue;
    }
    // A request of a block or more goes straight to the inner stream.
    std::span<uint8_t> target =
        buffer.size() - total >= blockSize_ ? buffer.subspan(total) : Block();
    const int64_t got = inner_.Read(target);
    // Bytes already copied are returned, and the error is not reported in that case.
    if (got < 0) return total > 0 ? static_cast<int64_t>(total) : got;
    if (got == 0) break;
    // A refill of the block is copied out on the next pass. For example, with a 4-byte block, 3
    // bytes asked and 4 read: end_ = 4, then 3 are copied and begin_ = 3.
    if (target.data() == block_.get()) {
      begin_ = 0;
      end_ = static_cast<size_t>(got);
    } else {
      total += static_cast<size_t>(got);
      break;  // fewer bytes than asked: the end of the stream
    }
  }
  return static_cast<int64_t>(total);
}

int64_t BufferedStream::Write(std::span<const uint8_t> data) {
  if (closed_) return -EBADF;
  // The inner stream must stand at the caller's position before any byte is written there.
  if (const int result = DropReadAhead(); result < 0) return result;
  // For example, with an 8-byte block, 5 gathered and 5 more written: 10 > 8, so the first 5 are
  // written out and the new 5 are gathered.
  if (gathered_ + data.size() > blockSize_) {
    if (const int result = Flush(); result < 0) return result;
  }
  // The earlier gathered bytes were flushed just above, so the order of bytes is kept.
  if (data.size() >= blockSize_) return inner_.Write(data);
  std::memcpy(block_.get() + gathered_, data.data(), data.size());
  gathered_ += data.size();
  return static_cast<int64_t>(data.size());
}

int64_t BufferedStream::Seek(int64_t offset, SeekOrigin origin) {
  if (closed_) return -EBADF;
  if (const int result = Flush(); result < 0) return result;
  // The inner stream stands after the read-ahead block, the caller before its unread rest.
  if (origin == SeekOrigin::kCurrent) offset -= static_cast<int64_t>(end_ - begin_);
  const int64_t position = inner_.Seek(offset, origin);
  if (position >= 0) begin_ = end_ = 0;  // a refused seek leaves the stream where it was
  return position;
}

int64_t BufferedStream::Tell() {
  if (closed_) return -EBADF;
  const int64_t position = inner_.Tell();
  if (position < 0) return position;
  // Only one of the two terms is ever nonzero. For example, inner at 100 with 5 gathered gives
  // 105; inner at 64 with 54 unread gives 10.
  return position - static_cast<int64_t>(end_ - begin_) + static_cast<int64_t>(gathered_);
}

int BufferedStream::Flush() {
  if (gathered_ == 0) return 0;
  const int64_t written = inner_.Write(Block().first(gathered_));
  const bool complete = written == static_cast<int64_t>(gathered_);
  // The block is emptied even on failure, so unwritten bytes are dropped and never retried.
  gathered_ = 0;
  if (complete) return 0;
  // A short write without an error code is reported as -ENOSPC.
  return written < 0 ? static_cast<int>(written) : -ENOSPC;
}

int BufferedStream::DropReadAhead() {
  if (begin_ == end_) return 0;
  const int64_t back = -static_cast<int64_t>(end_ - begin_);
  begin_ = end_ = 0;
  const int64_t result = inner_.Seek(back, SeekOrigin::kCurrent);
  return result < 0 ? static_cast<int>(result) : 0;
}

int BufferedStream::Close() {
  if (closed_) return -EBADF;
  const int flushed = Flush();
  // This is set even when the flush failed; a second Close returns -EBADF.
  closed_ = true;
  const int closed = owned_ ? owned_->Close() : 0;
  // A flush error takes precedence over the inner stream's close result.
  return flushed < 0 ? flushed : closed;
}

std::unique_ptr<ByteStream> BufferedFileOpener::Open(const std::string& path, FileMode mode,
                                                     int& error) {
  std::unique_ptr<ByteStream> stream = inner_.Open(path, mode, error);
  if (!stream) return nullptr;
  // On failure, the inner opener's null and error pass through unchanged. Each stream gets the
  // default block size.
  return std::make_unique<BufferedStream>(std::move(stream));
}

}  // namespace vx
