#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Balance of a training corpus by voice rather than by file count: each voice contributes at
// most a given duration, so that a voice with many recordings does not outweigh the others.
namespace vx::trainer {

struct VoiceFile {
  std::string voice;   // VoiceOf(the file's corpus key)
  size_t samples = 0;  // its length
};

// The voice of a corpus file: the first folder of its key, or the key itself for a file
// directly in the root (the grouping bench/quality_report prints).
std::string VoiceOf(std::string_view key);

// The indices, ascending, of the files kept when every voice is limited to about
// `capSamples` (at most one file over it). A voice longer than the cap keeps
// files spread evenly over its list, in list order, not just its first ones. A cap of 0
// keeps everything.
std::vector<size_t> CapPerVoice(const std::vector<VoiceFile>& files, size_t capSamples);

}  // namespace vx::trainer
