#pragma once

#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <optional>
#include <string>

#include "encoder/app/directory_browser.h"

namespace vx::vxencode {

// The directory chooser ("Select Save Directory"): the path field, the current directory, the
// directory list ("[name]", "[..]"; a double-click enters one) and the drive list (the user's
// places as "[-label-]"; choosing one goes there). It opens where it was last left.
class DirectoryWindow final : public wxDialog {
 public:
  DirectoryWindow(wxWindow* parent, DirectoryBrowser& browser);

  // Shows the window; the path field's text on OK, nothing on Cancel.
  std::optional<std::string> Choose();

 private:
  void ShowPlace(bool moved);

  DirectoryBrowser& browser_;
  wxTextCtrl* path_;
  wxStaticText* current_;
  wxListBox* directories_;
  wxListBox* drives_;
};

}  // namespace vx::vxencode
