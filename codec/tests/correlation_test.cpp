#include "codec/correlation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

namespace {

// The FIR filters against sums formed one output after another, each stored before the next
// is formed, in one buffer that holds both the input and the output: in at `in`, out at
// `in + offset`. Offsets of 8 or more (or past the samples read) are allowed to overlap, and
// an output then reads the outputs stored before it; offsets below the read samples leave
// every read before the output's own store.
TEST(FirFilterTest, EqualsOneOutputAtATimeWhereverTheOutputLies) {
  struct Case {
    size_t taps, length;
    std::ptrdiff_t offset;  // out - in
  };
  const Case cases[] = {
      {15, 40, 200}, {15, 80, 200}, {9, 53, 200}, {10, 40, -100}, {9, 40, 8},   {9, 40, 15},
      {9, 40, 16},   {9, 80, 17},   {9, 80, 39},  {9, 80, 40},    {9, 80, 41},  {15, 80, 20},
      {11, 80, -30}, {9, 40, 49},   {1, 40, 0},   {16, 45, 24},   {15, 7, 100}, {9, 23, 16},
      {9, 15, 8},    {9, 30, 8},    {9, 31, 12},
  };
  for (bool monic : {false, true}) {
    for (const Case& c : cases) {
      std::vector<float> taps(c.taps);
      for (size_t k = 0; k < c.taps; ++k) taps[k] = std::sin(1.3f * static_cast<float>(k + 1));
      std::vector<float> buffer(600);
      for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = 1000.0f * std::cos(0.37f * static_cast<float>(i)) + static_cast<float>(i % 7);
      std::vector<float> expected = buffer;
      const std::ptrdiff_t in = 250;
      for (size_t n = 0; n < c.length; ++n) {
        const std::ptrdiff_t at = in + static_cast<std::ptrdiff_t>(n);
        float sum = monic ? expected[static_cast<size_t>(at)] : 0.0f;
        for (size_t k = monic ? 1 : 0; k < c.taps; ++k)
          sum += taps[k] * expected[static_cast<size_t>(at - static_cast<std::ptrdiff_t>(k))];
        expected[static_cast<size_t>(at + c.offset)] = sum;
      }
      std::span<float> out(buffer.data() + in + c.offset, c.length);
      if (monic) {
        MonicFirFilter(taps, buffer.data() + in, out);
      } else {
        FirFilter(taps, buffer.data() + in, out);
      }
      for (size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], expected[i])
            << "monic " << monic << ", " << c.taps << " taps, " << c.length << " outputs at offset "
            << c.offset << ": sample " << i;
      }
    }
  }
}

// A vector that starts with zeros (of either sign) convolves to +0 there and, after them, to
// the convolution of the rest alone, bit for bit: the encoder filters only the rest of a code
// vector. Leads shorter and longer than h, none, and the whole vector.
TEST(ConvolveTest, LeadingZerosLeaveTheRestAsItsOwnConvolution) {
  struct Case {
    size_t length, taps, zeros;
  };
  const Case cases[] = {{80, 6, 0},  {80, 6, 3},   {80, 6, 17}, {80, 40, 25},
                        {40, 40, 9}, {40, 40, 39}, {80, 6, 80}, {40, 6, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.length << " samples, " << c.taps << " taps, " << c.zeros << " zeros");
    std::vector<float> h(c.taps), code(c.length);
    for (size_t k = 0; k < c.taps; ++k) h[k] = std::cos(0.7f * static_cast<float>(k)) - 0.3f;
    for (size_t n = 0; n < c.length; ++n) {
      code[n] = n < c.zeros ? (n % 2 == 0 ? 0.0f : -0.0f)
                            : std::sin(0.9f * static_cast<float>(n)) * 3.0f - 1.0f;
    }
    std::vector<float> whole(c.length), rest(c.length, 1.0f);
    Convolve(code, h, whole);
    Convolve(std::span<const float>(code).subspan(c.zeros), h,
             std::span<float>(rest).subspan(c.zeros));
    for (size_t n = 0; n < c.length; ++n) {
      if (n < c.zeros) {
        EXPECT_EQ(whole[n], 0.0f) << "sample " << n;
        EXPECT_FALSE(std::signbit(whole[n])) << "sample " << n;
      } else {
        EXPECT_EQ(std::bit_cast<uint32_t>(whole[n]), std::bit_cast<uint32_t>(rest[n]))
            << "sample " << n;
      }
    }
  }
}

}  // namespace

}  // namespace vx
