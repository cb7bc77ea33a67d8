/*
 * Turns gain words into pitch and code gains, predicts each subframe's code gain from the dB
 * energies of past ones, and builds the excitation from the gains. A subframe's code gain is g0
 * times a codebook factor, where g0 comes from PredictedGainFactor on its code vector and the
 * current history. Decoding then pushes that factor's energy into the history, so the next
 * prediction sees it. The history must therefore be updated once per subframe, in order, whether
 * by a speech word, a noise word or concealment. The dB energies of every book pair and noise
 * level are precomputed in one shared table.
 */
#include "codec/gains.h"

#include <algorithm>
#include <cmath>

#include "codec/portable_math.h"
#include "codec/status.h"
#include "codec/tables.h"

namespace vx {

namespace {

const GainPair& BookA(bool halfRate, int index) {
  return (halfRate ? kGainBookAHalf : kGainBookAFull)[static_cast<size_t>(index)];
}

const GainPair& BookB(bool halfRate, int index) {
  return (halfRate ? kGainBookBHalf : kGainBookBFull)[static_cast<size_t>(index)];
}

float CodeFactor(bool halfRate, int indexA, int indexB) {
  return BookA(halfRate, indexA).code + BookB(halfRate, indexB).code;
}

float EnergyDb(float factor) {
  return static_cast<float>(20.0 * PortableLog10(factor));
}

// The energies of every speech book pair, [half rate][index A][index B], and of every noise
// level, built once: every subframe pushes one of them into the gain history.
struct GainEnergies {
  // The table is sized by the full-rate books and used for both rates, since the half-rate books
  // have the same 8 by 16 shape.
  std::array<std::array<std::array<float, kGainBookBFull.size()>, kGainBookAFull.size()>, 2> speech;
  std::array<float, kNoiseGainLevels.size()> noise;
};

const GainEnergies& GainEnergiesDb() {
  // The table is built on the first call only, and concurrent first calls wait for that one
  // initialisation, as the language requires for function-local statics.
  static const GainEnergies table = [] {
    GainEnergies energies;
    for (size_t half = 0; half < 2; ++half) {
      for (size_t a = 0; a < energies.speech[half].size(); ++a) {
        for (size_t b = 0; b < energies.speech[half][a].size(); ++b)
          energies.speech[half][a][b] =
              EnergyDb(CodeFactor(half == 1, static_cast<int>(a), static_cast<int>(b)));
      }
    }
    for (size_t level = 0; level < energies.noise.size(); ++level)
      energies.noise[level] = EnergyDb(kNoiseGainLevels[level]);
    return energies;
  }();
  return table;
}

// PredictedGainFactors of the N code vectors from `first` on.
template <size_t N>
void GainFactorLanes(std::span<const float> codes, size_t length,
                     std::span<const GainHistory> histories, bool halfRate, size_t first,
                     std::span<float> factors) {
  const float* code = codes.data() + first * length;
  std::array<double, N> energy{};
  // The sample index is outermost and the vector innermost, so the N energy sums advance together
  // rather than one vector at a time.
  for (size_t n = 0; n < length; ++n) {
    for (size_t i = 0; i < N; ++i) {
      const float c = code[i * length + n];
      energy[i] += static_cast<double>(c) * c;
    }
  }
  std::array<double, N> level;
  for (size_t i = 0; i < N; ++i) level[i] = (energy[i] + 0.01) / static_cast<double>(length);
  const std::array<double, N> levelLog10 = PortableLog10Lanes(level);
  const std::array<float, 4>& weights = halfRate ? kGainPredictionHalf : kGainPredictionFull;
  std::array<double, N> exponent;
  for (size_t i = 0; i < N; ++i) {
    const double codeDb = 10.0 * levelLog10[i];
    const GainHistory& history = histories[first + i];
    double predictedDb = kGainMeanEnergyDb;
    for (size_t j = 0; j < history.size(); ++j)
      predictedDb += static_cast<double>(weights[j]) * history[j];
    // The factor is 10^(0.05 (predicted - code dB)), so a code vector whose own energy is 20 dB
    // below the prediction gets a factor of 10.
    exponent[i] = 0.05 * (predictedDb - codeDb);
  }
  const std::array<double, N> factor = PortablePow10Lanes(exponent);
  for (size_t i = 0; i < N; ++i) factors[first + i] = static_cast<float>(factor[i]);
}

}  // namespace

float PredictedGainFactor(std::span<const float> code, const GainHistory& history, bool halfRate) {
  float factor = 0.0f;
  GainFactorLanes<1>(code, code.size(), std::span(&history, 1), halfRate, 0, std::span(&factor, 1));
  return factor;
}

void PredictedGainFactors(std::span<const float> codes, std::span<const GainHistory> histories,
                          bool halfRate, std::span<float> factors) {
  const size_t count = histories.size();
  // All vectors share one length, found by dividing the span evenly among them. For example, 7
  // vectors go as a group of 4, a group of 2 and one alone.
  const size_t length = codes.size() / count;
  size_t s = 0;
  for (; s + 4 <= count; s += 4) GainFactorLanes<4>(codes, length, histories, halfRate, s, factors);
  for (; s + 2 <= count; s += 2) GainFactorLanes<2>(codes, length, histories, halfRate, s, factors);
  for (; s < count; ++s) GainFactorLanes<1>(codes, length, histories, halfRate, s, factors);
}

void PushGainHistory(GainHistory& history, float energyDb) {
  // The shift starts from the oldest end, so each entry is read before it is overwritten.
  for (size_t i = history.size() - 1; i > 0; --i) history[i] = history[i - 1];
  history[0] = energyDb;
}

SubframeGains SpeechGainsFromBooks(bool halfRate, int indexA, int indexB, float g0) {
  return {BookA(halfRate, indexA).pitch + BookB(halfRate, indexB).pitch,
          g0 * CodeFactor(halfRate, indexA, indexB)};
}

float SpeechGainEnergyDb(bool halfRate, int indexA, int indexB) {
  return GainEnergiesDb()
      .speech[halfRate ? 1 : 0][static_cast<size_t>(indexA)][static_cast<size_t>(indexB)];
}

SubframeGains NoiseGainsFromLevel(int level, float g0) {
  return {0.0f, g0 * kNoiseGainLevels[static_cast<size_t>(level)]};
}

float NoiseGainEnergyDb(int level) {
  return GainEnergiesDb().noise[static_cast<size_t>(level)];
}

int DecodeSpeechGainWord(int32_t word, bool halfRate, float g0, GainHistory& history,
                         SubframeGains& gains) {
  int status = kCodecOk;
  // An out-of-range word is still decoded, as word 0, and still updates the history, so decoder
  // state advances as for a valid subframe; only the returned status differs.
  if (word < 0 || word > 127) {
    word = 0;
    status = kCodecValueOutOfRange;
  }
  // The upper three bits choose the book A entry and the lower four the book B entry, so word 37
  // gives map entries 2 and 5.
  const int indexA = kGainMapA[static_cast<size_t>(word / 16)];
  const int indexB = kGainMapB[static_cast<size_t>(word % 16)];
  gains = SpeechGainsFromBooks(halfRate, indexA, indexB, g0);
  PushGainHistory(history, SpeechGainEnergyDb(halfRate, indexA, indexB));
  return status;
}

int DecodeNoiseGainWord(int32_t word, float g0, GainHistory& history, SubframeGains& gains) {
  int status = kCodecOk;
  if (word < 0 || word >= static_cast<int32_t>(kNoiseGainLevels.size())) {
    word = 0;
    status = kCodecValueOutOfRange;
  }
  gains = NoiseGainsFromLevel(word, g0);
  PushGainHistory(history, NoiseGainEnergyDb(word));
  return status;
}

SubframeGains ConcealGains(const SubframeGains& previous, GainHistory& history) {
  float mean = 0.0f;
  for (float e : history) mean += e;
  mean /= static_cast<float>(history.size());
  // The history decays to 4 dB below its mean, but not below the starting level, so a history
  // averaging 10 dB receives 6.
  PushGainHistory(history, std::max(mean - 4.0f, kGainHistoryStartDb));
  return {std::min(0.9f * previous.pitch, 0.9f), 0.9f * previous.code};
}

void CombineExcitation(std::span<const float> v, std::span<const float> c, SubframeGains gains,
                       std::span<float> out) {
  if (v.empty()) {
    for (size_t n = 0; n < c.size(); ++n) out[n] = gains.code * c[n];
    return;
  }
  // Four samples at a time, read before any is written, so that the vectoriser need not prove
  // that `out` overlaps neither input.
  size_t n = 0;
  // For a 40-sample vector this loop runs 10 times and leaves no remainder. v must hold at least
  // as many samples as c.
  for (; n + 4 <= c.size(); n += 4) {
    std::array<float, 4> code, pitch;
    std::copy(c.begin() + static_cast<std::ptrdiff_t>(n),
              c.begin() + static_cast<std::ptrdiff_t>(n + 4), code.begin());
    std::copy(v.begin() + static_cast<std::ptrdiff_t>(n),
              v.begin() + static_cast<std::ptrdiff_t>(n + 4), pitch.begin());
    for (size_t j = 0; j < 4; ++j) out[n + j] = gains.code * code[j] + gains.pitch * pitch[j];
  }
  for (; n < c.size(); ++n) out[n] = gains.code * c[n] + gains.pitch * v[n];
}

float NextSharpeningGain(float pitchGain) {
  return std::clamp(pitchGain, 0.2f, 0.8f);
}

}  // namespace vx
