// vxtool decode IN OUT.wav [--rate 8000|11000|11025] [--verbose]: every frame to 16-bit mono PCM.
#include <cstdio>
#include <string>
#include <vector>

#include "codec/frame_format.h"
#include "io/buffered_stream.h"

#include "tools/vxtool/cli.h"
#include "tools/vxtool/commands.h"
#include "tools/vxtool/speech_input.h"
#include "wavfile/wave_file.h"

namespace vx::cli {

// Help text; FailUsage shows it when the command does not get exactly two positional arguments (IN
// and OUT.wav).
const std::string_view kDecodeHelp =
    "usage: vxtool decode IN OUT.wav [--rate 8000|11000|11025] [--verbose]\n"
    "  Decodes every frame of IN (bare, or inside a RIFF WAVE file) into a 16-bit mono WAV\n"
    "  file. OUT.wav appears only once it is complete.\n"
    "  --rate R    8000 Hz (the default) or 11000 Hz; 11025 is served at 11000 Hz\n"
    "  --verbose   print the codec's diagnostics\n";

// Steps run in a fixed order: options, input and stream header, output file, WAV header, frames,
// WAV closing, then Commit. Every failure returns before Commit, so a failed run never commits
// OUT.wav.
int RunDecodeCommand(std::span<char* const> argv) {
  Args args(argv);
  std::optional<std::string> rateText = args.Value("--rate");
  CodecMessages messages(args.Flag("--verbose"));
  std::vector<std::string> files = args.Positional();
  if (!args.Error().empty()) return Fail("decode: " + args.Error());
  if (files.size() != 2) return FailUsage(kDecodeHelp);
  int rate = 8000;
  if (rateText) {
    // The wide 0..1000000 range only screens out non-numbers. The exact check below then accepts
    // just the three listed rates.
    std::optional<long> value = ParseNumber(*rateText, 0, 1000000);
    if (!value || (*value != 8000 && *value != 11000 && *value != 11025))
      return Fail("decode: --rate takes 8000, 11000 or 11025");
    rate = static_cast<int>(*value);
  }
  // 11025 Hz is served at 11000 Hz, the rate the decoder's converter really produces.
  const int outputRate = rate == 8000 ? 8000 : 11000;
  const std::string& in = files[0];
  const std::string& out = files[1];

  SpeechInput input;
  if (std::string error = OpenSpeechInput(in, input); !error.empty()) return Fail(error);
  DecoderSession session;
  session.SetErrorSink(messages.Sink());
  int32_t sampleCount = 0;
  int streamType = 0;
  if (std::string error = ReadSpeechHeader(session, messages, input, sampleCount, streamType);
      !error.empty())
    return Fail(in + ": " + error);

  AtomicOutput output;
  if (int result = output.Open(out); result < 0) return Fail(out + ": " + ErrorText(result));
  // Written in large blocks, not a frame at a time.
  BufferedStream wav(output.Stream());
  WaveWriter writer;
  if (writer.CreateWaveFormat(wav, outputRate, 16, 1) != 0 || writer.CreateWaveData(wav) != 0)
    return Fail(out + ": " + writer.LastError());
  // Sized by the 11000 Hz frame constant and reused for frames at either rate.
  uint8_t pcm[kFramePcmBytes11000];
  long frames = 0;
  for (;;) {
    // outputRate / 1000 passes 8 or 11 to the decoder. A return of 0 ends the stream, a negative
    // value is an error, and a positive value is the PCM byte count of one frame.
    int bytes =
        session.ReadAndDecodeFrame(*input.stream, pcm, outputRate / 1000, streamType, false);
    if (bytes == 0) break;
    if (bytes < 0) return Fail(in + ": frame " + std::to_string(frames) + ": " + ErrorText(bytes));
    if (wav.Write(std::span<const uint8_t>(pcm, static_cast<size_t>(bytes))) != bytes)
      return Fail(out + ": the disk is full or the file cannot be written");
    ++frames;
  }
  // The data chunk is closed before the RIFF chunk. Both are written through the buffered stream
  // before Close flushes it.
  if (writer.CloseWaveData(wav) != 0 || writer.CloseWaveRiff(wav) != 0)
    return Fail(out + ": " + writer.LastError());
  if (wav.Close() != 0) return Fail(out + ": the disk is full or the file cannot be written");
  if (int result = output.Commit(); result < 0) return Fail(out + ": " + ErrorText(result));
  // The duration assumes 20 ms per frame, so 250 frames print as 5000 ms.
  std::printf("%s: %ld frames, %ld ms decoded to %s at %d Hz\n", in.c_str(), frames, frames * 20,
              out.c_str(), outputRate);
  return 0;
}

}  // namespace vx::cli
