// Speed of the file encoder program's conversion with the host its progress window gives the
// job: a 20 s WAV file at 44100 Hz stereo converted on a wx event loop, with the program's host
// (waiting events serviced at most every 10 ms) and with a host that asks the toolkit at every
// point the job offers (every input sample, converted sample, block and frame), and with no
// servicing at all for the floor. "audio_s" is the seconds of speech converted per second.
// Needs a display: xvfb-run -a build/bench/progress_host_bench
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "encoder/app/progress_window.h"
#include "io/file_stream.h"
#include "platform/headless/scripted_prompter.h"
#include "wavfile/wave_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kSeconds = 20;

// Asks the toolkit at every point.
class EveryPointHost final : public vx::ConversionHost {
 public:
  void ServiceEvent(vx::ConversionJob&) override {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && loop->Pending())
      loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
  }
  void ShowProgress(const vx::ConversionJob&) override {}
};

class QuietHost final : public vx::ConversionHost {
 public:
  void ServiceEvent(vx::ConversionJob&) override {}
  void ShowProgress(const vx::ConversionJob&) override {}
};

// wx started once for the whole run, with an event loop made active as in a modal window.
wxEventLoopBase& ActiveLoop() {
  static wxEventLoopBase* loop = [] {
    static int argc = 1;
    static char name[] = "progress_host_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return static_cast<wxEventLoopBase*>(nullptr);
    wxEventLoopBase* made = wxTheApp->GetTraits()->CreateEventLoop();
    wxEventLoopBase::SetActive(made);
    return made;
  }();
  return *loop;
}

std::string SpeechLikeWav(const fs::path& dir) {
  const std::string path = (dir / "source.wav").string();
  int error = 0;
  std::unique_ptr<vx::FileStream> file = vx::FileStream::Open(path, vx::FileMode::kCreate, error);
  vx::WaveWriter writer;
  writer.CreateWaveFormat(*file, kRate, 16, 2);
  writer.CreateWaveData(*file);
  std::vector<uint8_t> data;
  for (int t = 0; t < kRate * kSeconds; ++t) {
    const double time = static_cast<double>(t) / kRate;
    double v = 0.0;
    for (int h = 1; h <= 8; ++h) v += 3000.0 / h * std::sin(2 * M_PI * 130.0 * h * time + h);
    const auto s = static_cast<uint16_t>(static_cast<int16_t>(v));
    for (int channel = 0; channel < 2; ++channel) {
      data.push_back(static_cast<uint8_t>(s));
      data.push_back(static_cast<uint8_t>(s >> 8));
    }
  }
  file->Write(data);
  writer.CloseWaveData(*file);
  writer.CloseWaveRiff(*file);
  return path;
}

template <typename Host>
void BM_ConvertOnEventLoop(benchmark::State& state) {
  (void)ActiveLoop();
  if (wxTheApp == nullptr) {
    state.SkipWithError("wx cannot start (no display?)");
    return;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("progress_host_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string source = SpeechLikeWav(dir);
  vx::PosixFileOpener files;
  vx::PosixPathServices paths;
  vx::ScriptedPrompter prompter;
  Host host;
  vx::ConversionJob job({files, paths, prompter, host});
  vx::ConversionOptions options;
  options.overwriteCheck = false;
  options.destinationPath = (dir / "out.vxs").string();
  for (auto _ : state) {
    if (job.PrepareJob(options, source) != vx::JobAnswer::kGo ||
        job.RunConversion() != vx::ConversionResult::kConverted) {
      state.SkipWithError("the conversion failed");
      break;
    }
  }
  state.counters["audio_s"] = benchmark::Counter(static_cast<double>(kSeconds),
                                                 benchmark::Counter::kIsIterationInvariantRate);
  fs::remove_all(dir);
}
BENCHMARK(BM_ConvertOnEventLoop<vx::vxencode::ProgressHost>)
    ->Name("BM_ConvertOnEventLoop/ProgressHost")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOnEventLoop<EveryPointHost>)
    ->Name("BM_ConvertOnEventLoop/EveryPoint")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOnEventLoop<QuietHost>)
    ->Name("BM_ConvertOnEventLoop/NoServicing")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
