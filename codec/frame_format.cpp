/*
 * Describes the bit layout of coded frames and moves words in and out of it. Each frame type has a
 * fixed list of word widths, and the payload starts after four leading bits. A frame's byte count
 * is those four bits plus the widths, rounded up to whole bytes. The stream type decides whether a
 * frame's type is read from its first byte or is fixed for the whole stream. UnpackFrameWords and
 * PackFrameWords walk the same widths in the same order, least significant bit first, so a frame
 * packed by one reads back word for word through the other.
 */
#include "codec/frame_format.h"

#include <algorithm>

#include "codec/status.h"

namespace vx {

// Both the short rate codes and the sample rates in Hz are accepted; any other value gives 0
// samples.
int FrameSamplesAt(int rate) {
  switch (rate) {
    case 8:
    case 8000:
      return kFrameSamples;
    case 11:
    case 11000:
    case 11025:
      return kFrameSamples11000;
    default:
      return 0;
  }
}

namespace {

// Words are stored in this order, and a width of 0 is a slot that carries no bits and unpacks as
// 0. Adding the four leading bits gives noise 38 bits (5 bytes), full rate 152 bits (19 bytes) and
// half rate 96 bits (12 bytes).
constexpr std::array<uint8_t, 13> kNoiseWidths = {6, 0, 3, 4, 0, 3, 4, 0, 3, 4, 0, 3, 4};
constexpr std::array<uint8_t, 13> kFullRateWidths = {26, 8, 17, 7, 5, 17, 7, 8, 17, 7, 5, 17, 7};
constexpr std::array<uint8_t, 7> kHalfRateWidths = {22, 8, 20, 7, 8, 20, 7};
constexpr int kPayloadStartBit = 4;

}  // namespace

std::span<const uint8_t> WordWidths(FrameType type) {
  switch (type) {
    case FrameType::kNoise:
      return kNoiseWidths;
    case FrameType::kFullRate:
      return kFullRateWidths;
    case FrameType::kHalfRate:
      return kHalfRateWidths;
    case FrameType::kSilence:
      break;
  }
  // Silence frames carry no words, so their payload is empty and FrameBytes gives the single
  // leading byte.
  return {};
}

int PayloadBits(FrameType type) {
  int bits = 0;
  for (uint8_t width : WordWidths(type)) bits += width;
  return bits;
}

int FrameBytes(FrameType type) {
  return (kPayloadStartBit + PayloadBits(type) + 7) / 8;
}

int FrameByteCount(uint8_t firstByte) {
  return FrameBytes(FrameTypeOf(firstByte));
}

bool IsVariableRateStream(int streamType) {
  return streamType == kStreamVariable || streamType == kStreamVariableAlias ||
         streamType == kStreamVariableFull || streamType == kStreamVariableHalf;
}

std::optional<FrameType> StreamFrameType(int streamType, uint8_t firstByte) {
  if (IsVariableRateStream(streamType)) return FrameTypeOf(firstByte);
  if (streamType == kStreamFixedFull) return FrameType::kFullRate;
  if (streamType == kStreamFixedHalf) return FrameType::kHalfRate;
  return std::nullopt;
}

int StreamFrameBytes(int streamType, uint8_t firstByte) {
  const std::optional<FrameType> type = StreamFrameType(streamType, firstByte);
  return type ? FrameBytes(*type) : 0;
}

void UnpackFrameWords(std::span<const uint8_t> frame, FrameType type, FrameWords& words) {
  words.fill(0);
  // The frame with zeros after it, for bits past its end and for whole 8-byte reads: a word
  // (at most 26 bits) lies within the 8 bytes from the one holding its first bit.
  std::array<uint8_t, kMaxFrameBytes + 8> bytes{};
  std::copy_n(frame.begin(), std::min(frame.size(), static_cast<size_t>(kMaxFrameBytes)),
              bytes.begin());
  int bit = kPayloadStartBit;
  std::span<const uint8_t> widths = WordWidths(type);
  for (size_t w = 0; w < widths.size(); ++w) {
    const size_t first = static_cast<size_t>(bit / 8);
    uint64_t window = 0;  // bytes[first..first+7], least significant first
    for (size_t i = 0; i < 8; ++i) window |= static_cast<uint64_t>(bytes[first + i]) << (8 * i);
    const uint64_t mask = (uint64_t{1} << widths[w]) - 1;
    words[w] = static_cast<int32_t>((window >> (bit % 8)) & mask);
    bit += widths[w];
  }
}

int PackFrameWords(FrameType type, std::span<const int32_t> words, std::span<uint8_t> out) {
  std::span<const uint8_t> widths = WordWidths(type);
  int bytes = FrameBytes(type);
  if (words.size() < widths.size()) return kCodecValueOutOfRange;
  for (size_t w = 0; w < widths.size(); ++w) {
    // Each word must fit its width, so a width-0 word accepts only 0. Nothing is written to out
    // until every check has passed.
    if (words[w] < 0 || static_cast<int64_t>(words[w]) >= (int64_t{1} << widths[w]))
      return kCodecValueOutOfRange;
  }
  if (out.size() < static_cast<size_t>(bytes)) return kCodecNoOutput;
  // The words are gathered least significant bit first in a 64-bit accumulator, and each
  // whole byte leaves it as it fills.
  uint64_t pending = static_cast<uint64_t>(type) * 5;  // bits not yet stored, the first at bit 0
  int pendingBits = kPayloadStartBit;
  size_t byte = 0;
  for (size_t w = 0; w < widths.size(); ++w) {
    pending |= static_cast<uint64_t>(words[w]) << pendingBits;
    pendingBits += widths[w];
    for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8)
      out[byte++] = static_cast<uint8_t>(pending);
  }
  // When the bit count is not a multiple of 8, this writes the last partial byte with zeros above
  // its bits. For noise, 38 bits leave 6 in the fifth byte.
  for (; byte < static_cast<size_t>(bytes); ++byte, pending >>= 8)
    out[byte] = static_cast<uint8_t>(pending);
  return bytes;
}

}  // namespace vx
