#include "codec/pulse_search.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/pulse_codebook.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr size_t kMaxLength = 80;
constexpr size_t kMaxImpulse = 40;
constexpr size_t kKeptPositions = 3;
constexpr size_t kKeptPairs = 4;
constexpr float kSmallestCorrelation = 0.00001f;

// Phi(i, j) = sum_{n=max(i,j)..L-1} h[n-i] h[n-j], read from prefix sums over the diagonal
// |i - j|: Phi(i, j) = sum_{k=0..L-1-max(i,j)} h[k] h[k + |i - j|]. Terms with
// k + |i - j| >= T, T the taps of h kept, are zero: a diagonal's prefix sums stop growing at
// k = T - 1 - |i - j|, and longer prefixes are read there.
class PulseCorrelations {
 public:
  VX_SUMS_SIDE_BY_SIDE PulseCorrelations(std::span<const float> h, size_t length)
      : length_(length),
        taps_(std::min(h.size(), kMaxImpulse)),
        diagonals_(std::min(taps_, length)) {
    // h widened to double (exact), with zeros past its end: a zero product leaves a prefix sum
    // unchanged, as the terms past the end of h that it stands for would.
    const size_t blocks = (diagonals_ + kBlock - 1) / kBlock;
    std::array<double, kMaxImpulse + kMaxImpulse> wide;
    size_t k = 0;
    for (; k + 4 <= taps_; k += 4) {  // four at a time, for the straight-line vectoriser
#pragma GCC unroll 4
      for (size_t j = 0; j < 4; ++j) wide[k + j] = h[k + j];
    }
    for (; k < taps_; ++k) wide[k] = h[k];
    std::fill(wide.begin() + static_cast<std::ptrdiff_t>(taps_), wide.end(), 0.0);
    // Eight diagonals at a time: independent sums the compiler vectorises, each over k in
    // increasing order, up to the longest prefix a diagonal of the block reads. Entries past
    // a diagonal's own last prefix are filled but never read.
    for (size_t delta0 = 0; delta0 < blocks * kBlock; delta0 += kBlock) {
      std::array<double, kBlock> sums{};
      const size_t rows = std::min(length, taps_ - delta0);
#pragma GCC unroll 2  // two rows to an iteration: half the loop's own instructions
      for (size_t k = 0; k < rows; ++k) {
        const double now = wide[k];
        const double* later = wide.data() + k + delta0;
#pragma GCC unroll 16  // whole, so that the sums stay in registers
        for (size_t j = 0; j < kBlock; ++j) {
          sums[j] += now * later[j];
          prefix_[k][delta0 + j] = sums[j];
        }
      }
    }
  }
  // Phi(i, j) of positions `delta` apart whose later one is `last`.
  double At(size_t last, size_t delta) const {
    if (delta >= diagonals_) return 0.0;
    return prefix_[std::min(length_ - 1 - last, taps_ - 1 - delta)][delta];
  }

 private:
  static constexpr size_t kBlock = 8;
  size_t length_;
  size_t taps_;
  size_t diagonals_;
  // prefix_[k][delta]. Only the prefixes a position pair can read are filled: left
  // uninitialised, the table costs no clearing per search.
  std::array<std::array<double, kMaxImpulse>, kMaxImpulse> prefix_;
};

// A signed shaped pulse at samples p and p + 1.
struct Pulse {
  size_t position = 0;  // sample p
  int index = 0;        // position index in the track's list
  int shape = 0;
  bool negative = false;
  double u = 0.0, v = 0.0;  // sign * shape samples
  double gain = 0.0;        // |a|, its correlation with d
  double score = 0.0;       // a^2 / (s0^2 + s1^2)
  double energy = 0.0;      // its own energy under Phi
};

// Phi(p, q), Phi(p, q + 1), Phi(p + 1, q), Phi(p + 1, q + 1) of pulses at p and q.
struct PhiQuad {
  double pq, pq1, p1q, p1q1;
};

PhiQuad Quad(const PulseCorrelations& phi, size_t p, size_t q) {
  if (p > q) {  // Phi is symmetric
    const PhiQuad f = Quad(phi, q, p);
    return {f.pq, f.p1q, f.pq1, f.p1q1};
  }
  const size_t delta = q - p;
  const double pq1 = phi.At(q + 1, delta + 1);
  return {phi.At(q, delta), pq1, delta > 0 ? phi.At(q, delta - 1) : pq1, phi.At(q + 1, delta)};
}

