// The vocrix program end to end, on the virtual X server that the test runs under: it plays a
// file through ALSA into a file (the file plugin over the null PCM), a second start hands its
// file over to the running copy, the window is captured and checked against the layout, and
// a close during playback stops the sound and ends the program.
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/alsa_file_config.h"
#include "testsupport/program_runner.h"
#include "testsupport/speech_files.h"
#include "testsupport/x_screen.h"

namespace vx {
namespace {

constexpr const char* kTitle = "Vocrix Player for Windows95/NT";
using testing::FileSize;
using testing::Program;
using testing::WaitFor;

size_t EncodeSample(const std::string& path, int rateMode, int times = 1) {
  return testing::EncodeSampleFile(VX_SAMPLES_DIR "/vm-intro.wav", path, rateMode, times);
}

std::vector<uint8_t> Decode(const std::string& path) {
  return testing::DecodeFile(path);
}

wxColour PixelAt(const wxImage& image, int x, int y) {
  return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Points the programs started from here at a temporary home, runtime directory and ALSA
// configuration of their own; returns the directory.
std::string IsolateEnvironment(const testing::AlsaFileConfig& alsa) {
  const std::string dir = std::filesystem::path(alsa.PlayedPath()).parent_path();
  testing::IsolateEnvironment(dir);
  return dir;
}

TEST(VocrixProgram, AMissingFileIsReportedAndTheProgramEnds) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.Ok()) << "no display: run under xvfb-run";
  testing::AlsaFileConfig alsa;
  const std::string dir = IsolateEnvironment(alsa);
  Program program(VOCRIX_PROGRAM, {dir + "/missing.vxs"});
  // The message box carries the program's title; closing it ends the program.
  ASSERT_TRUE(
      WaitFor([&] { return screen.Windows(kTitle).size() == 1; }, std::chrono::seconds(20)));
  screen.Close(screen.Windows(kTitle).at(0));
  EXPECT_EQ(program.Wait(std::chrono::seconds(20)), 1);
  EXPECT_TRUE(screen.Windows(kTitle).empty());
}

// Without a sound card the device cannot be opened: the device layer reports the failing
// call, the player asks whether to retry, and Cancel ends the run and the program.
TEST(VocrixProgram, WithoutASoundCardTheOpenFailsAndCancelEndsTheProgram) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.Ok()) << "no display: run under xvfb-run";
  testing::AlsaFileConfig alsa;
  const std::string dir = IsolateEnvironment(alsa);
  const std::string conf = dir + "/no-card.conf";
  std::ofstream(conf) << "pcm.!default {\n  type hw\n  card 99\n}\n";
  setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + conf).c_str(), 1);
  const std::string file = dir + "/intro.vxs";
  EncodeSample(file, 0);
  Program program(VOCRIX_PROGRAM, {file});
  std::vector<std::string> asked;
  // Every box is cancelled as it appears, until the program ends.
  const bool ended = WaitFor(
      [&] {
        for (const testing::XScreen::Shown& shown : screen.Viewable()) {
          const bool mainWindow = shown.width == 320 && shown.height == 210;
          if (shown.title.empty() || shown.title == "vocrix" || mainWindow) continue;
          asked.push_back(shown.title);
          screen.Close(shown.id);
          // Once closed, the box is not seen again.
          WaitFor(
              [&] {
                for (const testing::XScreen::Shown& s : screen.Viewable())
                  if (s.id == shown.id) return false;
                return true;
              },
              std::chrono::seconds(5));
        }
        return program.Exited();
      },
      std::chrono::seconds(40));
  ASSERT_TRUE(ended) << "boxes seen: " << asked.size();
  EXPECT_EQ(program.Wait(std::chrono::seconds(1)), 0);
  EXPECT_NE(std::find(asked.begin(), asked.end(), kTitle), asked.end())
      << "the retry question was not asked";
}

