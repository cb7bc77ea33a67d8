// The vxencode program end to end, on the virtual X server that the test runs under: files of
// real speech chosen through the scripted file chooser, the options set in the options window
// and its directory chooser, Convert pressed as a user presses it; the outputs compared with
// vxtool's of the same files, a second run skipping existing outputs, and Cancel in the middle
// of a long file; a second copy refused or handing its file over.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <wx/colour.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/frame_format.h"
#include "codec/speech_header.h"
#include "io/file_stream.h"
#include "testsupport/program_runner.h"
#include "testsupport/test_speech.h"
#include "testsupport/x_screen.h"
#include "wavfile/wave_file.h"

namespace vx {
namespace {

using std::chrono::seconds;
using testing::Program;
using testing::WaitFor;
namespace fs = std::filesystem;

constexpr const char* kTitle = "Vocrix FileEncoder for Windows95/NT";
// The windows' client sizes and the centres of the controls pressed, in pixels (dialog units
// at 6/4 x 13/8 pixels).
constexpr int kListWidth = 453, kListHeight = 276;
constexpr int kConvertX = 397, kConvertY = 24, kSelectX = 397, kSelectY = 100;
constexpr int kOptionsX = 397, kOptionsY = 162;
constexpr int kAnotherX = 30, kAnotherY = 90, kChooseX = 253, kChooseY = 121;
constexpr int kRightX = 30, kRightY = 224, kHalfX = 180, kHalfY = 224;
constexpr int kOptionsOkX = 97, kOptionsOkY = 286;
constexpr int kDirectoryOkX = 213, kDirectoryOkY = 195;
constexpr int kCancelX = 137, kCancelY = 156;

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Speech at 8000 Hz resampled to `rate` by linear interpolation.
std::vector<int16_t> Resampled(const std::vector<int16_t>& speech, int rate) {
  const size_t count = speech.size() * static_cast<size_t>(rate) / 8000;
  std::vector<int16_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * 8000.0 / rate;
    const size_t j = static_cast<size_t>(at);
    const double next = j + 1 < speech.size() ? speech[j + 1] : speech[j];
    out[i] = static_cast<int16_t>(speech[j] + (at - static_cast<double>(j)) * (next - speech[j]));
  }
  return out;
}

// A WAV file of 16-bit PCM holding `samples` `repeats` times; a stereo file gets them as its
// right channel and the same speech, quieter and reversed, as its left.
void WriteWav(const std::string& path, int rate, int channels, const std::vector<int16_t>& samples,
              int repeats = 1) {
  int error = 0;
  const std::unique_ptr<FileStream> file = FileStream::Open(path, FileMode::kCreate, error);
  ASSERT_TRUE(file) << path;
  WaveWriter writer;
  writer.CreateWaveFormat(*file, rate, 16, channels);
  writer.CreateWaveData(*file);
  std::vector<uint8_t> data;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int16_t left = static_cast<int16_t>(samples[samples.size() - 1 - i] / 3);
    for (int16_t s : channels == 2 ? std::vector<int16_t>{left, samples[i]}
                                   : std::vector<int16_t>{samples[i]}) {
      data.push_back(static_cast<uint8_t>(s));
      data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
  }
  for (int i = 0; i < repeats; ++i) file->Write(data);
  writer.CloseWaveData(*file);
  writer.CloseWaveRiff(*file);
}

// A compressed speech file taken apart: header bytes, sample count and whole frames.
struct SpeechFile {
  bool valid = false;
  size_t headerBytes = 0;
  int32_t sampleCount = 0;
  size_t frames = 0;
  bool wholeFrames = false;
};

SpeechFile Parse(const std::vector<uint8_t>& bytes) {
  SpeechFile file;
  if (bytes.size() < 2) return file;
  file.headerBytes = 2 + static_cast<size_t>(bytes[0] << 8 | bytes[1]);
  SpeechHeaderInfo info;
  if (bytes.size() < file.headerBytes ||
      ParseSpeechHeader(std::span(bytes).subspan(2, file.headerBytes - 2), info) != 0)
    return file;
  file.valid = true;
  file.sampleCount = info.sampleCount;
  size_t at = file.headerBytes;
  while (at < bytes.size()) {
    at += static_cast<size_t>(StreamFrameBytes(info.streamType, bytes[at]));
    ++file.frames;
  }
  file.wholeFrames = at == bytes.size();
  return file;
}

class EncoderProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(screen_.Ok()) << "no display: run under xvfb-run";
    char pattern[] = "/tmp/vxencode_program_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    testing::IsolateEnvironment(dir_);
    fs::create_directories(dir_ + "/out");
    fs::create_directories(dir_ + "/reference");
    setenv("VOCRIX_CHOOSER_ANSWERS", (dir_ + "/answers.txt").c_str(), 1);

