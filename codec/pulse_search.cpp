#include "codec/pulse_search.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "codec/correlation.h"
#include "codec/derived_tables.h"
#include "codec/keep_ranked.h"
#include "codec/pulse_codebook.h"
#include "codec/vector_sums.h"

namespace vx {

namespace {

constexpr size_t kMaxLength = 80;
constexpr size_t kKeptPositions = 3;
constexpr size_t kKeptPairs = 6;
// Every track has more signed shapes at its kept positions (one fewer at its last position,
// whose negative shape 3 is the no-pulse code) than it keeps: every kept pair is a pulse.
static_assert(kKeptPairs < kKeptPositions * kPulseShapeCount);
constexpr float kSmallestCorrelation = 0.00001f;
// Below the energy of any combination with a pulse; the empty combination's 0 is raised to it.
constexpr float kSmallestEnergy = 1e-30f;

// A signed shaped pulse at samples p and p + 1.
struct Pulse {
  size_t position;  // sample p
  size_t slot;      // rank of p among the track's kept positions
  int index;        // position index in the track's list
  int shape;
  bool negative;
  double u, v;    // sign * shape samples
  double gain;    // |a|, its correlation with d
  double energy;  // its own energy under Phi
};

// std::max(a, b) by value: the larger of a and b, a when neither is larger.
float Larger(float a, float b) {
  return a < b ? b : a;
}

// Inlined at each use: the quads are read in loops over a few positions.
[[gnu::always_inline]] inline PhiQuad Quad(const PulseResponse& phi, size_t p, size_t q) {
  // Phi is symmetric: the quad of a later p is that of q and p, its cross terms swapped.
  const bool swapped = p > q;
  if (swapped) std::swap(p, q);
  PhiQuad f = phi.Ordered(p, q);
  if (swapped) std::swap(f.pq1, f.p1q);
  return f;
}

// <signed pulse a * h, signed pulse b * h>, from the Phi values of their positions.
double Cross(const PhiQuad& f, const Pulse& a, const Pulse& b) {
  return a.u * b.u * f.pq + a.u * b.v * f.pq1 + a.v * b.u * f.p1q + a.v * b.v * f.p1q1;
}

// A track's kept pairs, best score first, and the positions they lie at (by slot).
struct TrackPairs {
  std::array<Pulse, kKeptPairs> pulses;
  std::array<size_t, kKeptPositions> positions;
};

void PreselectTrack(size_t track, const PulseTrack& list, std::span<const float> d,
                    const PulseResponse& phi, TrackPairs& candidates) {
  // The three positions of largest |d[p]| + |d[p+1]|, earlier list entries first on ties.
  struct Position {
    float value;
    int index;  // in the track's list
  };
  std::array<Position, kKeptPositions> kept{};
  size_t keptCount = 0;
  for (int i = 0; i < list.count; ++i) {
    const size_t p = list.positions[static_cast<size_t>(i)];
    KeepRanked(std::span(kept), keptCount, {std::fabs(d[p]) + std::fabs(d[p + 1]), i},
               [](const Position& a, const Position& b) { return a.value > b.value; });
  }

  // Every signed shape at the kept positions, by position and shape; the kKeptPairs of best
  // score are kept in order of score (the earlier among equals), and only they are completed.
  struct Scored {   // 16 bytes: moved whole as the kept ones shift down
    double score;   // a^2 / (s0^2 + s1^2)
    float a;        // the shape's correlation with d
    uint32_t pair;  // slot * kPulseShapeCount + shape
  };
  const auto& weights = PulseShapeEnergies()[track];
  std::array<Scored, kKeptPairs> best;
  size_t count = 0;
  for (size_t k = 0; k < keptCount; ++k) {
    const int index = kept[k].index;
    const size_t p = list.positions[static_cast<size_t>(index)];
    candidates.positions[k] = p;
    for (int s = 0; s < kPulseShapeCount; ++s) {
      const PulseShape& shape = kPulseShapes[track][static_cast<size_t>(s)];
      float a = shape.first * d[p] + shape.second * d[p + 1];
      if (std::fabs(a) < kSmallestCorrelation) a = kSmallestCorrelation;
      // The last position with shape 3 and a negative sign is the no-pulse code.
      if (index == list.count - 1 && s == 3 && a < 0.0f) continue;
      const double score = static_cast<double>(a) * a * weights[static_cast<size_t>(s)];
      KeepRanked(std::span(best), count,
                 {score, a, static_cast<uint32_t>(k * kPulseShapeCount + static_cast<size_t>(s))},
                 [](const Scored& x, const Scored& y) { return x.score > y.score; });
    }
  }
  for (size_t k = keptCount; k < kKeptPositions; ++k) candidates.positions[k] = 0;

  std::array<PhiQuad, kKeptPositions> own;  // shared by a position's shapes
  for (size_t k = 0; k < keptCount; ++k)
    own[k] = Quad(phi, candidates.positions[k], candidates.positions[k]);
  for (size_t i = 0; i < count; ++i) {
    const Scored& chosen = best[i];
    const size_t slot = chosen.pair / kPulseShapeCount;
    const int s = static_cast<int>(chosen.pair % kPulseShapeCount);
    const PulseShape& shape = kPulseShapes[track][static_cast<size_t>(s)];
    Pulse& pulse = candidates.pulses[i];
    pulse.position = candidates.positions[slot];
    pulse.slot = slot;
    pulse.index = kept[slot].index;
    pulse.shape = s;
    pulse.negative = chosen.a < 0.0f;
    const double sign = pulse.negative ? -1.0 : 1.0;
    pulse.u = sign * shape.first;
    pulse.v = sign * shape.second;
    pulse.gain = std::fabs(chosen.a);
    pulse.energy = Cross(own[slot], pulse, pulse);
  }
  for (size_t i = count; i < kKeptPairs; ++i) candidates.pulses[i] = Pulse{};
}

}  // namespace

namespace {

// prefix[k][delta] = sum_{m=0..k} h[m] h[m + delta] of the first `taps` samples of h, for the
// prefixes a position pair of a `length`-sample subframe can read. (A function apart from the
// class: GCC then loads `later` whole vectors at a time.)
template <size_t N>
VX_SUMS_SIDE_BY_SIDE void FillPrefixes(std::span<const float> h, size_t length, size_t taps,
                                       size_t diagonals,
                                       std::array<std::array<double, N>, N>& prefix) {
  // h widened to double (exact), with zeros past its end: a zero product leaves a prefix sum
  // unchanged, as the terms past the end of h that it stands for would.
  constexpr size_t kBlock = 8;
  const size_t blocks = (diagonals + kBlock - 1) / kBlock;
  std::array<double, N + N> wide;
  size_t n = 0;
  for (; n + 4 <= taps; n += 4) {  // four at a time, for the straight-line vectoriser
#pragma GCC unroll 4
    for (size_t j = 0; j < 4; ++j) wide[n + j] = h[n + j];
  }
  for (; n < taps; ++n) wide[n] = h[n];
  std::fill(wide.begin() + static_cast<std::ptrdiff_t>(taps), wide.end(), 0.0);
  // Eight diagonals at a time: independent sums the compiler vectorises, each over k in
  // increasing order, up to the longest prefix a diagonal of the block reads. Entries past
  // a diagonal's own last prefix are filled but never read.
  for (size_t delta0 = 0; delta0 < blocks * kBlock; delta0 += kBlock) {
    std::array<double, kBlock> sums{};
    const size_t rows = std::min(length, taps - delta0);
#pragma GCC unroll 2  // two rows to an iteration: half the loop's own instructions
    for (size_t k = 0; k < rows; ++k) {
      const double now = wide[k];
      const double* later = wide.data() + k + delta0;
#pragma GCC unroll 16  // whole, so that the sums stay in registers
      for (size_t j = 0; j < kBlock; ++j) {
        sums[j] += now * later[j];
        prefix[k][delta0 + j] = sums[j];
      }
    }
  }
}

}  // namespace

void PulseResponse::Set(std::span<const float> h, size_t length) {
  hSize_ = h.size();
  length_ = length;
  taps_ = std::min(h.size(), kMaxCorrelatedTaps);
  diagonals_ = std::min(taps_, length);
  std::copy(h.begin(), h.end(), h_.begin());
  FillPrefixes(h, length, taps_, diagonals_, prefix_);
}

size_t SearchPulses(std::span<const float> x, const PulseResponse& phi, std::span<int32_t> words) {
  const size_t length = x.size();
  std::span<const PulseTrack, kPulseTrackCount> tracks = PulseTracks(length);
  std::array<float, kMaxLength> dStore;
  std::span<float> d(dStore.data(), length);
  BackwardFilter(x, phi.Taps(), d);

  std::array<TrackPairs, kPulseTrackCount> pairs;
  for (size_t t = 0; t < kPulseTrackCount; ++t) PreselectTrack(t, tracks[t], d, phi, pairs[t]);

  // Every combination of a kept pair or no pulse on each track, at least one pulse, scored
  // jointly by gain^2 / energy. Entries kKeptPairs and on of a track stand for no pulse: no
  // gain, no energy (the entries past the first such one pad the count to whole vectors and
  // never win, being no better than it).
  constexpr size_t kChoices = (kKeptPairs + 4) / 4 * 4;
  using Row = std::array<float, kChoices>;
  std::array<Row, kPulseTrackCount> gain, energy;
  for (size_t t = 0; t < kPulseTrackCount; ++t) {
    for (size_t i = kKeptPairs; i < kChoices; ++i) gain[t][i] = energy[t][i] = 0.0f;
    for (size_t i = 0; i < kKeptPairs; ++i) {
      gain[t][i] = static_cast<float>(pairs[t].pulses[i].gain);
      energy[t][i] = static_cast<float>(pairs[t].pulses[i].energy);
    }
  }
  // Twice the cross energies of the kept pairs of tracks a and b, the Phi values of each pair
  // of their positions looked up once: a track's kept pairs share their positions.
  using CrossTable = std::array<Row, kChoices>;
  auto crossTable = [&](const TrackPairs& a, const TrackPairs& b, CrossTable& cross) {
    std::array<std::array<PhiQuad, kKeptPositions>, kKeptPositions> quads;
    for (size_t p = 0; p < kKeptPositions; ++p) {
      for (size_t q = 0; q < kKeptPositions; ++q)
        quads[p][q] = Quad(phi, a.positions[p], b.positions[q]);
    }
    // Twice <a_i * h, b_j * h> = u_i (u_j pq + v_j pq1) + v_i (u_j p1q + v_j p1q1): the
    // brackets by position of a and pair of b first, then each pair of a against all of b.
    // Only the entries that stand for no pulse are cleared; the rest are all written.
    std::array<std::array<Row, kKeptPositions>, 2> bracket;
    for (size_t p = 0; p < kKeptPositions; ++p) {
      for (size_t j = kKeptPairs; j < kChoices; ++j) bracket[0][p][j] = bracket[1][p][j] = 0.0f;
      for (size_t j = 0; j < kKeptPairs; ++j) {
        const Pulse& pb = b.pulses[j];
        const PhiQuad& f = quads[p][pb.slot];
        bracket[0][p][j] = static_cast<float>(2.0 * (pb.u * f.pq + pb.v * f.pq1));
        bracket[1][p][j] = static_cast<float>(2.0 * (pb.u * f.p1q + pb.v * f.p1q1));
      }
    }
    for (size_t i = kKeptPairs; i < kChoices; ++i) cross[i].fill(0.0f);
    for (size_t i = 0; i < kKeptPairs; ++i) {
      const Pulse& pa = a.pulses[i];
      const float u = static_cast<float>(pa.u), v = static_cast<float>(pa.v);
      const Row& first = bracket[0][pa.slot];
      const Row& second = bracket[1][pa.slot];
      for (size_t j = 0; j < kChoices; ++j) cross[i][j] = u * first[j] + v * second[j];
    }
  };
  CrossTable cross01, cross02, cross12;
  crossTable(pairs[0], pairs[1], cross01);
  crossTable(pairs[0], pairs[2], cross02);
  crossTable(pairs[1], pairs[2], cross12);

  // The best combinations by ratio, best first. The ratios of a row (i, j) are formed side by
  // side and its entries looked at only when the row's best would be kept; the earlier
  // combination in (i, j, k) order goes first among equals, and the empty one (ratio 0) is
  // never kept.
  const size_t wanted = std::min(words.size(), kMaxPulseWords);
  struct Combination {
    float ratio;
    std::array<size_t, kPulseTrackCount> choice;  // of each track
  };
  std::array<Combination, kMaxPulseWords> ranked;
  const std::span<Combination> best(ranked.data(), wanted);
  size_t kept = 0;
  float lowest = 0.0f;  // a ratio must exceed it to be kept
  for (size_t i = 0; i <= kKeptPairs; ++i) {
    for (size_t j = 0; j <= kKeptPairs; ++j) {
      const float gainIJ = gain[0][i] + gain[1][j];
      const float energyIJ = energy[0][i] + energy[1][j] + cross01[i][j];
      Row ratios;
      for (size_t k = 0; k < kChoices; ++k) {
        const float g = gainIJ + gain[2][k];
        const float e = energyIJ + energy[2][k] + cross02[i][k] + cross12[j][k];
        ratios[k] = g * g / Larger(e, kSmallestEnergy);
      }
      const float rowBest = PickAcrossFourLanes(ratios, Larger);  // the row's largest ratio
      if (!(rowBest > lowest)) continue;
      for (size_t k = 0; k <= kKeptPairs; ++k) {
        const float ratio = ratios[k];
        if (!(ratio > lowest)) continue;
        KeepRanked(best, kept, {ratio, {i, j, k}},
                   [](const Combination& a, const Combination& b) { return a.ratio > b.ratio; });
        if (kept == wanted) lowest = best[wanted - 1].ratio;
      }
    }
  }
  if (kept == 0) {  // no combination scores above 0: no pulse at all
    best[0].choice = {kKeptPairs, kKeptPairs, kKeptPairs};
    kept = 1;
  }

  for (size_t n = 0; n < kept; ++n) {
    uint32_t word = 0;
    for (size_t t = 0; t < kPulseTrackCount; ++t) {
      const PulseTrack& list = tracks[t];
      const size_t choice = best[n].choice[t];
      uint32_t field;
      if (choice < kKeptPairs) {
        const Pulse& pulse = pairs[t].pulses[choice];
        field = static_cast<uint32_t>(pulse.index) * 8 + static_cast<uint32_t>(pulse.shape) * 2 +
                (pulse.negative ? 1u : 0u);
      } else {
        field = static_cast<uint32_t>(list.count - 1) * 8 + 3 * 2 + 1;
      }
      word = (word << (3 + list.bits)) | field;
    }
    words[n] = static_cast<int32_t>(word);
  }
  return kept;
}

}  // namespace vx
