// The codec's speed beside Debian's G.729 library (bcg729), measured in one process on one
// thread on the same real speech: the bundled sample and the recorded prompts of the training
// corpus (scripts/setup.sh --corpus), each clip coded from a fresh session as a file is.
// Every round times each coder over the whole speech in processor time of this thread; the
// fastest round of each counts, so that load from other programs on a shared machine falls
// out. Prints seconds of speech per processor second and the ratios to the library.
//
// usage: peer_codec_bench [--seconds S] [--rounds N]   (defaults 60 s of speech, 5 rounds)
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The library is C and its headers declare no C linkage.
extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "testsupport/test_speech.h"

namespace {

constexpr size_t kFrame = 160;     // our frame: 20 ms at 8000 Hz
constexpr size_t kPeerFrame = 80;  // the library's: 10 ms
constexpr size_t kPeerBytes = 10;  // an 8 kbit/s frame without activity detection

// The corpus directories the training uses; the other languages stay out of every
// measurement made here.
constexpr const char* kCorpusDirectories[] = {
    "/usr/share/asterisk/sounds/en_US_f_Allison",
    "/usr/share/asterisk/sounds/es_MX_f_Allison",
    "/usr/share/asterisk/sounds/fr_CA_f_June",
};

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::vector<std::filesystem::path> WavFiles(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(directory, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->path().extension() == ".wav") paths.push_back(it->path());
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The bundled sample, then corpus clips taken in turn from each language until `seconds` of
// speech are gathered; each clip cut to whole frames.
std::vector<std::vector<int16_t>> GatherSpeech(double seconds) {
  std::vector<std::vector<int16_t>> clips;
  size_t total = 0;
  const size_t wanted = static_cast<size_t>(seconds * 8000.0);
  auto add = [&](const std::filesystem::path& path) {
    vx::test::SpeechClip clip = vx::test::ReadSpeechClip(path);
    if (clip.rate != 8000) return;
    clip.samples.resize(clip.samples.size() / kFrame * kFrame);
    if (clip.samples.empty()) return;
    total += clip.samples.size();
    clips.push_back(std::move(clip.samples));
  };
  add(vx::test::SourcePath("samples/vm-intro.wav"));
  std::vector<std::vector<std::filesystem::path>> lists;
  for (const char* directory : kCorpusDirectories) lists.push_back(WavFiles(directory));
  for (size_t i = 0; total < wanted; ++i) {
    bool any = false;
    for (const auto& list : lists) {
      if (i >= list.size() || total >= wanted) continue;
      any = true;
      add(list[i]);
    }
    if (!any) break;
  }
  return clips;
}

// Encodes every clip with our encoder (no activity decision, full or half rate).
void EncodeOurs(const std::vector<std::vector<int16_t>>& clips, int rateMode,
                std::vector<std::vector<uint8_t>>* streams) {
  std::array<uint8_t, vx::kMaxFrameBytes> out{};
  for (size_t c = 0; c < clips.size(); ++c) {
    vx::EncoderSession session;
    const std::vector<int16_t>& pcm = clips[c];
    for (size_t at = 0; at < pcm.size(); at += kFrame) {
      const int bytes = session.EncodeFrame(std::span<const int16_t>(pcm.data() + at, kFrame), 8000,
                                            out, 0, rateMode);
      if (streams) (*streams)[c].insert((*streams)[c].end(), out.begin(), out.begin() + bytes);
    }
  }
}

void DecodeOurs(const std::vector<std::vector<int16_t>>& clips,
                const std::vector<std::vector<uint8_t>>& streams, int rate, size_t frameBytes,
                int64_t* checksum) {
  std::array<int16_t, 220> pcm{};
  for (size_t c = 0; c < clips.size(); ++c) {
    vx::DecoderSession session;
    const std::vector<uint8_t>& stream = streams[c];
    for (size_t at = 0; at + frameBytes <= stream.size(); at += frameBytes) {
      session.DecodeFrame(std::span<const uint8_t>(stream.data() + at, frameBytes), pcm, rate, 0,
                          1);
      *checksum += pcm[7];
    }
  }
}

void EncodePeer(const std::vector<std::vector<int16_t>>& clips,
                std::vector<std::vector<uint8_t>>* streams) {
  uint8_t out[kPeerBytes];
  for (size_t c = 0; c < clips.size(); ++c) {
    bcg729EncoderChannelContextStruct* encoder = initBcg729EncoderChannel(0);
    const std::vector<int16_t>& pcm = clips[c];
    for (size_t at = 0; at < pcm.size(); at += kPeerFrame) {
      uint8_t length = 0;
      bcg729Encoder(encoder, pcm.data() + at, out, &length);
      if (streams) (*streams)[c].insert((*streams)[c].end(), out, out + length);
    }
    closeBcg729EncoderChannel(encoder);
  }
}

void DecodePeer(const std::vector<std::vector<int16_t>>& clips,
                const std::vector<std::vector<uint8_t>>& streams, int64_t* checksum) {
  int16_t pcm[kPeerFrame];
  for (size_t c = 0; c < clips.size(); ++c) {
    bcg729DecoderChannelContextStruct* decoder = initBcg729DecoderChannel();
    const std::vector<uint8_t>& stream = streams[c];
    for (size_t at = 0; at + kPeerBytes <= stream.size(); at += kPeerBytes) {
      bcg729Decoder(decoder, stream.data() + at, kPeerBytes, 0, 0, 0, pcm);
      *checksum += pcm[7];
    }
    closeBcg729DecoderChannel(decoder);
  }
}

struct Measure {
  const char* name;
  std::function<void()> run;
  double best = 1e300;
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60.0;
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: peer_codec_bench [--seconds S] [--rounds N]\n");
      return 2;
    }
  }
  if (argc % 2 == 0 || seconds <= 0.0 || rounds < 1) {
    std::fprintf(stderr, "usage: peer_codec_bench [--seconds S] [--rounds N]\n");
    return 2;
  }

