// The file encoder's windows in this process: files chosen and dropped are listed with the path
// in its own column, duplicates and refused files are not, and Delete removes the selected
// rows; the progress window's Cancel and close box ask before the conversion stops.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/app/file_list_window.h"
#include "io/file_stream.h"
#include "io/memory_stream.h"
#include "platform/headless/scripted_file_chooser.h"
#include "platform/headless/scripted_prompter.h"
#include "wavfile/wave_file.h"

namespace vx::vxencode {
namespace {

namespace fs = std::filesystem;

void WriteWav(const std::string& path, int rate, int channels, size_t frames = 640) {
  MemoryStream file;
  WaveWriter writer;
  writer.CreateWaveFormat(file, rate, 16, channels);
  writer.CreateWaveData(file);
  file.Write(std::vector<uint8_t>(frames * static_cast<size_t>(channels) * 2, 0));
  writer.CloseWaveData(file);
  writer.CloseWaveRiff(file);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.Bytes().data()),
             static_cast<std::streamsize>(file.Bytes().size()));
}

void Settle() {
  for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
  wxTheApp->ProcessPendingEvents();
}

TEST(FileListWindowTest, ChosenAndDroppedFilesAreListedAndSelectedRowsDeleted) {
  char pattern[] = "/tmp/vxencode_window_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  WriteWav(dir + "/a.wav", 8000, 1);
  WriteWav(dir + "/b b.wav", 44100, 2);
  WriteWav(dir + "/c.wav", 22050, 1);
  std::ofstream(dir + "/notes.wav") << "text";

  PosixFileOpener files;
  PosixPathServices paths;
  ScriptedPrompter prompter(kAnswerOk);
  ScriptedFileChooser chooser;
  chooser.QueueAnswer(dir + "/a.wav");
  const StringTable strings = LoadEncoderStrings();
  EncoderBitmaps bitmaps;
  ASSERT_TRUE(LoadEncoderBitmaps(bitmaps));
  auto* window = new FileListWindow(
      {files, paths, prompter, chooser, strings, bitmaps, "Vocrix FileEncoder for Windows95/NT"});
  window->Show();
  auto* list = dynamic_cast<wxListCtrl*>(window->FindWindow(1002));
  ASSERT_NE(list, nullptr);

  wxCommandEvent select(wxEVT_BUTTON, 1003);
  window->ProcessWindowEvent(select);
  ASSERT_EQ(chooser.Requests().size(), 1u);
  EXPECT_EQ(chooser.Requests()[0].title, "Select Convert File");
  EXPECT_EQ(chooser.Requests()[0].filter, "*.wav (Audio Wave File)|*.wav|*.* (All Files)|*.*||");

  // Dropped: a duplicate of a.wav, a file that is no WAV file (its message answered OK) and
  // two admitted files.
  wxArrayString dropped;
  for (const char* name : {"a.wav", "notes.wav", "b b.wav", "c.wav"})
    dropped.Add(wxString::FromUTF8(dir + "/" + name));
  auto* target = dynamic_cast<wxFileDropTarget*>(list->GetDropTarget());
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(target->OnDropFiles(0, 0, dropped));
  Settle();
  ASSERT_EQ(prompter.Prompts().size(), 1u);
  EXPECT_EQ(prompter.Prompts()[0].buttons, PromptButtons::kOkCancel);

  ASSERT_EQ(list->GetItemCount(), 3);
  const std::vector<std::pair<std::string, std::string>> rows{
      {"  8.0KHz 16Bits  Mono ", dir + "/a.wav"},
      {" 44.1KHz 16Bits Stereo", dir + "/b b.wav"},
      {" 22.0KHz 16Bits  Mono ", dir + "/c.wav"}};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(std::string(list->GetItemText(row, 0).utf8_str()), rows[row].first);
    EXPECT_EQ(std::string(list->GetItemText(row, 1).utf8_str()), rows[row].second);
  }

  list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  list->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  wxCommandEvent remove(wxEVT_BUTTON, 1004);
  window->ProcessWindowEvent(remove);
  ASSERT_EQ(list->GetItemCount(), 1);
  EXPECT_EQ(std::string(list->GetItemText(0, 1).utf8_str()), dir + "/b b.wav");
  ASSERT_EQ(window->List().Size(), 1u);

  window->Destroy();
  Settle();
  fs::remove_all(dir);
}

// Cancel (the button or the close box) during a conversion: the window stays and the job asks
// "Convert Aboart?(Y/N)"; No goes on to the end, Yes ends the conversion as failed.
TEST(ProgressWindowTest, CancelAndTheCloseBoxAskBeforeTheConversionStops) {
  char pattern[] = "/tmp/vxencode_progress_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  WriteWav(dir + "/long.wav", 16000, 1, 16000 * 20);

  PosixFileOpener files;
  PosixPathServices paths;
  ScriptedPrompter prompter;
  ProgressHost host;
  ConversionJob job({files, paths, prompter, host});
  ConversionOptions options;
  options.overwriteCheck = false;
  auto* parent = new wxFrame(nullptr, wxID_ANY, "parent");

  struct Case {
    bool closeBox;
    int answer;
    ConversionResult result;
  };
  for (const Case& c : {Case{false, kAnswerNo, ConversionResult::kConverted},
                        Case{true, kAnswerNo, ConversionResult::kConverted},
                        Case{false, kAnswerYes, ConversionResult::kFailed},
                        Case{true, kAnswerYes, ConversionResult::kFailed}}) {
    prompter.Clear();
    prompter.QueueAnswer(c.answer);
    ASSERT_EQ(job.PrepareJob(options, dir + "/long.wav"), JobAnswer::kGo);
    ProgressWindow window(parent, job, host);
    // Arrives while the conversion runs, through the events it services.
    if (c.closeBox)
      wxQueueEvent(&window, new wxCloseEvent(wxEVT_CLOSE_WINDOW, window.GetId()));
    else
      wxQueueEvent(&window, new wxCommandEvent(wxEVT_BUTTON, wxID_CANCEL));
    EXPECT_EQ(window.Run(), c.result) << c.closeBox << " " << c.answer;
    ASSERT_EQ(prompter.Prompts().size(), 1u);
    EXPECT_EQ(prompter.Prompts()[0].text, "Convert Aboart?(Y/N)");
    EXPECT_EQ(job.Counts().Frames() == 1000, c.answer == kAnswerNo);
  }
  parent->Destroy();
  Settle();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vx::vxencode
