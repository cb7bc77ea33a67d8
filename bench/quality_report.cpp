// quality_report: codes recorded speech at full and half rate, with and without the activity
// decision, and prints what the codec does to it, per voice and per frame type.
//
//   quality_report [--split validation|training|all] PATH...
//
// A PATH that is a folder contributes its WAV files of the chosen split (default
// validation, see tools/metrics/speech_corpus.h), grouped by voice: the first folder below
// the root. A PATH that is a file is always measured and is its own voice. For each voice,
// rate and activity decision ("fixed": every frame speech; "detect": the programs' default)
// one line per frame type that occurred and one for all frames:
//   frames    frames of the type
//   active    those at RMS 20 or above; the measures below are over these
//   SD dB     mean LSF spectral distortion, unquantised against decoded (not silence)
//   >2 dB %   share of those frames above 2 dB
//   wSNR dB   segmental SNR of the perceptually weighted signal (tools/metrics/round_trip.h)
//   SNR dB    segmental SNR of the synthesis before the postfilter
//   level dB  mean decoded-to-input energy ratio
//   bit/s     coded rate of the whole stream (on the "all" line)
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/metrics/round_trip.h"
#include "tools/metrics/speech_corpus.h"

namespace {

using vx::FrameType;
using vx::metrics::CorpusSplit;
using vx::metrics::FrameTypeFigures;
using vx::metrics::RoundTripFigures;

// [rate mode][detect]
using VoiceFigures = std::array<std::array<RoundTripFigures, 2>, 2>;

struct Voice {
  size_t files = 0;
  size_t samples = 0;
  VoiceFigures figures;
};

void Merge(Voice& into, const Voice& from) {
  into.files += from.files;
  into.samples += from.samples;
  for (size_t r = 0; r < 2; ++r)
    for (size_t d = 0; d < 2; ++d) into.figures[r][d].Merge(from.figures[r][d]);
}

void PrintLine(const char* rate, const char* decision, const char* type, const FrameTypeFigures& f,
               double bitsPerSecond) {
  std::printf("%-4s  %-6s  %-7s  %6zu  %6zu", rate, decision, type, f.frames, f.active);
  if (f.distortion.Frames() > 0)
    std::printf("  %6.3f  %7.2f", f.distortion.MeanDb(),
                100.0 * (f.distortion.ShareBetween2And4() + f.distortion.ShareAbove4()));
  else
    std::printf("  %6s  %7s", "-", "-");
  if (f.active > 0)
    std::printf("  %7.2f  %6.2f  %8.2f", f.weightedSnr.MeanDb(), f.snr.MeanDb(), f.LevelDb());
  else
    std::printf("  %7s  %6s  %8s", "-", "-", "-");
  if (bitsPerSecond > 0.0) std::printf("  %6.0f", bitsPerSecond);
  std::printf("\n");
}

void PrintVoice(const std::string& name, const Voice& voice) {
  std::printf("\n%s: %zu files, %.1f s\n", name.c_str(), voice.files,
              static_cast<double>(voice.samples) / 8000.0);
  std::printf(
      "rate  decision  type     frames  active   SD dB  >2 dB %%  wSNR dB  SNR dB  level dB  "
      "bit/s\n");
  const char* rates[] = {"full", "half"};
  const char* decisions[] = {"fixed", "detect"};
  const std::array<std::pair<FrameType, const char*>, 4> types = {
      {{FrameType::kFullRate, "speech"},
       {FrameType::kHalfRate, "speech"},
       {FrameType::kNoise, "noise"},
       {FrameType::kSilence, "silence"}}};
  for (size_t r = 0; r < 2; ++r) {
    for (size_t d = 0; d < 2; ++d) {
      const RoundTripFigures& f = voice.figures[r][d];
      for (const auto& [type, typeName] : types)
        if (f.Of(type).frames > 0) PrintLine(rates[r], decisions[d], typeName, f.Of(type), 0.0);
      PrintLine(rates[r], decisions[d], "all", f.All(), f.BitsPerSecond());
    }
  }
}

int Usage() {
  std::fprintf(stderr, "usage: quality_report [--split validation|training|all] PATH...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CorpusSplit split = CorpusSplit::kValidation;
  const char* splitName = "validation";
  std::vector<std::string> roots;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--split" && i + 1 < argc) {
      splitName = argv[++i];
      if (std::strcmp(splitName, "validation") == 0)
        split = CorpusSplit::kValidation;
      else if (std::strcmp(splitName, "training") == 0)
        split = CorpusSplit::kTraining;
      else if (std::strcmp(splitName, "all") == 0)
        split = CorpusSplit::kAll;
      else
        return Usage();
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else {
      roots.push_back(arg);
    }
  }
  if (roots.empty()) return Usage();

  std::map<std::string, Voice> voices;
  for (const std::string& root : roots) {
    std::string error;
    const auto list = vx::metrics::ListCorpus(root, split, error);
    if (!error.empty() || list.empty()) {
      std::fprintf(stderr, "quality_report: %s\n",
                   error.empty() ? (root + ": no WAV files of the " + splitName + " split").c_str()
                                 : error.c_str());
      return 1;
    }
    for (const auto& file : list) {
      std::vector<int16_t> pcm;
      if (!vx::metrics::ReadSpeechWav(file.path, pcm, error)) {
        std::fprintf(stderr, "quality_report: skipped %s\n", error.c_str());
        continue;
      }
      Voice& voice = voices[file.key.substr(0, file.key.find('/'))];
      ++voice.files;
      voice.samples += pcm.size();
      for (int rateMode = 0; rateMode < 2; ++rateMode)
        for (int detect = 0; detect < 2; ++detect)
          voice.figures[static_cast<size_t>(rateMode)][static_cast<size_t>(detect)].Merge(
              vx::metrics::MeasureRoundTrip(pcm, rateMode, detect));
    }
  }
  if (voices.empty()) {
    std::fprintf(stderr, "quality_report: nothing measured\n");
    return 1;
  }

  std::printf("%s split\n", splitName);
  Voice all;
  for (const auto& [name, voice] : voices) {
    PrintVoice(name, voice);
    Merge(all, voice);
  }
  if (voices.size() > 1) PrintVoice("all voices", all);
  return 0;
}