  const std::vector<std::vector<int16_t>> clips = GatherSpeech(seconds);
  size_t samples = 0;
  for (const auto& clip : clips) samples += clip.size();
  if (samples == 0) {
    std::fprintf(stderr, "peer_codec_bench: no speech found (samples/vm-intro.wav)\n");
    return 1;
  }
  const double speech = static_cast<double>(samples) / 8000.0;
  std::printf("build: %s (%s; codec library: %s), one thread\n", VX_BUILD_TYPE, VX_BUILD_FLAGS,
              VX_CODEC_FLAGS);
  std::printf("speech: %.1f s in %zu clips (samples/vm-intro.wav and the corpus prompts)\n", speech,
              clips.size());

  // The streams the decoders read, made once before the timing.
  std::vector<std::vector<uint8_t>> full(clips.size()), half(clips.size()), peer(clips.size());
  EncodeOurs(clips, 0, &full);
  EncodeOurs(clips, 1, &half);
  EncodePeer(clips, &peer);

  int64_t checksum = 0;
  std::vector<Measure> measures = {
      {"bcg729 encode", [&] { EncodePeer(clips, nullptr); }},
      {"bcg729 decode", [&] { DecodePeer(clips, peer, &checksum); }},
      {"encode full rate", [&] { EncodeOurs(clips, 0, nullptr); }},
      {"encode half rate", [&] { EncodeOurs(clips, 1, nullptr); }},
      {"decode full rate 8000 Hz", [&] { DecodeOurs(clips, full, 8000, 19, &checksum); }},
      {"decode full rate 11000 Hz", [&] { DecodeOurs(clips, full, 11000, 19, &checksum); }},
      {"decode half rate 8000 Hz", [&] { DecodeOurs(clips, half, 8000, 12, &checksum); }},
  };
  for (int round = 0; round < rounds; ++round) {
    for (Measure& measure : measures) {
      const double start = ThreadSeconds();
      measure.run();
      measure.best = std::min(measure.best, ThreadSeconds() - start);
    }
  }

  const double peerEncode = measures[0].best;
  const double peerDecode = measures[1].best;
  std::printf("%-28s %12s %10s\n", "coder", "speech s/s", "x bcg729");
  for (const Measure& measure : measures) {
    const bool encoding = std::strstr(measure.name, "encode") != nullptr;
    const double ratio = (encoding ? peerEncode : peerDecode) / measure.best;
    std::printf("%-28s %12.1f %10.2f\n", measure.name, speech / measure.best, ratio);
  }
  std::printf("(fastest of %d rounds; checksum %lld)\n", rounds, static_cast<long long>(checksum));
  return 0;
}
