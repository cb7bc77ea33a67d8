#include "codec/lsf_quantiser.h"

#include <algorithm>
#include <array>
#include <limits>

#include "codec/keep_ranked.h"

namespace vx {

namespace {

// Coefficient columns of the half-rate splits.
struct Columns {
  size_t first, count;
};
constexpr std::array<Columns, 4> kHalfSplits = {{{0, 2}, {2, 2}, {4, 3}, {7, 3}}};

double WeightedError(const LsfVector& w, const LsfVector& a, const LsfVector& b, size_t first,
                     size_t count) {
  double sum = 0.0;
  for (size_t k = first; k < first + count; ++k) {
    const double d = static_cast<double>(a[k]) - b[k];
    sum += w[k] * d * d;
  }
  return sum;
}

struct Candidate {
  uint32_t fields = 0;  // the word without the switch bit
  LsfVector code{};     // code vector: stage 1 plus the chosen stage 2 parts
};

// Stage-1 rows whose completion with stage 2 is tried, nearest first: the row nearest the
// target is not always the best start for the second stage, so the word with the least
// error over both stages is kept.
constexpr size_t kStage1Candidates = 12;

// The books widened to double (exact), by coefficient: stage1[k][i] and stage2[k][i] are
// coefficient k of row or entry i, so that the errors of all rows, or of all entries of a
// split, are summed side by side. Rows and entries past the books' (at most the word's 32 rows
// and 16 entries) are never read.
struct WideBooks {
  std::array<std::array<double, kLsfStage1Size>, kLpcOrder> stage1{};
  std::array<std::array<double, kLsfStage2Size>, kLpcOrder> stage2{};
  size_t rows = 0;
  size_t entries = 0;
};

WideBooks WidenBooks(FrameType type, const LsfCodebooks& books) {
  WideBooks wide;
  wide.rows = std::min(books.stage1.size(), static_cast<size_t>(kLsfStage1Size));
  for (size_t i = 0; i < wide.rows; ++i) {
    for (size_t k = 0; k < kLpcOrder; ++k) wide.stage1[k][i] = books.stage1[i][k];
  }
  if (type == FrameType::kFullRate) {
    wide.entries = kLsfStage2Size;
    for (size_t s = 0; s < std::min(books.stage2Pairs.size(), static_cast<size_t>(kLpcOrder / 2));
         ++s) {
      for (size_t i = 0; i < kLsfStage2Size; ++i) {
        wide.stage2[2 * s][i] = books.stage2Pairs[s][i][0];
        wide.stage2[2 * s + 1][i] = books.stage2Pairs[s][i][1];
      }
    }
  } else if (type == FrameType::kHalfRate) {
    wide.entries = std::min(books.stage2Matrix.size(), static_cast<size_t>(kLsfStage2Size));
    for (size_t i = 0; i < wide.entries; ++i) {
      for (size_t k = 0; k < kLpcOrder; ++k) wide.stage2[k][i] = books.stage2Matrix[i][k];
    }
  }
  return wide;
}

// The entry of the least weighted error over columns first .. first + count - 1 (the first
// among equals); `error` gets that error. Each entry's error is summed over the columns in
// increasing order from +0, the entries side by side.
template <size_t count>
size_t NearestStage2(const WideBooks& wide, const LsfVector& remainder, const LsfVector& w,
                     size_t first, double& error) {
  std::array<double, count> r, weight;
  for (size_t k = 0; k < count; ++k) {
    r[k] = remainder[first + k];
    weight[k] = w[first + k];
  }
  std::array<double, kLsfStage2Size> errors;
#pragma GCC unroll 16  // whole: the count of entries is fixed
  for (size_t i = 0; i < errors.size(); ++i) {
    // The sum starts at its first term, not at +0 plus it: the same value, a square weighted
    // by at least 1 never being -0.
    const double d0 = r[0] - wide.stage2[first][i];
    double sum = weight[0] * d0 * d0;
    for (size_t k = 1; k < count; ++k) {
      const double d = r[k] - wide.stage2[first + k][i];
      sum += weight[k] * d * d;
    }
    errors[i] = sum;
  }
  // Entries past the book's (but the first) never win: no error is below +infinity. The search
  // then runs over a fixed count of entries, unrolled whole.
  for (size_t i = std::max<size_t>(wide.entries, 1); i < errors.size(); ++i)
    errors[i] = std::numeric_limits<double>::infinity();
  size_t chosen = 0;
#pragma GCC unroll 16
  for (size_t i = 1; i < errors.size(); ++i) {
    if (errors[i] < errors[chosen]) chosen = i;
  }
  error = errors[chosen];
  return chosen;
}

size_t NearestStage2(const WideBooks& wide, const LsfVector& remainder, const LsfVector& w,
                     Columns split, double& error) {
  return split.count == 2 ? NearestStage2<2>(wide, remainder, w, split.first, error)
                          : NearestStage2<3>(wide, remainder, w, split.first, error);
}

// The most splits of a second stage (full rate: five pairs of LSFs).
constexpr size_t kMaxSplits = 5;
using SplitErrors = std::array<double, kMaxSplits>;
using SplitOrder = std::array<size_t, kMaxSplits>;

size_t SplitCount(FrameType type, const LsfCodebooks& books) {
  switch (type) {
    case FrameType::kFullRate:
      return std::min(books.stage2Pairs.size(), kMaxSplits);
    case FrameType::kHalfRate:
      return kHalfSplits.size();
    default:
      return 0;
  }
}

// Completes stage-1 row `first` with the nearest stage-2 part of each split, searching the
// splits in `order`; `error` gets the weighted error that remains over all coefficients, the
// splits' errors (in `splitErrors`) summed in split order. The splits' errors are at least +0,
// so a sum of some of them in split order is at most that of all, rounding included: once
// the sum of those searched reaches `bound` (+infinity for none) the row cannot beat a start of
// error `bound`, and the search stops there, incomplete, with `error` at least `bound`.
Candidate CompleteStages(const LsfVector& target, const LsfVector& w, FrameType type,
                         const LsfCodebooks& books, const WideBooks& wide, size_t first,
                         const SplitOrder& order, double bound, double& error,
                         SplitErrors& splitErrors) {
  Candidate best;
  best.code = books.stage1[first];
  if (type == FrameType::kNoise) {
    error = WeightedError(w, target, best.code, 0, kLpcOrder);
    best.fields = static_cast<uint32_t>(first);
    return best;
  }
  LsfVector remainder;
  for (size_t k = 0; k < kLpcOrder; ++k) remainder[k] = target[k] - best.code[k];

  const bool fullRate = type == FrameType::kFullRate;
  const size_t splits = SplitCount(type, books);
  best.fields = static_cast<uint32_t>(first) << (fullRate ? 20 : 16);
  std::array<bool, kMaxSplits> searched{};
  double running = 0.0;
  const double nearBound = bound * (1.0 - 1e-12);
  for (size_t step = 0; step < splits; ++step) {
    const size_t s = order[step];
    double chosenError = 0.0;
    if (fullRate) {
      const size_t chosen = NearestStage2(wide, remainder, w, {2 * s, 2}, chosenError);
      best.code[2 * s] += books.stage2Pairs[s][chosen][0];
      best.code[2 * s + 1] += books.stage2Pairs[s][chosen][1];
      best.fields |= static_cast<uint32_t>(chosen) << (16 - 4 * s);
    } else {
      const size_t chosen = NearestStage2(wide, remainder, w, kHalfSplits[s], chosenError);
      for (size_t k = kHalfSplits[s].first; k < kHalfSplits[s].first + kHalfSplits[s].count; ++k)
        best.code[k] += books.stage2Matrix[chosen][k];
      best.fields |= static_cast<uint32_t>(chosen) << (12 - 4 * s);
    }
    splitErrors[s] = chosenError;
    searched[s] = true;
    // The sum in split order is formed only where it could reach the bound: a sum of the same
    // few terms in search order lies within a few parts in 10^16 of it. (Not forming it only
    // lets a row run on to its full error, which then cannot win either.)
    running += chosenError;
    if (step + 1 < splits && running >= nearBound) {
      double partial = 0.0;
      for (size_t t = 0; t < splits; ++t) {
        if (searched[t]) partial += splitErrors[t];
      }
      if (partial >= bound) {
        error = partial;
        return best;
      }
    }
  }
  error = 0.0;
  for (size_t t = 0; t < splits; ++t) error += splitErrors[t];
  return best;
}

Candidate SearchStages(const LsfVector& target, const LsfVector& w, FrameType type,
                       const LsfCodebooks& books, const WideBooks& wide) {
  // The nearest stage-1 rows, nearest first (the lower row among equals).
  struct Row {
    double error;
    size_t row;
  };
  std::array<Row, kStage1Candidates> nearest{};
  // Noise frames have no second stage: the nearest row is the answer.
  const std::span<Row> rows(nearest.data(), type == FrameType::kNoise ? 1 : kStage1Candidates);
  size_t kept = 0;
  // Every row's error over all coefficients, in increasing order from +0, the rows side by
  // side.
  std::array<double, kLsfStage1Size> errors;
  for (size_t i = 0; i < errors.size(); ++i) {
    double sum = 0.0;
#pragma GCC unroll 16  // whole, so that the rows' sums stay in registers
    for (size_t k = 0; k < kLpcOrder; ++k) {
      const double d = static_cast<double>(target[k]) - wide.stage1[k][i];
      sum += w[k] * d * d;
    }
    errors[i] = sum;
  }
  for (size_t i = 0; i < wide.rows; ++i) {
    KeepRanked(rows, kept, {errors[i], i},
               [](const Row& a, const Row& b) { return a.error < b.error; });
  }
  // A row's splits are searched in the order of the errors they left in the best complete row
  // so far, largest first: an incomplete sum then reaches that row's error soonest. The order
  // changes where a row stops, never the word found.
  SplitOrder order = {0, 1, 2, 3, 4};
  SplitErrors splitErrors{};
  Candidate best;
  double bestError = 0.0;
  for (size_t r = 0; r < kept; ++r) {
    double error = 0.0;
    const double bound = r == 0 ? std::numeric_limits<double>::infinity() : bestError;
    const Candidate candidate =
        CompleteStages(target, w, type, books, wide, rows[r].row, order, bound, error, splitErrors);
    if (r == 0 || error < bestError) {
      best = candidate;
      bestError = error;
      for (size_t i = 1; i < SplitCount(type, books); ++i) {
        for (size_t at = i; at > 0 && splitErrors[order[at]] > splitErrors[order[at - 1]]; --at)
          std::swap(order[at], order[at - 1]);
      }
    }
  }
  return best;
}

int SwitchShift(FrameType type) {
  switch (type) {
    case FrameType::kFullRate:
      return 25;
    case FrameType::kHalfRate:
      return 21;
    default:
      return 5;
  }
}

// The word of `lsf` searched with `books`, whose widened copy is `wide`.
int32_t SearchWord(const LsfVector& lsf, const LsfHistory& history, FrameType type,
                   const LsfCodebooks& books, const WideBooks& wide) {
  const LsfVector w = LsfQuantiserWeights(lsf);
  uint32_t bestWord = 0;
  double bestError = 0.0;
  for (int p = 0; p < 2; ++p) {
    std::span<const LsfVector> weights = books.predictor[static_cast<size_t>(p)];
    const LsfVector prediction = LsfPastPrediction(weights, history);
    LsfVector target;
    for (size_t k = 0; k < kLpcOrder; ++k)
      target[k] = (lsf[k] - prediction[k]) * (1.0f / weights[0][k]);
    const Candidate candidate = SearchStages(target, w, type, books, wide);
    LsfVector quantised;
    for (size_t k = 0; k < kLpcOrder; ++k)
      quantised[k] = weights[0][k] * candidate.code[k] + prediction[k];
    const double error = WeightedError(w, lsf, quantised, 0, kLpcOrder);
    if (p == 0 || error < bestError) {
      bestError = error;
      bestWord = candidate.fields | (static_cast<uint32_t>(p) << SwitchShift(type));
    }
  }
  return static_cast<int32_t>(bestWord);
}

// The committed books of a frame type, widened on first use: they never change, so each
// frame's search reads them as they are.
const WideBooks& CommittedWideBooks(FrameType type) {
  static const WideBooks full =
      WidenBooks(FrameType::kFullRate, CommittedLsfCodebooks(FrameType::kFullRate));
  static const WideBooks half =
      WidenBooks(FrameType::kHalfRate, CommittedLsfCodebooks(FrameType::kHalfRate));
  static const WideBooks noise =
      WidenBooks(FrameType::kNoise, CommittedLsfCodebooks(FrameType::kNoise));
  return type == FrameType::kFullRate ? full : type == FrameType::kHalfRate ? half : noise;
}

}  // namespace

LsfCodebooks CommittedLsfCodebooks(FrameType type) {
  const bool half = type == FrameType::kHalfRate;
  LsfCodebooks books;
  books.stage1 = half ? std::span<const LsfVector>(kLsfStage1Half) : kLsfStage1Full;
  books.predictor = {LsfPredictorWeights(half, 0), LsfPredictorWeights(half, 1)};
  if (type == FrameType::kFullRate) books.stage2Pairs = kLsfStage2Full;
  if (half) books.stage2Matrix = kLsfStage2Half;
  return books;
}

LsfVector LsfQuantiserWeights(const LsfVector& lsf) {
  auto weight = [](float spacing) {
    return spacing > 0.0f ? 1.0f : 1.0f + 10.0f * spacing * spacing;
  };
  LsfVector w;
  w[0] = weight(lsf[1] - 1.125663706f);
  for (size_t i = 1; i + 1 < kLpcOrder; ++i) w[i] = weight(lsf[i + 1] - lsf[i - 1] - 1.0f);
  w[kLpcOrder - 1] = weight(1.890265238f - lsf[kLpcOrder - 2]);
  return w;
}

int32_t SearchLsfWord(const LsfVector& lsf, const LsfHistory& history, FrameType type,
                      const LsfCodebooks& books) {
  return SearchWord(lsf, history, type, books, WidenBooks(type, books));
}

int32_t QuantiseLsf(LsfDecoderState& state, const LsfVector& lsf, FrameType type,
                    LsfVector& quantised, std::array<LpcCoefficients, 4>& lpc) {
  const int32_t word =
      SearchWord(lsf, state.history, type, CommittedLsfCodebooks(type), CommittedWideBooks(type));
  DecodeLsf(state, word, type, false, quantised);
  QuarterLpcSets(state, quantised, type, lpc);
  return word;
}

}  // namespace vx
