#pragma once

#include <wx/dialog.h>
#include <wx/stattext.h>

#include <chrono>

#include "encoder/pipeline/conversion_job.h"

namespace vx::vxencode {

class ProgressWindow;

// The conversion's side of the progress window for the whole run: at the job's fixed points
// it services the pending window events (at most every 10 ms), so the window stays live on the
// UI thread, and shows the job's progress in the progress window that is open.
class ProgressHost final : public ConversionHost {
 public:
  static constexpr std::chrono::milliseconds kServiceInterval{10};

  void ServiceEvent(ConversionJob& job) override;
  void ShowProgress(const ConversionJob& job) override;
  void SetWindow(ProgressWindow* window) { window_ = window; }

 private:
  ProgressWindow* window_ = nullptr;
  std::chrono::steady_clock::time_point lastService_{};
};

// The progress window ("During Encode"): the status line, the source path, an arrow, the
// destination path and the percentage, and Cancel. Run converts the prepared job inside the
// modal window; Cancel and the close box ask the job to abort (it asks before it stops), and
// Enter does nothing.
class ProgressWindow final : public wxDialog {
 public:
  ProgressWindow(wxWindow* parent, ConversionJob& job, ProgressHost& host);
  ~ProgressWindow() override;

  ConversionResult Run();
  void ShowProgress(const ConversionJob& job);

 private:
  ConversionJob& job_;
  ProgressHost& host_;
  wxStaticText* status_;
  wxStaticText* percent_;
  ConversionResult result_ = ConversionResult::kFailed;
};

}  // namespace vx::vxencode
