// The portable functions against the C library's over the ranges the codec and the rate
// converter use them on: within a few units in the last place, at the points where the
// argument reduction and the polynomial pieces meet included.
#include "codec/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

namespace vx {
namespace {

struct Range {
  const char* name;
  std::function<double(double)> portable, library;
  double from, to;
};

TEST(PortableMathTest, AgreesWithTheLibraryToAFewUlps) {
  const double pi = std::numbers::pi;
  const Range ranges[] = {
      {"sin", PortableSin, [](double x) { return std::sin(x); }, -500.0, 500.0},
      {"sin near 0", PortableSin, [](double x) { return std::sin(x); }, -1e-3, 1e-3},
      {"cos", PortableCos, [](double x) { return std::cos(x); }, -4 * pi, 4 * pi},
      {"log10", PortableLog10, [](double x) { return std::log10(x); }, 1e-6, 1e9},
      {"log10 of subnormals", PortableLog10, [](double x) { return std::log10(x); }, 1e-320,
       3e-308},
      {"pow10", PortablePow10, [](double y) { return std::pow(10.0, y); }, -30.0, 30.0},
      {"pow10 to the ends", PortablePow10, [](double y) { return std::pow(10.0, y); }, -299.0,
       299.0},
  };
  constexpr int kPoints = 200000;
  for (const Range& range : ranges) {
    SCOPED_TRACE(range.name);
    double worst = 0.0;
    for (int i = 0; i <= kPoints; ++i) {
      const double x = range.from + (range.to - range.from) * i / kPoints;
      const double want = range.library(x);
      // Errors in units of the last place of the result, measured at least at 2^-30 so
      // that results near a zero of sin or cos are judged against the argument's scale.
      const double ulp = std::max(std::fabs(want), 0x1p-30 * std::max(1.0, std::fabs(x))) *
                         std::numeric_limits<double>::epsilon();
      worst = std::max(worst, std::fabs(range.portable(x) - want) / ulp);
    }
    EXPECT_LT(worst, 4.0);
  }
}

TEST(PortableMathTest, ExactAtTheCodecsLandmarks) {
  EXPECT_EQ(PortableCos(0.0), 1.0);
  EXPECT_EQ(PortableSin(0.0), 0.0);
  EXPECT_EQ(PortableLog10(1.0), 0.0);
  EXPECT_EQ(PortablePow10(0.0), 1.0);
  EXPECT_NEAR(PortableLog10(1000.0), 3.0, 1e-15);
  EXPECT_NEAR(PortableCos(std::numbers::pi), -1.0, 1e-16);
}

// Side by side, each lane gives the bits of the function of one value, whatever its
// neighbours hold.
TEST(PortableMathTest, LanesGiveTheSingleValueBits) {
  std::mt19937 random(9);
  std::uniform_real_distribution<double> exponent(-30.0, 30.0), mantissa(1.0, 10.0);
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<double, 4> x, y;
    for (size_t i = 0; i < 4; ++i) {
      x[i] = mantissa(random) * std::pow(10.0, std::round(exponent(random)));
      y[i] = exponent(random);
    }
    const std::array<double, 4> log4 = PortableLog10Lanes(x), pow4 = PortablePow10Lanes(y);
    const std::array<double, 2> log2 = PortableLog10Lanes<2>({x[2], x[3]}),
                                pow2 = PortablePow10Lanes<2>({y[2], y[3]});
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_EQ(log4[i], PortableLog10(x[i])) << x[i];
      ASSERT_EQ(pow4[i], PortablePow10(y[i])) << y[i];
    }
    for (size_t i = 0; i < 2; ++i) {
      ASSERT_EQ(log2[i], PortableLog10(x[2 + i])) << x[2 + i];
      ASSERT_EQ(pow2[i], PortablePow10(y[2 + i])) << y[2 + i];
    }
  }
  // Cosines of sets of ten angles in every quadrant, near its edges too.
  std::uniform_real_distribution<double> angle(-10.0, 10.0);
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<double, 10> a;
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = i % 2 == 0
                 ? angle(random)
                 : std::round(angle(random)) * (std::numbers::pi / 2) + 1e-12 * angle(random);
    }
    const std::array<double, 10> cosines = PortableCosLanes(a);
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(cosines[i], PortableCos(a[i])) << a[i];
  }
}

}  // namespace
}  // namespace vx
