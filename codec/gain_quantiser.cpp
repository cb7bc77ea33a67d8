#include "codec/gain_quantiser.h"

#include <algorithm>

#include "codec/gains.h"
#include "codec/tables.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

template <size_t N>
std::array<uint8_t, N> Inverse(const std::array<uint8_t, N>& map) {
  std::array<uint8_t, N> inverse{};
  for (size_t w = 0; w < N; ++w) inverse[map[w]] = static_cast<uint8_t>(w);
  return inverse;
}

// std::min(a, b) by value: the smaller of a and b, a when neither is smaller.
double Smaller(double a, double b) {
  return b < a ? b : a;
}

// The sums of every pair of the two books, as the decoder forms them (in float): the pitch
// gain and the code-gain factor of entry i of book A with entry j of book B.
struct BookSums {
  std::array<std::array<double, 16>, 8> pitch;
  std::array<std::array<float, 16>, 8> code;
};

BookSums SumBooks(const std::array<GainPair, 8>& bookA, const std::array<GainPair, 16>& bookB) {
  BookSums sums;
  for (size_t i = 0; i < bookA.size(); ++i) {
    for (size_t j = 0; j < bookB.size(); ++j) {
      sums.pitch[i][j] = bookA[i].pitch + bookB[j].pitch;
      sums.code[i][j] = bookA[i].code + bookB[j].code;
    }
  }
  return sums;
}

// Formed once, at load time, from the constant books: no search sums a pair again.
const BookSums kFullRateSums = SumBooks(kGainBookAFull, kGainBookBFull);
const BookSums kHalfRateSums = SumBooks(kGainBookAHalf, kGainBookBHalf);

}  // namespace

const std::array<uint8_t, 8>& GainWordOfBookA() {
  static const std::array<uint8_t, 8> map = Inverse(kGainMapA);
  return map;
}

const std::array<uint8_t, 16>& GainWordOfBookB() {
  static const std::array<uint8_t, 16> map = Inverse(kGainMapB);
  return map;
}

namespace {

// The gain words of kWords code vectors that share c0 and c1 (those of c[0]): every pair of the
// two books is scored on each vector's weighted error, with the gains the decoder builds from
// it, and the pair chosen is the one of least error, the lower indices among equals (book A
// first). The pitch part p (p c0 + c1) of a pair's error is formed once for all the vectors.
template <size_t kWords>
void ChooseGainWords(const BookSums& sums, const GainCorrelations* c, const float* g0,
                     SpeechGainChoice* choices) {
  std::array<size_t, kWords> bestA{}, bestB{};
  std::array<double, kWords> bestError{};
  for (size_t i = 0; i < sums.pitch.size(); ++i) {
    std::array<double, 16> pitchPart;
    for (size_t j = 0; j < pitchPart.size(); ++j) {
      const double p = sums.pitch[i][j];
      pitchPart[j] = p * (p * c[0].c0 + c[0].c1);
    }
    for (size_t n = 0; n < kWords; ++n) {
      std::array<double, 16> errors;
      for (size_t j = 0; j < errors.size(); ++j) {
        const double p = sums.pitch[i][j];
        const double q = g0[n] * sums.code[i][j];
        errors[j] = q * (q * c[n].c2 + p * c[n].c4 + c[n].c3) + pitchPart[j];
      }
      // The row's least error (lanes side by side: two vectors the compiler forms, where two
      // lanes stayed scalar); its first entry is looked up only when it beats the rows before.
      const double rowBest = PickAcrossFourLanes(errors, Smaller);
      if (i == 0 || rowBest < bestError[n]) {
        bestError[n] = rowBest;
        bestA[n] = i;
        size_t j = 0;
        while (j + 1 < errors.size() && errors[j] != rowBest) ++j;
        bestB[n] = j;
      }
    }
  }
  for (size_t n = 0; n < kWords; ++n)
    choices[n] = {GainWordOfBookA()[bestA[n]] * 16 + GainWordOfBookB()[bestB[n]], bestError[n]};
}

}  // namespace

SpeechGainChoice QuantiseSpeechGains(const GainCorrelations& c, float g0, bool halfRate) {
  SpeechGainChoice choice;
  ChooseGainWords<1>(halfRate ? kHalfRateSums : kFullRateSums, &c, &g0, &choice);
  return choice;
}

void QuantiseSpeechGains(std::span<const GainCorrelations> c, std::span<const float> g0,
                         bool halfRate, std::span<SpeechGainChoice> choices) {
  const BookSums& sums = halfRate ? kHalfRateSums : kFullRateSums;
  // Three vectors at a time (the encoder's half-rate candidates), then what is left.
  size_t n = 0;
  for (; n + 3 <= c.size(); n += 3) ChooseGainWords<3>(sums, &c[n], &g0[n], &choices[n]);
  for (; n < c.size(); ++n) ChooseGainWords<1>(sums, &c[n], &g0[n], &choices[n]);
}

int32_t QuantiseNoiseGain(double c2, double c5, float g0) {
  int32_t best = 0;
  double bestMismatch = 0.0;
  for (size_t level = 0; level < kNoiseGainLevels.size(); ++level) {
    const double gain = NoiseGainsFromLevel(static_cast<int>(level), g0).code;
    double mismatch = 0.64 * c5 - gain * gain * c2;
    if (mismatch < 0.0) mismatch = -10000.0 * mismatch;
    if (level == 0 || mismatch < bestMismatch) {
      bestMismatch = mismatch;
      best = static_cast<int32_t>(level);
    }
  }
  return best;
}

}  // namespace vx
