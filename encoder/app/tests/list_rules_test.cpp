// The file encoder's rules without a display: list entries and their admission, the batch
// over the list, the options window's rules and the directory chooser's model.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/app/directory_browser.h"
#include "encoder/app/encoder_options.h"
#include "encoder/app/file_list.h"
#include "io/file_stream.h"
#include "io/memory_stream.h"
#include "platform/headless/scripted_prompter.h"
#include "wavfile/wave_file.h"

namespace vx::vxencode {
namespace {

namespace fs = std::filesystem;

// A fresh directory under /tmp for each test object, removed with everything in it on destruction.
// The path is made canonical so that strings built by Path compare equal to fs::current_path() and
// the browser's resolved paths below, even if /tmp is reached through a symbolic link.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    // mkdtemp overwrites the six X's in place, so the template must be a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/vxencode_rules_XXXXXX";
    if (mkdtemp(pattern) == nullptr) ADD_FAILURE() << "no temporary directory";
    path_ = fs::canonical(pattern).string();
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  // Joins with a plain "/" and does no normalizing, so the result matches the list entries and
  // browser paths character for character.
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A WAV file of `frames` silent sample frames in the given format.
void WriteWav(const std::string& path, int rate, int bits, int channels, size_t frames = 400) {
  MemoryStream file;
  WaveWriter writer;
  writer.CreateWaveFormat(file, rate, bits, channels);
  writer.CreateWaveData(file);
  // The data chunk is frames × channels × bits/8 zero bytes: 400 frames of 16-bit mono give 800
  // bytes, and 8-bit mono gives 400.
  file.Write(std::vector<uint8_t>(frames * static_cast<size_t>(channels * bits / 8), 0));
  // The data chunk is closed before the RIFF chunk, in the reverse order of opening.
  writer.CloseWaveData(file);
  writer.CloseWaveRiff(file);
  // The finished in-memory image goes to disk in one write, so the file under test is complete
  // before any list code opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.Bytes().data()),
             static_cast<std::streamsize>(file.Bytes().size()));
}

// Each test gets a new list, a new scratch directory and a prompter that records every prompt
// shown.
class FileListTest : public testing::Test {
 protected:
  ScratchDirectory dir_;
  PosixFileOpener files_;
  ScriptedPrompter prompter_;
  FileList list_;
};

TEST_F(FileListTest, EntriesShowRateBitsChannelsATabAndThePath) {
  struct Case {
    int rate, channels;
    const char* text;
  };
  const Case cases[] = {
      {8000, 1, "  8.0KHz 16Bits  Mono "},
      {11025, 1, " 11.0KHz 16Bits  Mono "},
      {44100, 2, " 44.1KHz 16Bits Stereo"},
  };
  for (const Case& c : cases) {
    // The blank in the file name shows that EntryPath splits the entry at the tab, not at spaces.
    const std::string path = dir_.Path("with blank " + std::to_string(c.rate) + ".wav");
    WriteWav(path, c.rate, 16, c.channels);
    EXPECT_EQ(AddChosenFiles(list_, files_, prompter_, {path}), 1u) << c.rate;
    ASSERT_FALSE(list_.Entries().empty());
    EXPECT_EQ(list_.Entries().back(), std::string(c.text) + "\t" + path);
    EXPECT_EQ(FileList::EntryPath(list_.Entries().back()), path);
  }
  // Admitted files never prompt.
  EXPECT_TRUE(prompter_.Prompts().empty());
}

TEST_F(FileListTest, RefusedFilesAskOkForTheNextFileOrCancelToStopAdding) {
  WriteWav(dir_.Path("eight.wav"), 8000, 8, 1);
  WriteWav(dir_.Path("odd.wav"), 32000, 16, 1);
  std::ofstream(dir_.Path("text.wav")) << "not a wave file";
  WriteWav(dir_.Path("good.wav"), 16000, 16, 1);
  // In order: not a WAV file, an 8-bit file, a 32000 Hz file, then one that is admitted, so the
  // first three are refused.
  const std::vector<std::string> chosen{dir_.Path("text.wav"), dir_.Path("eight.wav"),
                                        dir_.Path("odd.wav"), dir_.Path("good.wav")};
  struct Case {
    std::vector<int> answers;
    size_t prompts, added;
  };
  // With OK, Cancel, the first refusal is passed over and Cancel at the second stops
  // AddChosenFiles. odd.wav and good.wav are never tried, so two prompts appear and nothing is
  // added.
  const Case cases[] = {
      {{kAnswerOk, kAnswerOk, kAnswerOk}, 3, 1},  // each refusal passed over
      {{kAnswerOk, kAnswerCancel}, 2, 0},         // Cancel at the 8-bit file stops the adding
      {{kAnswerCancel}, 1, 0},
  };
  for (const Case& c : cases) {
    FileList list;
    prompter_.Clear();
    for (int answer : c.answers) prompter_.QueueAnswer(answer);
    EXPECT_EQ(AddChosenFiles(list, files_, prompter_, chosen), c.added);
    ASSERT_EQ(prompter_.Prompts().size(), c.prompts);
    EXPECT_EQ(prompter_.UnexpectedCount(), 0u);
    // Every refusal offers OK and Cancel, whichever message it carries.
    for (const RecordedPrompt& prompt : prompter_.Prompts())
      EXPECT_EQ(prompt.buttons, PromptButtons::kOkCancel);
  }
  prompter_.Clear();
  for (int i = 0; i < 3; ++i) prompter_.QueueAnswer(kAnswerOk);
  FileList list;
  AddChosenFiles(list, files_, prompter_, chosen);
  ASSERT_EQ(prompter_.Prompts().size(), 3u);
  // The not-WAV message has a blank in "File [", while the format refusal has "File[" and adds a
  // Quality line in the same fixed-width format text as a list entry.
  EXPECT_EQ(prompter_.Prompts()[0].text,
            "Sorry...It can't be converted.\nThis file isn't wav format.\n\nFile [" +
                dir_.Path("text.wav") + "]");
  EXPECT_EQ(prompter_.Prompts()[1].text, "Sorry...This Wave File can't be converted.\n\nFile[" +
                                             dir_.Path("eight.wav") +
                                             "]\nQuality:  8.0KHz  8Bits  Mono ");
  EXPECT_EQ(prompter_.Prompts()[2].text, "Sorry...This Wave File can't be converted.\n\nFile[" +
                                             dir_.Path("odd.wav") +
                                             "]\nQuality: 32.0KHz 16Bits  Mono ");
}

TEST_F(FileListTest, DuplicatesAreDroppedSilentlyWithoutRegardToCase) {
  WriteWav(dir_.Path("a.wav"), 8000, 16, 1);
  // The second choice of the same file is dropped without a prompt.
  EXPECT_EQ(AddChosenFiles(list_, files_, prompter_, {dir_.Path("a.wav"), dir_.Path("a.wav")}), 1u);
  // Add compares whole entries without regard to case, format text included. One leading blank
  // instead of two makes this a different entry from a.wav's, while the next line differs from
  // a.wav's only in case.
  EXPECT_EQ(list_.Add(" 8.0khz 16bits  mono \t" + dir_.Path("A.WAV")), FileList::Added::kAdded)
      << "another format text is another entry";
  EXPECT_EQ(list_.Add("  8.0khz 16bits  MONO \t" + dir_.Path("A.WAV")),
            FileList::Added::kDuplicate);
  EXPECT_EQ(list_.Size(), 2u);
  EXPECT_TRUE(prompter_.Prompts().empty());
}

TEST_F(FileListTest, TheListHoldsAtMost256EntriesAndSaysSoOnce) {
  WriteWav(dir_.Path("a.wav"), 8000, 16, 1);
  WriteWav(dir_.Path("b.wav"), 8000, 16, 1);
  // The 255 fillers plus a.wav make exactly kMaxEntries (256), so b.wav meets a full list and
  // raises the one message.
  for (size_t i = 0; i < 255; ++i)
    ASSERT_EQ(list_.Add("entry\t/" + std::to_string(i)), FileList::Added::kAdded);
  EXPECT_EQ(AddChosenFiles(list_, files_, prompter_, {dir_.Path("a.wav"), dir_.Path("b.wav")}), 1u);
  EXPECT_EQ(list_.Size(), FileList::kMaxEntries);
  ASSERT_EQ(prompter_.Prompts().size(), 1u);
  EXPECT_EQ(prompter_.Prompts()[0].text, kListFullMessage);
  // A duplicate of a listed file is still dropped silently when the list is full.
  EXPECT_EQ(list_.Add("entry\t/0"), FileList::Added::kDuplicate);
}

TEST(FileListRemove, RemovesTheSelectedEntriesInAnyOrder) {
  FileList list;
  for (const char* name : {"a", "b", "c", "d", "e"}) list.Add(std::string("x\t") + name);
  // The indices refer to the list before removal. Entries 3 ("d") and 0 ("a") go, while the
  // repeated 3 and the out-of-range 9 are ignored, leaving b, c and e.
  list.Remove({3, 0, 3, 9});
  ASSERT_EQ(list.Size(), 3u);
  EXPECT_EQ(FileList::EntryPath(list.Entries()[0]), "b");
  EXPECT_EQ(FileList::EntryPath(list.Entries()[1]), "c");
  EXPECT_EQ(FileList::EntryPath(list.Entries()[2]), "e");
}

// The batch over the list: what each answer and each result does to the list.
class ConvertListTest : public FileListTest, public ConversionHost {
 protected:
  void ServiceEvent(ConversionJob&) override {}
  void ShowProgress(const ConversionJob&) override {}
  // The fixture is its own ConversionHost. Overwrite questions are recorded and answered from
  // overwriteAnswers in order, and once the queue is empty every further question gets Cancel.
  int AskOverwrite(Prompter&, const std::string& question) override {
    asked.push_back(question);
    const int answer = overwriteAnswers.empty() ? kAnswerCancel : overwriteAnswers.front();
    if (!overwriteAnswers.empty()) overwriteAnswers.erase(overwriteAnswers.begin());
    return answer;
  }

