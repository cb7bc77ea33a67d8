#pragma once

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "encoder/app/directory_browser.h"
#include "encoder/app/encoder_options.h"

namespace vx::vxencode {

// The options window ("Setting Option"): "Over Write Check?", the save directory (Same or
// Another Directory, its field and Select), the stereo channel and the rate quality, with the
// rules of OptionsForm.
class OptionsWindow final : public wxDialog {
 public:
  OptionsWindow(wxWindow* parent, EncoderOptions& options, DirectoryBrowser& browser);

 private:
  void EnableDirectory();

  OptionsForm form_;
  DirectoryBrowser& browser_;
  wxCheckBox* overwrite_;
  wxTextCtrl* directory_;
  wxWindow* select_;
};

}  // namespace vx::vxencode
