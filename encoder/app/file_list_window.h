#pragma once

#include <wx/frame.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "encoder/app/directory_browser.h"
#include "encoder/app/encoder_options.h"
#include "encoder/app/encoder_resources.h"
#include "encoder/app/file_list.h"
#include "encoder/app/progress_window.h"
#include "platform/file_chooser.h"
#include "ui/about_dialog.h"

namespace vx::vxencode {

// What the file list window is built from; owned by the application object.
struct EncoderResources {
  FileOpener& files;
  PathServices& paths;
  Prompter& prompter;
  FileChooser& fileChooser;
  const StringTable& strings;
  const EncoderBitmaps& bitmaps;
  std::string title;
};

// What the About window shows.
AboutText EncoderAbout(const wxBitmap& icon);

// The open-file dialog of "Select File".
OpenFileRequest SelectConvertFileRequest();

// The file list window, the program's main window: Convert (default), Quit, the list of files
// waiting (format, then path at the tab stop; several may be selected), Select File, Delete,
// Save Option and the About picture button. WAV files dropped onto the list are added as the
// chosen ones are. The options, the list and the conversion job live as long as the window.
class FileListWindow final : public wxFrame {
 public:
  explicit FileListWindow(const EncoderResources& resources);

  // Adds files as "Select File" adds the chosen ones.
  void AddFiles(const std::vector<std::string>& paths);
  const FileList& List() const { return list_; }

 private:
  void Convert();
  void SelectFiles();
  void DeleteSelected();
  void ShowList();

  EncoderResources resources_;
  EncoderOptions options_;
  DirectoryBrowser browser_;
  FileList list_;
  ProgressHost host_;
  ConversionJob job_;
  wxListCtrl* listView_;
};

}  // namespace vx::vxencode
