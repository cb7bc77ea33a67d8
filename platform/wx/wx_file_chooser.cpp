/*
 * Maps the neutral file requests onto wxFileDialog: the old filter becomes a wx wildcard, the
 * request flags become style bits, and the chosen paths come back as UTF-8. The two single-file
 * choosers share Choose, which also adds the default extension. The multiple-file dialog is built
 * on its own and returns the paths as the dialog reports them.
 */
#include "platform/wx/wx_file_chooser.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace vx {

std::string WildcardOfFilter(const std::string& filter) {
  std::string wildcard = filter;
  while (!wildcard.empty() && wildcard.back() == '|') wildcard.pop_back();
  return wildcard;
}

namespace {

wxString FromUtf8(std::string_view text) {
  return wxString::FromUTF8(text.data(), text.size());
}

// Shows the dialog; the chosen path, with the default extension added to a typed name without
// one that names no existing file.
std::optional<std::string> Choose(wxWindow* parent, long style, std::string_view initialName,
                                  std::string_view filter, std::string_view defaultExtension) {
  // The dialog title here is always the toolkit's default prompt.
  wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxEmptyString,
                      wxString::FromUTF8(initialName.data(), initialName.size()),
                      wxString::FromUTF8(WildcardOfFilter(std::string(filter))), style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  wxFileName name(dialog.GetPath());
  // For example, typing "song" with "vxs" as the default extension and no such file gives
  // "song.vxs". An existing file named "song" is returned as chosen.
  if (!name.HasExt() && !name.FileExists() && !defaultExtension.empty())
    name.SetExt(wxString::FromUTF8(defaultExtension.data(), defaultExtension.size()));
  return std::string(name.GetFullPath().utf8_str());
}

}  // namespace

std::optional<std::string> WxFileChooser::ChooseOpenFile(const OpenFileRequest& request) {
  long style = wxFD_OPEN;
  // mustExist becomes the dialog's own must-exist check.
  if (request.mustExist) style |= wxFD_FILE_MUST_EXIST;
  return Choose(parent_, style, request.initialName, request.filter, request.defaultExtension);
}

std::optional<std::vector<std::string>> WxFileChooser::ChooseOpenFiles(
    const OpenFileRequest& request) {
  long style = wxFD_OPEN | wxFD_MULTIPLE;
  if (request.mustExist) style |= wxFD_FILE_MUST_EXIST;
  wxFileDialog dialog(
      parent_, request.title.empty() ? wxString(wxFileSelectorPromptStr) : FromUtf8(request.title),
      wxEmptyString, FromUtf8(request.initialName), FromUtf8(WildcardOfFilter(request.filter)),
      style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  wxArrayString chosen;
  // GetPaths gives the full path of every chosen file.
  dialog.GetPaths(chosen);
  std::vector<std::string> paths;
  for (const wxString& path : chosen) paths.emplace_back(path.utf8_str());
  return paths;
}

std::optional<std::string> WxFileChooser::ChooseSaveFile(const SaveFileRequest& request) {
  // The toolkit's save dialog only offers directories that exist.
  long style = wxFD_SAVE;
  // Without promptOverwrite, an existing file is replaced without asking.
  if (request.promptOverwrite) style |= wxFD_OVERWRITE_PROMPT;
  return Choose(parent_, style, request.initialName, request.filter, request.defaultExtension);
}

}  // namespace vx
