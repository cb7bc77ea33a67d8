#include "codec/lsf.h"

#include <cmath>
#include <numbers>

#include "codec/portable_math.h"

namespace vx {

std::span<const LsfVector> LsfPredictorWeights(bool halfRate, int switchBit) {
  const size_t s = switchBit ? 1 : 0;
  if (halfRate) return kLsfPredictorHalf[s];
  return kLsfPredictorFull[s];
}

LsfVector LsfPastPrediction(std::span<const LsfVector> weights, const LsfHistory& history) {
  LsfVector past{};
  for (size_t j = 1; j < weights.size(); ++j) {
    for (size_t k = 0; k < past.size(); ++k) past[k] += weights[j][k] * history[j][k];
  }
  return past;
}

LsfVector LsfMaPrediction(std::span<const LsfVector> weights, const LsfHistory& history) {
  LsfVector lsf = LsfPastPrediction(weights, history);
  for (size_t k = 0; k < lsf.size(); ++k) lsf[k] = weights[0][k] * history[0][k] + lsf[k];
  return lsf;
}

void AgeLsfHistory(LsfHistory& history) {
  for (size_t j = history.size() - 1; j > 0; --j) history[j] = history[j - 1];
}

bool StabiliseLsf(LsfVector& lsf) {
  constexpr float kMinSpacing = 0.0095f;
  constexpr float kTargetSpacing = 0.01f;
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (size_t k = 1; k < lsf.size(); ++k) {
      float spacing = lsf[k] - lsf[k - 1];
      if (spacing < kMinSpacing) {
        float half = (spacing - kTargetSpacing) / 2.0f;
        lsf[k] -= half;
        lsf[k - 1] += half;
        moved = true;
      }
    }
    // A spread set is ordered, so it lies inside (0, pi), where A(z) is minimum phase, when
    // its ends do. A prediction from a corrupt history can leave that range.
    if (!moved) {
      if (lsf.front() > 0.0f && lsf.back() < std::numbers::pi_v<float>) return true;
      break;
    }
  }
  lsf = kUniformLsf;
  return false;
}

void InterpolateLsfQuarters(const LsfVector& previous, const LsfVector& current,
                            std::array<LsfVector, 4>& quarters) {
  for (size_t k = 0; k < current.size(); ++k) {
    float step = (current[k] - previous[k]) / 4.0f;
    for (size_t q = 0; q < 3; ++q) quarters[q][k] = previous[k] + static_cast<float>(q + 1) * step;
    quarters[3][k] = current[k];
  }
}

LpcCoefficients LsfToLpc(const LsfVector& lsf) {
  // Products of the quadratic factors 1 - 2 cos(w) z^-1 + z^-2, degree 10 each: pq[u] holds the
  // coefficient u of P (from the even LSFs) and of Q (from the odd ones), side by side, as the
  // two lanes of a vector.
  using Pair = std::array<double, 2>;
  std::array<double, kLpcOrder> angles;
  for (size_t k = 0; k < angles.size(); ++k) angles[k] = lsf[k];
  const std::array<double, kLpcOrder> cosines = PortableCosLanes(angles);
  std::array<Pair, 11> pq{};
  pq[0] = {1.0, 1.0};
  for (size_t i = 0; i < 5; ++i) {
    const size_t degree = 2 * i;  // degree of the products so far
    const Pair c = {-2.0 * cosines[2 * i], -2.0 * cosines[2 * i + 1]};
    for (size_t u = degree + 2; u >= 2; --u) {
      for (size_t j = 0; j < 2; ++j) pq[u][j] += c[j] * pq[u - 1][j] + pq[u - 2][j];
    }
    for (size_t j = 0; j < 2; ++j) pq[1][j] += c[j] * pq[0][j] + 0.0;
  }
  LpcCoefficients a{};
  for (size_t i = 1; i <= a.size(); ++i) {
    const Pair& now = pq[i];
    const Pair& before = pq[i - 1];
    a[i - 1] = static_cast<float>(0.5 * ((now[0] + before[0]) + (now[1] - before[1])));
  }
  return a;
}

}  // namespace vx
