/*
 * An in-memory stream: a byte vector read and written at a position that may lie past its end.
 * Every call after Close returns -EBADF.
 */
#include "io/memory_stream.h"

#include <algorithm>
#include <cerrno>

namespace vx {

int64_t MemoryStream::Read(std::span<uint8_t> buffer) {
  if (closed_) return -EBADF;
  int64_t size = static_cast<int64_t>(bytes_.size());
  // At or past the end, a read returns 0.
  if (position_ >= size) return 0;
  int64_t n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size - position_);
  std::copy_n(bytes_.begin() + position_, n, buffer.begin());  // an empty buffer may be null
  position_ += n;
  return n;
}

int64_t MemoryStream::Write(std::span<const uint8_t> data) {
  if (closed_) return -EBADF;
  size_t end = static_cast<size_t>(position_) + data.size();
  // Writing past the end fills the gap with zeros. For example, with size 3 and position 5,
  // writing 2 bytes gives size 7 with bytes 3 and 4 zero.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  std::copy(data.begin(), data.end(), bytes_.begin() + position_);
  position_ = static_cast<int64_t>(end);
  return static_cast<int64_t>(data.size());
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  if (closed_) return -EBADF;
  int64_t base = origin == SeekOrigin::kBegin     ? 0
                 : origin == SeekOrigin::kCurrent ? position_
                                                  : static_cast<int64_t>(bytes_.size());
  int64_t target = base + offset;
  // A negative target is refused and the position is kept. Targets past the end are allowed.
  if (target < 0) return -EINVAL;
  position_ = target;
  return position_;
}

int64_t MemoryStream::Tell() {
  return closed_ ? -EBADF : position_;
}

int MemoryStream::Close() {
  if (closed_) return -EBADF;
  closed_ = true;
  return 0;
}

}  // namespace vx
