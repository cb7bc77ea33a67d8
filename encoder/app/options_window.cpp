/*
 * The options dialog, built on OptionsForm. Radio buttons write their choice into the shared
 * EncoderOptions the moment they are clicked. Select opens a DirectoryWindow on the shared browser
 * and stores the chosen path at once. OK stores the overwrite box and the typed directory before
 * the dialog closes. EnableDirectory runs at construction and after each directory-mode click, so
 * the field and Select are usable only in Another Directory mode.
 */
#include "encoder/app/options_window.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include "encoder/app/directory_window.h"
#include "encoder/app/encoder_resources.h"
#include "ui/panel_drawing.h"

namespace vx::vxencode {

namespace {

// A radio button whose click takes effect at once.
template <typename Choose>
wxRadioButton* Radio(wxWindow* parent, int id, const char* label, wxPoint place, int width,
                     bool first, bool chosen, Choose choose) {
  // wxRB_GROUP starts a new group for each first button, so the three pairs of choices are
  // independent.
  auto* button =
      new wxRadioButton(parent, id, label, place, DluSize(width, 14), first ? wxRB_GROUP : 0);
  // SetValue raises no radio event, so opening the window changes no option.
  button->SetValue(chosen);
  // The callable is copied into the handler, and its captured this must outlive the button.
  button->Bind(wxEVT_RADIOBUTTON, [choose](wxCommandEvent&) { choose(); });
  return button;
}

}  // namespace

OptionsWindow::OptionsWindow(wxWindow* parent, EncoderOptions& options, DirectoryBrowser& browser)
    : wxDialog(parent, wxID_ANY, "Setting Option"), form_(options), browser_(browser) {
  SetBackgroundColour(panel_colour::kBackground);
  SetClientSize(DluSize(204, 195));
  overwrite_ = new wxCheckBox(this, 1009, "Over Write Check?", DluPoint(10, 7), DluSize(120, 12));
  overwrite_->SetValue(form_.OverwriteBoxAtOpening());

  new wxStaticBox(this, wxID_ANY, "Convert and Save Directory", DluPoint(7, 24), DluSize(190, 72));
  const bool another = options.directoryMode == DirectoryMode::kSaveDirectory;
  Radio(this, 1015, "Same Directory", DluPoint(15, 36), 170, true, !another, [this] {
    form_.ChooseDirectoryMode(DirectoryMode::kSameDirectory);
    EnableDirectory();
  });
  Radio(this, 1016, "Another Directory", DluPoint(15, 50), 170, false, another, [this] {
    form_.ChooseDirectoryMode(DirectoryMode::kSaveDirectory);
    EnableDirectory();
  });
  // The field starts with the stored directory even while it is disabled.
  directory_ = new wxTextCtrl(this, 1017, FromUtf8(options.saveDirectory), DluPoint(15, 68),
                              DluSize(128, 14));
  select_ = new wxButton(this, 1018, "Select", DluPoint(148, 67), DluSize(42, 16));
  select_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    DirectoryWindow chooser(this, browser_);
    // A cancelled chooser leaves both the option and the field unchanged.
    if (const std::optional<std::string> path = chooser.Choose()) {
      form_.ChooseSaveDirectory(*path);
      // The field is updated too, because OK stores the field's text. Without this, OK would put
      // back the directory that was there before.
      directory_->ChangeValue(FromUtf8(*path));
    }
  });

  new wxStaticBox(this, wxID_ANY, "Stereo File Option", DluPoint(7, 102), DluSize(92, 52));
  const bool right = options.stereoChannel == StereoChannel::kRight;
  Radio(this, 1019, "Left", DluPoint(15, 116), 76, true, !right,
        [this] { form_.ChooseChannel(StereoChannel::kLeft); });
  Radio(this, 1020, "Right", DluPoint(15, 132), 76, false, right,
        [this] { form_.ChooseChannel(StereoChannel::kRight); });

  new wxStaticBox(this, wxID_ANY, "Rate Quality", DluPoint(105, 102), DluSize(92, 52));
  Radio(this, 1032, "Full Rate", DluPoint(113, 116), 76, true, options.rateMode == 0,
        [this] { form_.ChooseRate(0); });
  Radio(this, 1033, "Half Rate", DluPoint(113, 132), 76, false, options.rateMode == 1,
        [this] { form_.ChooseRate(1); });

  auto* ok = new wxButton(this, wxID_OK, "OK", DluPoint(40, 168), DluSize(50, 16));
  ok->SetDefault();
  new wxButton(this, wxID_CANCEL, "Cancel", DluPoint(114, 168), DluSize(50, 16));
  // Skip lets the dialog's default OK handling end it with wxID_OK. Cancel never calls Accept.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    form_.Accept(overwrite_->GetValue(), std::string(directory_->GetValue().utf8_str()));
    event.Skip();
  });
  // Sets the first enabled state from the stored directory mode.
  EnableDirectory();
  CentreOnScreen();
}

void OptionsWindow::EnableDirectory() {
  directory_->Enable(form_.DirectoryFieldEnabled());
  select_->Enable(form_.DirectoryFieldEnabled());
}

}  // namespace vx::vxencode
