// vxembed and libnpvxplay.so end to end, on the virtual X server the test runs under, with the
// sound going through ALSA into a file (the file plugin over the null PCM): a page with two
// embeds, one that plays at once and one that waits for its Play button, and a close of the
// host while the second plays.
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

using testing::FileSize;
using testing::Program;
using testing::WaitFor;

constexpr const char* kTitle = "vxembed - page.html";
// Where the host puts the embeds' windows in its client area: 4 pixels apart, top to bottom.
constexpr int kFirstTop = 4;
constexpr int kSecondTop = 4 + 210 + 8;
constexpr int kLeft = 4;

// White text pixels in a rectangle of the window.
int WhitePixels(const wxImage& image, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      count +=
          image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
  return count;
}

bool StartsWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

TEST(PluginHost, PlaysTheAutoPlayEmbedThePressedOneAndClosesDuringPlayback) {
  testing::XScreen screen;
  ASSERT_TRUE(screen.Ok()) << "no display: run under xvfb-run";
  testing::AlsaFileConfig alsa;
  const std::string dir = std::filesystem::path(alsa.PlayedPath()).parent_path();
  testing::IsolateEnvironment(dir);

  const std::string intro = dir + "/intro.vxs";
  const std::string longer = dir + "/long.vxs";
  testing::EncodeSampleFile(VX_SAMPLES_DIR "/vm-intro.wav", intro, 0);
  // So long that its run cannot end before the host is closed, however fast the unpaced
  // sound card takes it.
  const size_t longBytes =
      testing::EncodeSampleFile(VX_SAMPLES_DIR "/vm-intro.wav", longer, 0, 2000);
  const std::vector<uint8_t> introPcm = testing::DecodeFile(intro);
  ASSERT_GT(introPcm.size(), 80000u);
  std::ofstream(dir + "/page.html")
      << "<html><body>\n"
         "<embed src=\"intro.vxs\" width=320 height=210 AutoPlay=\"true\">\n"
         "<EMBED SRC='file://"
      << longer << "' TYPE=audio/x-vocrix WIDTH=320 HEIGHT=210>\n</body></html>\n";

  Program host(VXEMBED_PROGRAM, {"--plugin=" NPVXPLAY_LIBRARY, dir + "/page.html"});
  ASSERT_TRUE(
      WaitFor([&] { return screen.Windows(kTitle).size() == 1; }, std::chrono::seconds(20)));
  const auto window = screen.Windows(kTitle).at(0);

  // The AutoPlay embed plays as soon as its file is there: exactly the decoder's output.
  ASSERT_TRUE(WaitFor([&] { return alsa.Played() == introPcm; }, std::chrono::seconds(30)))
      << alsa.Played().size() << " of " << introPcm.size();
  // The other one waits: nothing more is played.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(alsa.Played(), introPcm);

  // Both panels show their total time (white text right of the elapsed time's edge).
  const wxImage shot = screen.Capture(window);
  shot.SaveFile(VX_SCREENSHOT_PATH, wxBITMAP_TYPE_PNG);
  ASSERT_GE(shot.GetHeight(), kSecondTop + 210);
  for (const int top : {kFirstTop, kSecondTop}) {
    EXPECT_EQ(shot.GetRed(kLeft + 2, top + 2), 192) << "panel at " << top;
    EXPECT_GT(WhitePixels(shot, kLeft + 170, top + 60, kLeft + 245, top + 92), 20)
        << "panel at " << top;
  }

  // Play on the second panel: its file plays from the start.
  screen.Click(window, kLeft + 140 + 15, kSecondTop + 110 + 15);
  ASSERT_TRUE(WaitFor([&] { return FileSize(alsa.PlayedPath()) > introPcm.size() + 64000; },
                      std::chrono::seconds(30)));
  EXPECT_TRUE(StartsWith(alsa.Played(), introPcm));

  // Leaving the page while it plays: the sound stops, the host ends and leaves no cache.
  screen.Close(window);
  EXPECT_EQ(host.Wait(std::chrono::seconds(30)), 0);
  EXPECT_LT(FileSize(alsa.PlayedPath()), longBytes);
  EXPECT_TRUE(screen.Windows(kTitle).empty());
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/run"))
    ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
}  // namespace vx
