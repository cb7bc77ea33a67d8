/*
 * Builds the player's fixed-size main window around the view. The constructor wires the view's
 * callbacks, a message-queue target, Ctrl+O, and the close and drop handlers, then runs the view's
 * initial update. Files chosen in the dialog or dropped on the window go to the view's OpenFile,
 * and forwarded open messages go to the view's target. Closing asks the view first and may abort
 * the engine's run.
 */
#include "player/app/main_frame.h"

#include <wx/accel.h>
#include <wx/config.h>
#include <wx/filehistory.h>

#include "ui/about_dialog.h"

namespace vx {

OpenFileRequest PlayerOpenRequest() {
  OpenFileRequest request;
  request.defaultExtension = "vxs";
  request.initialName = "*.vxs";
  // The filter ends in "||", the form that WildcardOfFilter trims for wx.
  request.filter = "Vocrix 0.2(*.vxs)|*.vxs|Vocrix 0.1(*.cht)|*.cht|All Files (*.*)|*.*||";
  request.mustExist = true;
  return request;
}

AboutText PlayerAbout() {
  return {"About Vocrix Player",
          "Vocrix Player for Windows95/NT",
          "Beta Version 0.3",
          "Made by the Vocrix developers",
          {}};
}

CMainFrame::CMainFrame(const PlayerResources& resources, const std::string& path)
    : wxFrame(nullptr, wxID_ANY,
              wxString::FromUTF8(resources.strings.Text(57344, kDefaultPlayerTitle)),
              wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX)),
      resources_(resources) {
  SetBackgroundColour(panel_colour::kBackground);
  document_.SetPath(path);
  const wxSize client(resources.layout.clientWidth, resources.layout.clientHeight);
  SetClientSize(client);
  SetMinClientSize(client);
  SetMaxClientSize(client);

  view_ = new CVocrixView(this, resources.services, document_, resources.layout, resources.bitmaps,
                          resources.atoms);
  view_->SetShowAbout([this] {
    AboutDialog about(this, PlayerAbout());
    about.ShowModal();
  });
  view_->SetFileOpened([this](const std::string& opened) {
    // Without a history object, opened files are not recorded.
    if (resources_.history == nullptr) return;
    resources_.history->AddFileToHistory(wxString::FromUTF8(opened));
    if (wxConfigBase* config = wxConfigBase::Get()) {
      // The history is saved and flushed after every open, not only at exit.
      resources_.history->Save(*config);
      config->Flush();
    }
  });
  // The handler captures this, so the destructor must unregister it.
  target_ = resources.services.queue.Register([this](const Message& m) { OnMessage(m); });
  view_->Engine().SetMainWindow(target_);
  // The retry text is set only when string 3 exists.
  if (std::optional<std::string_view> retry = resources.strings.Find(3))
    view_->Engine().SetRetryOpenText(std::string(*retry));

  wxAcceleratorEntry open(wxACCEL_CTRL, 'O', wxID_OPEN);
  SetAcceleratorTable(wxAcceleratorTable(1, &open));
  Bind(
      wxEVT_MENU, [this](wxCommandEvent&) { OnFileOpen(); }, wxID_OPEN);
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
  DragAcceptFiles(true);
  Bind(wxEVT_DROP_FILES, &CMainFrame::OnDropFiles, this);

  // This runs last, so whatever it starts finds the callbacks and the target already set.
  view_->OnInitialUpdate();
}

CMainFrame::~CMainFrame() {
  // After this, the queue can no longer call OnMessage on a destroyed frame.
  resources_.services.queue.Unregister(target_);
}

void CMainFrame::OnMessage(const Message& message) {
  switch (message.id) {
    case kMsgClose:
      // Close passes through OnCloseWindow, so the view can still refuse.
      Close();
      break;
    case kMsgOpenNamedFile:
      // The message is passed on to the view unchanged, with the same id and parameters.
      resources_.services.queue.Post(view_->Target(), message.id, message.wparam, message.lparam);
      break;
    default:
      break;
  }
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event) {
  if (!view_->CanClose()) {
    if (event.CanVeto()) {
      event.Veto();
      return;
    }
    // The session is ending and will not wait for the run to drain: end it now. A loop
    // beneath this handler leaves as it returns and then posts the close, which destroys the
    // window once nothing runs in it.
    view_->Engine().Abort();
    if (view_->Engine().InLoop()) {
      Hide();
      return;
    }
  }
  Destroy();
}

void CMainFrame::OpenFile(const std::string& path) {
  view_->OpenFile(path);
}

void CMainFrame::OnFileOpen() {
  if (std::optional<std::string> path = resources_.fileChooser.ChooseOpenFile(PlayerOpenRequest()))
    OpenFile(*path);
}

void CMainFrame::OnDropFiles(wxDropFilesEvent& event) {
  if (event.GetNumberOfFiles() < 1) return;
  if (IsIconized()) Iconize(false);
  // Only the first dropped file is opened, and a minimised window is restored first.
  OpenFile(std::string(event.GetFiles()[0].utf8_str()));
}

}  // namespace vx