  std::vector<int> overwriteAnswers;
  std::vector<std::string> asked;
  PosixPathServices paths_;
  // Declared after paths_, so every member the job is built from is already constructed; files_
  // and prompter_ come from the base class.
  ConversionJob job_{{files_, paths_, prompter_, *this}};
};

TEST_F(ConvertListTest, ConvertedEntriesLeaveSkippedOnesStayFailureAndStopEndTheBatch) {
  for (const char* name : {"one", "two", "three", "four"}) {
    WriteWav(dir_.Path(std::string(name) + ".wav"), 8000, 16, 1);
    list_.Add(std::string("  8.0KHz 16Bits  Mono \t") + dir_.Path(std::string(name) + ".wav"));
  }
  // "two" and "four" have outputs already.
  std::ofstream(dir_.Path("two.vxs")) << "old";
  std::ofstream(dir_.Path("four.vxs")) << "old";

  struct Case {
    std::vector<int> overwrite;             // answers to the overwrite questions
    std::vector<ConversionResult> results;  // what the progress window answers, in turn
    std::vector<std::string> left;          // the entries left, by base name
    size_t converted;
  };
  using R = ConversionResult;
  // With default options, two and four have outputs and are asked about. No skips the file and
  // leaves its entry. Yes converts it. A kFailed result or a Cancel ends the batch with the rest
  // still listed. In the second case, one converts, two gets Yes and then kFailed, and three and
  // four are never reached.
  const Case cases[] = {
      {{kAnswerNo, kAnswerNo}, {R::kConverted, R::kConverted}, {"two", "four"}, 2},
      {{kAnswerYes}, {R::kConverted, R::kFailed}, {"two", "three", "four"}, 1},
      {{kAnswerCancel}, {R::kConverted}, {"two", "three", "four"}, 1},
      {{kAnswerNo, kAnswerYes}, {R::kConverted, R::kConverted, R::kConverted}, {"two"}, 3},
  };
  const std::vector<std::string> all = list_.Entries();
  for (const Case& c : cases) {
    FileList list;
    // Each case starts from a copy of the same four entries, so removals in one case do not carry
    // into the next.
    for (const std::string& entry : all) list.Add(entry);
    overwriteAnswers = c.overwrite;
    size_t run = 0;
    // The lambda plays the progress window, giving each queued result in turn and counting the
    // calls in run. A call beyond the queue gets kFailed.
    const size_t converted = ConvertList(list, job_, EncoderOptions{}.ForJob(), [&] {
      return run < c.results.size() ? c.results[run++] : ConversionResult::kFailed;
    });
    EXPECT_EQ(converted, c.converted);
    // Checks that the batch ran exactly as many conversions as results were queued, and no more.
    EXPECT_EQ(run, c.results.size());
    std::vector<std::string> left;
    for (const std::string& entry : list.Entries())
      left.push_back(fs::path(FileList::EntryPath(entry)).stem().string());
    EXPECT_EQ(left, c.left);
    // Every queued overwrite answer was asked for.
    EXPECT_TRUE(overwriteAnswers.empty());
  }
}

TEST(OptionsForm, RadioChoicesHoldAtOnceTheBoxAndDirectoryOnlyOnOk) {
  EncoderOptions options;
  {
    // Radio choices write into options at once. Accept alone writes the overwrite box and the
    // directory field.
    OptionsForm form(options);
    EXPECT_TRUE(form.OverwriteBoxAtOpening());
    EXPECT_FALSE(form.DirectoryFieldEnabled());
    form.ChooseDirectoryMode(DirectoryMode::kSaveDirectory);
    EXPECT_TRUE(form.DirectoryFieldEnabled());
    form.ChooseChannel(StereoChannel::kRight);
    form.ChooseRate(1);
    form.Accept(false, "/out");
  }
  // The box was passed unticked to Accept, so the check is off.
  EXPECT_FALSE(options.overwriteCheck);
  EXPECT_EQ(options.saveDirectory, "/out");
  {
    // Opened again: the box shows ticked although the check is off; Cancel keeps it off but
    // keeps the radio choices made meanwhile.
    OptionsForm form(options);
    // The box shows ticked again although the check is off, and the directory field is enabled
    // because the save-directory mode chosen earlier was kept.
    EXPECT_TRUE(form.OverwriteBoxAtOpening());
    EXPECT_TRUE(form.DirectoryFieldEnabled());
    form.ChooseChannel(StereoChannel::kLeft);
    form.ChooseDirectoryMode(DirectoryMode::kSameDirectory);
    form.ChooseSaveDirectory("/chosen");
  }
  EXPECT_EQ(options.saveDirectory, "/chosen");
  EXPECT_FALSE(options.overwriteCheck);
  EXPECT_EQ(options.stereoChannel, StereoChannel::kLeft);
  EXPECT_EQ(options.directoryMode, DirectoryMode::kSameDirectory);
  EXPECT_EQ(options.rateMode, 1);
  // ForJob carries the overwrite check, rate mode, save directory and directory mode over
  // unchanged.
  const ConversionOptions job = options.ForJob();
  EXPECT_FALSE(job.overwriteCheck);
  EXPECT_EQ(job.rateMode, 1);
  EXPECT_EQ(job.saveDirectory, "/chosen");
  EXPECT_EQ(job.directoryMode, DirectoryMode::kSameDirectory);
}

class DirectoryBrowserTest : public testing::Test {
 protected:
  // Builds home with two visible subdirectories, a hidden one and a file, plus a usb tree, then
  // moves the process into home. The working directory belongs to the whole process, so TearDown
  // puts the saved one back.
  void SetUp() override {
    fs::create_directories(dir_.Path("home/voice/2024"));
    fs::create_directories(dir_.Path("home/.hidden"));
    fs::create_directories(dir_.Path("home/alpha"));
    std::ofstream(dir_.Path("home/file.wav")) << "x";
    fs::create_directories(dir_.Path("usb/notes"));
    saved_ = fs::current_path();
    fs::current_path(dir_.Path("home"));
  }
  void TearDown() override { fs::current_path(saved_); }