// <signed pulse a * h, signed pulse b * h>, from the Phi values of their positions.
double Cross(const PhiQuad& f, const Pulse& a, const Pulse& b) {
  return a.u * b.u * f.pq + a.u * b.v * f.pq1 + a.v * b.u * f.p1q + a.v * b.v * f.p1q1;
}

double Cross(const PulseCorrelations& phi, const Pulse& a, const Pulse& b) {
  return Cross(Quad(phi, a.position, b.position), a, b);
}

using TrackPairs = std::array<Pulse, kKeptPairs>;

TrackPairs PreselectTrack(size_t track, const PulseTrack& list, std::span<const float> d,
                          const PulseCorrelations& phi) {
  // The three positions of largest |d[p]| + |d[p+1]|, earlier list entries first on ties.
  std::array<int, kKeptPositions> kept{};
  std::array<float, kKeptPositions> keptValue{};
  size_t keptCount = 0;
  for (int i = 0; i < list.count; ++i) {
    const size_t p = list.positions[static_cast<size_t>(i)];
    const float value = std::fabs(d[p]) + std::fabs(d[p + 1]);
    size_t at = keptCount;
    while (at > 0 && value > keptValue[at - 1]) --at;
    if (at >= kKeptPositions) continue;
    for (size_t k = std::min(keptCount, kKeptPositions - 1); k > at; --k) {
      kept[k] = kept[k - 1];
      keptValue[k] = keptValue[k - 1];
    }
    kept[at] = i;
    keptValue[at] = value;
    keptCount = std::min(keptCount + 1, kKeptPositions);
  }

  const auto& weights = PulseShapeEnergies()[track];
  TrackPairs best{};
  size_t bestCount = 0;
  for (size_t k = 0; k < keptCount; ++k) {
    const int index = kept[k];
    const size_t p = list.positions[static_cast<size_t>(index)];
    const PhiQuad own = Quad(phi, p, p);  // shared by the position's shapes
    for (int s = 0; s < kPulseShapeCount; ++s) {
      const PulseShape& shape = kPulseShapes[track][static_cast<size_t>(s)];
      float a = shape.first * d[p] + shape.second * d[p + 1];
      if (std::fabs(a) < kSmallestCorrelation) a = kSmallestCorrelation;
      // The last position with shape 3 and a negative sign is the no-pulse code.
      if (index == list.count - 1 && s == 3 && a < 0.0f) continue;
      Pulse pulse;
      pulse.position = p;
      pulse.index = index;
      pulse.shape = s;
      pulse.negative = a < 0.0f;
      const double sign = pulse.negative ? -1.0 : 1.0;
      pulse.u = sign * shape.first;
      pulse.v = sign * shape.second;
      pulse.gain = std::fabs(a);
      pulse.score = static_cast<double>(a) * a * weights[static_cast<size_t>(s)];
      pulse.energy = Cross(own, pulse, pulse);
      size_t at = bestCount;
      while (at > 0 && pulse.score > best[at - 1].score) --at;
      if (at >= kKeptPairs) continue;
      for (size_t j = std::min(bestCount, kKeptPairs - 1); j > at; --j) best[j] = best[j - 1];
      best[at] = pulse;
      bestCount = std::min(bestCount + 1, kKeptPairs);
    }
  }
  return best;
}

double Ratio(double gain, double energy) {
  return energy > 0.0 ? gain * gain / energy : 0.0;
}

}  // namespace

