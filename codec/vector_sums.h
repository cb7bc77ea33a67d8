#pragma once

// Marks a function whose independent sums lie side by side in blocks, one product of each per
// input sample, for vector operations across the block. GCC's loop vectoriser would also run
// the sample loop two samples at a time, shuffling products between vectors: more
// instructions, and twice the additions in each vector's dependency chain per step. With it
// off, the straight-line vectoriser still forms the block's vector operations. Each sum's
// order of operations is the same either way.
#if defined(__GNUC__) && !defined(__clang__)
#define VX_SUMS_SIDE_BY_SIDE __attribute__((optimize("no-tree-loop-vectorize")))
#else
#define VX_SUMS_SIDE_BY_SIDE
#endif