  ScratchDirectory dir_;
  fs::path saved_;
  PosixPathServices paths_;
  // Built before SetUp runs, which works because dir_ is declared, and so created, before
  // browser_. The three drives are the root, home under "~" and usb under "USB".
  DirectoryBrowser browser_{paths_,
                            {{"/", "/"}, {"~", dir_.Path("home")}, {"USB", dir_.Path("usb")}}};
};

TEST_F(DirectoryBrowserTest, ListsSubdirectoriesInBracketsAndPlacesAsDrives) {
  // An empty path stays in the working directory, home.
  ASSERT_TRUE(browser_.GoTo(""));
  EXPECT_EQ(browser_.Path(), dir_.Path("home"));
  // Lists "[..]" first, then subdirectories in name order; the hidden directory and the file are
  // left out.
  EXPECT_EQ(browser_.Directories(), (std::vector<std::string>{"[..]", "[alpha]", "[voice]"}));
  EXPECT_EQ(browser_.Drives(), (std::vector<std::string>{"[-/-]", "[-~-]", "[-USB-]"}));
  // Home lies under both "/" and "~", and drive 1, "~", is the one reported.
  EXPECT_EQ(browser_.CurrentDrive(), 1u);

  // Indices count from "[..]" at 0, so 2 is [voice]. Opening it also changes the process's working
  // directory.
  ASSERT_TRUE(browser_.OpenEntry(2));  // [voice]
  EXPECT_EQ(browser_.Path(), dir_.Path("home/voice"));
  EXPECT_EQ(fs::current_path().string(), dir_.Path("home/voice"));
  ASSERT_TRUE(browser_.OpenEntry(0));  // [..]
  EXPECT_EQ(browser_.Path(), dir_.Path("home"));

  // A failed GoTo leaves the path where it was.
  EXPECT_FALSE(browser_.GoTo("missing"));
  EXPECT_EQ(browser_.Path(), dir_.Path("home"));
  ASSERT_TRUE(browser_.GoTo("/"));
  EXPECT_NE(browser_.Directories().front(), "[..]") << "the root has no parent entry";
  EXPECT_EQ(browser_.CurrentDrive(), 0u);
}

TEST_F(DirectoryBrowserTest, ADriveGoesBackToTheDirectoryLastShownInIt) {
  // A relative path is taken from the current directory, home.
  ASSERT_TRUE(browser_.GoTo("voice/2024"));
  ASSERT_TRUE(browser_.ChooseDrive(2));  // never visited: its top
  EXPECT_EQ(browser_.Path(), dir_.Path("usb"));
  EXPECT_EQ(browser_.CurrentDrive(), 2u);
  ASSERT_TRUE(browser_.ChooseDrive(1));
  EXPECT_EQ(browser_.Path(), dir_.Path("home/voice/2024"));
  // 2024 has no subdirectories, so only the parent entry shows.
  EXPECT_EQ(browser_.Directories(), std::vector<std::string>{"[..]"});
  // Only three drives exist, so index 3 is refused.
  EXPECT_FALSE(browser_.ChooseDrive(3));
}

}  // namespace
}  // namespace vx::vxencode
