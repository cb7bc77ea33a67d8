#pragma once

#include <memory>
#include <string>

#include "io/byte_stream.h"

namespace vx {

// A ByteStream that reads and writes another one in large blocks, so that a caller working
// frame by frame makes one system call per block rather than one or two per frame. Reads are
// served from a block read ahead; writes gather in a block that is written out when it is
// full and before a read or a seek, by Flush and by Close. Positions are those of the bytes
// the caller has read or written. A write error of gathered bytes is returned by the call
// that writes them out (a Write, Seek, Flush or Close), as a negative error code.
class BufferedStream final : public ByteStream {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;

  // Over a stream it owns: Close closes that stream too.
  explicit BufferedStream(std::unique_ptr<ByteStream> inner, size_t blockBytes = kBlockBytes);
  // Over a stream owned elsewhere: Close writes out and ends the view; the stream stays open.
  explicit BufferedStream(ByteStream& inner, size_t blockBytes = kBlockBytes);
  ~BufferedStream() override;  // writes out what is gathered; an error is lost (call Close)

  int64_t Read(std::span<uint8_t> buffer) override;
  int64_t Write(std::span<const uint8_t> data) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Tell() override;
  int Close() override;
  // Writes out the gathered bytes; returns 0 or a negative error code.
  int Flush();

 private:
  // Gives back the unread rest of a read-ahead block: the inner stream moves back to the
  // caller's position. Returns 0 or a negative error code.
  int DropReadAhead();

  std::span<uint8_t> Block() { return {block_.get(), blockSize_}; }

  std::unique_ptr<ByteStream> owned_;
  ByteStream& inner_;
  size_t blockSize_;
  // Left uninitialised (new without ()): only bytes read into it or written to it are ever
  // read from it, and clearing 64 KiB would cost a run on a short file more than reading it.
  std::unique_ptr<uint8_t[]> block_;
  size_t begin_ = 0;  // the unread bytes of a read-ahead block are block_[begin_, end_)
  size_t end_ = 0;
  size_t gathered_ = 0;  // bytes written and not yet written out: block_[0, gathered_)
  bool closed_ = false;
};

// Opens files through another opener, each in a BufferedStream.
class BufferedFileOpener final : public FileOpener {
 public:
  explicit BufferedFileOpener(FileOpener& inner) : inner_(inner) {}
  std::unique_ptr<ByteStream> Open(const std::string& path, FileMode mode, int& error) override;

 private:
  FileOpener& inner_;
};

}  // namespace vx
