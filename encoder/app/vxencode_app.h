#pragma once

#include <memory>
#include <string>
#include <vector>

#include "encoder/app/encoder_resources.h"
#include "encoder/app/file_list_window.h"
#include "io/buffered_stream.h"
#include "io/file_stream.h"
#include "platform/path_services.h"
#include "ui/program_app.h"
#include "ui/single_instance.h"

namespace vx::vxencode {

// The file encoder program: one copy per user, the file list window, and the WAV files named
// on the command line (the desktop's "Open with") added to its list. A later copy hands its
// files to the running one and ends; one without files shows "This Application is already
// executed!!" and ends with exit code 1.
class VxencodeApp final : public ProgramApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  FileListWindow* Window() const { return static_cast<FileListWindow*>(MainWindow()); }

  PosixFileOpener unbufferedFiles_;
  BufferedFileOpener files_{unbufferedFiles_};  // converted in blocks, as vxtool does
  PosixPathServices paths_;
  StringTable strings_;
  EncoderBitmaps bitmaps_;
  std::unique_ptr<SingleInstance> instance_;
};

}  // namespace vx::vxencode