TEST(VocrixProgram, PlaysHandsOverAndClosesDuringPlayback) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.Ok()) << "no display: run under xvfb-run";
  testing::AlsaFileConfig alsa;  // sets ALSA_CONFIG_PATH for the programs started here
  const std::string dir = IsolateEnvironment(alsa);

  const std::string full = dir + "/intro.vxs";
  const std::string half = dir + "/intro-half.vxs";
  const std::string longer = dir + "/long.vxs";
  EncodeSample(full, 0);
  EncodeSample(half, 1);
  // So long that the run cannot reach its end before the window is closed, however fast the
  // unpaced sound card takes it: 3 hours of sound, decoded at about a thousand times real time.
  const size_t longBytes = EncodeSample(longer, 0, 2000);
  const std::vector<uint8_t> fullPcm = Decode(full);
  const std::vector<uint8_t> halfPcm = Decode(half);
  ASSERT_GT(fullPcm.size(), 80000u);

  // The first copy plays its file: the sound card gets exactly the decoder's output.
  Program first(VOCRIX_PROGRAM, {full});
  ASSERT_TRUE(
      WaitFor([&] { return screen.Windows(kTitle).size() == 1; }, std::chrono::seconds(20)));
  ASSERT_TRUE(WaitFor([&] { return alsa.Played() == fullPcm; }, std::chrono::seconds(30)))
      << alsa.Played().size() << " of " << fullPcm.size();

  // The window shows the panel: the run has ended (time display cleared), "Full Rate" lit.
  const auto window = screen.Windows(kTitle).at(0);
  const wxImage shot = screen.Capture(window);
  shot.SaveFile(VX_SCREENSHOT_PATH, wxBITMAP_TYPE_PNG);
  ASSERT_EQ(shot.GetWidth(), 320);
  ASSERT_EQ(shot.GetHeight(), 210);
  EXPECT_EQ(PixelAt(shot, 2, 2), wxColour(192, 192, 192));
  EXPECT_EQ(PixelAt(shot, 16, 56), wxColour(0, 0, 128));
  EXPECT_EQ(PixelAt(shot, 249, 94), wxColour(0, 0, 128));
  EXPECT_EQ(PixelAt(shot, 251, 94), wxColour(192, 192, 192));
  int lit = 0;
  for (int y = 80; y < 96; ++y)
    for (int x = 25; x < 100; ++x) lit += PixelAt(shot, x, y) == wxColour(0, 192, 192);
  EXPECT_GT(lit, 0);

  // A second start hands its file to the first copy and ends without a window of its own; a
  // relative name is the second copy's, not the first's.
  const std::string other = dir + "/other";
  std::filesystem::create_directory(other);
  std::filesystem::rename(half, other + "/intro-half.vxs");
  Program second(VOCRIX_PROGRAM, {"intro-half.vxs"}, other);
  EXPECT_EQ(second.Wait(std::chrono::seconds(20)), 0);
  EXPECT_FALSE(first.Exited());
  ASSERT_TRUE(WaitFor([&] { return alsa.Played() == halfPcm; }, std::chrono::seconds(30)))
      << alsa.Played().size() << " of " << halfPcm.size();
  EXPECT_EQ(screen.Windows(kTitle).size(), 1u);

  // A long file handed over, and the window closed while it plays: the sound stops and the
  // program ends.
  Program third(VOCRIX_PROGRAM, {longer});
  EXPECT_EQ(third.Wait(std::chrono::seconds(20)), 0);
  ASSERT_TRUE(WaitFor([&] { return FileSize(alsa.PlayedPath()) > halfPcm.size() + 64000; },
                      std::chrono::seconds(30)));
  screen.Close(window);
  EXPECT_EQ(first.Wait(std::chrono::seconds(30)), 0);
  EXPECT_LT(FileSize(alsa.PlayedPath()), longBytes);
  EXPECT_TRUE(screen.Windows(kTitle).empty());
}

}  // namespace
}  // namespace vx
