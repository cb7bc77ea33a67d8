#include "tools/trainer/voice_balance.h"

#include <map>

namespace vx::trainer {

std::string VoiceOf(std::string_view key) {
  return std::string(key.substr(0, key.find('/')));
}

std::vector<size_t> CapPerVoice(const std::vector<VoiceFile>& files, size_t capSamples) {
  std::map<std::string, size_t> total;
  for (const VoiceFile& f : files) total[f.voice] += f.samples;

  // A file is kept while the voice's kept length trails the cap's share of the length seen so
  // far (this file included), which spreads the kept files evenly over the voice's list.
  struct Progress {
    size_t seen = 0, kept = 0;
  };
  std::map<std::string, Progress> progress;
  std::vector<size_t> keep;
  for (size_t i = 0; i < files.size(); ++i) {
    const size_t voiceTotal = total[files[i].voice];
    Progress& p = progress[files[i].voice];
    p.seen += files[i].samples;
    const bool underCap = capSamples == 0 || voiceTotal <= capSamples ||
                          static_cast<double>(p.kept) < static_cast<double>(capSamples) *
                                                            static_cast<double>(p.seen) /
                                                            static_cast<double>(voiceTotal);
    if (!underCap) continue;
    p.kept += files[i].samples;
    keep.push_back(i);
  }
  return keep;
}

}  // namespace vx::trainer
