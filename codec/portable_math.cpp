#include "codec/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vx {
namespace {

// pi/2 in three parts of 33 significant bits each: n * part is exact for n below 2^20, so
// the reduced argument keeps its accuracy over the whole allowed range.
constexpr double kPio2Part1 = 1.57079632673412561417e+00;
constexpr double kPio2Part2 = 6.07710050630396597660e-11;
constexpr double kPio2Part3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// ln 2 in two parts; the first has 32 significant bits.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
// ln 10 as the nearest double and what remains of it.
constexpr double kLn10 = 2.30258509299404568402e+00;
constexpr double kLn10Low = -2.17075622338224935e-16;
constexpr double kInvLn10 = 4.34294481903251827651e-01;
constexpr double kSqrtHalf = 7.07106781186547524401e-01;

// Minimax polynomials of sin and cos on [-pi/4, pi/4].
constexpr double kSin[] = {-1.66666666666666324348e-01, 8.33333333332248946124e-03,
                           -1.98412698298579493134e-04, 2.75573137070700676789e-06,
                           -2.50507602534068634195e-08, 1.58969099521155010221e-10};
constexpr double kCos[] = {4.16666666666666019037e-02, -1.38888888888741095749e-03,
                           2.48015872894767294178e-05, -2.75573143513906633035e-07,
                           2.08757232129817482790e-09, -1.13596475577881948265e-11};

inline double SinKernel(double r) {
  const double z = r * r;
  const double p =
      kSin[0] + z * (kSin[1] + z * (kSin[2] + z * (kSin[3] + z * (kSin[4] + z * kSin[5]))));
  return r + r * z * p;
}

inline double CosKernel(double r) {
  const double z = r * r;
  const double p =
      kCos[0] + z * (kCos[1] + z * (kCos[2] + z * (kCos[3] + z * (kCos[4] + z * kCos[5]))));
  // 1 - z/2 rounded, plus what that rounding lost, plus the higher terms.
  const double half = 0.5 * z;
  const double w = 1.0 - half;
  return w + (((1.0 - w) - half) + z * z * p);
}

template <size_t N>
using Lanes = std::array<double, N>;

// The bits of a double, and the double of some bits (by std::memcpy: the web build's standard
// library has no std::bit_cast).
inline uint64_t Bits(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

inline double FromBits(uint64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// x = m 2^e with m in [0.5, 1) for a finite x > 0, as std::frexp gives them: for a normal x
// from its bits, without a call.
inline double Fraction(double x, int& e) {
  const uint64_t bits = Bits(x);
  const int biased = static_cast<int>(bits >> 52);  // the exponent field: the sign bit is 0
  if (biased == 0) return std::frexp(x, &e);        // subnormal
  e = biased - 1022;
  return FromBits((bits & 0x000fffffffffffffu) | (uint64_t{1022} << 52));
}

// 2^k for -1022 <= k <= 1023, from its bits: x 2^k is std::ldexp(x, k) wherever it is normal.
inline double PowerOfTwo(int k) {
  return FromBits(static_cast<uint64_t>(k + 1023) << 52);
}

// ln(x) for x > 0: x = m 2^k with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s) with
// s = (m - 1) / (m + 1), |s| < 0.172, summed until s^24 (below 1e-18 of the result).
template <size_t N>
Lanes<N> Ln(const Lanes<N>& x) {
  Lanes<N> m, k, s, s2, series{}, ln;
  for (size_t i = 0; i < N; ++i) {
    int exponent = 0;
    m[i] = Fraction(x[i], exponent);
    if (m[i] < kSqrtHalf) {
      m[i] *= 2.0;
      --exponent;
    }
    k[i] = exponent;
  }
  for (size_t i = 0; i < N; ++i) {
    s[i] = (m[i] - 1.0) / (m[i] + 1.0);
    s2[i] = s[i] * s[i];
  }
  for (int j = 23; j >= 3; j -= 2) {
    for (size_t i = 0; i < N; ++i) series[i] = (series[i] + 1.0 / j) * s2[i];
  }
  for (size_t i = 0; i < N; ++i) {
    const double lnM = 2.0 * s[i] + 2.0 * s[i] * series[i];
    ln[i] = k[i] * kLn2High + (k[i] * kLn2Low + lnM);
  }
  return ln;
}

// The rounding error of a * b, exactly (Dekker's product over halves of 26 bits).
double ProductError(double a, double b, double product) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double ca = kSplit * a, cb = kSplit * b;
  const double aHigh = ca - (ca - a), aLow = a - aHigh;
  const double bHigh = cb - (cb - b), bLow = b - bHigh;
  return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// e^(x + tail) for a small tail: x = k ln 2 + r with |r| <= ln2/2, e^r by its Taylor series
// to r^14.
template <size_t N>
Lanes<N> Exp(const Lanes<N>& x, const Lanes<N>& tail) {
  Lanes<N> k, r, sum, e;
  for (size_t i = 0; i < N; ++i) {
    k[i] = std::floor(x[i] * kInvLn2 + 0.5);
    r[i] = ((x[i] - k[i] * kLn2High) - k[i] * kLn2Low) + tail[i];
    sum[i] = 1.0;
  }
  for (int n = 14; n >= 1; --n) {
    for (size_t i = 0; i < N; ++i) sum[i] = 1.0 + sum[i] * r[i] / n;
  }
  for (size_t i = 0; i < N; ++i) e[i] = sum[i] * PowerOfTwo(static_cast<int>(k[i]));
  return e;
}

// sin(x + offset pi/2) for |x| below 1e5, lane by lane: x = n pi/2 + r with |r| <= pi/4, then
// sin r, cos r, -sin r or -cos r by the quadrant n + offset mod 4. Every step is one operation
// over all lanes, in double precision or on the values' bits, without branches (both kernels
// are formed and one is chosen by a mask), so that the steps form vector operations and values
// in varying quadrants raise no mispredictions.
template <size_t N>
Lanes<N> SinLanes(const Lanes<N>& x, int offset) {
  // An integer m with |m| below 2^51 plus 1.5 2^52 is exact, with m's low bits (in two's
  // complement) as the low bits of its significand; a v of that size plus it is rounded to an
  // integer.
  constexpr double kIntegerBits = 6755399441055744.0;
  Lanes<N> v, n, r, sine, cosine, result;
  for (size_t i = 0; i < N; ++i) v[i] = x[i] * kTwoOverPi + 0.5;
  // n = floor(v): v rounded to an integer, less 1 where that went up, that is where v less
  // the integer (exact, the two lying within a half of each other) has its sign bit set.
  for (size_t i = 0; i < N; ++i) n[i] = (v[i] + kIntegerBits) - kIntegerBits;
  for (size_t i = 0; i < N; ++i) {
    const uint64_t up = 0 - (Bits(v[i] - n[i]) >> 63);
    n[i] = n[i] - FromBits(Bits(1.0) & up);
  }
  for (size_t i = 0; i < N; ++i)
    r[i] = ((x[i] - n[i] * kPio2Part1) - n[i] * kPio2Part2) - n[i] * kPio2Part3;
  for (size_t i = 0; i < N; ++i) sine[i] = SinKernel(r[i]);
  for (size_t i = 0; i < N; ++i) cosine[i] = CosKernel(r[i]);
  for (size_t i = 0; i < N; ++i) {
    const uint64_t quadrant = Bits((n[i] + offset) + kIntegerBits);
    const uint64_t cosineMask = 0 - (quadrant & 1);
    const uint64_t value = (Bits(cosine[i]) & cosineMask) | (Bits(sine[i]) & ~cosineMask);
    result[i] = FromBits(value ^ ((quadrant & 2) << 62));  // negated in 2 and 3
  }
  return result;
}

}  // namespace

double PortableSin(double x) {
  return SinLanes<1>({x}, 0)[0];
}

// cos(x) = sin(x + pi/2): one quadrant further on.
double PortableCos(double x) {
  return SinLanes<1>({x}, 1)[0];
}

template <size_t N>
std::array<double, N> PortableCosLanes(const std::array<double, N>& x) {
  return SinLanes<N>(x, 1);
}

template std::array<double, 10> PortableCosLanes(const std::array<double, 10>&);

double PortableLog10(double x) {
  return PortableLog10Lanes<1>({x})[0];
}

double PortablePow10(double y) {
  return PortablePow10Lanes<1>({y})[0];
}

template <size_t N>
std::array<double, N> PortableLog10Lanes(const std::array<double, N>& x) {
  Lanes<N> log10 = Ln(x);
  for (double& value : log10) value *= kInvLn10;
  return log10;
}

template <size_t N>
std::array<double, N> PortablePow10Lanes(const std::array<double, N>& y) {
  // y ln 10 carried to twice a double's precision: its rounding error would otherwise grow
  // with y into tens of units in the last place of the result.
  Lanes<N> x, tail;
  for (size_t i = 0; i < N; ++i) {
    x[i] = y[i] * kLn10;
    tail[i] = ProductError(y[i], kLn10, x[i]) + y[i] * kLn10Low;
  }
  return Exp(x, tail);
}

template std::array<double, 1> PortableLog10Lanes(const std::array<double, 1>&);
template std::array<double, 2> PortableLog10Lanes(const std::array<double, 2>&);
template std::array<double, 4> PortableLog10Lanes(const std::array<double, 4>&);
template std::array<double, 1> PortablePow10Lanes(const std::array<double, 1>&);
template std::array<double, 2> PortablePow10Lanes(const std::array<double, 2>&);
template std::array<double, 4> PortablePow10Lanes(const std::array<double, 4>&);

}  // namespace vx
