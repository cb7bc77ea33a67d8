/*
 * A dialog that shows a DirectoryBrowser. It routes double-clicks in the directory list and
 * selections in the drive list to the browser, then redraws through ShowPlace. It opens at the
 * browser's current directory, and Choose returns whatever the path field holds, including user
 * edits.
 */
#include "encoder/app/directory_window.h"

#include <wx/button.h>

#include "encoder/app/encoder_resources.h"
#include "ui/panel_drawing.h"

namespace vx::vxencode {

DirectoryWindow::DirectoryWindow(wxWindow* parent, DirectoryBrowser& browser)
    : wxDialog(parent, wxID_ANY, "Select Save Directory"), browser_(browser) {
  SetBackgroundColour(panel_colour::kBackground);
  SetClientSize(DluSize(177, 153));
  new wxStaticText(this, wxID_ANY, "Directory", DluPoint(7, 4));
  path_ = new wxTextCtrl(this, 1017, "", DluPoint(7, 14), DluSize(163, 14));
  current_ = new wxStaticText(this, 1025, "", DluPoint(7, 31), DluSize(163, 10),
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_START);
  directories_ = new wxListBox(this, 1029, DluPoint(7, 44), DluSize(100, 102), 0, nullptr,
                               wxLB_SINGLE | wxLB_HSCROLL);
  new wxStaticText(this, wxID_ANY, "Drive", DluPoint(114, 44));
  drives_ = new wxListBox(this, 1030, DluPoint(114, 54), DluSize(56, 52), 0, nullptr, wxLB_SINGLE);
  new wxButton(this, wxID_OK, "OK", DluPoint(114, 112), DluSize(56, 16));
  new wxButton(this, wxID_CANCEL, "Cancel", DluPoint(114, 130), DluSize(56, 16));
  CentreOnScreen();

  directories_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent& event) {
    // GetSelection is negative when the click hit no item.
    if (event.GetSelection() >= 0)
      ShowPlace(browser_.OpenEntry(static_cast<size_t>(event.GetSelection())));
  });
  drives_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) {
    // Choosing the drive that is already current is ignored, so it does not re-enter the same
    // directory.
    if (event.GetSelection() >= 0 &&
        static_cast<size_t>(event.GetSelection()) != browser_.CurrentDrive())
      ShowPlace(browser_.ChooseDrive(static_cast<size_t>(event.GetSelection())));
  });
  // If entering the current directory fails, ShowPlace still fills the lists because they start
  // out empty.
  ShowPlace(browser_.GoTo(""));
}

void DirectoryWindow::ShowPlace(bool moved) {
  // Refills after a move, and also when the lists were never filled.
  if (moved || directories_->IsEmpty()) {
    directories_->Clear();
    for (const std::string& entry : browser_.Directories()) directories_->Append(FromUtf8(entry));
    drives_->Clear();
    for (const std::string& entry : browser_.Drives()) drives_->Append(FromUtf8(entry));
    // ChangeValue sets the field without raising a text-change event.
    path_->ChangeValue(FromUtf8(browser_.Path()));
    current_->SetLabel(FromUtf8(browser_.Path()));
  }
  // Re-selects the current drive even after a failed move, so the highlight matches the browser.
  if (browser_.CurrentDrive() < drives_->GetCount())
    drives_->SetSelection(static_cast<int>(browser_.CurrentDrive()));
}

std::optional<std::string> DirectoryWindow::Choose() {
  if (ShowModal() != wxID_OK) return std::nullopt;
  // The field's text goes back as UTF-8.
  return std::string(path_->GetValue().utf8_str());
}

}  // namespace vx::vxencode