    const test::SpeechClip clip = test::ReadSpeechClip(VX_SOURCE_DIR "/samples/vm-intro.wav");
    ASSERT_EQ(clip.rate, 8000);
    WriteWav(Source("speech44100"), 44100, 2, Resampled(clip.samples, 44100));
    WriteWav(Source("speech16000"), 16000, 1, Resampled(clip.samples, 16000));
    WriteWav(Source("speech8000"), 8000, 1, clip.samples);
    // Six minutes: long enough that Cancel comes while it is being converted.
    WriteWav(Source("long"), 44100, 2, Resampled(clip.samples, 44100), 64);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Source(const std::string& name) const { return dir_ + "/" + name + ".wav"; }
  std::string Output(const std::string& name) const { return dir_ + "/out/" + name + ".vxs"; }
  std::string Reference(const std::string& name) const {
    return dir_ + "/reference/" + name + ".vxs";
  }
  void Answer(const std::vector<std::string>& lines) {
    std::ofstream out(dir_ + "/answers.txt");
    for (const std::string& line : lines) out << line << "\n";
  }
  // What vxtool encode --half --right --out-dir writes for the sources.
  void EncodeWithVxtool(const std::vector<std::string>& names) {
    std::vector<std::string> arguments{"encode", "--half", "--right", "--out-dir",
                                       dir_ + "/reference"};
    for (const std::string& name : names) arguments.push_back(Source(name));
    Program vxtool(VXTOOL_PROGRAM, arguments);
    ASSERT_EQ(vxtool.Wait(seconds(240)), 0);
  }
  // The windows of the program's title other than the file list window: its message boxes.
  std::vector<testing::XScreen::WindowId> MessageBoxes() {
    std::vector<testing::XScreen::WindowId> found;
    for (const testing::XScreen::Shown& shown : screen_.Viewable())
      if (shown.title == kTitle && shown.id != window_) found.push_back(shown.id);
    return found;
  }
  testing::XScreen::WindowId WaitForWindow(const std::string& title) {
    testing::XScreen::WindowId id = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          const auto found = screen_.Windows(title);
          id = found.empty() ? 0 : found.front();
          return id != 0;
        },
        seconds(20)))
        << "no window \"" << title << "\"";
    return id;
  }
  // Answers the next message box with a key (Alt+key when `alt`).
  void AnswerBox(const std::string& key, bool alt) {
    std::vector<testing::XScreen::WindowId> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = MessageBoxes()).empty(); }, seconds(30)))
        << "no message box";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    screen_.Key(boxes.front(), key, alt);
    ASSERT_TRUE(WaitFor(
        [&] {
          const auto now = MessageBoxes();
          return std::find(now.begin(), now.end(), boxes.front()) == now.end();
        },
        seconds(10)))
        << "the message box stayed";
  }
  void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(700)); }

  testing::XScreen screen_;
  std::string dir_;
  testing::XScreen::WindowId window_ = 0;
};

