/*
 * The program's main window. It owns the options, the directory browser, the file list, the
 * progress host and the conversion job, and wires the buttons to them. Files from the open dialog
 * or from a drop both pass through AddFiles into AddChosenFiles. Convert runs ConvertList with one
 * ProgressWindow for each file. ShowList rebuilds the two-column list view from list_ after every
 * change, so view row indices match list_ indices.
 */
#include "encoder/app/file_list_window.h"

#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <algorithm>

#include "encoder/app/options_window.h"
#include "ui/about_dialog.h"
#include "ui/panel_drawing.h"
#include "ui/picture_button.h"

namespace vx::vxencode {

namespace {

constexpr int kIdAbout = 1012;
// The list's tab stop (100 dialog units): where the paths begin.
constexpr int kPathColumn = 100;

// Files dropped onto the list join it as chosen files do.
class DropTarget final : public wxFileDropTarget {
 public:
  explicit DropTarget(FileListWindow& window) : window_(window) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    std::vector<std::string> paths;
    // The names are converted to UTF-8 here. The lambda keeps its own copy of paths, which
    // outlives this call.
    for (const wxString& name : names) paths.emplace_back(name.utf8_str());
    // After the drop has ended: the messages of refused files are modal.
    window_.CallAfter([this, paths] { window_.AddFiles(paths); });
    // Accepts the drop at once; the files are added later, after the drop has ended.
    return true;
  }

 private:
  FileListWindow& window_;
};

}  // namespace

AboutText EncoderAbout(const wxBitmap& icon) {
  return {"About Vocrix File Encoder",
          "Vocrix FileEncoder for Windows95/NT",
          "Beta Version 0.2",
          "",
          icon,
          false};
}

OpenFileRequest SelectConvertFileRequest() {
  OpenFileRequest request;
  request.title = "Select Convert File";
  request.defaultExtension = "wav";
  request.initialName = "*.wav";
  request.filter = "*.wav (Audio Wave File)|*.wav|*.* (All Files)|*.*||";
  request.mustExist = true;
  return request;
}

// The frame style leaves out resizing and maximizing, so the window keeps its dialog-unit size.
FileListWindow::FileListWindow(const EncoderResources& resources)
    : wxFrame(nullptr, wxID_ANY, FromUtf8(resources.title), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)),
      resources_(resources),
      browser_(resources.paths, UserPlaces()),
      job_({resources.files, resources.paths, resources.prompter, host_}) {
  auto* panel = new wxPanel(this);
  panel->SetBackgroundColour(panel_colour::kBackground);
  SetClientSize(DluSize(302, 170));

  // The About button's rectangle comes from the string table, or from the defaults in
  // AboutButtonPlace.
  new PictureButton(panel, kIdAbout, resources.bitmaps.about,
                    AboutButtonPlace(resources.strings).Rect());
  new wxStaticText(panel, wxID_ANY, "Selected Files for Encoding", DluPoint(7, 44));
  listView_ = new wxListCtrl(panel, 1002, DluPoint(7, 54), DluSize(220, 108),
                             wxLC_REPORT | wxLC_NO_HEADER | wxBORDER_SUNKEN);
  // Column 0 starts at the tab stop width, and ShowList widens it if a format text needs more.
  listView_->AppendColumn("Format", wxLIST_FORMAT_LEFT, DluX(kPathColumn));
  listView_->AppendColumn("File", wxLIST_FORMAT_LEFT, DluX(120));
  // The window takes ownership of the drop target.
  listView_->SetDropTarget(new DropTarget(*this));

  const wxSize button = DluSize(60, 16);
  auto* convert = new wxButton(panel, wxID_OK, "Convert", DluPoint(235, 7), button);
  // Enter presses Convert.
  convert->SetDefault();
  new wxButton(panel, wxID_CANCEL, "Quit", DluPoint(235, 26), button);
  new wxButton(panel, 1003, "Select File", DluPoint(235, 54), button);
  new wxButton(panel, 1004, "Delete", DluPoint(235, 73), button);
  new wxButton(panel, 1006, "Save Option", DluPoint(235, 92), button);
  CentreOnScreen();

  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Convert(); }, wxID_OK);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, wxID_CANCEL);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { SelectFiles(); }, 1003);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); }, 1004);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        // The options window edits options_ directly. It shares browser_, so its directory chooser
        // opens where it was last left.
        OptionsWindow options(this, options_, browser_);
        options.ShowModal();
      },
      1006);
  Bind(
      wxEVT_BUTTON,
      [this](wxCommandEvent&) {
        AboutDialog about(this, EncoderAbout(resources_.bitmaps.icon));
        about.ShowModal();
      },
      kIdAbout);
}

void FileListWindow::AddFiles(const std::vector<std::string>& paths) {
  // Redraws only when at least one entry was added.
  if (AddChosenFiles(list_, resources_.files, resources_.prompter, paths) > 0) ShowList();
}

void FileListWindow::SelectFiles() {
  // The chooser returns nothing when cancelled, and nothing is added.
  if (const auto chosen = resources_.fileChooser.ChooseOpenFiles(SelectConvertFileRequest()))
    AddFiles(*chosen);
}

void FileListWindow::DeleteSelected() {
  std::vector<size_t> selected;
  // Collects every selected row. The rows were inserted in list order, so they are also list_
  // indices.
  for (long item = listView_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
       item = listView_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    selected.push_back(static_cast<size_t>(item));
  if (selected.empty()) return;
  list_.Remove(selected);
  ShowList();
}

void FileListWindow::Convert() {
  // The callback redraws before each progress window, so the entry converted last is already gone
  // from the view.
  ConvertList(list_, job_, options_.ForJob(), [this] {
    ShowList();  // the entry converted last has left the list
    ProgressWindow progress(this, job_, host_);
    return progress.Run();
  });
  // A final redraw shows the last removal, or the list as it stands after a stop.
  ShowList();
}

void FileListWindow::ShowList() {
  listView_->DeleteAllItems();
  size_t longest = 0;
  int formatWidth = DluX(kPathColumn);
  for (const std::string& entry : list_.Entries()) {
    // The format is the text before the tab, or the whole entry when it has no tab.
    const wxString format = FromUtf8(std::string_view(entry).substr(0, entry.find('\t')));
    const long item = listView_->InsertItem(listView_->GetItemCount(), format);
    listView_->SetItem(item, 1, FromUtf8(FileList::EntryPath(entry)));
    longest = std::max(longest, entry.size());
    // The desktop's font is wider than the old system font: the paths begin at the tab stop
    // or after the widest format text, whichever is further right.
    formatWidth = std::max(formatWidth, listView_->GetTextExtent(format).GetWidth() + 16);
  }
  // Column 1 is sized from the longest entry. For example, 60 characters with a format width of
  // 150 gives 480 - 150 = 330, which beats DluX(120) = 180.
  listView_->SetColumnWidth(0, formatWidth);
  // The horizontal scroll width follows the longest entry: 8 pixels a character.
  listView_->SetColumnWidth(1,
                            std::max<int>(DluX(120), static_cast<int>(longest) * 8 - formatWidth));
}

}  // namespace vx::vxencode
