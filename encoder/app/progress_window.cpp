/*
 * ProgressHost connects a running ConversionJob to the UI. The job calls ServiceEvent to keep
 * events flowing and ShowProgress to refresh whichever ProgressWindow is attached. ProgressWindow
 * attaches itself for its whole lifetime and starts the conversion inside its own modal loop. It
 * ends that loop with OK or Cancel according to the result. Cancel, the close box and the close
 * request all ask the job to abort instead of closing the window.
 */
#include "encoder/app/progress_window.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>

#include "encoder/app/encoder_resources.h"
#include "ui/panel_drawing.h"

namespace vx::vxencode {

void ProgressHost::ServiceEvent(ConversionJob&) {
  // Asking the toolkit whether an event waits is a system call; the job asks once per sample.
  // Servicing what waits at most once per interval keeps the window as live at a fraction of
  // the cost.
  const auto now = std::chrono::steady_clock::now();
  // Calls closer together than kServiceInterval return without servicing.
  if (now - lastService_ < kServiceInterval) return;
  lastService_ = now;
  // Dispatches everything waiting, but only when an event loop is running.
  if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
    while (loop->Pending()) loop->Dispatch();
  wxTheApp->ProcessPendingEvents();
}

void ProgressHost::ShowProgress(const ConversionJob& job) {
  // With no window attached, progress updates are dropped.
  if (window_) window_->ShowProgress(job);
}

ProgressWindow::ProgressWindow(wxWindow* parent, ConversionJob& job, ProgressHost& host)
    : wxDialog(parent, wxID_ANY, "During Encode", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      job_(job),
      host_(host) {
  SetBackgroundColour(panel_colour::kBackground);
  SetClientSize(DluSize(185, 113));
  const wxSize line = DluSize(171, 10);
  // Long paths are shortened in the middle, so both the start and the file name stay visible.
  const long style = wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE;
  status_ = new wxStaticText(this, 1027, "", DluPoint(7, 7), line, style);
  new wxStaticText(this, 1021, FromUtf8(job.SourcePath()), DluPoint(7, 22), line, style);
  new wxStaticText(this, wxID_ANY, wxString::FromUTF8("\xE2\x86\x93"), DluPoint(7, 35), line,
                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  new wxStaticText(this, 1024, FromUtf8(job.DestinationPath()), DluPoint(7, 48), line, style);
  percent_ = new wxStaticText(this, 1023, "", DluPoint(7, 64), line,
                              wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
  new wxButton(this, wxID_CANCEL, "Cancel", DluPoint(67, 88), DluSize(50, 16));
  CentreOnScreen();

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { job_.RequestAbort(); }, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // The window stays open until RunConversion returns; the abort request makes the job finish,
    // and EndModal then closes it.
    if (event.CanVeto()) event.Veto();
    job_.RequestAbort();
  });
  // Enter neither closes the window nor presses Cancel.
  Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
    if (event.GetKeyCode() != WXK_RETURN && event.GetKeyCode() != WXK_NUMPAD_ENTER) event.Skip();
  });
  // The destructor detaches the window again, so the host never holds a destroyed window.
  host_.SetWindow(this);
}

ProgressWindow::~ProgressWindow() {
  host_.SetWindow(nullptr);
}

ConversionResult ProgressWindow::Run() {
  // CallAfter delays the conversion until ShowModal's loop is running, so the window is on screen
  // and ServiceEvent dispatches within that loop.
  CallAfter([this] {
    result_ = job_.RunConversion();
    EndModal(result_ == ConversionResult::kConverted ? wxID_OK : wxID_CANCEL);
  });
  ShowModal();
  // result_ was set by the queued call before EndModal let ShowModal return.
  return result_;
}

void ProgressWindow::ShowProgress(const ConversionJob& job) {
  const wxString status = FromUtf8(job.StatusText());
  // Labels are set only when their text changes, which avoids a redraw on every progress call.
  if (status_->GetLabel() != status) status_->SetLabel(status);
  const wxString percent = FromUtf8(job.PercentText());
  if (percent_->GetLabel() != percent) percent_->SetLabel(percent);
}

}  // namespace vx::vxencode