TEST_F(EncoderProgramTest, ConvertsLikeVxtoolSkipsExistingOutputsAndCancelsMidFile) {
  const std::vector<std::string> names{"speech44100", "speech16000", "speech8000"};
  EncodeWithVxtool({"speech44100", "speech16000", "speech8000", "long"});
  Answer({Source(names[0]) + "\t" + Source(names[1]) + "\t" + Source(names[2]),
          Source(names[0]) + "\t" + Source(names[1]) + "\t" + Source(names[2]), Source("long")});

  // Started in the output directory, which the directory chooser offers first.
  Program program(VXENCODE_PROGRAM, {}, dir_ + "/out");
  ASSERT_TRUE(WaitFor(
      [&] {
        for (const testing::XScreen::Shown& shown : screen_.Viewable())
          if (shown.title == kTitle && shown.width == kListWidth && shown.height == kListHeight)
            window_ = shown.id;
        return window_ != 0;
      },
      seconds(20)));

  screen_.Click(window_, kSelectX, kSelectY);
  Settle();
  const wxImage listShot = screen_.Capture(window_);
  listShot.SaveFile(VX_SCREENSHOT_DIR "/vxencode-list.png", wxBITMAP_TYPE_PNG);
  // The grey dialog background.
  EXPECT_EQ(wxColour(listShot.GetRed(300, 5), listShot.GetGreen(300, 5), listShot.GetBlue(300, 5)),
            wxColour(192, 192, 192));

  // Options: another directory (the chooser's OK takes the one it opened in), right channel,
  // half rate.
  screen_.Click(window_, kOptionsX, kOptionsY);
  const auto options = WaitForWindow("Setting Option");
  Settle();
  screen_.Click(options, kAnotherX, kAnotherY);
  Settle();
  screen_.Click(options, kChooseX, kChooseY);
  const auto chooser = WaitForWindow("Select Save Directory");
  Settle();
  screen_.Click(chooser, kDirectoryOkX, kDirectoryOkY);
  Settle();
  screen_.Click(options, kRightX, kRightY);
  screen_.Click(options, kHalfX, kHalfY);
  Settle();
  screen_.Click(options, kOptionsOkX, kOptionsOkY);
  ASSERT_TRUE(WaitFor([&] { return screen_.Windows("Setting Option").empty(); }, seconds(10)));

  screen_.Click(window_, kConvertX, kConvertY);
  ASSERT_TRUE(WaitFor(
      [&] {
        return fs::exists(Output(names[2])) && screen_.Windows("During Encode").empty() &&
               Parse(ReadBytes(Output(names[2]))).sampleCount > 0;
      },
      seconds(240)));
  for (const std::string& name : names)
    EXPECT_TRUE(ReadBytes(Output(name)) == ReadBytes(Reference(name))) << name;

  // Again: each output exists; No to "Overwritten?" skips the file and leaves it alone.
  const auto before = fs::last_write_time(Output(names[0]));
  screen_.Click(window_, kSelectX, kSelectY);
  Settle();
  screen_.Click(window_, kConvertX, kConvertY);
  for (size_t i = 0; i < names.size(); ++i) AnswerBox("n", true);
  Settle();
  EXPECT_TRUE(MessageBoxes().empty());
  EXPECT_EQ(fs::last_write_time(Output(names[0])), before);
  for (const std::string& name : names)
    EXPECT_TRUE(ReadBytes(Output(name)) == ReadBytes(Reference(name))) << name;

  // A long file after them: Cancel in its middle, Yes to "Convert Aboart?(Y/N)": the output
  // holds the frames written so far, as vxtool wrote them, and its header counts them.
  screen_.Click(window_, kSelectX, kSelectY);
  Settle();
  screen_.Click(window_, kConvertX, kConvertY);
  for (size_t i = 0; i < names.size(); ++i) AnswerBox("n", true);
  const auto progress = WaitForWindow("During Encode");
  ASSERT_TRUE(WaitFor([&] { return testing::FileSize(Output("long")) > 30000; }, seconds(120)));
  const wxImage progressShot = screen_.Capture(progress);
  progressShot.SaveFile(VX_SCREENSHOT_DIR "/vxencode-progress.png", wxBITMAP_TYPE_PNG);
  screen_.Click(progress, kCancelX, kCancelY);
  AnswerBox("Return", false);
  ASSERT_TRUE(WaitFor([&] { return screen_.Windows("During Encode").empty(); }, seconds(60)));
  const std::vector<uint8_t> cancelled = ReadBytes(Output("long"));
  const std::vector<uint8_t> whole = ReadBytes(Reference("long"));
  const SpeechFile part = Parse(cancelled), full = Parse(whole);
  ASSERT_TRUE(part.valid);
  EXPECT_TRUE(part.wholeFrames);
  EXPECT_GT(part.frames, 0u);
  EXPECT_LT(part.frames, full.frames);
  EXPECT_EQ(part.sampleCount, static_cast<int32_t>(part.frames * 160));
  ASSERT_EQ(part.headerBytes, full.headerBytes);
  EXPECT_TRUE(std::equal(cancelled.begin() + static_cast<ptrdiff_t>(part.headerBytes),
                         cancelled.end(), whole.begin() + static_cast<ptrdiff_t>(full.headerBytes)))
      << "the frames written are the first frames of the whole file";

  // A second copy without files says so and ends; one given a file hands it to the running
  // copy, whose next Convert (No to the three existing outputs and the long one) converts it.
  {
    Program second(VXENCODE_PROGRAM);
    std::vector<testing::XScreen::WindowId> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = MessageBoxes()).empty(); }, seconds(20)))
        << "no message from the second copy";
    screen_.Close(boxes.front());
    EXPECT_EQ(second.Wait(seconds(20)), 1);
  }
  fs::copy_file(Source("speech8000"), Source("handed"));
  Program handing(VXENCODE_PROGRAM, {"handed.wav"}, dir_);
  EXPECT_EQ(handing.Wait(seconds(20)), 0);
  Settle();
  screen_.Click(window_, kConvertX, kConvertY);
  for (size_t i = 0; i < names.size() + 1; ++i) AnswerBox("n", true);
  ASSERT_TRUE(WaitFor(
      [&] {
        return Parse(ReadBytes(Output("handed"))).sampleCount > 0 &&
               screen_.Windows("During Encode").empty();
      },
      seconds(60)));
  EXPECT_TRUE(ReadBytes(Output("handed")) == ReadBytes(Reference("speech8000")));

  // Quit ends the program.
  screen_.Close(window_);
  EXPECT_EQ(program.Wait(seconds(20)), 0);
}

}  // namespace
}  // namespace vx
