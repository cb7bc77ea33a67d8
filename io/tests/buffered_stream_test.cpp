#include "io/buffered_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <vector>

#include "io/fault_stream.h"
#include "io/memory_stream.h"

namespace vx {
namespace {

// Random reads, writes, seeks and tells of random sizes (below, around and above the block)
// on a buffered stream over a memory stream and on a plain memory stream give the same
// answers, the same bytes read and, after Close, the same contents.
TEST(BufferedStreamTest, AnswersAsTheUnbufferedStreamDoes) {
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  for (size_t blockBytes : {1, 7, 64}) {
    std::vector<uint8_t> start(150);
    for (uint8_t& byte : start) byte = static_cast<uint8_t>(random());
    auto inner = std::make_unique<MemoryStream>(start);
    MemoryStream& bufferedInner = *inner;
    BufferedStream buffered(std::move(inner), blockBytes);
    MemoryStream plain(start);
    std::uniform_int_distribution<int> operation(0, 4), size(0, 150);
    for (int step = 0; step < 2000; ++step) {
      SCOPED_TRACE("block " + std::to_string(blockBytes) + ", step " + std::to_string(step));
      switch (operation(random)) {
        case 0: {
          std::vector<uint8_t> a(static_cast<size_t>(size(random))), b(a.size());
          ASSERT_EQ(buffered.Read(a), plain.Read(b));
          ASSERT_EQ(a, b);
          break;
        }
        case 1: {
          // (not empty: a memory stream grows to a position past its end even then)
          std::vector<uint8_t> data(static_cast<size_t>(1 + size(random) / 4));
          for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
          ASSERT_EQ(buffered.Write(data), plain.Write(data));
          break;
        }
        case 2: {
          const auto origin = static_cast<SeekOrigin>(random() % 3);
          const int64_t offset = static_cast<int64_t>(random() % 200) - 100;
          ASSERT_EQ(buffered.Seek(offset, origin), plain.Seek(offset, origin));
          break;
        }
        default:
          ASSERT_EQ(buffered.Tell(), plain.Tell());
      }
    }
    EXPECT_EQ(buffered.Close(), 0);
    EXPECT_EQ(bufferedInner.Bytes(), plain.Bytes());
  }
}

TEST(BufferedStreamTest, WritesGatherUntilTheBlockFillsOrAFlush) {
  MemoryStream inner;
  BufferedStream buffered(inner, 8);
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
  EXPECT_EQ(buffered.Write(bytes), 5);
  EXPECT_TRUE(inner.Bytes().empty());
  EXPECT_EQ(buffered.Tell(), 5);
  EXPECT_EQ(buffered.Write(bytes), 5) << "the block is written out before it overflows";
  EXPECT_EQ(inner.Bytes().size(), 5u);
  EXPECT_EQ(buffered.Flush(), 0);
  EXPECT_EQ(inner.Bytes().size(), 10u);
  EXPECT_EQ(buffered.Close(), 0);
  EXPECT_EQ(inner.Tell(), 10) << "Close leaves a stream owned elsewhere open";
  EXPECT_EQ(buffered.Write(bytes), -EBADF);
  EXPECT_EQ(buffered.Close(), -EBADF);
}

TEST(BufferedStreamTest, ErrorsOfGatheredBytesComeFromTheCallThatWritesThemOut) {
  const std::vector<uint8_t> bytes(6, 9);
  {  // a full disk: the flush by Seek fails, the bytes that fit are in the file
    auto inner = std::make_unique<MemoryStream>();
    MemoryStream& memory = *inner;
    FaultStream fault(std::move(inner), FaultPlan{.diskFullAfter = 4});
    BufferedStream buffered(fault, 16);
    EXPECT_EQ(buffered.Write(bytes), 6);
    EXPECT_EQ(buffered.Seek(0, SeekOrigin::kBegin), -ENOSPC);
    EXPECT_EQ(memory.Bytes().size(), 4u);
  }
  {  // the same at Close, and a failed Close of an owned stream
    auto fault = std::make_unique<FaultStream>(std::make_unique<MemoryStream>(),
                                               FaultPlan{.diskFullAfter = 0});
    BufferedStream buffered(std::move(fault), 16);
    EXPECT_EQ(buffered.Write(bytes), 6);
    EXPECT_LT(buffered.Close(), 0);
  }
  {
    auto fault = std::make_unique<FaultStream>(std::make_unique<MemoryStream>(),
                                               FaultPlan{.failClose = true});
    BufferedStream buffered(std::move(fault), 16);
    EXPECT_EQ(buffered.Write(bytes), 6);
    EXPECT_EQ(buffered.Close(), -EIO);
  }
  {  // a read error with nothing read yet is returned as it is
    FaultStream fault(std::make_unique<MemoryStream>(bytes), FaultPlan{.readFailsAt = 0});
    BufferedStream buffered(fault, 4);
    std::vector<uint8_t> buffer(3);
    EXPECT_EQ(buffered.Read(buffer), -EIO);
  }
}

}  // namespace
}  // namespace vx
