#include "codec/lsf_quantiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace vx {
namespace {

// A small fixed generator, so that the cases are the same on every platform.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  float Next() {  // in [0, 1)
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_;
};

struct Columns {
  size_t first, count;
};

// Weighted error of `remainder` against `entry` over some columns, summed as the search sums.
double SplitError(const LsfVector& w, const LsfVector& remainder, const LsfVector& entry,
                  Columns columns) {
  double sum = 0.0;
  for (size_t k = columns.first; k < columns.first + columns.count; ++k) {
    const double d = static_cast<double>(remainder[k]) - static_cast<double>(entry[k]);
    sum += static_cast<double>(w[k]) * d * d;
  }
  return sum;
}

// The word of least error over both stages among the twelve stage-1 rows nearest the target,
// every row completed in full (the earlier row, entry and nearer row among equals); with no
// prediction the target is the LSF set itself and predictor 0 wins.
int32_t ExhaustiveWord(const LsfVector& lsf, bool fullRate, const std::vector<LsfVector>& stage1,
                       const std::vector<std::vector<LsfVector>>& stage2) {
  const LsfVector w = LsfQuantiserWeights(lsf);
  std::vector<size_t> rows(stage1.size());
  std::vector<double> rowErrors(stage1.size());
  for (size_t i = 0; i < stage1.size(); ++i) {
    rows[i] = i;
    rowErrors[i] = SplitError(w, lsf, stage1[i], {0, kLpcOrder});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [&](size_t a, size_t b) { return rowErrors[a] < rowErrors[b]; });
  rows.resize(12);
  const std::vector<Columns> splits =
      fullRate ? std::vector<Columns>{{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}}
               : std::vector<Columns>{{0, 2}, {2, 2}, {4, 3}, {7, 3}};
  uint32_t bestWord = 0;
  double bestError = 0.0;
  for (size_t r = 0; r < rows.size(); ++r) {
    LsfVector remainder;
    for (size_t k = 0; k < kLpcOrder; ++k) remainder[k] = lsf[k] - stage1[rows[r]][k];
    uint32_t word = static_cast<uint32_t>(rows[r]) << (fullRate ? 20 : 16);
    double error = 0.0;
    for (size_t s = 0; s < splits.size(); ++s) {
      const std::vector<LsfVector>& book = stage2[fullRate ? s : 0];
      size_t chosen = 0;
      for (size_t i = 1; i < book.size(); ++i) {
        if (SplitError(w, remainder, book[i], splits[s]) <
            SplitError(w, remainder, book[chosen], splits[s]))
          chosen = i;
      }
      error += SplitError(w, remainder, book[chosen], splits[s]);
      word |= static_cast<uint32_t>(chosen) << ((fullRate ? 16 : 12) - 4 * s);
    }
    if (r == 0 || error < bestError) {
      bestError = error;
      bestWord = word;
    }
  }
  return static_cast<int32_t>(bestWord);
}

// The search completes its twelve nearest stage-1 rows only as far as each can still beat the
// best complete one, whatever order it takes their splits in: it finds the word an exhaustive
// completion finds, at both rates, over random books whose nearest row often does not win.
TEST(LsfSearchTest, FindsTheWordOfTheExhaustiveCompletion) {
  for (const bool fullRate : {true, false}) {
    Lcg random(fullRate ? 3 : 4);
    size_t laterRowWins = 0;
    for (int draw = 0; draw < 40; ++draw) {
      SCOPED_TRACE(::testing::Message() << "full " << fullRate << ", draw " << draw);
      LsfVector lsf;
      for (size_t k = 0; k < kLpcOrder; ++k)
        lsf[k] = 0.25f + 0.28f * static_cast<float>(k) + 0.1f * random.Next();
      std::vector<LsfVector> stage1(kLsfStage1Size);
      for (LsfVector& row : stage1) {
        for (size_t k = 0; k < kLpcOrder; ++k) row[k] = lsf[k] + 0.2f * (random.Next() - 0.5f);
      }
      // Full rate: five books of pairs; half rate: one book of whole vectors.
      std::vector<std::vector<LsfVector>> stage2(fullRate ? 5 : 1,
                                                 std::vector<LsfVector>(kLsfStage2Size));
      for (auto& book : stage2) {
        for (LsfVector& entry : book) {
          for (float& value : entry) value = 0.15f * (random.Next() - 0.5f);
        }
      }
      std::vector<std::array<std::array<float, 2>, kLsfStage2Size>> pairs(5);
      for (size_t s = 0; s < pairs.size() && fullRate; ++s) {
        for (size_t i = 0; i < kLsfStage2Size; ++i)
          pairs[s][i] = {stage2[s][i][2 * s], stage2[s][i][2 * s + 1]};
      }
      // No prediction: one age, of weight 1, for both predictors.
      const std::vector<LsfVector> predictor(1, [] {
        LsfVector ones;
        ones.fill(1.0f);
        return ones;
      }());
      LsfCodebooks books;
      books.stage1 = stage1;
      books.predictor = {predictor, predictor};
      if (fullRate) {
        books.stage2Pairs = pairs;
      } else {
        books.stage2Matrix = stage2[0];
      }
      const LsfHistory history{};
      const FrameType type = fullRate ? FrameType::kFullRate : FrameType::kHalfRate;
      const int32_t expected = ExhaustiveWord(lsf, fullRate, stage1, stage2);
      EXPECT_EQ(SearchLsfWord(lsf, history, type, books), expected);
      std::vector<double> rowErrors;
      const LsfVector w = LsfQuantiserWeights(lsf);
      for (const LsfVector& row : stage1)
        rowErrors.push_back(SplitError(w, lsf, row, {0, kLpcOrder}));
      const size_t nearest = static_cast<size_t>(
          std::min_element(rowErrors.begin(), rowErrors.end()) - rowErrors.begin());
      const size_t winner = static_cast<uint32_t>(expected) >> (fullRate ? 20 : 16);
      if (winner != nearest) ++laterRowWins;
    }
    // The fixture: rows other than the nearest must win in some draws, or the bound that
    // stops rows would never be put to the test.
    EXPECT_GT(laterRowWins, 5u) << "full " << fullRate;
  }
}

}  // namespace
}  // namespace vx