int32_t SearchPulses(std::span<const float> x, std::span<const float> h) {
  const size_t length = x.size();
  std::span<const PulseTrack, kPulseTrackCount> tracks = PulseTracks(length);
  std::array<float, kMaxLength> dStore;
  std::span<float> d(dStore.data(), length);
  BackwardFilter(x, h, d);
  const PulseCorrelations phi(h, length);

  std::array<TrackPairs, kPulseTrackCount> pairs;
  for (size_t t = 0; t < kPulseTrackCount; ++t) pairs[t] = PreselectTrack(t, tracks[t], d, phi);

  // Tracks by the score of their best pair, highest first, lower track first on ties.
  // An insertion sort: stable, and unlike std::stable_sort it takes no temporary buffer.
  std::array<size_t, kPulseTrackCount> order = {0, 1, 2};
  for (size_t i = 1; i < order.size(); ++i) {
    for (size_t j = i; j > 0 && pairs[order[j]][0].score > pairs[order[j - 1]][0].score; --j)
      std::swap(order[j], order[j - 1]);
  }

  // Choice per track: a pair index 0..3, or kKeptPairs for no pulse.
  std::array<size_t, kPulseTrackCount> choice;
  choice.fill(kKeptPairs);
  const TrackPairs& first = pairs[order[0]];
  const TrackPairs& second = pairs[order[1]];
  const TrackPairs& third = pairs[order[2]];
  // The Phi values of the position pairs the two tracks' pairs meet, looked up once each: a
  // track's kept pairs share their three positions.
  auto samePosition = [](const TrackPairs& pairs, size_t i) {
    size_t earlier = 0;
    while (pairs[earlier].position != pairs[i].position) ++earlier;
    return earlier;
  };
  std::array<std::array<PhiQuad, kKeptPairs>, kKeptPairs> quads;
  for (size_t i = 0; i < kKeptPairs; ++i) {
    if (const size_t earlier = samePosition(first, i); earlier < i) {
      quads[i] = quads[earlier];
      continue;
    }
    for (size_t j = 0; j < kKeptPairs; ++j) {
      const size_t earlier = samePosition(second, j);
      quads[i][j] =
          earlier < j ? quads[i][earlier] : Quad(phi, first[i].position, second[j].position);
    }
  }
  double bestRatio = -1.0, bestGain = 0.0, bestEnergy = 0.0;
  for (size_t i = 0; i <= kKeptPairs; ++i) {
    for (size_t j = 0; j <= kKeptPairs; ++j) {
      if (i == kKeptPairs && j == kKeptPairs) continue;
      double gain = 0.0, energy = 0.0;
      if (i < kKeptPairs) {
        gain += first[i].gain;
        energy += first[i].energy;
      }
      if (j < kKeptPairs) {
        gain += second[j].gain;
        energy += second[j].energy;
      }
      if (i < kKeptPairs && j < kKeptPairs) energy += 2.0 * Cross(quads[i][j], first[i], second[j]);
      const double ratio = Ratio(gain, energy);
      if (ratio > bestRatio) {
        bestRatio = ratio;
        bestGain = gain;
        bestEnergy = energy;
        choice[order[0]] = i;
        choice[order[1]] = j;
      }
    }
  }

  // The third track on top of that choice; no pulse only if strictly better than every pair.
  const double baseRatio = bestRatio;
  bestRatio = 0.0;
  for (size_t k = 0; k <= kKeptPairs; ++k) {
    double ratio = baseRatio;
    if (k < kKeptPairs) {
      double energy = bestEnergy + third[k].energy;
      if (choice[order[0]] < kKeptPairs)
        energy += 2.0 * Cross(phi, third[k], first[choice[order[0]]]);
      if (choice[order[1]] < kKeptPairs)
        energy += 2.0 * Cross(phi, third[k], second[choice[order[1]]]);
      ratio = Ratio(bestGain + third[k].gain, energy);
    }
    if (ratio > bestRatio) {
      bestRatio = ratio;
      choice[order[2]] = k;
    }
  }

  uint32_t word = 0;
  for (size_t t = 0; t < kPulseTrackCount; ++t) {
    const PulseTrack& list = tracks[t];
    uint32_t field;
    if (choice[t] < kKeptPairs) {
      const Pulse& pulse = pairs[t][choice[t]];
      field = static_cast<uint32_t>(pulse.index) * 8 + static_cast<uint32_t>(pulse.shape) * 2 +
              (pulse.negative ? 1u : 0u);
    } else {
      field = static_cast<uint32_t>(list.count - 1) * 8 + 3 * 2 + 1;
    }
    word = (word << (3 + list.bits)) | field;
  }
  return static_cast<int32_t>(word);
}

}  // namespace vx
