/*
 * Starts the encoder program. It loads the strings and bitmaps, turns each command-line argument
 * into a whole path, and then takes one of two routes. If another copy is already running, it
 * hands the paths to that copy and ends without a window. Otherwise it serves later copies and
 * opens the file list window. Paths from later copies reach the main window through the Serve
 * callback; the command line's paths are added once the event loop runs.
 */
#include "encoder/app/vxencode_app.h"

#include <cstdio>

namespace vx::vxencode {

bool VxencodeApp::OnInit() {
  strings_ = LoadEncoderStrings();
  const std::string title = strings_.Text(57344, kDefaultEncoderTitle);
  StartProgram("vxencode", title);
  if (!LoadEncoderBitmaps(bitmaps_)) {
    std::fprintf(stderr, "vxencode: the window's bitmaps are missing from the program\n");
    return false;
  }

  // Whole paths: a running copy resolves names against a working directory of its own.
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument(argv[i].utf8_str());
    // A path that cannot be resolved is kept as it was typed.
    paths.push_back(paths_.FullPath(argument).value_or(argument));
  }

  instance_ = std::make_unique<SingleInstance>("vxencode", UserRuntimeDirectory());
  if (instance_->AnotherRunning()) {
    bool handed = !paths.empty();
    // Every send must succeed. No paths, or any failed send, falls through to the message box and
    // exit code 1.
    for (const std::string& path : paths) handed = handed && instance_->SendToRunningCopy(path);
    if (handed) return EndWithoutWindow(0);
    prompter_->MessageBox("This Application is already executed!!", "", PromptButtons::kOk,
                          PromptIcon::kNone);
    return EndWithoutWindow(1);
  }
  // A failure to serve is only reported; this copy still opens its window.
  if (!instance_->Serve([this](const std::string& path) {
        // A path that arrives while there is no main window is dropped.
        if (Window()) Window()->AddFiles({path});
      }))
    std::fprintf(stderr, "vxencode: cannot serve %s for later copies\n",
                 instance_->SocketPath().c_str());

  auto* window = new FileListWindow(
      EncoderResources{files_, paths_, *prompter_, fileChooser_, strings_, bitmaps_, title});
  ShowMainWindow(window);
  // The paths are captured by value and added after the window is shown, from the event loop.
  if (!paths.empty()) window->CallAfter([window, paths] { window->AddFiles(paths); });
  return true;
}

int VxencodeApp::OnExit() {
  instance_.reset();
  return wxApp::OnExit();
}

}  // namespace vx::vxencode
